// Saved games and the game archive of the main window's game files.
#include "gamefilesservices.h"

#include "analysis/reviewlogic.h"
#include "database/explorermodel.h"
#include "database/gamecollection.h"
#include "boardwidget.h"
#include "game/boardmodel.h"
#include "base/clocksource.h"
#include "game/gamecontroller.h"
#include "gamecolumn.h"
#include "persistence/ecocodes.h"
#include "persistence/gamearchive.h"
#include "persistence/pgnexport.h"
#include "play/gameend.h"
#include "persistence/pgnreader.h"
#include "persistence/pgnwriter.h"
#include "persistence/savedgame.h"
#include "base/strictjson.h"
#include "themepainter.h"
#include "uitext.h"

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QJsonDocument>
#include <QLabel>
#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QTableView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>


void GameFilesServices::save_current_game()
{
    GameController &g = *m_ctx.game;
    QString key;
    if (!g.save_game_allowed(&key)) {
        auto *box = new QMessageBox(QMessageBox::Warning, T("save_current_game"), T(key.toLatin1().constData()),
                                    QMessageBox::Ok, m_ctx.window);
        _show_dialog(box);
        return;
    }
    // The clocks wait while the window is open; they resume with the next move.
    g.clock().cancel_clock_start();
    g.clock().pause();
    g.mark_clock_paused_by_saved_game_dialog();
    const SavedTournament tournament = savedTournament ? savedTournament() : SavedTournament{};
    const QJsonObject doc = savedgame::makeDocument(m_ctx.activeProfile ? m_ctx.activeProfile() : QString(),
                                                    g.saved_game_state(), tournament.kind, tournament.state,
                                                    tournament.pending, tournament.career, m_ctx.now());
    const auto clean = [](QString name) {
        name.remove(QChar(0x2654)).remove(QChar(0x265A));
        return name.trimmed();
    };
    PgnPreviewOptions o;
    o.title = T("save_current_game");
    o.text = QString::fromUtf8(toJsonText(doc, 2));
    o.showText = false;
    o.suggestedName = savedgame::suggestedFileName(clean(g.plate(Side::White).name), clean(g.plate(Side::Black).name),
                                                   g.state().rated_game, m_ctx.now().date());
    o.folder = _folder(true);
    o.extension = QStringLiteral(".gam");
    o.fileTypeLabel = QStringLiteral("ZEL saved game");
    o.chooseFile = m_ctx.chooseSaveFile;
    o.saved = [this](const QString &path) { _talk(QStringLiteral("File salvato:\n") + path); };
    o.failed = [this](const QString &error) { _talk(T("saved_game_error", {{"error", error}})); };
    _show_dialog(new PgnPreviewDialog(o, m_ctx.window));
}

void GameFilesServices::load_current_game()
{
    const GameController &g = *m_ctx.game;
    if (m_ctx.confirmLeave && g.game_running() && !m_ctx.confirmLeave(GameFlowGuard::Step::LoadSavedGame))
        return;
    if (g.state().game_active && !g.state().game_finished) {
        _talk(T("load_game_running_warning"));
        return;
    }
    const QString path = m_ctx.chooseOpenFile(
        m_ctx.window, T("load_game_short"), _folder(true),
        QStringLiteral("ZEL saved game (*.gam);;Legacy saved games (*.sav);;All files (*)"));
    if (!path.isEmpty())
        load_saved_game_path(path);
}

bool GameFilesServices::load_saved_game_path(const QString &path)
{
    GameController &g = *m_ctx.game;
    if (g.state().game_active && !g.state().game_finished) {
        _talk(T("load_game_running_warning"));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        _talk(T("saved_game_error", {{"error", file.errorString()}}));
        return false;
    }
    savedgame::Refusal refusal;
    const auto restorable = savedgame::check(file.readAll(), m_ctx.activeProfile ? m_ctx.activeProfile() : QString(), &refusal);
    if (!restorable) {
        const QByteArray key = refusal.key.toLatin1();
        _talk(T(key.constData(), {{"error", refusal.reason}}));
        if (m_ctx.log)
            m_ctx.log(QStringLiteral(" [SavedGame] ") + path + QStringLiteral(": ") + refusal.key + QLatin1Char(' ')
                      + refusal.reason);
        return false;
    }
    stop_pgn_playback();
    QString error;
    if (!g.restore_saved_game(*restorable, &error)) {
        _talk(T("saved_game_error", {{"error", error}}));
        return false;
    }
    QString tournamentError;
    const bool tournamentBack = !restoreTournament || restoreTournament(*restorable, &tournamentError);
    if (!tournamentBack && m_ctx.log)
        m_ctx.log(QStringLiteral(" [SavedGame] ") + path + QStringLiteral(": tournament not restored: ") + tournamentError);
    update_moves_text();
    if (m_ctx.refresh)
        m_ctx.refresh();
    _talk(tournamentBack ? T("saved_game_loaded", {{"filename", QFileInfo(path).fileName()}})
                         : T("saved_game_tournament_not_restored", {{"error", tournamentError}}));
    return true;
}

// ---------------------------------------------------------------- archive

void GameFilesServices::open_game_archive()
{
    const QString path = archivePath();
    // The archive is indexed like a collection (the file stays as it is).
    auto *collection = new gamedb::GameCollection(path, _index_folder(), this, /*archive=*/true);
    QString error;
    const bool opened = QFileInfo::exists(path) && collection->open(&error);
    if (!opened || (collection->state() == gamedb::GameCollection::State::Ready && collection->gameCount() == 0)) {
        delete collection;
        if (!error.isEmpty())
            _talk(error);
        auto *box = new QMessageBox(QMessageBox::Information, T("game_archive"), T("archive_empty"), QMessageBox::Ok,
                                    m_ctx.window);
        _show_dialog(box);
        return;
    }
    // Dates and times in the interface's form.
    const QString format = T("db_date_format");
    collection->model()->setDateFormatter([format](const QString &stored) {
        const QDateTime when = QDateTime::fromString(stored, QStringLiteral("yyyy.MM.dd HH:mm:ss"));
        return when.isValid() ? QLocale().toString(when, format) : stored;
    });
    _show_external_pgn_picker(collection, QFileInfo(path).fileName(), true);
}
