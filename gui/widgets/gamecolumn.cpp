/*
 * Builds the column with the board, its evaluation bar and the two player plates, and ties the
 * side panels to the game controller. Input goes to the controller, in some cases through an
 * optional guard that may ask first, and refresh() then copies the controller's state back into
 * the widgets. While it does so, m_updating keeps its own changes from being taken for input. The
 * panels take part only after bind(); before that, refresh() deals with the column's own parts and
 * the title. GameWindowView adds the talk text, the questions, the result and promotion dialogs
 * and the move animation.
 */
#include "gamecolumn.h"

#include "game/gamesession.h"

#include "boardwidget.h"
#include "clockwidget.h"
#include "gameresultdialog.h"
#include "game/boardassets.h"
#include "base/countries.h"
#include "promotiondialog.h"
#include "setuppositiondialog.h"
#include "uitext.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>


GameColumn::GameColumn(GameController &game, BoardModel &model, BoardInput &input, ClockSource &clock,
                       const GameColumnPaths &paths, QWidget *parent)
    : QWidget(parent), m_game(game), m_model(model), m_input(input), m_clock(clock), m_paths(paths)
{
    setObjectName(QStringLiteral("boardColumn"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(8, 6, 8, 6);
    v->setSpacing(4);

    // The plates are indexed by int(Side), White at 0 and Black at 1, wherever they sit on screen.
    // The names given here last until refresh() puts in the controller's.
    m_plates[0] = new ClockWidget(QStringLiteral("#ffffff"), QStringLiteral("Giocatore"), this);
    m_plates[1] = new ClockWidget(QStringLiteral("#e94560"), QStringLiteral("ZEL (2900 WE)"), this);
    m_plateLayout = new QVBoxLayout;
    m_plateLayout->setSpacing(4);
    v->addLayout(m_plateLayout);

    m_board = new BoardWidget(&m_model, &m_input, &m_clock, this);
    m_bar = new EvaluationBar(&m_model, this);
    m_area = new BoardArea(m_board, m_bar, &m_clock, this);
    connect(m_board, &BoardWidget::frameClicked, this, [this] { m_model.clearManualAnnotations(); });
    // The area is not in the layout yet, so the lower plate lands at position 1, right after the
    // upper plate's layout. Inserting the area at 1 then pushes that plate to 2, which gives the
    // order upper plate, board, lower plate. The stretches must come last, since the one at the
    // front shifts these positions.
    _layout_plates();
    v->insertWidget(1, m_area, 1);
    // Room above and below the plates when the column is narrower than its height wants.
    v->insertStretch(0, 0);
    v->addStretch(0);

    GameClock &gc = m_game.clock();
    // Only one side's time arrives, but the notes of both plates are read again. The summary label
    // belongs to the controls panel, so it may be missing.
    connect(&gc, &GameClock::timeChanged, this, [this](Side s, qint64 ms) {
        m_plates[int(s)]->set_time(ms);
        for (Side side : {Side::White, Side::Black})
            m_plates[int(side)]->set_control_note(m_game.clock().control_note(side));
        if (QLabel *summary = m_c.clockTimes[int(s)])
            summary->setText(m_plates[int(s)]->time_text());
    });
    connect(&m_model, &BoardModel::changed, this, [this] {
        m_plates[0]->set_captured_pieces(m_model.capturedBy(zel::WHITE));
        m_plates[1]->set_captured_pieces(m_model.capturedBy(zel::BLACK));
    });
    // The field follows the board except while it has the focus, otherwise a move would wipe out a
    // FEN that is being typed.
    connect(&m_model, &BoardModel::positionChanged, this, [this] {
        if (m_i.fenField && !m_i.fenField->hasFocus())
            m_i.fenField->setText(m_model.board().fen());
    });
    for (Side s : {Side::White, Side::Black})
        m_plates[int(s)]->set_time(gc.time_ms(s));
    // This is a default that the owner may replace. refresh() gives the plate a copy, so a
    // replacement takes effect at the next refresh().
    onOpponentPlateClicked = [this] { choose_personality(); };
}

// Call this once: a second call would connect the buttons again and each click would act twice.
// The buttons used here without a test must exist, while playFromHereButton and those that
// refresh() tests may be null.
void GameColumn::bind(const ControlsPanel &controls, const InformationPanel &info)
{
    m_c = controls;
    m_i = info;
    m_bound = true;
    connect(m_i.fenField, &QLineEdit::returnPressed, this, [this] { m_game.load_fen_from_entry(m_i.fenField->text()); });
    connect(m_i.fenLoadButton, &QPushButton::clicked, this, [this] { m_game.load_fen_from_entry(m_i.fenField->text()); });
    connect(m_i.fenCopyButton, &QPushButton::clicked, this, &GameColumn::copy_current_fen);
    // The guard is looked up at the click and not when connecting, so it can be set or changed
    // after bind().
    connect(m_c.primaryButton, &QPushButton::clicked, this, [this] {
        if (m_guard)
            m_guard->primary_click();
        else
            m_game.handle_primary_action();
    });
    connect(m_i.undoButton, &QPushButton::clicked, this, [this] { m_game.takeback_move(); });
    connect(m_i.redoButton, &QPushButton::clicked, this, [this] { m_game.redo_move(); });
    connect(m_i.drawButton, &QPushButton::clicked, this, [this] {
        if (m_guard)
            m_guard->offer_draw();
        else
            m_game.offer_draw();
    });
    connect(m_i.setupButton, &QPushButton::clicked, this, &GameColumn::open_setup_position);
    connect(m_c.flipButton, &QPushButton::clicked, this, [this] {
        // The flag is toggled and not just set: one flip detaches the board from the controller's
        // orientation, a second one hands it back, and refresh() follows the controller again.
        m_flippedByHand = !m_flippedByHand;
        m_model.setFlipped(!m_model.flipped());
        _layout_plates();
    });
    m_i.undoButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_i.redoButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    m_c.flipButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // Ctrl+N is always a new game (a running one is left first, when the person agrees).
    auto *newGameKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), window());
    newGameKey->setContext(Qt::WindowShortcut);
    // Without a guard nobody asks about leaving a game, so the shortcut starts one only if the
    // primary action is already NewGame, and does nothing when it is Resign or StopMatch.
    connect(newGameKey, &QShortcut::activated, this, [this] {
        if (m_guard)
            m_guard->new_game();
        else if (m_game.primary_action() == GameController::PrimaryAction::NewGame)
            m_game.start_new_game();
        refresh();
    });
    connect(m_c.modeBox, &QComboBox::activated, this, [this](int i) {
        const QString mode = m_c.modeBox->itemData(i).toString();
        // This entry opens something else and is not passed on as a mode when the callback is set.
        // refresh() runs first, so the box is back on the mode in force before the callback takes
        // over.
        if (!m_updating && mode == QLatin1String("personality_match") && onAutomaticMatchChosen) {
            refresh();
            onAutomaticMatchChosen();
            return;
        }
        // If the guard declines, the controller hears nothing and the refresh() below moves the
        // box back to the old mode.
        if (!m_updating && (!m_guard || m_guard->confirm(GameFlowGuard::Step::ModeChange)))
            m_game.on_mode_changed(mode);
        refresh();
    });
    for (QPushButton *b : {m_c.whiteButton, m_c.blackButton})
        connect(b, &QPushButton::clicked, this, [this, b] {
            if (!m_updating)
                m_game.on_color_changed(b == m_c.whiteButton ? QStringLiteral("white") : QStringLiteral("black"));
            // Choosing a colour ends a flip by hand, so refresh() turns the board to the
            // controller's orientation, even when the colour was already the chosen one.
            m_flippedByHand = false;
            refresh();
        });
    // Unlike activated and clicked, toggled is also emitted by setChecked(), so without the
    // m_updating test refresh() would send its own changes to the controller. When the controller
    // refuses a change, refresh() puts the tick back.
    connect(m_c.rated, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_updating && !m_game.on_rated_changed(on))
            refresh();
    });
    connect(m_c.chess960, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_updating && !m_game.on_chess960_changed(on))
            refresh();
    });
    m_i.fenField->setText(m_model.board().fen());
    if (m_i.playFromHereButton)
        connect(m_i.playFromHereButton, &QPushButton::clicked, this, &GameColumn::play_from_here);
    auto *fromHereKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), window());
    fromHereKey->setContext(Qt::WindowShortcut);
    connect(fromHereKey, &QShortcut::activated, this, &GameColumn::play_from_here);
    _bind_board_keys();
    refresh();
}

// Shared by the button, the shortcut and the board's key. Clearing the flag first lets refresh()
// take the orientation from the controller, whatever flip by hand was in force.
void GameColumn::play_from_here()
{
    m_flippedByHand = false;
    m_game.play_from_here();
    refresh();
}

void GameColumn::_bind_board_keys()
{
    // The board's keys that stand for the panels' buttons press those buttons, so that
    // they do exactly what a click does and only when a click could.
    m_board->onCommand = [this](BoardCommand c) {
        // Stays null if the panel lacks the button, and the command is then announced as
        // unavailable.
        QPushButton *button = nullptr;
        switch (c) {
        case BoardCommand::OfferDraw: button = m_i.drawButton; break;
        case BoardCommand::Hint: button = m_i.hintButton; break;
        case BoardCommand::TakeBack: button = m_i.undoButton; break;
        case BoardCommand::Flip: button = m_c.flipButton; break;
        case BoardCommand::Analysis: button = m_c.liveButton; break;
        // Goes by the controller's own answer and not by the button, which is optional in the
        // panel.
        case BoardCommand::PlayFromHere:
            if (m_game.play_from_here_allowed())
                play_from_here();
            else
                m_board->announce(T("play_from_here_refused"));
            return;
        case BoardCommand::ReadClock:
            m_board->announce(BoardText::clockDescription(UiText::language(), m_game.clock().time_ms(Side::White),
                                                          m_game.clock().time_ms(Side::Black), m_model.board().turn()));
            return;
        default:
            return;
        }
        // isVisible() is also false when a parent is hidden, so a key does not press a button in a
        // hidden panel.
        if (button && button->isEnabled() && button->isVisible())
            button->click();
        else
            m_board->announce(T("board_command_unavailable"));
    };
    // Whatever is not a move gets spoken; an answer is also handed on as text when a callback is
    // set.
    m_board->onAnnounce = [this](const QString &text, BoardWidget::Told kind) {
        if (kind == BoardWidget::Told::Move)
            return;  // the game speaks its moves itself when speech is on
        if (kind == BoardWidget::Told::Answer && onBoardMessage)
            onBoardMessage(text);
        m_game.hooks().speak(text);
    };
}

void GameColumn::choose_personality()
{
    if (!m_game.selectors_enabled() || m_game.state().game_mode != QLatin1String("human_vs_zel"))
        return;
    // Both lists grow together, so row i of the dialog belongs to names[i]. The label, such as
    // "Name (1500)", is only for reading; the controller gets the file's base name.
    QStringList labels, names;
    for (const QFileInfo &f : QDir(m_paths.personalityDir).entryInfoList({QStringLiteral("*.epr")}, QDir::Files, QDir::Name)) {
        const PersonalityInfo info = readPersonalityInfo(m_paths.personalityDir, f.completeBaseName(), &m_game.session().personalityRatings());
        labels << (info.elo.isEmpty() ? info.display : QStringLiteral("%1 (%2)").arg(info.display, info.elo));
        names << f.completeBaseName();
    }
    if (names.isEmpty())
        return;
    bool ok = false;
    // A personality that has no file in the folder gives -1, which becomes 0, so the first row is
    // preselected.
    const int current = std::max(0, int(names.indexOf(m_game.state().current_personality.name)));
    const QString choice = QInputDialog::getItem(window(), T("choose_opponent"), T("choose_opponent"), labels, current,
                                                 false, &ok);
    if (!ok)
        return;
    const int index = int(labels.indexOf(choice));
    if (index >= 0)
        m_game.on_personality_changed(names.at(index));
    refresh();
}

QPixmap GameColumn::_flag(const QString &country) const
{
    const QString file = Countries::flagFile(m_paths.flagsDir, country);
    QPixmap p(file);
    // A null pixmap goes back as it is, since Qt warns when one is scaled. Others are fitted into
    // 24 by 20 with their proportions kept: 48 by 32 becomes 24 by 16.
    return p.isNull() ? p : p.scaled(24, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void GameColumn::_layout_plates()
{
    // White's plate is at the bottom unless the board is flipped.
    const bool flipped = m_model.flipped();
    // The layout items are ours to delete (the widgets they hold stay).
    while (QLayoutItem *item = m_plateLayout->takeAt(0))
        delete item;
    auto *layout = qobject_cast<QVBoxLayout *>(this->layout());
    if (!layout)
        return;
    // Both plates leave the main layout before anything is placed, because which of them sits
    // there depends on the last orientation.
    layout->removeWidget(m_plates[0]);
    layout->removeWidget(m_plates[1]);
    ClockWidget *top = flipped ? m_plates[0] : m_plates[1];
    ClockWidget *bottom = flipped ? m_plates[1] : m_plates[0];
    m_plateLayout->addWidget(top);
    // With the plates out, the stretch is at 0, the upper plate's layout at 1 and the area at 2,
    // so the lower plate goes to 3. The index is -1 only while the constructor has not yet added
    // the area.
    const int areaIndex = layout->indexOf(m_area);
    layout->insertWidget(areaIndex < 0 ? 1 : areaIndex + 1, bottom);
}

void GameColumn::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The board is as tall as the width allows (fitBoard: 30 pixels across for the bar,
    // 14 down); the area gets no more, so the plates stay at the board's edges.
    const QMargins m = layout() ? layout()->contentsMargins() : QMargins();
    // With side margins of 8, a column 500 wide leaves 500 - 16 - 30 = 454 for the board and 454 +
    // 14 = 468 for the area's height.
    const int tallest = width() - m.left() - m.right() - 30 + 14;
    // The maximum is kept from falling below the area's minimum height when the column is very
    // narrow.
    m_area->setMaximumHeight(std::max(m_area->minimumHeight(), tallest));
}

// Inverse of the sum in resizeEvent(), so the two must change together. For a height of 600, with
// plates of 50 each, spacing 4 and vertical margins of 6, the area gets 600 - 12 - 108 = 480, and
// the width is 480 - 14 + 30 + 16 = 512. Put into resizeEvent(), 512 gives 480 again.
int GameColumn::widthForHeight(int height) const
{
    const QMargins m = layout() ? layout()->contentsMargins() : QMargins();
    const int spacing = layout() ? std::max(0, layout()->spacing()) : 0;
    const int plates = m_plates[0]->minimumHeight() + m_plates[1]->minimumHeight() + 2 * spacing;
    const int area = height - m.top() - m.bottom() - plates;
    // The board's fitting leaves 30 pixels across for the bar and 14 down (fitBoard).
    return std::max(minimumSizeHint().width(), area - 14 + 30 + m.left() + m.right());
}

void GameColumn::apply_look(const Settings &s)
{
    const BoardLook look = BoardLook::fromSettings(s, m_paths.assetsDir);
    m_board->setLook(look);
    // Threats stay hidden in a rated game whatever the setting says. The rated state is read at
    // this moment, so a later change counts only when this runs again.
    m_model.setShowThreats(s.show_threats && !m_game.state().rated_game);
}

namespace {
// A new style sheet makes Qt polish and repaint the widget: only when it differs.
void restyle(QWidget *w, const QString &sheet)
{
    if (w->styleSheet() != sheet)
        w->setStyleSheet(sheet);
}
}  // namespace

// State flows one way here, from the controller to the widgets. Handlers whose request was refused
// rely on this to put their control back, so a control's value must not be read here as input.
void GameColumn::refresh()
{
    if (m_bound) {
        // The ticks set below emit toggled at once, and the handlers skip them while this flag is
        // on. Nothing may return before it is cleared, or the panels would stop responding to the
        // person.
        m_updating = true;
        using PA = GameController::PrimaryAction;
        QPushButton *primary = m_c.primaryButton;
        switch (m_game.primary_action()) {
        case PA::StopMatch:
            primary->setText(QStringLiteral("■ ") + T("stop_match"));
            restyle(primary, QStringLiteral("background:#2a2a4e; color:#ffffff;"));
            break;
        case PA::Resign:
            primary->setText(QStringLiteral("⚑ ") + T("resign"));
            restyle(primary, QStringLiteral("background:#555555; color:#ffffff;"));
            break;
        case PA::NewGame:
            primary->setText(QStringLiteral("🔄 ") + T("new_game"));
            restyle(primary, QStringLiteral("background:#e94560; color:#ffffff;"));
            break;
        }
        primary->setAccessibleName(primary->text());
        m_i.undoButton->setEnabled(m_game.can_undo());
        m_i.redoButton->setEnabled(m_game.can_redo());
        m_i.drawButton->setEnabled(m_game.draw_offer_enabled());
        m_i.setupButton->setEnabled(m_game.setup_position_allowed());
        m_i.fenLoadButton->setEnabled(m_game.setup_position_allowed());
        if (m_i.playFromHereButton)
            m_i.playFromHereButton->setEnabled(m_game.play_from_here_allowed());
        // The controls that would leave or change the game wait while it runs.
        const ContextControls cc = m_game.context_controls(reviewRunning && reviewRunning());
        // Each button is paired with its permission, and a null button is skipped. An unset
        // reviewRunning counts as no review running.
        const std::pair<QPushButton *, bool> context[] = {
            {m_i.loadPgnButton, cc.pgn_load},   {m_i.savePgnButton, cc.pgn_save},   {m_i.commentButton, cc.comment},
            {m_i.loadGameButton, cc.load_game}, {m_i.saveGameButton, cc.save_game}, {m_c.tournamentButton, cc.tournament},
            {m_c.liveButton, cc.analysis}};
        for (const auto &[button, enabled] : context)
            if (button)
                button->setEnabled(enabled);
        // The Live button says why it waits (its tool tip shows while it is disabled too).
        if (m_c.liveButton)
            m_c.liveButton->setToolTip(!cc.analysis && m_game.game_running() ? T("live_unavailable_in_game")
                                                                             : T("live_analysis_tip"));
        const bool selectors = m_game.selectors_enabled();
        m_c.modeBox->setEnabled(selectors);
        // With two people at the board there is no human side to choose, so the colour buttons are
        // off. The rated tick is narrower still and needs the mode human_vs_zel.
        const bool colours = selectors && m_game.state().game_mode != QLatin1String("human_vs_human");
        m_c.whiteButton->setEnabled(colours);
        m_c.blackButton->setEnabled(colours);
        m_c.rated->setEnabled(selectors && m_game.state().game_mode == QLatin1String("human_vs_zel"));
        m_c.chess960->setEnabled(selectors);
        // findData() gives -1 for a mode the box does not list, and the first entry is shown then.
        m_c.modeBox->setCurrentIndex(std::max(0, m_c.modeBox->findData(m_game.state().game_mode)));
        m_c.whiteButton->setChecked(m_game.state().human_side == QLatin1String("white"));
        m_c.blackButton->setChecked(m_game.state().human_side == QLatin1String("black"));
        m_c.rated->setChecked(m_game.state().rated_game);
        m_c.chess960->setChecked(m_game.state().chess960_enabled);
        // A new game shows its start position in the FEN field (unless the person is typing there).
        const bool fresh = m_game.game_running() && m_game.state().move_history.isEmpty();
        // Only the first refresh() of a fresh game writes the field; later ones before the first
        // move leave it alone. If the field has the focus at that time, the start position is not
        // written afterwards either, since the flag is set all the same.
        if (fresh && !m_freshGameShown && m_i.fenField && !m_i.fenField->hasFocus())
            m_i.fenField->setText(m_model.board().fen());
        m_freshGameShown = fresh;
        m_updating = false;
    }

    // A flip by hand outranks the controller until a second flip, a colour choice or
    // play_from_here() clears the flag.
    if (!m_flippedByHand && m_model.flipped() != m_game.board_flipped())
        m_model.setFlipped(m_game.board_flipped());
    _layout_plates();
    for (Side s : {Side::White, Side::Black}) {
        const GameController::Plate p = m_game.plate(s);
        m_plates[int(s)]->update_name(p.name, {}, m_game.state().game_mode == QLatin1String("human_vs_human") ? QString() : p.rating,
                                      p.country, _flag(p.country));
        m_plates[int(s)]->set_time(m_game.clock().time_ms(s));
        m_plates[int(s)]->set_control_note(m_game.clock().control_note(s));
        if (QLabel *summary = m_c.clockTimes[int(s)])
            summary->setText(m_plates[int(s)]->time_text());
        // Either flag is enough to mark a plate as active, and then only the plate of the side to
        // move.
        const bool running = m_game.state().game_active || m_game.state().informal_time_continuation;
        m_plates[int(s)]->set_active(running && m_game.side_to_move() == s);
    }
    const Side opponent = other(m_game.person_side());
    // Both plates are set every time. The one that is not the opponent's gets an empty function,
    // so after a change of colour or mode no plate keeps an old callback.
    for (Side s : {Side::White, Side::Black})
        m_plates[int(s)]->set_selection_callback(
            m_game.state().game_mode == QLatin1String("human_vs_zel") && s == opponent && onOpponentPlateClicked
                ? onOpponentPlateClicked
                : std::function<void()>());
    if (onTitle)
        onTitle(m_game.window_title(QStringLiteral(ZEL_GUI_VERSION)));
}

void GameColumn::open_setup_position()
{
    if (!m_game.setup_position_allowed())
        return;
    SetupPositionContext ctx;
    ctx.pieceImage = [this](QChar c) { return m_board->pieceImage(c); };
    // The square size is taken once, when the dialog opens, whereas the FEN is a function and
    // gives the position at the time of the call. The lambdas hold a raw this, so the column must
    // outlive the dialog.
    ctx.mainSquareSize = m_board->geometryInfo().square;
    ctx.mainBoardFen = [this] { return m_model.board().fen(); };
    ctx.activate = [this](const QString &fen) { m_game.activate_setup_position(fen); };
    auto *dialog = new SetupPositionDialog(ctx, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void GameColumn::copy_current_fen()
{
    const QString fen = m_model.board().fen();
    if (m_i.fenField)
        m_i.fenField->setText(fen);
    QApplication::clipboard()->setText(fen);
    if (!m_i.fenCopyButton)
        return;
    m_i.fenCopyButton->setText(QStringLiteral("✓"));
    // The button may be deleted before the 1200 ms are over, so the timer holds a guarded pointer
    // and restores the icon only if the button is still there.
    QPointer<QPushButton> b(m_i.fenCopyButton);
    QTimer::singleShot(1200, this, [b] {
        if (b)
            b->setText(QStringLiteral("📋"));
    });
}

// ---------------------------------------------------------------- the view

void GameWindowView::set_talk_text(const QString &text)
{
    if (m_talk)
        m_talk->setPlainText(text);
}

void GameWindowView::blink_talk(const QString &text)
{
    set_talk_text(text);
    if (!m_indicator)
        return;
    // Each call takes a new number. Timers left from an earlier call find that theirs no longer
    // matches and do nothing, so two blinks do not mix.
    const int token = ++m_blinkToken;
    QPointer<QLabel> indicator(m_indicator);
    // Ten timers are started at once, for 750 ms up to 7500 ms. Odd steps light the indicator and
    // even ones dim it: lit at 750, dim at 1500, and dim for good at 7500.
    for (int i = 1; i <= 10; ++i) {
        QTimer::singleShot(750 * i, m_indicator, [this, indicator, token, i] {
            if (!indicator || token != m_blinkToken)
                return;
            const QString colour = (i % 2 == 1 && i < 10) ? QStringLiteral("#54f58b") : QStringLiteral("#50506f");
            indicator->setStyleSheet(QStringLiteral("color:%1;").arg(colour));
        });
    }
}

bool GameWindowView::ask_yes_no(const QString &title, const QString &message)
{
    QMessageBox box(QMessageBox::Question, title, message, QMessageBox::Yes | QMessageBox::No, m_window);
    if (prepareDialog)
        prepareDialog(&box);
    // exec() blocks until there is an answer. Closing the box with Escape counts as No, the only
    // button with a rejecting role.
    return box.exec() == QMessageBox::Yes;
}

bool GameWindowView::confirm(const QString &title, const QString &message, bool *dontAskAgain)
{
    QMessageBox box(QMessageBox::Question, title, message, QMessageBox::Yes | QMessageBox::No, m_window);
    // Pressing Enter straight away answers No, so agreeing takes a deliberate choice.
    box.setDefaultButton(QMessageBox::No);
    auto *tick = new QCheckBox(T("dont_ask_again"), &box);
    tick->setAccessibleName(tick->text());
    box.setCheckBox(tick);
    // Runs before the text colour is read below, so the tick takes the colour from the palette the
    // hook has set.
    if (prepareDialog)
        prepareDialog(&box);
    // The tick reads in the box's own text colour, whatever the theme gives check boxes.
    tick->setStyleSheet(QStringLiteral("QCheckBox { color: %1; }").arg(box.palette().color(QPalette::WindowText).name()));
    const bool yes = box.exec() == QMessageBox::Yes;
    // The tick is reported for a No as well as for a Yes, so the caller decides whether it counts.
    // A null pointer means the caller does not want it.
    if (dontAskAgain)
        *dontAskAgain = tick->isChecked();
    return yes;
}

// Returns while the dialog is still open, so whatever has to wait for the person belongs in
// onClose.
void GameWindowView::show_result_dialog(const GameResultView &view, std::function<void()> onClose)
{
    auto *dialog = new GameResultDialog(view, T("game_result"), T("ok"), m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->set_close_callback(std::move(onClose));
    if (prepareDialog)
        prepareDialog(dialog);
    dialog->open();
}

void GameWindowView::animate_move(int from, int to, std::function<void()> done)
{
    // With no board to animate, done still runs, at once, so a caller that waits for it can go on.
    if (!m_column || !m_column->board()) {
        done();
        return;
    }
    BoardWidget *board = m_column->board();
    const ChessBoard &b = board->model()->board();
    // The piece is read from the target square, so the model must already have made the move. For
    // a promotion this yields the new piece, not the pawn.
    const zel::Piece p = b.position().piece_on(zel::Square(to));
    static const QString letters = QStringLiteral(" PNBRQK");
    QChar letter;
    if (p != zel::NO_PIECE) {
        // The piece type is an index into the letters: 1 is P, 2 is N, 5 is Q. Black's are lower
        // case, so a black knight becomes "n". An empty target square leaves a null letter.
        letter = letters.at(int(zel::type_of(p)));
        if (zel::color_of(p) == zel::BLACK)
            letter = letter.toLower();
    }
    board->animate_piece_move(from, to, letter, std::move(done));
}

int GameWindowView::choose_promotion(int side)
{
    BoardWidget *board = m_column ? m_column->board() : nullptr;
    PromotionDialog dialog(side == 0 ? zel::WHITE : zel::BLACK,
                           [board](QChar c) { return board ? board->pieceImage(c) : QPixmap(); }, m_window);
    // 5 is the queen, as in the letters of animate_move(), and stays the answer when the dialog is
    // closed without a choice. Capturing chosen by reference is fine because exec() returns before
    // it goes out of scope.
    int chosen = 5;
    QObject::connect(&dialog, &PromotionDialog::chosen, &dialog, [&chosen](zel::PieceType piece) { chosen = int(piece); });
    if (prepareDialog)
        prepareDialog(&dialog);
    dialog.exec();
    return chosen;
}

void GameWindowView::refresh()
{
    if (m_column)
        m_column->refresh();
}

void GameWindowView::engine_failed(const QString &message)
{
    // The message goes into the talk text first, so it is shown even when no restart can be
    // offered and the method ends here.
    set_talk_text(message);
    if (!offerRestart)
        return;
    QMessageBox box(QMessageBox::Warning, T("engine_problem_title"), message + QStringLiteral("\n\n") + T("engine_restart_offer"),
                    QMessageBox::Yes | QMessageBox::No, m_window);
    if (prepareDialog)
        prepareDialog(&box);
    // The restart is called only after the box has closed with Yes; any other way out leaves the
    // engine as it is.
    if (box.exec() == QMessageBox::Yes)
        offerRestart();
}
