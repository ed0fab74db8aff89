/*
 * Builds a dialog with two stacked pages, the form that composes a tournament and the status of an
 * existing one, and turns their buttons into signals for an owner to act on. showForm stores the
 * candidates and shows the form; showStatus fills and shows the other page, and setCountdown can
 * refresh the countdown alone. On the form, the search, kind and rating filters rebuild the
 * participant rows through _refilter, while most other inputs only renew the summary text. The
 * ticks live in m_checked rather than in the rows, so they survive each rebuild. When create is
 * asked for, formOptions, checkedIds and playerJoins give the owner what the form holds.
 */
#include "customtournamentwindow.h"

#include "competitions/customtournamentstatus.h"

#include "tournamentview.h"
#include "uitext.h"

#include "engines/opponentlist.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>

namespace {
// FORMATS and FORMAT_KEYS run in parallel: the same index gives the format's fixed value and the
// key of its translated label. A format added to one must be added to the other at the same place.
const QStringList FORMATS{FORMAT_ROUND_ROBIN, FORMAT_DOUBLE_ROUND_ROBIN, FORMAT_SWISS, FORMAT_GAUNTLET};
const char *FORMAT_KEYS[] = {"tournament_format_round_robin", "tournament_format_double_round_robin",
                             "tournament_format_swiss", "tournament_format_gauntlet"};
// Paired by index with MODE_KEYS in the same way. _updateSummary compares these exact strings to
// choose the time text and enable the boxes, so a changed spelling must be changed there too.
const QStringList MODES{QStringLiteral("Fixed"), QStringLiteral("Fischer"), QStringLiteral("40 moves"), QStringLiteral("Delay"),
                        QStringLiteral("Bronstein")};
const char *MODE_KEYS[] = {"time_control_fixed", "time_control_fischer", "time_control_40_moves", "time_control_delay",
                           "time_control_bronstein"};

// A format not in FORMATS gives index -1, which must not reach the key array, so its raw value is
// shown instead of a label.
QString formatLabel(const QString &format)
{
    const int i = int(FORMATS.indexOf(format));
    return i >= 0 ? T(FORMAT_KEYS[i]) : format;
}
}  // namespace

// The form has to be built before the status page: the stack numbers its pages in the order they
// are added, and the other methods rely on form 0 and status 1.
CustomTournamentWindow::CustomTournamentWindow(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(T("custom_engine_tournament"));
    setObjectName(QStringLiteral("customTournamentWindow"));
    resize(920, 590);
    setMinimumSize(760, 500);
    m_stack = new QStackedWidget(this);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(m_stack);
    _buildForm();
    _buildStatus();
}

// Most signals are connected at the end, after the starting values are set, so building the page
// triggers neither a refilter nor a summary while some widgets do not exist yet.
void CustomTournamentWindow::_buildForm()
{
    auto *page = new QWidget(m_stack);
    auto *columns = new QHBoxLayout(page);
    auto *left = new QFormLayout;
    m_name = new QLineEdit(T("custom_tournament_default_name"), page);
    m_name->setAccessibleName(T("tournament_name"));
    left->addRow(T("tournament_name"), m_name);
    m_kind = new QComboBox(page);
    m_kind->addItem(T("tournament_participants_mixed"));
    m_kind->addItem(T("tournament_participants_personalities"));
    m_kind->addItem(T("tournament_participants_external_engines"));
    m_kind->setAccessibleName(T("participants"));
    left->addRow(T("participants"), m_kind);
    m_format = new QComboBox(page);
    // The translated label is what the user sees and the fixed format value travels as item data,
    // so readers of the choice do not depend on the language.
    for (int i = 0; i < FORMATS.size(); ++i)
        m_format->addItem(T(FORMAT_KEYS[i]), FORMATS[i]);
    m_format->setAccessibleName(T("format"));
    left->addRow(T("format"), m_format);
    m_timeMode = new QComboBox(page);
    for (int i = 0; i < MODES.size(); ++i)
        m_timeMode->addItem(T(MODE_KEYS[i]), MODES[i]);
    // Index 1 in MODES is Fischer, the mode a new form starts with.
    m_timeMode->setCurrentIndex(1);
    m_timeMode->setAccessibleName(T("time_control"));
    left->addRow(T("time_control"), m_timeMode);
    auto *times = new QHBoxLayout;
    m_minutes = new QSpinBox(page);
    m_minutes->setRange(1, 180);
    m_minutes->setValue(10);
    m_increment = new QSpinBox(page);
    m_increment->setRange(0, 3600);
    m_moves = new QSpinBox(page);
    m_moves->setRange(1, 200);
    m_moves->setValue(40);
    // The three boxes share one row and one label, so their order must stay minutes, increment,
    // moves to match the label's text.
    for (QSpinBox *b : {m_minutes, m_increment, m_moves}) {
        b->setAccessibleName(T("minutes_increment_moves"));
        times->addWidget(b);
    }
    left->addRow(T("minutes_increment_moves"), times);
    m_games = new QComboBox(page);
    // The choice is read back by converting the shown text to a number, so these entries have to
    // stay plain digits.
    for (const char *g : {"1", "2", "4", "6", "8"})
        m_games->addItem(QLatin1String(g));
    m_games->setAccessibleName(T("games_per_pairing"));
    left->addRow(T("games_per_pairing"), m_games);
    m_pause = new QSpinBox(page);
    // showForm clamps the remembered pause to these same limits; keep the two in step.
    m_pause->setRange(10, 240);
    m_pause->setValue(60);
    m_pause->setAccessibleName(T("tournament_pause_seconds"));
    left->addRow(T("tournament_pause_seconds"), m_pause);
    m_join = new QCheckBox(T("join_tournament"), page);
    m_rated = new QCheckBox(T("rated_tournament"), page);
    // Ticked before the toggled handler is connected, so opening the window does not ask
    // confirmRated.
    m_rated->setChecked(true);
    m_rated->setAccessibleName(T("rated_tournament"));
    m_chess960 = new QCheckBox(QStringLiteral("Chess960"), page);
    left->addRow(m_join);
    left->addRow(m_rated);
    left->addRow(m_chess960);
    m_summary = new QLabel(page);
    m_summary->setWordWrap(true);
    left->addRow(m_summary);
    auto *folderRow = new QHBoxLayout;
    m_folder = new QLineEdit(page);
    m_folder->setAccessibleName(T("tournament_output_folder"));
    auto *choose = new QPushButton(T("choose_folder"), page);
    folderRow->addWidget(m_folder);
    folderRow->addWidget(choose);
    left->addRow(T("tournament_output_folder"), folderRow);
    auto *create = new QPushButton(T("custom_create_tournament"), page);
    create->setObjectName(QStringLiteral("accentButton"));
    create->setDefault(true);
    left->addRow(create);
    columns->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    m_search = new QLineEdit(page);
    m_search->setPlaceholderText(T("search_personality"));
    m_search->setAccessibleName(T("search_personality"));
    right->addWidget(m_search);
    auto *ranges = new QGridLayout;
    // m_ranges has six places, so OpponentRangeCount must not exceed six. The boxes fill three
    // columns: i = 4 lands in row 1, column 1.
    for (int i = 0; i < OpponentRangeCount; ++i) {
        m_ranges[i] = new QCheckBox(opponentRangeLabel(i), page);
        m_ranges[i]->setChecked(true);
        m_ranges[i]->setAccessibleName(opponentRangeLabel(i));
        // Connected only after setChecked, because _refilter uses m_list, which is created further
        // down.
        connect(m_ranges[i], &QCheckBox::toggled, this, [this] { _refilter(); });
        ranges->addWidget(m_ranges[i], i / 3, i % 3);
    }
    right->addLayout(ranges);
    m_list = new QListWidget(page);
    m_list->setAccessibleName(T("participants"));
    right->addWidget(m_list, 1);
    columns->addLayout(right, 1);
    m_stack->addWidget(page);

    // Each change of the search text restarts this single-shot timer, so the list is rebuilt once,
    // 150 ms after the last keystroke, instead of for every letter.
    auto *searchDelay = new QTimer(this);
    searchDelay->setSingleShot(true);
    searchDelay->setInterval(150);
    // qOverload<> picks the start() without arguments; the signal's text is dropped and the
    // interval set above is used.
    connect(m_search, &QLineEdit::textChanged, searchDelay, qOverload<>(&QTimer::start));
    connect(searchDelay, &QTimer::timeout, this, [this] { _refilter(); });
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] { _refilter(); });
    // These inputs do not affect which participants are listed, so they renew the summary only and
    // leave the rows alone.
    for (QComboBox *c : {m_format, m_timeMode, m_games})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { _updateSummary(); });
    for (QSpinBox *b : {m_minutes, m_increment, m_moves})
        connect(b, &QSpinBox::valueChanged, this, [this] { _updateSummary(); });
    connect(m_join, &QCheckBox::toggled, this, [this] { _updateSummary(); });
    // The box is already on when this runs, so a refusal has to switch it off again. The blocker
    // keeps that second change from sending toggled. Without a confirmRated callback the box
    // simply stays on.
    connect(m_rated, &QCheckBox::toggled, this, [this](bool on) {
        if (on && confirmRated && !confirmRated()) {
            const QSignalBlocker block(m_rated);
            m_rated->setChecked(false);
        }
    });
    connect(m_name, &QLineEdit::textChanged, this, [this] { _updateSummary(); });
    // A cancelled folder dialog returns an empty string, and the folder already in the field is
    // then kept.
    connect(choose, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, T("choose_folder"), m_folder->text());
        if (!dir.isEmpty())
            m_folder->setText(dir);
    });
    // Nothing is checked here before the signal goes out: the form may have an empty name or no
    // ticked participants at this point.
    connect(create, &QPushButton::clicked, this, &CustomTournamentWindow::createRequested);
}

// Creates the page once with empty labels; showStatus fills them and decides which command buttons
// are visible. The buttons only forward their clicks as signals.
void CustomTournamentWindow::_buildStatus()
{
    auto *page = new QWidget(m_stack);
    auto *col = new QVBoxLayout(page);
    m_title = new QLabel(page);
    m_title->setStyleSheet(QStringLiteral("font: bold 22pt Arial; color: #e94560;"));
    m_line = new QLabel(page);
    m_phase = new QLabel(page);
    m_view = new TournamentView(page);
    m_view->setHeadingShown(false);  // the window's own name and line stand above it
    m_next = new QLabel(page);
    m_countdown = new QLabel(page);
    m_countdown->setObjectName(QStringLiteral("customTournamentCountdown"));
    m_countdown->setStyleSheet(QStringLiteral("color: #f5c542; font: bold 14pt;"));
    col->addWidget(m_title);
    col->addWidget(m_line);
    col->addWidget(m_phase);
    col->addWidget(m_view, 1);
    col->addWidget(m_next);
    col->addWidget(m_countdown);
    auto *buttons = new QHBoxLayout;
    m_stop = new QPushButton(T("stop_tournament"), page);
    m_stopGame = new QPushButton(T("stop_match"), page);
    m_stopGame->setObjectName(QStringLiteral("customTournamentStopGame"));
    m_resume = new QPushButton(T("resume_tournament"), page);
    m_play = new QPushButton(T("play_my_game"), page);
    m_new = new QPushButton(T("new_tournament"), page);
    m_cancel = new QPushButton(T("cancel_tournament"), page);
    auto *close = new QPushButton(T("close"), page);
    // This list sets the order on screen, which differs from the order of creation. Close is a
    // local because its visibility never changes, while the others are members that showStatus
    // shows or hides.
    for (QPushButton *b : {m_stopGame, m_stop, m_resume, m_play, m_new, m_cancel, close})
        buttons->addWidget(b);
    col->addLayout(buttons);
    m_stack->addWidget(page);
    connect(m_stop, &QPushButton::clicked, this, &CustomTournamentWindow::stopRequested);
    connect(m_stopGame, &QPushButton::clicked, this, &CustomTournamentWindow::stopGameRequested);
    connect(m_resume, &QPushButton::clicked, this, &CustomTournamentWindow::resumeRequested);
    connect(m_play, &QPushButton::clicked, this, &CustomTournamentWindow::playMyGameRequested);
    connect(m_new, &QPushButton::clicked, this, &CustomTournamentWindow::newRequested);
    connect(m_cancel, &QPushButton::clicked, this, &CustomTournamentWindow::cancelRequested);
    // Closing goes straight to the dialog and emits none of the request signals, so it is no stop
    // or cancel.
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

// Starts a new selection: all ticks are dropped, while name, format, times and filters keep what
// they held from the last use. The default folder is used only when the field is empty, so a
// folder chosen earlier stays. _refilter comes after the candidates and ticks are set because it
// builds the rows from both.
void CustomTournamentWindow::showForm(const QList<CustomTournamentCandidate> &candidates, const QString &defaultFolder,
                                      int pauseSeconds)
{
    m_candidates = candidates;
    m_checked.clear();
    if (m_folder->text().isEmpty())
        m_folder->setText(defaultFolder);
    // A remembered pause outside the box's range is pulled to its nearest end: 5 becomes 10 and
    // 600 becomes 240.
    m_pause->setValue(std::clamp(pauseSeconds, 10, 240));
    _refilter();
    m_stack->setCurrentIndex(0);
}

// Tells which page is current, not whether the window itself is visible.
bool CustomTournamentWindow::formIsShown() const
{
    return m_stack->currentIndex() == 0;
}

// Throws away all rows and builds those that pass the kind, search and rating filters, taking
// their ticks from m_checked. Filtering never unticks anyone: with three ticked and one of them
// filtered out, the summary still counts three and checkedIds still returns all three.
void CustomTournamentWindow::_refilter()
{
    // Silences only the list's own signals during the rebuild; the check boxes in the rows are
    // separate objects and are connected one by one below.
    const QSignalBlocker block(m_list);
    m_list->clear();
    const QString text = m_search->text().trimmed();
    for (const CustomTournamentCandidate &c : m_candidates) {
        // The indexes follow the order of the items added in _buildForm: 1 leaves out external
        // engines, 2 leaves out personalities, and 0 lets both through.
        if ((m_kind->currentIndex() == 1 && c.external) || (m_kind->currentIndex() == 2 && !c.external))
            continue;
        // The search matches part of the name or id in either case, or part of the rating's text,
        // so "24" finds a participant rated 2450.
        if (!text.isEmpty() && !c.name.contains(text, Qt::CaseInsensitive) && !c.id.contains(text, Qt::CaseInsensitive)
            && !c.rating.contains(text))
            continue;
        // The ticked rating ranges (a rating that is not a number, or zero, always passes;
        // one below the lowest range counts as in it, so beginners can be chosen).
        bool numeric = false;
        const int rating = c.rating.trimmed().toInt(&numeric);
        if (numeric && rating > 0) {
            // One ticked range that fits is enough. With every range unticked, all participants
            // with a positive rating disappear and only those without one remain.
            bool inside = false;
            for (int i = 0; i < OpponentRangeCount; ++i)
                inside = inside || (m_ranges[i]->isChecked() && ratingInRangeOrBelow(rating, i));
            if (!inside)
                continue;
        }
        QString label = (c.external ? QStringLiteral("⚙ ") : QStringLiteral("♛ ")) + c.name + QStringLiteral("  ★ ") + c.rating;
        // External engines also show protocol and author, with UCI standing in for an empty
        // protocol and a question mark for a blank author.
        if (c.external)
            label += QStringLiteral("  [") + (c.protocol.isEmpty() ? QStringLiteral("UCI") : c.protocol) + QStringLiteral("] · ")
                    + T("author_label") + QLatin1Char(' ') + (c.author.trimmed().isEmpty() ? QStringLiteral("?") : c.author);
        // Every row is a real check box (mouse, Space and the accessibility toggle reach it);
        // an external engine's row has its configuration button beside it.
        auto *item = new QListWidgetItem(m_list);
        item->setData(Qt::UserRole, c.id);
        // Enabled but not selectable: choosing a participant happens through the row's check box,
        // not through the list's selection.
        item->setFlags(Qt::ItemIsEnabled);
        auto *row = new QWidget(m_list);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(4, 0, 4, 0);
        auto *box = new QCheckBox(label, row);
        // participantBox finds the check box by this object name, so the two strings must stay the
        // same.
        box->setObjectName(QStringLiteral("participantBox"));
        box->setAccessibleName(label);
        // Restored before the handler is connected, so rebuilding a ticked row does not run it and
        // renew the summary for each row.
        box->setChecked(m_checked.contains(c.id));
        const QString boxId = c.id;
        // The id is captured by value because the handler outlives the loop, and showForm may
        // replace m_candidates while c would still refer into the old list.
        connect(box, &QCheckBox::toggled, this, [this, boxId](bool on) {
            if (on)
                m_checked.insert(boxId);
            else
                m_checked.remove(boxId);
            _updateSummary();
        });
        h->addWidget(box, 1);
        if (c.external) {
            auto *gear = new QPushButton(QStringLiteral("⚙"), row);
            gear->setObjectName(QStringLiteral("configureEngine"));
            gear->setAccessibleName(T("engine_configuration") + QStringLiteral(": ") + c.name);
            gear->setToolTip(T("engine_configuration"));
            gear->setFixedWidth(32);
            const QString id = c.id;
            // The callback is tested when the button is clicked, so the owner may set it after the
            // rows were built.
            connect(gear, &QPushButton::clicked, this, [this, id] {
                if (configureEngine)
                    configureEngine(id);
            });
            h->addWidget(gear);
        }
        // The item does not take its height from the widget placed on it, so the size is copied
        // over, after the box and any button are in the layout.
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
    }
    // Also covers a call from showForm, where the ticks have just been cleared and the old player
    // count would otherwise remain.
    _updateSummary();
}

// The row counts the rows now listed, after filtering, and is no index into m_candidates. A
// negative row gives null as well.
QCheckBox *CustomTournamentWindow::participantBox(int row) const
{
    QWidget *w = row >= 0 && row < m_list->count() ? m_list->itemWidget(m_list->item(row)) : nullptr;
    return w ? w->findChild<QCheckBox *>(QStringLiteral("participantBox")) : nullptr;
}

// Walks the candidates rather than the set, since a QSet has no fixed order. The ids therefore
// come in catalogue order whatever the order of ticking, and an id no longer among the candidates
// is left out.
QStringList CustomTournamentWindow::checkedIds() const
{
    QStringList ids;
    for (const CustomTournamentCandidate &c : m_candidates)
        if (m_checked.contains(c.id))
            ids << c.id;
    return ids;
}

// The player is not among checkedIds, so a full list of entrants needs both answers.
bool CustomTournamentWindow::playerJoins() const
{
    return m_join->isChecked();
}

// Recomputes the whole text from the widgets on each call, so callers need not say what changed.
// The player counts as one more: three ticked participants and a ticked join box make four
// players.
void CustomTournamentWindow::_updateSummary()
{
    const int players = int(checkedIds().size()) + (m_join->isChecked() ? 1 : 0);
    const QString format = m_format->currentData().toString();
    const int games = m_games->currentText().toInt();
    const QString mode = m_timeMode->currentData().toString();
    // With 10 minutes, increment 5 and 40 moves the texts are "10+0" for Fixed, "40/10" for 40
    // moves, "10+0 delay 5" for Delay, "10+0 Bronstein 5" for Bronstein and "10+5" for Fischer,
    // the remaining case.
    QString time = mode == QLatin1String("Fixed")      ? QStringLiteral("%1+0").arg(m_minutes->value())
                   : mode == QLatin1String("40 moves") ? QStringLiteral("%1/%2").arg(m_moves->value()).arg(m_minutes->value())
                   : mode == QLatin1String("Delay")    ? QStringLiteral("%1+0 delay %2").arg(m_minutes->value()).arg(m_increment->value())
                   : mode == QLatin1String("Bronstein")
                       ? QStringLiteral("%1+0 Bronstein %2").arg(m_minutes->value()).arg(m_increment->value())
                       : QStringLiteral("%1+%2").arg(m_minutes->value()).arg(m_increment->value());
    // A disabled box keeps its value, and formOptions still passes that value on with the mode.
    m_increment->setEnabled(mode != QLatin1String("Fixed"));
    m_moves->setEnabled(mode == QLatin1String("40 moves"));
    const QString count = m_join->isChecked() ? T("selected_players_with_human", {{"count", QString::number(players)}})
                                              : T("selected_players_total", {{"count", QString::number(players)}});
    // Swiss shows one game per pairing whatever the games box says. The total comes from
    // customTournamentGameCount, which gets the box's own number.
    m_summary->setText(count + QLatin1Char('\n')
                       + T("tournament_summary", {{"name", m_name->text()},
                                                  {"format", formatLabel(format)},
                                                  {"time", time},
                                                  {"players", QString::number(players)},
                                                  {"per_pair", QString::number(format == FORMAT_SWISS ? 1 : games)},
                                                  {"total", QString::number(customTournamentGameCount(format, players, games))}}));
}

// Reads the widgets as they stand and changes nothing. The ticked participants and the player's
// own place are not in the result, apart from the gauntlet's main participant; the owner takes
// them from checkedIds and playerJoins.
CustomTournament::CreateOptions CustomTournamentWindow::formOptions() const
{
    CustomTournament::CreateOptions o;
    o.name = m_name->text();
    o.format = m_format->currentData().toString();
    o.timeControl.mode = m_timeMode->currentData().toString();
    o.timeControl.minutes = m_minutes->value();
    o.timeControl.increment = m_increment->value();
    o.timeControl.phase_moves = m_moves->value();
    o.gamesPerPair = m_games->currentText().toInt();
    o.pauseSeconds = m_pause->value();
    o.rated = m_rated->isChecked();
    o.chess960 = m_chess960->isChecked();
    o.outputFolder = m_folder->text();
    const QStringList ids = checkedIds();
    // The first ticked participant in catalogue order, not the one ticked first: ticking C and
    // then A gives A. value(0) yields an empty string when nobody is ticked, where indexing would
    // be invalid. It is filled in for every format.
    o.gauntletMain = ids.value(0);
    return o;
}

// customTournamentStatus works out the time text, progress, next pairing and permitted commands
// from the state; this method only puts them on the page. It switches to the status page itself,
// so calling it while the form is shown replaces the form.
void CustomTournamentWindow::showStatus(const CustomTournamentState &s, int remaining, bool gameRunning, bool computerGame)
{
    const CustomTournamentStatus st = customTournamentStatus(s, gameRunning, computerGame);
    m_stack->setCurrentIndex(1);
    m_title->setText(s.base.name);
    QStringList line{formatLabel(s.base.format), s.base.rated ? T("rated_tournament") : T("tournament_unrated"), st.timeText};
    if (s.base.chess960)
        line << QStringLiteral("Chess960");
    // The view's own line knows no custom time control: the window's line says it all.
    line << roundStatusText(st.progress);
    m_line->setText(line.join(QStringLiteral(" · ")));
    m_phase->setText(s.runtime_state);
    m_view->setState(s.base, {}, st.stoppedWithGamesLeft);
    // Without a next pairing the line says that the tournament is completed.
    m_next->setText(st.next ? T("next_match", {{"white", st.next->first}, {"black", st.next->second}})
                            : T("tournament_completed_short"));
    // Commands that do not apply now are hidden, not greyed out, and each call sets all six
    // buttons anew.
    m_stop->setVisible(st.commands.stop);
    m_stopGame->setVisible(st.commands.stopGame);
    m_resume->setVisible(st.commands.resume);
    m_play->setVisible(st.commands.playMyGame);
    m_new->setVisible(st.commands.newTournament);
    m_cancel->setVisible(st.commands.cancel);
    setCountdown(remaining);
}

// Zero or less hides the label and leaves its old text unseen. Being separate from showStatus, it
// can run for each tick without refilling the standings.
void CustomTournamentWindow::setCountdown(int remaining)
{
    m_countdown->setVisible(remaining > 0);
    if (remaining > 0)
        m_countdown->setText(T("next_match_starts", {{"remaining", QString::number(remaining)}}));
}
