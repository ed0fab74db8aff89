/*
 * Connects the main window's move list, navigation buttons, clipboard and file dialogs to game
 * browsing and PGN storage. User actions go to the browsing object, whose signals come back here
 * and redraw the move list, the board badge and the buttons. A file or a pasted text ends either
 * as one loaded game or as a collection window from which games are picked; both reach the board
 * through _load_external_pgn_game. The panels are attached after construction by connectPanels, so
 * the handlers check for the move list and buttons first. The context's callbacks are mostly
 * optional and are tested before use.
 */
#include "gamefilesservices.h"

#include "analysis/reviewlogic.h"
#include "database/explorermodel.h"
#include "database/gamecollection.h"
#include "boardwidget.h"
#include "game/boardgamepgn.h"
#include "game/boardmodel.h"
#include "base/clocksource.h"
#include "game/gamecontroller.h"
#include "gamecolumn.h"
#include "persistence/ecocodes.h"
#include "persistence/gamearchive.h"
#include "persistence/movetext.h"
#include "persistence/pastedgames.h"
#include "persistence/pgnexport.h"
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

namespace {
QString defaultSaveChooser(QWidget *parent, const QString &title, const QString &suggested, const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, title, suggested, filter);
}
QString defaultOpenChooser(QWidget *parent, const QString &title, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}
}  // namespace

GameFilesServices::GameFilesServices(GameFilesContext ctx, QObject *parent) : QObject(parent), m_ctx(std::move(ctx))
{
    // The choosers and the clock get defaults here, so the rest of the class calls these three
    // without a check. The other callbacks of the context may stay empty.
    if (!m_ctx.chooseSaveFile)
        m_ctx.chooseSaveFile = defaultSaveChooser;
    if (!m_ctx.chooseOpenFile)
        m_ctx.chooseOpenFile = defaultOpenChooser;
    if (!m_ctx.now)
        m_ctx.now = [] { return QDateTime::currentDateTime(); };
    m_browsing = std::make_unique<GameBrowsing>(*m_ctx.game, *m_ctx.clock, m_ctx.model, this);
    // A plain pointer into the object owned by m_browsing, valid for as long as that object lives.
    m_browser = &m_browsing->browser();
    // A separate browser without hooks, used by update_moves_text to lay out the moves of the game
    // being played; the loaded game in m_browser is not touched by it.
    m_liveList = std::make_unique<PgnBrowser>(*m_ctx.clock, PgnBrowserHooks{});
    connect(m_browsing.get(), &GameBrowsing::nodeShown, this, &GameFilesServices::_node_shown);
    connect(m_browsing.get(), &GameBrowsing::playbackChanged, this, [this] { _update_playback_control(); });
    connect(m_browsing.get(), &GameBrowsing::loadedGameLeft, this, [this] {
        if (m_moveList)
            m_moveList->clearPlyBadges();
    });
    connect(m_browsing.get(), &GameBrowsing::loading, this, [this](const PgnGame &game) {
        if (!m_moveList)
            return;
        // Badges are keyed by ply, so those of the previous game would land on the new game's
        // moves if they stayed. They go even when none are restored.
        m_moveList->clearPlyBadges();
        if (!m_restoreBadges)
            return;
        QList<MainLineMove> line;
        ChessBoard b = game.startBoard();
        // Replays the main line on a board of its own. The UCI text has to be taken before the
        // push, since it is asked of the position in which the move is played.
        for (const PgnNode *n : game.mainLine()) {
            line.push_back({b.uci(n->move), n->comment});
            b.push(n->move);
        }
        const ReviewRecords records = restore_review_records(game.startBoard(), line);
        // The record's key is the ply; the symbol comes from the record and the colour from its
        // class tag, the same pairing _node_shown uses for the board.
        for (auto it = records.cbegin(); it != records.cend(); ++it)
            m_moveList->setPlyBadge(it.key(), it.value().icon, review_badge_color(it.value().tag));
    });
    // After the browsing's own handler: a left game is already cleared.
    connect(m_ctx.game, &GameController::stateChanged, this, [this] {
        update_moves_text();
        _update_playback_control();
        _update_lock_button();
    });
}

GameFilesServices::~GameFilesServices() = default;

void GameFilesServices::_talk(const QString &text)
{
    if (m_ctx.showTalk)
        m_ctx.showTalk(text);
}

// Shows a dialog without blocking: open() returns at once, so callers put what follows in signals
// or callbacks. The dialog deletes itself on closing; a caller must allocate it with new and not
// keep a bare pointer to it.
void GameFilesServices::_show_dialog(QDialog *dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (m_ctx.prepareDialog)
        m_ctx.prepareDialog(dialog);
    if (m_ctx.playSound) {
        m_ctx.playSound(QStringLiteral("notify"));
        // Tied to this object: a window still open when the program ends plays nothing.
        connect(dialog, &QObject::destroyed, this, [this] { m_ctx.playSound(QStringLiteral("notify")); });
    }
    // Remembered before opening, so the dialog can already be reached through this member while
    // open() runs.
    m_lastDialog = dialog;
    dialog->open();
}

// Picks the folder for saved games or for PGN files and creates it if needed. Without data paths
// the result is empty; the preview dialog then falls back on the home directory.
QString GameFilesServices::_folder(bool savedGames) const
{
    const UserDataPaths p = m_ctx.dataPaths ? m_ctx.dataPaths() : UserDataPaths{};
    const QString folder = savedGames ? p.savedGames : p.pgn;
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    return folder;
}

QString GameFilesServices::archivePath() const
{
    const UserDataPaths p = m_ctx.dataPaths ? m_ctx.dataPaths() : UserDataPaths{};
    return QDir(p.database).filePath(QStringLiteral("dbgames.zdb"));
}

// ---------------------------------------------------------------- wiring

void GameFilesServices::installInto(GameHooks &hooks)
{
    // The listener's return value is passed on to the hook: play_study_move tells whether the
    // browsing took the move as a study move.
    hooks.study_move.listen([this](ChessMove move) { return play_study_move(move); });
    hooks.archive_game.listen([this](const FinishedGame &game) {
        if (skipArchive && skipArchive())
            return;
        // The path is asked for at each finished game, so a change of the data paths applies to
        // the next one. The folder is created first, because the archive may not have been written
        // yet.
        const QString path = archivePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QString error;
        // The optional must stay a named local: its address is handed to the archive call below.
        // Null stands for a game outside a tournament.
        const std::optional<ArchiveTournament> tournament = archiveTournament ? archiveTournament() : std::nullopt;
        if (!GameArchive(path).archiveFinishedGame(game, m_ctx.now(), &error, tournament ? &*tournament : nullptr)
            && !error.isEmpty() && m_ctx.log)
            m_ctx.log(QStringLiteral(" Archive write error: ") + error);
    });
}

// Takes over the information panel and sets its first state. Meant to be called once: a second
// call would connect every button again and create the shortcuts twice. Until it has run,
// m_moveList is null and the drawing methods return early.
void GameFilesServices::connectPanels(const InformationPanel &info)
{
    m_info = info;
    m_moveList = new MoveListView(info.moveList, this);
    m_moveList->setFixedFormat(m_ctx.game->session().settings().pgn_fixed_format);
    connect(m_moveList, &MoveListView::nodeClicked, this, &GameFilesServices::select_pgn_node);
    // The panel's " Moves" label carries the opening name of the shown game.
    m_opening = info.openingLabel;
    if (!m_opening) {
        m_opening = new QLabel(QStringLiteral(" ") + T("moves"), info.moveList->parentWidget());
        m_opening->setObjectName(QStringLiteral("openingLabel"));
        // The label takes the move list's index and so sits directly above it. In a layout that is
        // not a box layout it is created but not inserted.
        if (auto *layout = qobject_cast<QBoxLayout *>(info.moveList->parentWidget()->layout()))
            if (const int index = layout->indexOf(info.moveList); index >= 0)
                layout->insertWidget(index, m_opening);
    }
    ThemePainter::label(m_opening, QStringLiteral("#5dade2"), 10, true);
    m_opening->setAccessibleName(T("opening_label_name"));

    connect(info.navFirst, &QPushButton::clicked, this, &GameFilesServices::pgn_start);
    connect(info.navBack, &QPushButton::clicked, this, &GameFilesServices::pgn_back);
    connect(info.navForward, &QPushButton::clicked, this, &GameFilesServices::pgn_forward);
    connect(info.navLast, &QPushButton::clicked, this, &GameFilesServices::pgn_end);
    connect(info.playButton, &QPushButton::clicked, this, &GameFilesServices::toggle_pgn_playback);
    connect(info.commentButton, &QPushButton::clicked, this, &GameFilesServices::edit_pgn_comment);
    if (info.lockButton)
        connect(info.lockButton, &QPushButton::clicked, this, &GameFilesServices::toggle_study_edit);
    connect(info.loadPgnButton, &QPushButton::clicked, this, &GameFilesServices::load_pgn_file);
    connect(info.savePgnButton, &QPushButton::clicked, this, &GameFilesServices::save_pgn);
    connect(info.saveGameButton, &QPushButton::clicked, this, &GameFilesServices::save_current_game);
    connect(info.loadGameButton, &QPushButton::clicked, this, &GameFilesServices::load_current_game);
    info.commentButton->setAccessibleName(T("pgn_comment"));
    info.savePgnButton->setAccessibleName(T("save_pgn"));
    info.saveGameButton->setAccessibleName(T("save_current_game"));
    info.loadGameButton->setAccessibleName(T("load_game_short"));
    // Home, Left, Right and End step through the game as the buttons do (text fields keep
    // their own use of these keys).
    const std::pair<Qt::Key, void (GameFilesServices::*)()> keys[] = {{Qt::Key_Home, &GameFilesServices::pgn_start},
                                                                      {Qt::Key_Left, &GameFilesServices::pgn_back},
                                                                      {Qt::Key_Right, &GameFilesServices::pgn_forward},
                                                                      {Qt::Key_End, &GameFilesServices::pgn_end}};
    for (const auto &[key, slot] : keys) {
        // The shortcuts belong to the window rather than to the panel, so they work wherever the
        // focus is in that window.
        auto *shortcut = new QShortcut(QKeySequence(key), m_ctx.window);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
    }
    // A PGN or a FEN from the clipboard.
    auto *paste = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), m_ctx.window);
    paste->setContext(Qt::WindowShortcut);
    connect(paste, &QShortcut::activated, this, [this] { paste_game(QGuiApplication::clipboard()->text()); });
    // Nothing has signalled yet, so the three displays are filled by hand; later changes arrive
    // through stateChanged and the browsing signals.
    update_moves_text();
    _update_playback_control();
    _update_lock_button();
}

// Loads whatever the reader finds in the text. Returns true when a game or a collection was taken
// up, false for empty or unreadable text, a failed write or a collection that could not be loaded.
bool GameFilesServices::paste_game(const QString &text)
{
    const pastedgames::Pasted pasted = pastedgames::read(text);
    switch (pasted.kind) {
    case pastedgames::Pasted::Kind::Empty:
        _talk(T("db_paste_empty"));
        return false;
    case pastedgames::Pasted::Kind::Unreadable:
        _talk(T("db_paste_nothing") + (pasted.message.isEmpty() ? QString() : QLatin1Char('\n') + pasted.message));
        return false;
    case pastedgames::Pasted::Kind::One:
        _load_external_pgn_game(pasted.game, T("db_clipboard"), T("white"), T("black"), QString(), false);
        // Shown after loading, since _load_external_pgn_game puts its own "loaded" text in the
        // talk panel first.
        if (!pasted.message.isEmpty())
            _talk(pasted.message);
        return true;
    case pastedgames::Pasted::Kind::Several:
        break;
    }
    // Several games: a collection of their own, opened like a file.
    const QString folder = _index_folder();
    QDir().mkpath(folder);
    // One fixed name, truncated at each use: a later paste of several games replaces the earlier
    // one.
    const QString path = folder + QStringLiteral("/clipboard.pgn");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(pasted.text + '\n') < 0) {
        _talk(T("error_pgn", {{"error", f.errorString()}}));
        return false;
    }
    // Closing flushes the buffered text; load_pgn_path opens the file by its path and would
    // otherwise find it incomplete.
    f.close();
    return load_pgn_path(path);
}

// Looks the archive button up by its object name and does nothing if the window has none, so
// renaming that button silently cuts the connection.
void GameFilesServices::attachSettingsWindow(QWidget *settingsWindow)
{
    auto *button = settingsWindow->findChild<QPushButton *>(QStringLiteral("game_archiveButton"));
    if (!button)
        return;
    button->setEnabled(true);
    // The click handler is tied to this object, not to the window, so the window is held by a
    // QPointer, which turns null when it is destroyed.
    QPointer<QWidget> w(settingsWindow);
    connect(button, &QPushButton::clicked, this, [this, w] {
        // The settings window closes first.
        if (w)
            w->close();
        open_game_archive();
    });
}

void GameFilesServices::setPlyBadge(int ply, const QString &symbol, const QString &colour, const QString &label)
{
    if (!m_moveList)
        return;
    // A ply of zero or less with no symbol means "clear everything". Ply 5 with an empty symbol is
    // different and goes to that one move's badge.
    if (ply <= 0 && symbol.isEmpty())
        m_moveList->clearPlyBadges();  // the records were cleared
    else
        m_moveList->setPlyBadge(ply, symbol, colour, label);
    update_moves_text();
}

// ---------------------------------------------------------------- move list

QString GameFilesServices::current_eco_opening() const
{
    // Follows the listed game, so the opening shown belongs to the same moves the list displays.
    return boardpgn::openingOf(EcoTable::shared(m_ctx.assetsDir), m_browsing->listedGame());
}

// Redraws the opening label and the move list from the current settings. There are three sources,
// tried in order: the study board's tree, the loaded game, and last the game being played. Each of
// the first two returns when it applies, so an open study hides a loaded game.
void GameFilesServices::update_moves_text()
{
    if (!m_moveList)
        return;
    const Settings &settings = m_ctx.game->session().settings();
    const bool fixed = settings.pgn_fixed_format;
    const MoveListStyle style = fixed ? MoveListStyle::fixedFormat(settings.move_list_figurines)
                                      : MoveListStyle::compact(settings.move_list_figurines);
    m_moveList->setFixedFormat(fixed);
    if (m_opening) {
        const QString title = current_eco_opening();
        const QString text = title.isEmpty() ? QStringLiteral(" ") + T("moves") : EcoTable::label(title);
        // The title is cut to the width of the move list so that a long opening name does not
        // widen the panel; the tooltip keeps the full one. 310 stands in when there is no list.
        const int width = m_info.moveList ? m_info.moveList->width() : 310;
        m_opening->setText(m_opening->fontMetrics().elidedText(text, Qt::ElideRight, width));
        m_opening->setToolTip(title);
    }
    if (const PgnGame *tree = m_browsing->studyGame()) {
        const GameBrowsing::StudyTree &study = m_browsing->study;
        // Without a callback for the shown node, the root counts as shown. The second argument of
        // render tells whether the start position is the one on display.
        const PgnNode *shown = study.shown ? study.shown() : tree->root();
        m_moveList->render(pgn::moveListSegments(*tree, shown, style, m_ctx.game->state().study_edit_mode, QString()),
                           shown == tree->root());
        return;
    }
    if (m_browser->hasGame()) {
        const PgnGame &game = m_browser->game();
        const QString termination = pgn::terminationHeader(game.header(QStringLiteral("Termination")));
        m_moveList->render(m_browser->moveList(style, m_ctx.game->state().study_edit_mode, termination),
                           m_browser->current() == game.root());
        return;
    }
    PgnGame live = m_browsing->movesPlayed();
    const QString termination = pgn::terminationHeader(live.header(QStringLiteral("Termination")));
    m_liveList->setGame(std::move(live));
    // Moves to the last node, so the latest move played is the current one. The live list is
    // always drawn outside edit mode.
    m_liveList->end();
    m_moveList->render(m_liveList->moveList(style, false, termination), false);
}

// ---------------------------------------------------------------- browsing

void GameFilesServices::pgn_start()
{
    m_browsing->start();
}

void GameFilesServices::pgn_back()
{
    m_browsing->back();
}

void GameFilesServices::pgn_forward()
{
    m_browsing->forward();
}

void GameFilesServices::pgn_end()
{
    m_browsing->end();
}

void GameFilesServices::select_pgn_node(const PgnNode *node)
{
    m_browsing->select(node);
}

// Runs whenever the browsing shows another node. It sets or clears the board badge, redraws the
// list, the lock button and the window, and finally animates the move if this was a step forward.
void GameFilesServices::_node_shown(const PgnNode *node, const GameBrowsing::Shown &shown)
{
    // The classification symbol of the shown move also sits on its square.
    // Its colour is the class's, from the record's tag (not from the list's text colour).
    const QString symbol = m_moveList && node->isMainLine() ? m_moveList->plyBadge(node->ply()) : QString();
    // The root has no move and a variation no badge of its own: its ply number also belongs to a
    // main line move, whose symbol would be wrong here.
    if (!node->isRoot() && !symbol.isEmpty() && shown.to) {
        // The class comes from the running records first; if they know nothing of this ply, it is
        // read from the move's comment. If both are silent the tag stays empty and
        // review_badge_color gets an empty string.
        QString tag = plyClassTag ? plyClassTag(node->ply()) : QString();
        if (tag.isEmpty())
            tag = comment_zelclass(node->comment).value_or(QString());
        m_ctx.model->setBadge(BoardBadge{*shown.to, symbol, review_badge_color(tag)});
    } else
        m_ctx.model->setBadge(std::nullopt);
    update_moves_text();
    _update_lock_button();
    if (m_ctx.refresh)
        m_ctx.refresh();
    // Only a step forward with both squares known is animated. Jumps, steps back and clicks in the
    // list show the position at once.
    if (shown.stepForward && shown.from && shown.to && m_ctx.column && m_ctx.column->board()) {
        // The piece is read from the target square of the shown position, so a promoting pawn is
        // drawn as the piece it became.
        const zel::Piece p = shown.board.position().piece_on(zel::Square(*shown.to));
        static const QString letters = QStringLiteral(" PNBRQK");
        QChar letter;
        if (p != zel::NO_PIECE) {
            // The letter is picked by the piece type's number, so the order of this string must
            // match the engine's numbering, with the blank at zero. White gets a capital and Black
            // a small letter. An empty square leaves the letter null.
            letter = letters.at(int(zel::type_of(p)));
            if (zel::color_of(p) == zel::BLACK)
                letter = letter.toLower();
        }
        m_ctx.column->board()->animate_piece_move(*shown.from, *shown.to, letter, [] {});
    }
}

bool GameFilesServices::playback_allowed() const
{
    return m_browsing->playbackAllowed();
}

void GameFilesServices::toggle_pgn_playback()
{
    m_browsing->togglePlayback();
    _update_playback_control();
}

// Does not touch the button itself; that follows through the playbackChanged connection made in
// the constructor.
void GameFilesServices::stop_pgn_playback()
{
    m_browsing->stopPlayback();
}

void GameFilesServices::_update_playback_control()
{
    QPushButton *b = m_info.playButton;
    if (!b)
        return;
    if (m_browser->playing()) {
        b->setText(QStringLiteral("■"));
        ThemePainter::button(b, QStringLiteral("#8b303d"), QStringLiteral("#a33a49"));
        // While playing, the button is the way to stop and so stays enabled whatever
        // playback_allowed() says; that test applies to starting only.
        b->setEnabled(true);
        b->setAccessibleName(T("stop_play_through_game"));
    } else {
        b->setText(QStringLiteral("▶"));
        ThemePainter::button(b, QStringLiteral("#244d3a"), QStringLiteral("#2f6a4e"));
        b->setEnabled(playback_allowed());
        b->setAccessibleName(T("play_through_game"));
    }
}

// ---------------------------------------------------------------- edit mode and study moves

void GameFilesServices::toggle_study_edit()
{
    // The list is redrawn only if the browsing reports that the mode changed; the lock button is
    // refreshed in both cases, since the click may also have been refused.
    if (m_browsing->toggleStudyEdit())
        update_moves_text();  // the path of a node off the main line shows in edit mode
    _update_lock_button();
}

// The open lock means that edits are accepted. The browsing decides both the mode and whether the
// button may be used; this method only draws the answer.
void GameFilesServices::_update_lock_button()
{
    QPushButton *b = m_info.lockButton;
    if (!b)
        return;
    const bool editing = m_browsing->editing();
    b->setText(editing ? QStringLiteral("🔓") : QStringLiteral("🔒"));
    if (editing)
        ThemePainter::button(b, QStringLiteral("#e94560"), QStringLiteral("#f0607a"));
    else
        ThemePainter::button(b, QStringLiteral("#2a2a4e"), QStringLiteral("#3a3a6e"));
    b->setEnabled(m_browsing->lockEnabled());
    b->setAccessibleName(editing ? T("pgn_edit_unlocked") : T("pgn_edit_locked"));
    b->setToolTip(b->accessibleName());
}

bool GameFilesServices::play_study_move(ChessMove move)
{
    return m_browsing->playStudyMove(move);
}

// ---------------------------------------------------------------- comments

void GameFilesServices::edit_pgn_comment()
{
    // Works on the loaded game only. While a study or a live game is shown, or at the root, which
    // has no move to comment on, the user is told so and no window opens.
    const PgnNode *node = m_browser->current();
    if (!m_browsing->loadedShown() || !node || node->isRoot()) {
        _talk(T("comment_requires_pgn"));
        return;
    }
    // The person edits the words only; the commands in the comment (clock, evaluation,
    // review class, other programs' own) stay as they are.
    auto *dialog = new PgnCommentDialog(pgn::splitComment(node->comment).text, m_ctx.window);
    connect(dialog, &QDialog::accepted, this, [this, dialog, node] {
        // The dialog does not block, so another move or another game may be current by the time it
        // is accepted. The pointer is compared before it is used; on a mismatch the node may no
        // longer exist and the text is dropped.
        if (m_browser->current() != node)
            return;
        // The comment is read from the node again at this moment, so commands added to it while
        // the window was open are kept.
        m_browser->editComment(pgn::replaceCommentText(node->comment, dialog->comment()));
        update_moves_text();
        if (m_ctx.save)
            m_ctx.save();
    });
    _show_dialog(dialog);
}

// ---------------------------------------------------------------- saving PGN

QString GameFilesServices::current_pgn_text()
{
    // The loaded game (or the study board's tree), else a game of the moves played.
    const PgnGame *studyGame = m_browsing->studyGame();
    boardpgn::ExportOptions o;
    // A study tree counts as loaded, just like a loaded game. This flag decides below which game
    // is exported and whether live analysis is added.
    o.loaded = studyGame || m_browsing->loadedShown();
    if (eventAndRound)
        o.eventAndRound = eventAndRound();
    o.date = m_ctx.now().date();
    // The live records describe the game being played, so they are left out when a loaded game or
    // a study is exported.
    if (liveAnalysisRecords && !o.loaded)
        o.liveAnalysis = liveAnalysisRecords();
    o.annotate = annotateExport;
    // The same order as in update_moves_text, so the export matches the listed moves: study tree,
    // then loaded game, then the moves played.
    return boardpgn::exportText(*m_ctx.game, studyGame ? *studyGame : o.loaded ? m_browser->game() : m_browsing->movesPlayed(), o);
}

void GameFilesServices::save_pgn()
{
    const QString text = current_pgn_text();
    // The finished text is read back only to get the headers for the suggested name, so the name
    // agrees with what will be written. If no game comes out, the name is "game.pgn".
    PgnReadResult parsed = pgn::readCollection(text.toUtf8());
    PgnPreviewOptions o;
    o.title = T("pgn_preview");
    o.text = text;
    o.suggestedName = parsed.games.empty() ? QStringLiteral("game.pgn")
                                           : pgn::suggestedPgnFileName(parsed.games.front(), m_ctx.now());
    o.folder = _folder(false);
    o.chooseFile = m_ctx.chooseSaveFile;
    o.saved = [this](const QString &path) { _talk(T("pgn_file_saved") + QLatin1Char('\n') + path); };
    o.failed = [this](const QString &error) { _talk(T("pgn_save_error", {{QStringLiteral("error"), error}})); };
    _show_dialog(new PgnPreviewDialog(o, m_ctx.window));
}

// ---------------------------------------------------------------- loading PGN

void GameFilesServices::load_pgn_file()
{
    // Asked before the file window opens, so a refusal spares the user the choice of a file.
    if (m_ctx.confirmLeave && m_ctx.game->game_running() && !m_ctx.confirmLeave(GameFlowGuard::Step::LoadPgn))
        return;
    const QString path =
        m_ctx.chooseOpenFile(m_ctx.window, T("load_pgn"), _folder(false), QStringLiteral("PGN Files (*.pgn)"));
    if (!path.isEmpty())
        load_pgn_path(path);
}

// Indexes go in an "index" folder below the database folder, or below the system's temporary
// directory when no database path is known. The folder is not created here.
QString GameFilesServices::_index_folder() const
{
    const UserDataPaths p = m_ctx.dataPaths ? m_ctx.dataPaths() : UserDataPaths{};
    const QString base = p.database.isEmpty() ? QDir::tempPath() + QStringLiteral("/zel-tavrel-indexes") : p.database;
    return base + QStringLiteral("/index");
}

// Opens a PGN file as a collection and chooses by what it holds: no game gives a message, one game
// loads directly, several open the picker. The collection is created on the heap, and each path
// out of here either deletes it or hands it to the picker, which takes ownership.
bool GameFilesServices::load_pgn_path(const QString &path)
{
    if (m_ctx.confirmLeave && m_ctx.game->game_running() && !m_ctx.confirmLeave(GameFlowGuard::Step::LoadPgn))
        return false;
    // The collection is indexed beside the user's data and its games are read on demand.
    auto *collection = new gamedb::GameCollection(path, _index_folder(), this);
    QString error;
    if (!collection->open(&error)) {
        delete collection;
        _talk(T("error_pgn", {{"error", error}}));
        return false;
    }
    const QString filename = QFileInfo(path).fileName();
    // A file still being indexed has no final count or damage list yet. The picker opens at once
    // and reports both when the import ends, so true here means "opened", not "read without
    // errors".
    if (collection->state() == gamedb::GameCollection::State::Importing) {
        _show_external_pgn_picker(collection, filename);
        return true;
    }
    const std::vector<gamedb::DamagedGame> damaged = collection->damagedGames();
    for (const gamedb::DamagedGame &d : damaged)
        if (m_ctx.log)
            m_ctx.log(QStringLiteral(" [PGN] ") + filename + QStringLiteral(": ") + d.message);
    // Each entry starts with a line break, so the list can follow another text directly; where it
    // stands alone, mid(1) removes the first break.
    QString damage;
    for (const gamedb::DamagedGame &d : damaged)
        damage += QLatin1Char('\n') + T("pgn_damaged_game", {{"game", QString::number(d.game)},
                                                              {"white", d.white},
                                                              {"black", d.black},
                                                              {"move", d.moveText},
                                                              {"number", d.moveNumber}});
    if (collection->gameCount() == 0) {
        _talk(damaged.empty() ? T("pgn_no_valid_game") : T("pgn_no_valid_game") + QLatin1Char('\n') + damaged.front().message);
        delete collection;
        return false;
    }
    // A single game needs no picker. Game ids start at 1, and readGame returns the game by value,
    // so the collection can be deleted before the result is used.
    if (collection->gameCount() == 1) {
        const std::optional<PgnGame> game = collection->readGame(1, &error);
        delete collection;
        if (!game) {
            _talk(T("error_pgn", {{"error", error}}));
            return false;
        }
        const QString elo = m_ctx.game->state().current_personality.elo;
        _load_external_pgn_game(*game, filename, T("white"), T("black"), elo, true);
        // _load_external_pgn_game has already reported the loading; with damage found, the same
        // text is shown again with the list added.
        if (!damage.isEmpty())
            _talk(T("pgn_loaded", {{"filename", filename}}) + damage);
        return true;
    }
    _show_external_pgn_picker(collection, filename);
    if (!damage.isEmpty())
        _talk(damage.mid(1));
    return true;
}

// Opens the window listing a collection's games and connects its actions: saving, the explorer and
// the choice of a game. It takes ownership of the collection, so callers must not delete it
// afterwards. The archive uses the same window with other texts and order.
void GameFilesServices::_show_external_pgn_picker(gamedb::GameCollection *collection, const QString &filename,
                                                  bool archive)
{
    const QLocale locale;
    const bool importing = collection->state() == gamedb::GameCollection::State::Importing;
    const QString heading = archive     ? T("archive_hint")
                          : importing ? T("db_importing_file", {{"filename", filename}})
                                      : T("pgn_games_found", {{"count", locale.toString(collection->gameCount())},
                                                              {"filename", filename}});
    auto *dialog = new PgnCollectionDialog(heading, collection->model(), m_ctx.window);
    if (archive) {
        dialog->setObjectName(QStringLiteral("gameArchive"));
        dialog->setWindowTitle(T("game_archive"));
        dialog->openButton()->setText(T("load"));
        dialog->openButton()->setAccessibleName(T("load"));
        dialog->view()->sortByColumn(gamedb::GameTableModel::Number, Qt::DescendingOrder);  // newest first
        if (dialog->model()->rowCount() > 0)
            dialog->view()->selectRow(0);
    }
    // The collection (index connection, worker and list) lives as long as its window.
    collection->setParent(dialog);
    // Filled in for a finished collection as well; during an import these are starting values that
    // the connections below keep current.
    dialog->updateCount(collection->gameCount());
    dialog->setDamaged(collection->damagedGames());
    if (importing) {
        dialog->setProgress(collection->progress(), true);
        // These connections use the dialog as their context, so they end with it; progress
        // arriving after the window has closed reaches no handler.
        connect(collection, &gamedb::GameCollection::progressed, dialog,
                [dialog](const gamedb::IndexProgress &p) { dialog->setProgress(p, true); });
        connect(collection, &gamedb::GameCollection::countChanged, dialog,
                [dialog](qint64 games) { dialog->updateCount(games); });
        connect(dialog, &PgnCollectionDialog::cancelImport, collection, &gamedb::GameCollection::cancelImport);
        connect(collection, &gamedb::GameCollection::importFinished, dialog,
                [this, dialog, collection, filename](gamedb::BuildStatus status, const QString &error) {
                    // The last values are fetched once more, as the final count or damage may have
                    // come after the last progress signal. The false ends the importing state of
                    // the window, also after a failure or a cancelled import.
                    dialog->setProgress(collection->progress(), false);
                    dialog->updateCount(collection->gameCount());
                    dialog->setDamaged(collection->damagedGames());
                    if (status == gamedb::BuildStatus::Failed)
                        _talk(T("error_pgn", {{"error", error}}));
                    if (m_ctx.log)
                        for (const gamedb::DamagedGame &d : collection->damagedGames())
                            m_ctx.log(QStringLiteral(" [PGN] ") + filename + QStringLiteral(": ") + d.message);
                });
    }
    connect(dialog, &PgnCollectionDialog::saveRequested, this, [this, dialog, collection](bool append) {
        const QString target = m_ctx.chooseSaveFile(dialog, T("db_save_games"), _folder(false) + QStringLiteral("/games.pgn"),
                                                    QStringLiteral("PGN Files (*.pgn)"));
        // A cancelled choice ends silently, and so does a collection without an index, which is
        // what the export runs on.
        if (target.isEmpty() || !collection->index())
            return;
        QString error;
        // The export reads the games from the collection's own file, so writing to that file would
        // destroy the source while it is being read. Absolute paths are compared, so a relative
        // spelling of the same path is caught too.
        if (QFileInfo(target).absoluteFilePath() == QFileInfo(collection->collectionPath()).absoluteFilePath()) {
            _talk(T("error_pgn", {{"error", T("db_save_same_file")}}));
            return;
        }
        // The ids come from the list model at this moment, after the file has been chosen, and the
        // count in the message is the number of these ids.
        const std::vector<qint64> ids = collection->model()->gameIds();
        if (!collection->index()->exportGames(ids, target, append, &error))
            _talk(T("error_pgn", {{"error", error}}));
        else
            _talk(T("db_saved_games", {{"count", QString::number(ids.size())}, {"filename", QFileInfo(target).fileName()}}));
    });
    connect(dialog, &PgnCollectionDialog::explorerRequested, this,
            [this, dialog, collection] { _open_explorer(dialog, collection); });
    connect(dialog, &PgnCollectionDialog::chosen, this, [this, collection, filename, archive](qint64 id, int ply) {
        QString error;
        const std::optional<PgnGame> game = collection->readGame(id, &error);
        if (!game) {
            _talk(T("error_pgn", {{"error", error}}));
            return;
        }
        // The archive passes fixed English player names as defaults and restores no badges; a game
        // from a PGN file gets the translated names and the review symbols kept in its comments.
        if (archive)
            _load_external_pgn_game(*game, T("game_archive"), QStringLiteral("White"), QStringLiteral("Black"), QString(),
                                    false);
        else
            _load_external_pgn_game(*game, filename, T("white"), T("black"), QString(), true);
        const std::vector<PgnNode *> line = m_browser->game().mainLine();
        // Goes to the move the choice points at, counted from 1. Ply 1 is line[0]; ply 90 in a
        // line of 60 is cut to 60 and selects line[59], the last move. Ply 0 leaves the position
        // that loading shows. The line is taken from the browser's game because select needs the
        // browser's own nodes.
        if (ply > 0 && !line.empty())
            m_browser->select(line[size_t(std::min<int>(ply, int(line.size())) - 1)]);
    });
    _show_dialog(dialog);
}

// Opens the opening explorer over a collection, beginning at the starting position. Without a
// position index only a message appears.
void GameFilesServices::_open_explorer(PgnCollectionDialog *dialog, gamedb::GameCollection *collection)
{
    const gamedb::PositionIndex *positions = collection->positions();
    if (!positions) {
        _talk(T("db_explorer_unavailable"));
        return;
    }
    auto *model = new gamedb::ExplorerModel(collection);
    model->setIndex(positions);
    model->setBoard(ChessBoard());
    auto *explorer = new OpeningExplorerDialog(model, dialog);
    explorer->setAttribute(Qt::WA_DeleteOnClose);
    // The model is tied to the window's life by this line. The deferred deletion lets the window
    // finish its destruction before the model goes.
    connect(explorer, &QObject::destroyed, model, &QObject::deleteLater);
    // A move played in the explorer is shown on the board as a study of its line.
    connect(explorer, &OpeningExplorerDialog::moved, this, [this, model] {
        // The line is built anew from the start after every move and loaded as a game with a
        // single variation; nothing is added to the game loaded before.
        PgnGame line;
        const ChessBoard &board = model->board();
        PgnNode *node = line.root();
        for (ChessMove m : board.moveStack())
            node = node->addVariation(m);
        line.setHeader(QStringLiteral("Event"), T("db_explorer"));
        _load_external_pgn_game(line, T("db_explorer"), T("white"), T("black"), QString(), false);
        // Loading alone does not go to the end, so the last move is selected to bring the
        // explorer's position onto the board. Back at the start the line is empty and nothing is
        // selected.
        const std::vector<PgnNode *> main = m_browser->game().mainLine();
        if (!main.empty())
            m_browser->select(main.back());
    });
    connect(explorer, &OpeningExplorerDialog::listGames, dialog,
            [dialog](const std::vector<qint64> &ids, const QString &what) { dialog->showOnly(ids, what); });
    if (m_ctx.prepareDialog)
        m_ctx.prepareDialog(explorer);
    m_lastExplorer = explorer;
    // Shown with show() and not through _show_dialog, so it plays no sound and is remembered
    // separately from the last dialog.
    explorer->show();
}

// The common last step for files, pasted text, archive and explorer: loads the game into the
// browsing, redraws the controls and reports it. The defaults for names and rating are passed on
// to the browsing.
void GameFilesServices::_load_external_pgn_game(const PgnGame &game, const QString &filename,
                                                const QString &whiteDefault, const QString &blackDefault,
                                                const QString &eloDefault, bool restoreBadges)
{
    // Must be set before load(): the handler of the loading signal reads it to decide whether
    // badges are restored from the comments.
    m_restoreBadges = restoreBadges;
    m_browsing->load(game, {whiteDefault, blackDefault, eloDefault});
    _update_playback_control();
    if (m_ctx.refresh)
        m_ctx.refresh();
    _talk(T("pgn_loaded", {{"filename", filename}}));
    // Called last, when the window already shows the game. It receives the browser's game, not the
    // argument, so nodes found in it can be used with the browser.
    if (onPgnGameLoaded)
        onPgnGameLoaded(m_browser->game());
}

