/*
 * Builds three dialogs: one that creates a tournament or shows the running one, one that asks how
 * a stopped tournament game should count, and one that picks two computer participants for a
 * match. None of them plays a game or starts an engine itself. The tournament window calls the
 * functions it was given in Actions, while the other two emit a signal with the choice. Refreshing
 * is what picks the tournament window's page, so it must run after a change to the tournament
 * state. The match window keeps the two chosen ids and rebuilds its participant list from the
 * current filters whenever a filter, the side or a choice changes.
 */
#include "competitionwindows.h"

#include "externalenginedialogs.h"
#include "themepainter.h"
#include "tournamentview.h"
#include "uitext.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// An empty accent gives the neutral pair of blues. Any other accent becomes the first colour, but
// the second is then the same red whatever the accent, so a purple button also gets the red one.
QPushButton *button(const QString &text, QWidget *parent, const QString &accent = {})
{
    auto *b = new QPushButton(text, parent);
    b->setAccessibleName(text);
    b->setMinimumHeight(32);
    ThemePainter::button(b, accent.isEmpty() ? QStringLiteral("#2a2a4e") : accent,
                         accent.isEmpty() ? QStringLiteral("#3a3a6e") : QStringLiteral("#c0354a"));
    return b;
}

// Each item pairs a visible text with the value later read through currentData(), so translated
// texts never have to be parsed. The index is set before the caller connects anything, so the
// starting selection runs no handler.
QComboBox *makeChoice(QWidget *parent, const QString &name, const QList<QPair<QString, QVariant>> &items, int current)
{
    auto *c = new QComboBox(parent);
    c->setAccessibleName(name);
    for (const auto &it : items)
        c->addItem(it.first, it.second);
    c->setCurrentIndex(current);
    return c;
}

// Readable on the dark panels whatever the interface theme does to plain check boxes.
QCheckBox *checkBox(const QString &text, QWidget *parent)
{
    auto *b = new QCheckBox(text, parent);
    b->setAccessibleName(text);
    b->setStyleSheet(QStringLiteral("QCheckBox { color: #e8e8f0; }"));
    return b;
}

// A label in the theme's text colour.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    ThemePainter::label(l, QStringLiteral("#ffffff"));
    return l;
}

// "1234" -> 1234; "?" or anything else -> 0.
int knownRating(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

}  // namespace

// ---------------------------------------------------------------- tournament window

PresetTournamentWindow::PresetTournamentWindow(PresetTournament &tournament, RatingStore &ratings, Actions actions,
                                               QWidget *parent)
    : QDialog(parent), m_tournament(tournament), m_ratings(ratings), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("tournamentWindow"));
    setWindowTitle(T("tournament"));
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    resize(700, 560);
    setMinimumSize(560, 420);
    auto *layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    // The order of these two calls fixes the page numbers: the form is page 0 and the event is
    // page 1, which refresh() and showsForm() rely on. Both pages must exist before refresh(),
    // because it writes to the widgets of the event page.
    m_pages->addWidget(buildForm());
    m_pages->addWidget(buildEvent());
    layout->addWidget(m_pages);
    refresh();
}

QWidget *PresetTournamentWindow::buildForm()
{
    auto *page = new QWidget(this);
    auto *v = new QVBoxLayout(page);
    auto *heading = new QLabel(T("tournament"), page);
    heading->setStyleSheet(QStringLiteral("color: #e94560; font: bold 22px Arial;"));
    v->addWidget(heading);
    v->addWidget(plainLabel(T("tournament_create"), page));
    auto *grid = new QGridLayout;
    QList<QPair<QString, QVariant>> categories;
    // The item's value is the row in TOURNAMENT_CATEGORIES, and formOptions() passes that number
    // on as the category. A change to the length of the table has to be matched here and in the
    // clamp of _updateFieldNote().
    for (int i = 0; i < 10; ++i) {
        const TournamentCategory &c = TOURNAMENT_CATEGORIES[i];
        categories.append({QStringLiteral("%1 (%2–%3)").arg(QString::fromUtf8(c.title)).arg(c.low).arg(c.high), i});
    }
    m_category = makeChoice(page, T("category"), categories, 0);
    m_format = makeChoice(page, T("format"),
                      {{T("tournament_format_round_robin"), FORMAT_ROUND_ROBIN}, {T("tournament_format_swiss"), FORMAT_SWISS}}, 0);
    QList<QPair<QString, QVariant>> counts;
    for (int n : {6, 8, 10, 12})
        counts.append({QString::number(n), n});
    // The last argument is an index, not a count: 1 selects the second entry, so the form starts
    // with 8 participants. In the same way the boxes below start at 1 game per pairing and "10+0".
    m_participants = makeChoice(page, T("participants"), counts, 1);
    QList<QPair<QString, QVariant>> games;
    for (int n : {1, 2, 4, 6, 8})
        games.append({QString::number(n), n});
    m_games = makeChoice(page, T("games_per_pairing"), games, 0);
    QList<QPair<QString, QVariant>> times;
    // The text is also the stored value, and formOptions() splits it at the plus sign, so a new
    // entry must keep the form minutes+increment.
    for (const char *t : {"5+0", "10+0", "15+10", "30+0"})
        times.append({QString::fromLatin1(t), QString::fromLatin1(t)});
    m_time = makeChoice(page, T("time_control"), times, 1);
    const QList<QPair<QString, QWidget *>> rows{{T("category"), m_category},
                                                {T("format"), m_format},
                                                {T("participants"), m_participants},
                                                {T("games_per_pairing"), m_games},
                                                {T("time_control"), m_time}};
    for (int r = 0; r < rows.size(); ++r) {
        auto *l = plainLabel(rows[r].first, page);
        l->setBuddy(rows[r].second);
        grid->addWidget(l, r, 0);
        grid->addWidget(rows[r].second, r, 1);
    }
    v->addLayout(grid);
    m_fieldNote = new QLabel(page);
    m_fieldNote->setObjectName(QStringLiteral("fieldNote"));
    m_fieldNote->setWordWrap(true);
    m_fieldNote->setStyleSheet(QStringLiteral("color: #f5c542;"));
    v->addWidget(m_fieldNote);
    // The note depends on both the category and the number of participants, so either box
    // refreshes it. The starting selections were made before these connections, which is why the
    // note is also filled once by hand below.
    connect(m_category, &QComboBox::currentIndexChanged, this, [this] { _updateFieldNote(); });
    connect(m_participants, &QComboBox::currentIndexChanged, this, [this] { _updateFieldNote(); });
    _updateFieldNote();
    m_rated = checkBox(T("rated_tournament"), page);
    m_rated->setChecked(true);
    // Only ticking the box asks for confirmation; unticking goes through at once. The box was
    // ticked before this connection, so opening the window asks nothing. On a refusal the tick is
    // taken back with the signals blocked, so toggled is not emitted a second time.
    connect(m_rated, &QCheckBox::toggled, this, [this](bool on) {
        if (on && m_actions.confirmRated && !m_actions.confirmRated()) {
            const QSignalBlocker block(m_rated);
            m_rated->setChecked(false);
        }
    });
    m_chess960 = checkBox(QStringLiteral("Chess960"), page);
    v->addWidget(m_rated);
    v->addWidget(m_chess960);
    v->addStretch(1);
    auto *row = new QHBoxLayout;
    auto *close = button(T("close"), page);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    m_create = button(T("create_tournament"), page, QStringLiteral("#e94560"));
    m_create->setObjectName(QStringLiteral("createTournament"));
    // When create returns false the form stays open with its entries kept. On true, refresh()
    // turns to the event page, provided the tournament now has a state.
    connect(m_create, &QPushButton::clicked, this, [this] {
        if (m_actions.create && m_actions.create(formOptions()))
            refresh();
    });
    row->addWidget(close);
    row->addStretch(1);
    row->addWidget(m_create);
    v->addLayout(row);
    return page;
}

void PresetTournamentWindow::_updateFieldNote()
{
    const int category = m_category->currentData().toInt();
    // The field is requested with one place fewer than the box shows: 8 participants ask for 7.
    const FieldChoice field = m_tournament.categoryField(category, m_participants->currentData().toInt() - 1);
    // The clamp keeps the index inside the ten rows of the table, even if the box ever held
    // another value.
    const TournamentCategory &c = TOURNAMENT_CATEGORIES[std::clamp(category, 0, 9)];
    // The text is emptied as well as hidden, so an old warning cannot linger after a switch to a
    // category with enough participants.
    m_fieldNote->setText(field.shortOfRange() ? fieldShortOfRangeText(field, c.low, c.high) : QString());
    m_fieldNote->setVisible(field.shortOfRange());
}

// Low and high are the limits the category promises, while from and to are the ratings the field
// really spans. With limits 2000 and 2199, three participants inside and a field from 1900 to
// 2250, the text receives count 3, low 2000, high 2199, from 1900 and to 2250.
QString fieldShortOfRangeText(const FieldChoice &field, int low, int high)
{
    return T("field_short_of_range", {{"count", QString::number(field.inRange)},
                                      {"low", QString::number(low)},
                                      {"high", QString::number(high)},
                                      {"from", QString::number(field.lowest)},
                                      {"to", QString::number(field.highest)}});
}

PresetTournament::CreateOptions PresetTournamentWindow::formOptions() const
{
    PresetTournament::CreateOptions o;
    o.category = m_category->currentData().toInt();
    o.format = m_format->currentData().toString();
    o.participants = m_participants->currentData().toInt();
    o.gamesPerPair = m_games->currentData().toInt();
    // "15+10" splits into "15" and "10", giving 15 minutes and an increment of 10. value() returns
    // an empty string for a missing part, which toInt() turns into 0 instead of reading past the
    // list.
    const QStringList t = m_time->currentData().toString().split(QLatin1Char('+'));
    o.minutes = t.value(0).toInt();
    o.increment = t.value(1).toInt();
    o.rated = m_rated->isChecked();
    o.chess960 = m_chess960->isChecked();
    return o;
}

QWidget *PresetTournamentWindow::buildEvent()
{
    auto *page = new QWidget(this);
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    m_view = new TournamentView(page);
    v->addWidget(m_view, 1);
    m_status = plainLabel(QString(), page);
    m_status->setWordWrap(true);
    v->addWidget(m_status);
    auto *row = new QHBoxLayout;
    m_simulate = button(T("simulate_games"), page);
    m_simulate->setObjectName(QStringLiteral("simulateGames"));
    m_observe = button(T("observe_match"), page);
    m_observe->setObjectName(QStringLiteral("observeMatch"));
    m_play = button(T("play_my_game"), page, QStringLiteral("#e94560"));
    m_play->setObjectName(QStringLiteral("playMyGame"));
    m_report = button(T("open_report"), page);
    m_report->setObjectName(QStringLiteral("openReport"));
    m_new = button(T("new_tournament"), page);
    m_new->setObjectName(QStringLiteral("newTournament"));
    m_close = button(T("close"), page);
    m_career = button(T("career_progress"), page, QStringLiteral("#5a3b80"));
    m_career->setObjectName(QStringLiteral("careerProgress"));
    connect(m_career, &QPushButton::clicked, this, [this] {
        if (m_actions.careerProgress)
            m_actions.careerProgress();
    });
    // The page is redrawn once simulate returns, because the results change the table and may
    // leave no computer game to play. The observe and play buttons only pass the click on and do
    // not refresh here.
    connect(m_simulate, &QPushButton::clicked, this, [this] {
        if (m_actions.simulate)
            m_actions.simulate();
        refresh();
    });
    connect(m_observe, &QPushButton::clicked, this, [this] {
        if (m_actions.observe)
            m_actions.observe();
    });
    connect(m_play, &QPushButton::clicked, this, [this] {
        if (m_actions.playMine)
            m_actions.playMine();
    });
    connect(m_report, &QPushButton::clicked, this, [this] {
        if (m_actions.openReport)
            m_actions.openReport();
    });
    connect(m_new, &QPushButton::clicked, this, [this] {
        if (m_actions.newTournament)
            m_actions.newTournament();
        refresh();
    });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // The buttons are created once and refresh() only shows or hides them. A hidden widget takes
    // no room in the layout, so the visible ones close up without gaps.
    for (QPushButton *b : {m_simulate, m_career, m_observe, m_play, m_report, m_new})
        row->addWidget(b);
    row->addStretch(1);
    row->addWidget(m_close);
    v->addLayout(row);
    return page;
}

bool PresetTournamentWindow::showsForm() const
{
    return m_pages->currentIndex() == 0;
}

// Brings the window in line with the tournament. Without a state only the form is shown and the
// event widgets are left untouched. A finished tournament still has a state, so it stays on the
// event page with its table, and the button for a new tournament appears.
void PresetTournamentWindow::refresh()
{
    if (!m_tournament.hasState()) {
        m_pages->setCurrentIndex(0);
        return;
    }
    m_pages->setCurrentIndex(1);
    const TournamentState &s = m_tournament.state();
    // The view receives a function that looks up a participant's rated games by id, so it needs no
    // access to the rating store itself.
    m_view->setState(s, [this](const QString &id) { return m_ratings.ratedGames(id); });
    const bool active = s.active;
    // The pairings are only looked up while the tournament is active; for a finished one both
    // flags are false without a search.
    const bool computer = active && m_tournament.nextComputerPairing().has_value();
    const bool mine = active && m_tournament.nextPlayerPairing().has_value();
    // During an active tournament the simulate button stays visible and is merely disabled when no
    // computer game is left, whereas the observe button disappears.
    m_simulate->setVisible(active);
    m_simulate->setEnabled(computer);
    m_observe->setVisible(computer);
    m_play->setVisible(mine);
    m_new->setVisible(!active);
    // Both conditions are needed: a tournament that belongs to a career, and a function that can
    // open the progress window.
    m_career->setVisible(s.hasCareer() && bool(m_actions.careerProgress));
    // "Your turn" appears only once no computer pairing is left. While both kinds remain, or
    // neither, the round is shown instead. current_round counts from 0, so a value of 0 with a
    // limit of 7 reads as round 1 of 7.
    if (!active)
        m_status->setText(T("tournament_finished_status"));
    else if (mine && !computer)
        m_status->setText(T("tournament_your_turn"));
    else
        m_status->setText(T("tournament_round_status", {{"round", QString::number(s.current_round + 1)},
                                                         {"rounds", QString::number(s.round_limit)}}));
}

// ---------------------------------------------------------------- stop window

TournamentStopDialog::TournamentStopDialog(QWidget *parent) : QDialog(parent)
{
    // The dialog applies nothing itself: a click closes it and emits chosen with the button's
    // meaning. Leaving it by Escape or the title bar emits no choice from here.
    setObjectName(QStringLiteral("tournamentStopResult"));
    setWindowTitle(T("tournament_stop_result"));
    setFixedSize(430, 250);
    setModal(true);
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    auto *v = new QVBoxLayout(this);
    auto *hint = plainLabel(T("tournament_stop_result_hint"), this);
    hint->setWordWrap(true);
    v->addWidget(hint, 1);
    // The key serves both as the text to translate and as the button's object name, so renaming a
    // key also renames the button for anything that looks it up.
    const struct {
        TournamentStopChoice choice;
        const char *key;
        const char *accent;
    } choices[] = {{TournamentStopChoice::WhiteWins, "assign_white_win", ""},
                   {TournamentStopChoice::BlackWins, "assign_black_win", ""},
                   {TournamentStopChoice::Draw, "assign_draw", ""},
                   {TournamentStopChoice::NoResult, "no_result_stop", "#7a3d49"}};
    auto *grid = new QGridLayout;
    int i = 0;
    for (const auto &c : choices) {
        QPushButton *b = button(T(c.key), this, QString::fromLatin1(c.accent));
        b->setObjectName(QString::fromLatin1(c.key));
        b->setMinimumHeight(34);
        // The enum value is the index into m_buttons, so a new choice needs a matching slot in
        // that array.
        m_buttons[int(c.choice)] = b;
        // The lambda runs long after the constructor has returned and the local table is gone, so
        // it must hold its own copy of the choice.
        const TournamentStopChoice choice = c.choice;
        connect(b, &QPushButton::clicked, this, [this, choice] {
            // Closing comes first, so that receivers of chosen run when this modal window no
            // longer blocks the others.
            accept();
            emit chosen(choice);
        });
        // Two buttons per row: the third, with i = 2, lands in row 1, column 0.
        grid->addWidget(b, i / 2, i % 2);
        ++i;
    }
    v->addLayout(grid);
}

// ---------------------------------------------------------------- match window

const int MATCH_RATING_RANGES[6][2] = {{500, 1000}, {1001, 1500}, {1500, 2000}, {2001, 2500}, {2501, 3000}, {3001, 1 << 30}};

// Returns the ids to list, in display order. A participant must pass the type, the search text and
// the rating ranges; the survivors are then sorted. An empty result is possible and is left to the
// caller to show.
QStringList filterMatchParticipants(const ParticipantCatalogue &catalogue, const MatchListFilter &filter)
{
    struct Row {
        QString id, name;
        int rating;
    };
    QList<Row> rows;
    // Trimming makes a search of only spaces count as no search. Case folding, applied to both
    // sides of the comparison, makes upper and lower case equal.
    const QString needle = filter.search.trimmed().toCaseFolded();
    for (const QString &id : catalogue.match_participant_ids()) {
        const ParticipantInfo info = catalogue.match_participant_info(id);
        if ((filter.type == MatchListFilter::Personalities && info.external)
            || (filter.type == MatchListFilter::Engines && !info.external))
            continue;
        const int rating = knownRating(info.elo);
        // One hit in the id, the name or the digits of the rating is enough. Typing "150" finds
        // both 1500 and 2150. Unknown ratings are 0 here and are left out of the digit search, so
        // typing "0" does not match them by rating.
        if (!needle.isEmpty() && !id.toCaseFolded().contains(needle) && !info.name.toCaseFolded().contains(needle)
            && !(rating > 0 && QString::number(rating).contains(needle)))
            continue;
        // A participant without a known rating passes whatever the range boxes say. A known one
        // needs a ticked range that contains it: 1240 is listed only while the second box is
        // ticked. The limits are inclusive, so 1500 fits both the second and the third range.
        if (rating != 0) {
            bool inside = false;
            for (int i = 0; i < 6; ++i)
                inside = inside
                         || (filter.ranges[i] && rating >= MATCH_RATING_RANGES[i][0] && rating <= MATCH_RATING_RANGES[i][1]);
            if (!inside)
                continue;
        }
        rows.append({id, info.name, rating});
    }
    // By rating, the strongest come first, equal ratings are ordered by name, and unknown ones
    // sink to the end as 0. Otherwise only the name counts. The stable sort leaves rows with equal
    // keys in catalogue order.
    std::stable_sort(rows.begin(), rows.end(), [&](const Row &a, const Row &b) {
        if (filter.byRating && a.rating != b.rating)
            return a.rating > b.rating;
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    QStringList ids;
    for (const Row &r : rows)
        ids << r.id;
    return ids;
}

PersonalityMatchDialog::PersonalityMatchDialog(const ParticipantCatalogue &catalogue, const QString &flagsDir,
                                               const Choice &initial, ConfirmRated confirmRated,
                                               QWidget *parent)
    : QDialog(parent), m_catalogue(catalogue), m_flagsDir(flagsDir), m_confirmRated(std::move(confirmRated))
{
    setObjectName(QStringLiteral("matchWindow"));
    setWindowTitle(T("match_title"));
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    resize(700, 820);
    setMinimumSize(580, 630);
    m_ids[0] = initial.white;
    m_ids[1] = initial.black;
    auto *v = new QVBoxLayout(this);
    auto *title = new QLabel(T("match_title"), this);
    title->setStyleSheet(QStringLiteral("color: #e94560; font: bold 18pt Arial;"));
    v->addWidget(title);
    auto *instruction = plainLabel(T("match_instruction"), this);
    instruction->setWordWrap(true);
    v->addWidget(instruction);
    int personalities = 0, engines = 0;
    // The conditional picks one of the two variables itself, not a copy of its value, so the
    // increment lands in the right counter. The kind is read from the id's prefix, without
    // fetching the participant's details.
    for (const QString &id : m_catalogue.match_participant_ids())
        (id.startsWith(EXTERNAL_PARTICIPANT_PREFIX) ? engines : personalities) += 1;
    m_counts = plainLabel(T("catalogue_counts", {{"personalities", QString::number(personalities)},
                                                  {"engines", QString::number(engines)}}),
                          this);
    v->addWidget(m_counts);

    // Index 0 is White and 1 is Black, here as in m_ids. Clicking a side makes it the one that the
    // next choice from the list will fill.
    for (int side = 0; side < 2; ++side) {
        m_sides[side] = new QPushButton(this);
        m_sides[side]->setMinimumHeight(40);
        m_sides[side]->setObjectName(side == 0 ? QStringLiteral("whiteSide") : QStringLiteral("blackSide"));
        connect(m_sides[side], &QPushButton::clicked, this, [this, side] { setActiveSide(side); });
        v->addWidget(m_sides[side]);
    }

    auto *filters = new QHBoxLayout;
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(T("match_search_placeholder"));
    m_search->setAccessibleName(T("match_search_placeholder"));
    m_search->setClearButtonEnabled(true);
    // Each edit restarts the single-shot timer, so the list is rebuilt once, 150 ms after the last
    // keystroke, and not for each letter typed.
    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(150);
    connect(m_searchTimer, &QTimer::timeout, this, &PersonalityMatchDialog::renderList);
    // textEdited reports the user's typing but not a clear() made by the code, so setActiveSide()
    // has to render the list itself.
    connect(m_search, &QLineEdit::textEdited, m_searchTimer, qOverload<>(&QTimer::start));
    // The values 0, 1 and 2 are cast to MatchListFilter::Type in renderList(), so they must follow
    // the numbering of that enum.
    m_type = makeChoice(this, T("opponent_filter_all"),
                    {{T("opponent_filter_all"), 0}, {T("opponent_filter_personalities"), 1}, {T("opponent_filter_engines"), 2}}, 0);
    // The value 1 means sorting by rating, which is also the selection at the start.
    m_sort = makeChoice(this, T("match_sort"), {{T("match_sort_name"), 0}, {T("match_sort_csr"), 1}}, 1);
    connect(m_type, &QComboBox::currentIndexChanged, this, &PersonalityMatchDialog::renderList);
    connect(m_sort, &QComboBox::currentIndexChanged, this, &PersonalityMatchDialog::renderList);
    filters->addWidget(m_search, 2);
    filters->addWidget(m_type);
    filters->addWidget(plainLabel(T("match_sort"), this));
    filters->addWidget(m_sort);
    v->addLayout(filters);

    auto *ranges = new QGridLayout;
    // The names must stay in the order of MATCH_RATING_RANGES: the index of a box is also the
    // index of the range it lets through.
    const char *rangeNames[6] = {"500–1000", "1001–1500", "1500–2000", "2001–2500", "2501–3000", "> 3000"};
    for (int i = 0; i < 6; ++i) {
        m_ranges[i] = checkBox(QString::fromUtf8(rangeNames[i]), this);
        // Ticking must come before connecting. Otherwise the signal would run renderList() while
        // the remaining boxes and the list itself have not been created.
        m_ranges[i]->setChecked(true);
        connect(m_ranges[i], &QCheckBox::toggled, this, &PersonalityMatchDialog::renderList);
        ranges->addWidget(m_ranges[i], i / 3, i % 3);
    }
    v->addLayout(ranges);

    m_list = new QListWidget(this);
    m_list->setAccessibleName(T("match_title"));
    m_list->setMinimumHeight(245);
    m_list->setIconSize(QSize(22, 14));
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: #1a1a2e; color: #ffffff; }"
                                         "QListWidget::item:selected { background: #e94560; }"));
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // The id is copied out first because chooseParticipant() rebuilds the list, which deletes
        // this item. The placeholder row of an empty list carries no id and is ignored.
        const QString id = item->data(Qt::UserRole).toString();
        if (!id.isEmpty())
            chooseParticipant(id);
    });
    // Activation covers choosing with the keyboard. If one action raises both signals, the second
    // merely sets the same id again.
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        const QString id = item->data(Qt::UserRole).toString();
        if (!id.isEmpty())
            chooseParticipant(id);
    });
    v->addWidget(m_list, 1);

    auto *time = new QHBoxLayout;
    m_minutes = new QLineEdit(QString::number(initial.minutes), this);
    m_minutes->setAccessibleName(T("minutes_short"));
    m_increment = new QLineEdit(QString::number(initial.increment), this);
    m_increment->setAccessibleName(T("increment"));
    time->addWidget(plainLabel(T("minutes_short"), this));
    time->addWidget(m_minutes);
    time->addWidget(plainLabel(T("increment"), this));
    time->addWidget(m_increment);
    v->addLayout(time);
    m_rated = checkBox(T("event_dynamic_rating"), this);
    // Set before the connection, so a match window that opens with the box ticked does not ask its
    // question straight away.
    m_rated->setChecked(initial.rated);
    connect(m_rated, &QCheckBox::toggled, this, [this](bool on) {
        // The last argument tells the two moments apart: false when the box is ticked, true when
        // the match is about to start.
        if (on && m_confirmRated && !m_confirmRated(m_ids[0], m_ids[1], false)) {
            const QSignalBlocker block(m_rated);
            m_rated->setChecked(false);
        }
    });
    m_chess960 = checkBox(QStringLiteral("Chess960"), this);
    m_chess960->setChecked(initial.chess960);
    v->addWidget(m_rated);
    v->addWidget(m_chess960);

    auto *buttons = new QHBoxLayout;
    auto *cancel = button(T("cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_start = button(T("start_match"), this, QStringLiteral("#e94560"));
    m_start->setObjectName(QStringLiteral("startMatch"));
    m_start->setDefault(true);
    connect(m_start, &QPushButton::clicked, this, [this] {
        bool okM = false, okI = false;
        const int minutes = m_minutes->text().trimmed().toInt(&okM);
        const int increment = m_increment->text().trimmed().toInt(&okI);
        // Both fields must be whole numbers, with 1 to 180 for the minutes and 0 to 3600 for the
        // increment. "90" and "30" pass, while "1.5" or an empty field fails the conversion. On
        // failure nothing is emitted and the window stays open for correction.
        if (!okM || !okI || minutes < 1 || minutes > 180 || increment < 0 || increment > 3600)
            return;
        if (m_ids[0].isEmpty() || m_ids[1].isEmpty())
            return;
        // The participants may have changed since the box was ticked.
        if (m_rated->isChecked() && m_confirmRated && !m_confirmRated(m_ids[0], m_ids[1], true)) {
            // A refusal does not turn into an unrated start: the box is cleared and the user has
            // to press the button again. The toggled handler ignores this change, since it acts
            // only on ticking.
            m_rated->setChecked(false);
            return;
        }
        // The choice goes out only after the checks above, and before the window closes.
        emit startRequested(choice());
        accept();
    });
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_start);
    v->addLayout(buttons);

    // These come last because they read the side buttons, the filters and the list, which must
    // exist by now.
    _refreshSides();
    renderList();
}

// The search for children also reaches nested ones, and disconnecting from this window cuts the
// lambdas that were connected with it as their context.
PersonalityMatchDialog::~PersonalityMatchDialog()
{
    // The child widgets are deleted after this part of the window: their last signals
    // (a combo box clearing its items) must not reach renderList.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
}

// Reads the fields without checking them: text that is no number comes back as 0. The start button
// validates the same fields before it calls this.
PersonalityMatchDialog::Choice PersonalityMatchDialog::choice() const
{
    Choice c;
    c.white = m_ids[0];
    c.black = m_ids[1];
    c.minutes = m_minutes->text().trimmed().toInt();
    c.increment = m_increment->text().trimmed().toInt();
    c.rated = m_rated->isChecked();
    c.chess960 = m_chess960->isChecked();
    return c;
}

void PersonalityMatchDialog::setActiveSide(int side)
{
    side = std::clamp(side, 0, 1);
    // The search is dropped only when the side really changes, so clicking the side that is
    // already active keeps the typed text.
    if (side != m_active)
        m_search->clear();
    m_active = side;
    _refreshSides();
    renderList();
}

// Fills the active side and leaves it active, so another click replaces the choice and the other
// side must be selected by hand. The rated question is not repeated here; the start button asks it
// for the final pair.
void PersonalityMatchDialog::chooseParticipant(const QString &id)
{
    m_ids[m_active] = id;
    _refreshSides();
    renderList();
}

QString PersonalityMatchDialog::_sideText(int side) const
{
    // The rating text is shown as the catalogue gives it, unlike in the list, where anything that
    // is not a positive number becomes a question mark.
    const ParticipantInfo info = m_catalogue.match_participant_info(m_ids[side]);
    return T(side == 0 ? "white" : "black") + QStringLiteral(": ") + info.name + QStringLiteral("   ★ CSR ") + info.elo
           + calibratedStrengthText(info, T("plays_like"));
}

void PersonalityMatchDialog::_refreshSides()
{
    // Both buttons are redrawn even if one name changed, because the highlight colour moves from
    // one to the other when the active side changes.
    for (int side = 0; side < 2; ++side) {
        const ParticipantInfo info = m_catalogue.match_participant_info(m_ids[side]);
        m_sides[side]->setText(_sideText(side));
        m_sides[side]->setAccessibleName(_sideText(side));
        m_sides[side]->setIcon(countryFlag(m_flagsDir, info.country));
        m_sides[side]->setIconSize(QSize(22, 14));
        m_sides[side]->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; "
                                                    "text-align: left; padding-left: 10px; }")
                                         .arg(side == m_active ? QStringLiteral("#e94560") : QStringLiteral("#242447")));
    }
}

void PersonalityMatchDialog::renderList()
{
    MatchListFilter f;
    f.type = MatchListFilter::Type(m_type->currentData().toInt());
    f.search = m_search->text();
    for (int i = 0; i < 6; ++i)
        f.ranges[i] = m_ranges[i]->isChecked();
    f.byRating = m_sort->currentData().toInt() == 1;
    // m_listed keeps the ids in the order of the rows just built.
    m_listed = filterMatchParticipants(m_catalogue, f);
    m_list->clear();
    if (m_listed.isEmpty()) {
        auto *empty = new QListWidgetItem(T("no_personalities"), m_list);
        // Without flags the row can be neither selected nor activated, so it is a message and not
        // a choice.
        empty->setFlags(Qt::NoItemFlags);
        return;
    }
    for (const QString &id : m_listed) {
        const ParticipantInfo info = m_catalogue.match_participant_info(id);
        QString text = info.external ? QStringLiteral("⚙  [") + info.protocol + QStringLiteral("] ") + info.name
                                     : QStringLiteral("♙  ") + info.name;
        text += QStringLiteral("    ★ CSR ") + (knownRating(info.elo) > 0 ? info.elo : QStringLiteral("?"))
                + calibratedStrengthText(info, T("plays_like"));
        // Only engines get a second line with their author; the fixed row height below applies to
        // both kinds of row.
        if (info.external)
            text += QStringLiteral("\n     ") + T("author_label") + QLatin1Char(' ')
                    + (info.author.isEmpty() ? QStringLiteral("?") : info.author);
        auto *item = new QListWidgetItem(countryFlag(m_flagsDir, info.country), text, m_list);
        item->setData(Qt::UserRole, id);
        item->setSizeHint(QSize(0, 54));
        // Only the active side's participant is highlighted, not the opponent's. If the filters
        // hide that participant, no row is marked, but the choice in m_ids stays.
        const bool chosen = id == m_ids[m_active];
        item->setBackground(QColor(chosen ? QStringLiteral("#e94560") : QStringLiteral("#242447")));
        item->setForeground(QColor(Qt::white));
        if (chosen)
            m_list->setCurrentItem(item);
    }
}
