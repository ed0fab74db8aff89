// Saved games and the game archive of the main window's game files.
#include "gamefilesservices.h"

#include "analysis/reviewlogic.h"
#include "database/explorermodel.h"
#include "database/gamecollection.h"
#include "boardwidget.h"
#include "game/boardmodel.h"
#include "game/boardsavedgames.h"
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


// Has prepareSave turn the running state into a document or a refusal, then hands the document to
// the preview dialog in its small form. The dialog does the writing; the two callbacks only report
// in the talk panel.
void GameFilesServices::save_current_game()
{
    // The tournament and profile sources are optional; without them an empty tournament and an
    // empty profile name go into the offer.
    const SavedTournament tournament = savedTournament ? savedTournament() : SavedTournament{};
    const boardsaves::SaveOffer offer =
        boardsaves::prepareSave(*m_ctx.game, m_ctx.activeProfile ? m_ctx.activeProfile() : QString(), tournament, m_ctx.now());
    // A refusal arrives as a text key, which is translated here. Nothing has been written at this
    // point.
    if (!offer.refusalKey.isEmpty()) {
        auto *box = new QMessageBox(QMessageBox::Warning, T("save_current_game"), T(offer.refusalKey.toLatin1().constData()),
                                    QMessageBox::Ok, m_ctx.window);
        _show_dialog(box);
        return;
    }
    PgnPreviewOptions o;
    o.title = T("save_current_game");
    // The document becomes text now, so the file holds the game as it stood when the window
    // opened, not when the path is chosen.
    o.text = QString::fromUtf8(toJsonText(offer.document, 2));
    o.showText = false;
    o.suggestedName = offer.suggestedName;
    o.folder = _folder(true);
    o.extension = QStringLiteral(".gam");
    o.fileTypeLabel = QStringLiteral("ZEL saved game");
    o.chooseFile = m_ctx.chooseSaveFile;
    o.saved = [this](const QString &path) { _talk(T("pgn_file_saved") + QLatin1Char('\n') + path); };
    o.failed = [this](const QString &error) { _talk(T("saved_game_error", {{"error", error}})); };
    _show_dialog(new PgnPreviewDialog(o, m_ctx.window));
}

// Asks before leaving a running game, then for the file, and leaves the loading itself to
// load_saved_game_path.
void GameFilesServices::load_current_game()
{
    const GameController &g = *m_ctx.game;
    if (m_ctx.confirmLeave && g.game_running() && !m_ctx.confirmLeave(GameFlowGuard::Step::LoadSavedGame))
        return;
    // Consent to leave is not enough by itself: the state is read again, and a game still active
    // and unfinished ends the attempt with a warning.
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

// Returns whether the game was loaded. The playback stop is passed in as a callback, so
// boardsaves::load decides when it runs.
bool GameFilesServices::load_saved_game_path(const QString &path)
{
    const boardsaves::LoadOutcome r = boardsaves::load(*m_ctx.game, path, m_ctx.activeProfile ? m_ctx.activeProfile() : QString(),
                                                       restoreTournament, [this] { stop_pgn_playback(); });
    if (!r.log.isEmpty() && m_ctx.log)
        m_ctx.log(r.log);
    // The move list and the window are redrawn only after a successful load, but the outcome's
    // message is shown either way, so a failure is never silent.
    if (r.loaded) {
        update_moves_text();
        if (m_ctx.refresh)
            m_ctx.refresh();
    }
    _talk(T(r.message.key.toLatin1().constData(), r.message.values));
    return r.loaded;
}

// ---------------------------------------------------------------- archive

void GameFilesServices::open_game_archive()
{
    const QString path = archivePath();
    // The archive is indexed like a collection (the file stays as it is).
    auto *collection = new gamedb::GameCollection(path, _index_folder(), this, /*archive=*/true);
    QString error;
    // The file must exist before it is opened; a missing archive leaves the error empty and leads
    // to the plain "archive empty" box.
    const bool opened = QFileInfo::exists(path) && collection->open(&error);
    // A count of zero means empty only in the Ready state. While the index is still being built
    // the count may be zero for a moment, and the window opens anyway.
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
    // A stored "2024.03.05 14:07:09" is parsed and shown in the translated format. Text that does
    // not parse, such as a date with unknown parts, is shown as stored. The format is captured
    // once, when the window opens.
    collection->model()->setDateFormatter([format](const QString &stored) {
        const QDateTime when = QDateTime::fromString(stored, QStringLiteral("yyyy.MM.dd HH:mm:ss"));
        return when.isValid() ? QLocale().toString(when, format) : stored;
    });
    _show_external_pgn_picker(collection, QFileInfo(path).fileName(), true);
}
