/*
 * Shows a collection of games as a searchable table and its openings as a move tree to walk
 * through, both on models handed in by the caller. An edit in the search bar leads, mostly after a
 * short pause, to its changed signal; the collection window then reads the whole filter, passes it
 * to the table model, selects the first row and recounts. Choosing a game closes the window and
 * then emits the game's id and a starting ply. Import progress, totals and damaged games are
 * pushed in from outside, and the last total is kept so that a new filter can be counted against
 * it. The explorer keeps no position of its own: it asks its model to play or take back a move and
 * redraws when the model reports positionChanged.
 */
#include "gamelistwindows.h"

#include "database/explorermodel.h"
#include "database/gametablemodel.h"
#include "gamefilesdialogs.h"
#include "themepainter.h"
#include "uitext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    ThemePainter::label(l, QStringLiteral("#ffffff"));
    return l;
}

QPushButton *button(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    ThemePainter::button(b, QStringLiteral("#2a2a4e"), QStringLiteral("#3a3a6e"));
    b->setAccessibleName(text);
    return b;
}

QSpinBox *numberField(int maximum, const QString &name, QWidget *parent)
{
    auto *s = new QSpinBox(parent);
    s->setRange(0, maximum);
    // QSpinBox shows this text at its minimum, so the range has to start at 0 for the dash to
    // stand for the value that filter() hands on as 0.
    s->setSpecialValueText(QStringLiteral("–"));  // 0: no bound
    s->setAccessibleName(name);
    s->setToolTip(name);
    return s;
}

QLineEdit *textField(const QString &name, const QString &placeholder, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setPlaceholderText(placeholder);
    e->setAccessibleName(name);
    e->setToolTip(name);
    e->setClearButtonEnabled(true);
    return e;
}

// A negative time means unknown and gives "?". Up to a minute the text is in seconds, beyond that
// in minutes and seconds; hours are not split off, so 3700 becomes "61:40".
QString seconds(double s)
{
    if (s < 0)
        return QStringLiteral("?");
    // Adding a half before the cut rounds to the nearest second, which works because negatives
    // have already returned. The limit is tested on the rounded value: 59.6 becomes 60 and reads
    // "1:00", not "60 s".
    const qint64 whole = qint64(s + 0.5);
    if (whole < 60)
        return QStringLiteral("%1 s").arg(whole);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

// Numbers are grouped in the style of the person's locale, and the rate loses its fraction, so
// 1234.9 games per second counts as 1234.
QString importProgressText(const gamedb::IndexProgress &p)
{
    const QLocale locale;
    return T("db_import_progress", {{"games", locale.toString(p.games)},
                                    {"rate", locale.toString(qint64(p.gamesPerSecond))},
                                    {"left", seconds(p.secondsLeft)}});
}

// ---------------------------------------------------------------- search bar

GameSearchBar::GameSearchBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("gameSearchBar"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    m_player = textField(T("db_player"), T("db_player_hint"), this);
    m_event = textField(T("db_event"), T("db_event"), this);
    m_dateFrom = textField(T("db_date_from"), QStringLiteral("YYYY.MM.DD"), this);
    m_dateTo = textField(T("db_date_to"), QStringLiteral("YYYY.MM.DD"), this);
    m_eco = textField(T("db_eco"), QStringLiteral("B22"), this);
    // An ECO code is one letter and two digits. The limit holds for setText as well, so a longer
    // code coming through setFilter is cut to three characters.
    m_eco->setMaxLength(3);
    m_result = new QComboBox(this);
    m_result->setAccessibleName(T("db_result"));
    // The first entry carries an empty string as its data, which filter() passes on as "any
    // result". It must stay at index 0, because setFilter falls back to that index.
    m_result->addItem(T("db_any_result"), QString());
    // Each result is stored as data as well as text: filter() reads the data and setFilter
    // searches it, so neither depends on the translated first entry.
    for (const char *r : {"1-0", "1/2-1/2", "0-1", "*"})
        m_result->addItem(QString::fromLatin1(r), QString::fromLatin1(r));
    m_minRating = numberField(4000, T("db_min_rating"), this);
    m_maxRating = numberField(4000, T("db_max_rating"), this);
    m_minPlies = numberField(2000, T("db_min_plies"), this);
    m_maxPlies = numberField(2000, T("db_max_plies"), this);
    int column = 0;
    // Puts a caption in grid row 0 and its field below it in row 1, then steps to the next column.
    // The column counter is captured by reference, so the order of the calls is the order on
    // screen.
    const auto add = [&](const QString &text, QWidget *field, int stretch) {
        grid->addWidget(caption(text, this), 0, column);
        grid->addWidget(field, 1, column);
        grid->setColumnStretch(column, stretch);
        ++column;
    };
    add(T("db_player"), m_player, 4);
    add(T("db_event"), m_event, 3);
    add(T("db_date_from"), m_dateFrom, 2);
    add(T("db_date_to"), m_dateTo, 2);
    add(T("db_result"), m_result, 1);
    add(T("db_eco"), m_eco, 1);
    add(T("db_min_rating"), m_minRating, 1);
    add(T("db_max_rating"), m_maxRating, 1);
    add(T("db_min_plies"), m_minPlies, 1);
    add(T("db_max_plies"), m_maxPlies, 1);

    // Collects quick edits into one search. Each start() begins the 250 ms again, so three keys
    // typed 100 ms apart give a single changed signal, 250 ms after the last one.
    m_typing = new QTimer(this);
    m_typing->setSingleShot(true);
    m_typing->setInterval(250);
    connect(m_typing, &QTimer::timeout, this, &GameSearchBar::changed);
    for (QLineEdit *e : {m_player, m_event, m_dateFrom, m_dateTo, m_eco}) {
        // textEdited reports edits by the person but not setText, so filling the text fields from
        // setFilter does not start the timer.
        connect(e, &QLineEdit::textEdited, m_typing, qOverload<>(&QTimer::start));
        // Enter searches at once. The timer is stopped first, otherwise the same search would run
        // a second time when it expires.
        connect(e, &QLineEdit::returnPressed, this, [this] {
            m_typing->stop();
            emit changed();
        });
    }
    // Picking a result is one finished step, so it is passed on without the delay used for typing.
    connect(m_result, &QComboBox::currentIndexChanged, this, &GameSearchBar::changed);
    // Holding an arrow of a spin box gives a run of values, so these wait for the timer too.
    // Unlike textEdited, valueChanged also fires when code sets the value, which setFilter has to
    // allow for.
    for (QSpinBox *s : {m_minRating, m_maxRating, m_minPlies, m_maxPlies})
        connect(s, &QSpinBox::valueChanged, m_typing, qOverload<>(&QTimer::start));
}

// Reads the fields as they stand, with no trimming or checking: a half-typed date such as "2019.0"
// goes into the filter unchanged. Empty text and 0 stand for a condition that was not set.
gamedb::GameFilter GameSearchBar::filter() const
{
    gamedb::GameFilter f;
    f.player = m_player->text();
    f.event = m_event->text();
    f.dateFrom = m_dateFrom->text();
    f.dateTo = m_dateTo->text();
    f.eco = m_eco->text();
    f.result = m_result->currentData().toString();
    f.minRating = m_minRating->value();
    f.maxRating = m_maxRating->value();
    f.minPlies = m_minPlies->value();
    f.maxPlies = m_maxPlies->value();
    return f;
}

// Fills every field and reports it as one change, so the listener searches once with the complete
// filter and not once per field.
void GameSearchBar::setFilter(const gamedb::GameFilter &f)
{
    {
        // This silences the bar's own signals, not those of its fields. The result box still fires
        // and its connection to changed comes to nothing, while the spin boxes can still start the
        // timer.
        const QSignalBlocker block(this);
        m_player->setText(f.player);
        m_event->setText(f.event);
        m_dateFrom->setText(f.dateFrom);
        m_dateTo->setText(f.dateTo);
        m_eco->setText(f.eco);
        // findData gives -1 for a result that is not in the list; max turns that into 0, the entry
        // for any result.
        m_result->setCurrentIndex(std::max(0, m_result->findData(f.result)));
        m_minRating->setValue(f.minRating);
        m_maxRating->setValue(f.maxRating);
        m_minPlies->setValue(f.minPlies);
        m_maxPlies->setValue(f.maxPlies);
    }
    // Changed spin boxes have started the timer above. Left running, it would emit changed again
    // 250 ms after the one sent here.
    m_typing->stop();
    emit changed();
}

// ---------------------------------------------------------------- collection window

PgnCollectionDialog::PgnCollectionDialog(const QString &heading, gamedb::GameTableModel *model, QWidget *parent)
    : QDialog(parent), m_model(model)
{
    // The window keeps a plain pointer to the model and does not become its parent here, so the
    // model has to outlive the window's use of it. The window also sets the model's headers,
    // sorting and filter, so those settings change for any other view of the same model.
    setObjectName(QStringLiteral("pgnCollection"));
    setWindowTitle(T("pgn_collection"));
    setModal(true);
    resize(1100, 680);
    setMinimumSize(760, 460);
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    auto *v = new QVBoxLayout(this);
    auto *title = caption(heading, this);
    ThemePainter::label(title, QStringLiteral("#ffffff"), 13, true);
    title->setWordWrap(true);
    v->addWidget(title);
    m_search = new GameSearchBar(this);
    v->addWidget(m_search);

    m_model->setHeaders({T("db_col_number"), T("white"), T("db_col_elo"), T("black"), T("db_col_elo"),
                         T("db_col_result"), T("db_col_date"), T("db_event"), T("db_col_site"), T("db_col_round"),
                         T("db_eco"), T("db_col_moves"), T("db_col_termination"), T("db_col_time_control")});
    m_view = new QTableView(this);
    m_view->setModel(m_model);
    m_view->setAccessibleName(T("pgn_select_game"));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSortingEnabled(true);
    // Enabling sorting makes the view sort right away by whatever the header indicates, so the
    // starting order, by game number, is set explicitly afterwards.
    m_view->sortByColumn(gamedb::GameTableModel::Number, Qt::AscendingOrder);
    m_view->setWordWrap(false);
    m_view->setAlternatingRowColors(true);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Every row has the same height: the view never measures rows (a million stay quick).
    QHeaderView *rows = m_view->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(QFontMetrics(m_view->font()).height() + 6);
    rows->hide();
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->setStyleSheet(QStringLiteral(
        "QTableView { background:#0d0d1a; alternate-background-color:#141428; color:#ffffff; gridline-color:#2a2a4e;"
        " selection-background-color:#e94560; selection-color:#ffffff; }"
        "QHeaderView::section { background:#2a2a4e; color:#ffffff; padding:3px; border:none; }"));
    m_view->setProperty("zelNoTheme", true);
    v->addWidget(m_view, 1);

    auto *status = new QHBoxLayout;
    m_progress = new QProgressBar(this);
    // Progress is kept in thousandths because the bar takes int values, and the byte counts of a
    // large file may not fit into one.
    m_progress->setRange(0, 1000);
    m_progress->setAccessibleName(T("db_importing"));
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(220);
    m_progress->hide();
    m_status = caption(QString(), this);
    m_status->setAccessibleName(T("db_importing"));
    m_cancelImport = button(T("db_cancel_import"), this);
    m_cancelImport->hide();
    m_count = caption(QString(), this);
    m_damagedButton = button(T("db_damaged_games"), this);
    m_damagedButton->hide();
    status->addWidget(m_progress);
    status->addWidget(m_status);
    status->addWidget(m_cancelImport);
    status->addStretch();
    status->addWidget(m_damagedButton);
    status->addWidget(m_count);
    v->addLayout(status);

    auto *row = new QHBoxLayout;
    row->addWidget(caption(T("db_open_at_move"), this));
    m_move = new QSpinBox(this);
    m_move->setRange(1, 999);
    m_move->setAccessibleName(T("db_open_at_move"));
    row->addWidget(m_move);
    row->addStretch();
    m_explorer = button(T("db_explorer"), this);
    m_showAll = button(T("db_show_all"), this);
    m_showAll->hide();
    row->addWidget(m_explorer);
    row->addWidget(m_showAll);
    m_saveGames = button(T("db_save_games"), this);
    m_saveGames->setToolTip(T("db_save_games_hint"));
    m_append = new QCheckBox(T("db_append"), this);
    m_append->setAccessibleName(T("db_append"));
    m_append->setStyleSheet(QStringLiteral("QCheckBox { color:#ffffff; }"));
    row->addWidget(m_saveGames);
    row->addWidget(m_append);
    m_open = button(T("db_open_game"), this);
    auto *cancel = button(T("cancel"), this);
    row->addWidget(m_open);
    row->addWidget(cancel);
    v->addLayout(row);

    // The filter goes in before the rows are counted, so selection and count refer to the filtered
    // list. The total itself has not changed; passing m_total again just refreshes the shown part
    // of the text.
    connect(m_search, &GameSearchBar::changed, this, [this] {
        m_model->setFilter(m_search->filter());
        if (m_model->rowCount() > 0)
            m_view->selectRow(0);
        updateCount(m_total);
    });
    connect(m_view, &QTableView::activated, this, [this](const QModelIndex &index) { choose(index.row()); });
    // Without a current row the index is invalid and its row is -1, which choose() turns down.
    connect(m_open, &QPushButton::clicked, this, [this] { choose(m_view->currentIndex().row()); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_cancelImport, &QPushButton::clicked, this, &PgnCollectionDialog::cancelImport);
    connect(m_damagedButton, &QPushButton::clicked, this, &PgnCollectionDialog::showDamagedReport);
    connect(m_explorer, &QPushButton::clicked, this, &PgnCollectionDialog::explorerRequested);
    connect(m_saveGames, &QPushButton::clicked, this, [this] { emit saveRequested(m_append->isChecked()); });
    // Lifts the restriction set by showOnly. The fields of the search bar are left as they are.
    connect(m_showAll, &QPushButton::clicked, this, [this] {
        m_model->clearGameIds();
        m_showAll->hide();
        updateCount(m_total);
    });
    // A reset makes the view drop its current row. This is connected after setModel, so the view's
    // own handling of the reset runs first and the check sees the result; without it, Open would
    // have no row to act on.
    connect(m_model, &QAbstractItemModel::modelReset, m_view, [this] {
        if (!m_view->currentIndex().isValid() && m_model->rowCount() > 0)
            m_view->selectRow(0);
    });
    // Covers a list that is empty at first and filled later: the first rows to arrive get a
    // selection, and further rows leave the person's current row alone.
    connect(m_model, &QAbstractItemModel::rowsInserted, m_view, [this] {
        if (!m_view->currentIndex().isValid() && m_model->rowCount() > 0)
            m_view->selectRow(0);
    });
    if (m_model->rowCount() > 0)
        m_view->selectRow(0);
    // The table gets the focus instead of the first search field, so the arrow keys and Enter work
    // on the games as soon as the window opens.
    m_view->setFocus();
    m_view->viewport()->installEventFilter(this);
    _fitColumns();
}

// Sets the column widths from the width of the table. It runs again on each resize of the
// viewport, so widths dragged by hand last until the next resize.
void PgnCollectionDialog::_fitColumns()
{
    // The result stays in sight: the players share what the fixed columns leave.
    using M = gamedb::GameTableModel;
    const QFontMetrics fm(m_view->font());
    // The widths are measured on sample texts in the view's font plus some padding, so they follow
    // the font size without looking at any row.
    const int digits = fm.horizontalAdvance(QStringLiteral("0000000")) + 12;
    const int elo = fm.horizontalAdvance(QStringLiteral("00000")) + 12;
    const int result = fm.horizontalAdvance(QStringLiteral("1/2-1/2")) + 16;
    const int date = fm.horizontalAdvance(QStringLiteral("0000.00.00")) + 12;
    const int eco = fm.horizontalAdvance(QStringLiteral("E000")) + 12;
    const int moves = fm.horizontalAdvance(QStringLiteral("00000")) + 12;
    const int width = m_view->viewport()->width();
    // Site, round and termination are left out of this sum. They follow the columns counted here
    // and may lie beyond the right edge, where scrolling reaches them.
    const int fixed = digits + 2 * elo + result + date + eco + moves;
    // What remains is split 30/30/40 between White, Black and the event. With a width of 1080 and
    // 560 fixed, rest is 512 and gives 153, 153 and 204. In a narrow window it stays at 270,
    // giving 81, 81 and 108, and the table scrolls sideways.
    const int rest = std::max(3 * 90, width - fixed - 8);
    QHeaderView *h = m_view->horizontalHeader();
    h->resizeSection(M::Number, digits);
    h->resizeSection(M::White, rest * 30 / 100);
    h->resizeSection(M::WhiteElo, elo);
    h->resizeSection(M::Black, rest * 30 / 100);
    h->resizeSection(M::BlackElo, elo);
    h->resizeSection(M::Result, result);
    h->resizeSection(M::Date, date);
    h->resizeSection(M::Event, rest * 40 / 100);
    h->resizeSection(M::Site, 140);
    h->resizeSection(M::Round, 60);
    h->resizeSection(M::Eco, eco);
    h->resizeSection(M::Moves, moves);
    h->resizeSection(M::Termination, 120);
    // Eco and moves after the event, the rest further right.
    h->moveSection(h->visualIndex(M::Eco), h->visualIndex(M::Event) + 1);
    // moveSection works on visual positions, hence the lookups, and this move relies on the ECO
    // column already being in place. On later calls both columns are already where they belong and
    // the moves change nothing.
    h->moveSection(h->visualIndex(M::Moves), h->visualIndex(M::Eco) + 1);
}

bool PgnCollectionDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The columns follow the table's own width (known once the layout has placed it).
    if (watched == m_view->viewport() && event->type() == QEvent::Resize)
        _fitColumns();
    // The event is only observed: passing it on to the base class lets the table still handle its
    // own resize.
    return QDialog::eventFilter(watched, event);
}

// Ends the window with the game of the given row. A row outside the list or an id that is not
// positive is ignored and the window stays open.
void PgnCollectionDialog::choose(int row)
{
    if (m_done || row < 0 || row >= m_model->rowCount())
        return;
    const qint64 id = m_model->gameId(row);
    if (id <= 0)
        return;
    // Set before anything is emitted, so a second activation, such as another Enter while closing,
    // cannot announce a second game. It is not cleared again here: one window gives one choice.
    m_done = true;
    // Turns a move number into the plies played before it: move 1 gives 0, the starting position,
    // and move 12 gives 22, the position with White to play the 12th move.
    const int ply = 2 * (m_move->value() - 1);
    // The window is closed before the choice is announced, so whatever the listener opens or shows
    // does not end up behind a modal window.
    accept();
    emit chosen(id, ply);
}

// Called repeatedly during an import with running set, and once more without it to hide the bar
// and the cancel button and clear the text.
void PgnCollectionDialog::setProgress(const gamedb::IndexProgress &p, bool running)
{
    m_progress->setVisible(running);
    m_cancelImport->setVisible(running);
    if (running) {
        // Multiplying before dividing keeps the fraction: 3,000,000 of 8,000,000 bytes gives 375,
        // whereas dividing first would give 0. An unknown total of 0 leaves the bar empty and
        // avoids a division by zero.
        m_progress->setValue(p.totalBytes > 0 ? int(1000 * p.bytesRead / p.totalBytes) : 0);
        m_status->setText(importProgressText(p));
    } else {
        m_status->clear();
    }
}

// Remembers the total for later recounts and compares it with the rows the model has now. With 120
// rows, a total of 5000 reads as 120 of 5000, while a total of 120, or one of 0 or less, shows
// just the 120.
void PgnCollectionDialog::updateCount(qint64 total)
{
    m_total = total;
    const QLocale locale;
    const qint64 shown = m_model->rowCount();
    m_count->setText(shown == total || total <= 0 ? T("db_count", {{"count", locale.toString(shown)}})
                                                  : T("db_count_of", {{"shown", locale.toString(shown)},
                                                                      {"count", locale.toString(total)}}));
}

// Replaces the earlier list rather than adding to it. The button appears only while there is
// something to report, with the number of games in its label.
void PgnCollectionDialog::setDamaged(const std::vector<gamedb::DamagedGame> &damaged)
{
    m_damaged = damaged;
    m_damagedButton->setVisible(!damaged.empty());
    m_damagedButton->setText(T("db_damaged_games") + QStringLiteral(" (%1)").arg(damaged.size()));
}

void PgnCollectionDialog::showDamagedReport()
{
    if (m_damaged.empty())
        return;
    if (!m_report) {
        m_report = new QDialog(this);
        m_report->setObjectName(QStringLiteral("damagedGames"));
        m_report->setWindowTitle(T("db_damaged_games"));
        m_report->resize(760, 420);
        ThemePainter::panel(m_report, QStringLiteral("#1a1a2e"));
        auto *v = new QVBoxLayout(m_report);
        auto *head = caption(T("db_damaged_heading", {{"count", QString::number(m_damaged.size())}}), m_report);
        head->setWordWrap(true);
        v->addWidget(head);
        QStringList lines;
        for (const gamedb::DamagedGame &d : m_damaged) {
            QString line = T("db_damaged_line", {{"game", QString::number(d.game)},
                                                 {"white", d.white},
                                                 {"black", d.black},
                                                 {"reason", d.reason}});
            // The move is named only if the damage could be tied to one; the reason alone has to
            // do otherwise.
            if (!d.moveText.isEmpty())
                line += QLatin1Char(' ') + T("db_damaged_move", {{"move", d.moveText}, {"number", d.moveNumber}});
            // Each line ends with the fate of the game: kept, with the number of plies that could
            // be used, or dropped.
            line += QLatin1Char(' ') + (d.kept ? T("db_damaged_kept", {{"plies", QString::number(d.keptPlies)}})
                                               : T("db_damaged_dropped"));
            lines << line;
        }
        auto *text = new QPlainTextEdit(lines.join(QLatin1Char('\n')), m_report);
        text->setReadOnly(true);
        text->setLineWrapMode(QPlainTextEdit::NoWrap);
        text->setFont(gameFilesMonoFont(10));
        text->setAccessibleName(T("db_damaged_games"));
        ThemePainter::textBox(text, QStringLiteral("#0d0d1a"));
        v->addWidget(text, 1);
        auto *close = button(T("ok"), m_report);
        connect(close, &QPushButton::clicked, m_report, &QDialog::accept);
        auto *row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(close);
        v->addLayout(row);
    }
    // Shown without waiting for it to close. As a child of the modal collection window it still
    // takes input, and raise() brings it forward when it is already open.
    m_report->show();
    m_report->raise();
}

// Narrows the table to the given games until the show-all button lifts it again; the tooltip of
// that button tells what the list was narrowed to. The count is still set against the full total.
void PgnCollectionDialog::showOnly(const std::vector<qint64> &ids, const QString &what)
{
    m_model->setGameIds(ids);
    m_showAll->setVisible(true);
    m_showAll->setToolTip(what);
    if (m_model->rowCount() > 0)
        m_view->selectRow(0);
    updateCount(m_total);
}

// ---------------------------------------------------------------- explorer

OpeningExplorerDialog::OpeningExplorerDialog(gamedb::ExplorerModel *model, QWidget *parent)
    : QDialog(parent), m_model(model)
{
    setObjectName(QStringLiteral("openingExplorer"));
    setWindowTitle(T("db_explorer"));
    resize(560, 520);
    setMinimumSize(420, 320);
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    auto *v = new QVBoxLayout(this);
    m_line = caption(QString(), this);
    m_line->setWordWrap(true);
    ThemePainter::label(m_line, QStringLiteral("#ffffff"), 12, true);
    v->addWidget(m_line);
    m_model->setHeaders({T("db_explorer_move"), T("db_explorer_games"), T("db_explorer_white"), T("db_explorer_draw"),
                         T("db_explorer_black"), T("db_col_elo")});
    m_view = new QTableView(this);
    m_view->setModel(m_model);
    m_view->setAccessibleName(T("db_explorer"));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_view->setToolTip(T("db_explorer_hint"));
    m_view->setStyleSheet(QStringLiteral(
        "QTableView { background:#0d0d1a; color:#ffffff; gridline-color:#2a2a4e;"
        " selection-background-color:#e94560; selection-color:#ffffff; }"
        "QHeaderView::section { background:#2a2a4e; color:#ffffff; padding:3px; border:none; }"));
    m_view->setProperty("zelNoTheme", true);
    v->addWidget(m_view, 1);
    m_total = caption(QString(), this);
    v->addWidget(m_total);
    auto *row = new QHBoxLayout;
    auto *backButton = button(T("db_explorer_back"), this);
    auto *close = button(T("ok"), this);
    row->addWidget(backButton);
    row->addStretch();
    row->addWidget(close);
    v->addLayout(row);
    // A click plays or lists; Enter does it for the current cell.
    connect(m_view, &QTableView::clicked, this, [this](const QModelIndex &i) { activate(i.row(), i.column()); });
    // Qt treats the main Return key and the keypad's Enter as two keys, so both are bound. The
    // widget context limits them to a focused table, which leaves Enter on the buttons alone.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto *enter = new QShortcut(key, m_view, nullptr, nullptr, Qt::WidgetShortcut);
        connect(enter, &QShortcut::activated, this, [this] {
            const QModelIndex i = m_view->currentIndex();
            activate(i.row(), i.column());
        });
    }
    auto *backKey = new QShortcut(QKeySequence(Qt::Key_Backspace), m_view, nullptr, nullptr, Qt::WidgetShortcut);
    connect(backKey, &QShortcut::activated, this, &OpeningExplorerDialog::back);
    connect(backButton, &QPushButton::clicked, this, &OpeningExplorerDialog::back);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The display follows the model's signal, not the calls in activate() and back(), so a
    // position changed from elsewhere is shown as well.
    connect(m_model, &gamedb::ExplorerModel::positionChanged, this, &OpeningExplorerDialog::_update);
    // Fills the window for the position the model already holds, since no signal announces that
    // one.
    _update();
}

// The column decides what happens: a cell under Games lists the games of that move and leaves the
// position as it is, any other cell plays the move. An invalid index, with row -1, does nothing.
void OpeningExplorerDialog::activate(int row, int column)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    if (column == gamedb::ExplorerModel::Games) {
        // The heading for the list is the line so far plus the move of this row: after e4 c5, the
        // row of Nf3 gives "e4 c5 Nf3". The line is a copy, so the model's own stays unchanged.
        QStringList line = m_model->line();
        line << m_model->index(row, gamedb::ExplorerModel::Move).data().toString();
        emit listGames(m_model->gamesAt(row), line.join(QLatin1Char(' ')));
        return;
    }
    // moved is emitted only when the model accepted the move, so listeners do not react to a step
    // that did not happen.
    if (m_model->play(row))
        emit moved();
}

// Shared by the button and Backspace. When the model has no move to take back, moved is not
// emitted.
void OpeningExplorerDialog::back()
{
    if (m_model->back())
        emit moved();
}

void OpeningExplorerDialog::_update()
{
    const QStringList line = m_model->line();
    QString text;
    // Even indices are White's moves and get the number i / 2 + 1, so e4, e5, Nf3 reads "1. e4 e5
    // 2. Nf3". This counts from the first move of a game; the last space is trimmed below.
    for (int i = 0; i < line.size(); ++i)
        text += (i % 2 == 0 ? QString::number(i / 2 + 1) + QStringLiteral(". ") : QString()) + line[i] + QLatin1Char(' ');
    m_line->setText(line.isEmpty() ? T("db_explorer_start") : text.trimmed());
    m_total->setText(T("db_count", {{"count", QLocale().toString(m_model->totalGames())}}));
    // Each new position starts with its first move selected, so the keys have a row to act on and
    // a line can be followed without the mouse.
    if (m_model->rowCount() > 0)
        m_view->selectRow(0);
}
