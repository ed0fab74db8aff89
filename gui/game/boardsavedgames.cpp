/*
 * Builds the document for saving a game and restores a game from such a file. Both functions
 * report through a returned struct holding message keys for the caller to show. prepareSave pauses
 * the clocks and fills the document but writes no file itself. load checks in order for a running
 * game, an unreadable file and refused content, and asks the controller to restore only when all
 * three pass.
 */
#include "boardsavedgames.h"

#include "game/gamecontroller.h"
#include "game/gamesession.h"
#include "persistence/languagecatalog.h"

#include <QFile>
#include <QFileInfo>

namespace boardsaves {

SaveOffer prepareSave(GameController &g, const QString &activeProfile, const TournamentCopy &tournament,
                      const QDateTime &now)
{
    SaveOffer offer;
    // A refusal returns before the clocks are touched, with only the key filled in.
    if (!g.save_game_allowed(&offer.refusalKey))
        return offer;
    // The clocks wait while the window is open; they resume with the next move.
    g.clock().cancel_clock_start();
    g.clock().pause();
    g.mark_clock_paused_by_saved_game_dialog();
    offer.document = savedgame::makeDocument(activeProfile, g.saved_game_state(), tournament.kind, tournament.state,
                                             tournament.pending, tournament.career, now);
    // Takes the white and black king symbols out of a plate name, then the blanks left at its
    // ends.
    const auto clean = [](QString name) {
        name.remove(QChar(0x2654)).remove(QChar(0x265A));
        return name.trimmed();
    };
    offer.suggestedName = savedgame::suggestedFileName(clean(g.plate(Side::White).name), clean(g.plate(Side::Black).name),
                                                       g.state().rated_game, now.date());
    return offer;
}

LoadOutcome load(GameController &g, const QString &path, const QString &activeProfile,
                 const RestoreTournament &restoreTournament, const std::function<void()> &beforeRestore)
{
    LoadOutcome out;
    // A finished game does not block loading; only one still being played does.
    if (g.state().game_active && !g.state().game_finished) {
        out.message = {QStringLiteral("load_game_running_warning"), {}};
        return out;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.message = {QStringLiteral("saved_game_error"), {{"error", file.errorString()}}};
        return out;
    }
    savedgame::Refusal refusal;
    const auto restorable = savedgame::check(file.readAll(), activeProfile, &refusal);
    if (!restorable) {
        // A detail the catalogues know is shown in the interface language (the log keeps the English one).
        const QString reason = refusal.reasonKey.isEmpty()
                                   ? refusal.reason
                                   : LanguageCatalog::instance().tr(g.session().settings().language, refusal.reasonKey,
                                                                    {{QStringLiteral("detail"), refusal.detail}});
        out.message = {refusal.key, {{"error", reason}}};
        out.log = QStringLiteral(" [SavedGame] ") + path + QStringLiteral(": ") + refusal.key + QLatin1Char(' ') + refusal.reason;
        return out;
    }
    // Runs only once the content is accepted, yet the restore after it can still fail.
    if (beforeRestore)
        beforeRestore();
    QString error;
    if (!g.restore_saved_game(*restorable, &error)) {
        out.message = {QStringLiteral("saved_game_error"), {{"error", error}}};
        return out;
    }
    // Set before the tournament step: the game is already restored, so a tournament failure
    // changes the message and log but not this flag.
    out.loaded = true;
    QString tournamentError;
    // Without a callback the load counts as a full success.
    if (!restoreTournament || restoreTournament(*restorable, &tournamentError)) {
        out.message = {QStringLiteral("saved_game_loaded"), {{"filename", QFileInfo(path).fileName()}}};
    } else {
        out.message = {QStringLiteral("saved_game_tournament_not_restored"), {{"error", tournamentError}}};
        out.log = QStringLiteral(" [SavedGame] ") + path + QStringLiteral(": tournament not restored: ") + tournamentError;
    }
    return out;
}

}  // namespace boardsaves
