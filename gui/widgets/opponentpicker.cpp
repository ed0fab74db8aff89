/*
 * Shows a modal list of opponents that narrows by search text, kind and rating range, and reports
 * the pick through chosen(). A change to a filter ends in _refresh(), which filters m_rows into
 * m_shown, corrects the selection and rebuilds the row widgets from scratch. Typing reaches it
 * through the m_debounce timer, the other filters without delay. A pick leaves the dialog open.
 */
#include "opponentpicker.h"

#include "externalenginedialogs.h"
#include "themepainter.h"
#include "uitext.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel *makeLabel(const QString &text, QWidget *parent, const QString &fg = QStringLiteral("#ffffff"), int size = 0,
                  bool bold = false)
{
    auto *l = new QLabel(text, parent);
    ThemePainter::label(l, fg, size, bold);
    return l;
}

// One clickable list line that only calls back: a press or Space selects, a double click or Return
// confirms. It knows nothing of the opponent it stands for.
class PickRow : public QWidget {
public:
    PickRow(std::function<void()> onClick, std::function<void()> onDouble, QWidget *parent)
        : QWidget(parent), m_click(std::move(onClick)), m_double(std::move(onDouble))
    {
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mousePressEvent(QMouseEvent *) override { m_click(); }
    void mouseDoubleClickEvent(QMouseEvent *) override { m_double(); }
    void keyPressEvent(QKeyEvent *e) override
    {
        // Handled keys are not passed to the base class, so Return on a row does not also press
        // the dialog's default button.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            m_double();
        else if (e->key() == Qt::Key_Space)
            m_click();
        else
            QWidget::keyPressEvent(e);
    }

private:
    std::function<void()> m_click, m_double;
};

}  // namespace

OpponentPicker::OpponentPicker(std::vector<OpponentRow> rows, const QString &currentId, bool rated,
                               const QString &flagsDir, QWidget *parent)
    : QDialog(parent), m_rows(std::move(rows)), m_selected(currentId), m_flagsDir(flagsDir)
{
    setObjectName(QStringLiteral("opponentPicker"));
    setWindowTitle(T("choose_opponent"));
    setModal(true);
    resize(680, 650);
    setMinimumSize(560, 500);
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(makeLabel(T("choose_opponent"), this, QStringLiteral("#ffffff"), 16, true));
    auto *hint = makeLabel(T("change_opponent_hint"), this, QStringLiteral("#9a9ac0"));
    hint->setWordWrap(true);
    v->addWidget(hint);
    m_search = new QLineEdit(this);
    ThemePainter::textBox(m_search);
    m_search->setPlaceholderText(T("search_opponent"));
    m_search->setAccessibleName(T("search_opponent"));
    v->addWidget(m_search);

    auto *kinds = new QHBoxLayout;
    auto *group = new QButtonGroup(this);
    const std::pair<const char *, OpponentKind> kindKeys[] = {{"opponent_filter_all", OpponentKind::All},
                                                              {"opponent_filter_personalities", OpponentKind::Personalities},
                                                              {"opponent_filter_engines", OpponentKind::Engines}};
    for (const auto &[key, kind] : kindKeys) {
        auto *r = new QRadioButton(T(key), this);
        // Set before the connect, because a toggle handled now would run _refresh() while the list
        // layout does not exist yet.
        r->setChecked(kind == OpponentKind::All);
        // setKind() finds the button of a kind by this number.
        r->setProperty("opponentKind", int(kind));
        r->setStyleSheet(QStringLiteral("color: #ffffff;"));  // check boxes are not QLabels
        group->addButton(r);
        kinds->addWidget(r);
        // Copied because a structured binding cannot be captured by a lambda before C++20.
        const OpponentKind k = kind;
        connect(r, &QRadioButton::toggled, this, [this, k](bool on) {
            // Switching kinds toggles two buttons, one off and one on; acting only on the one
            // switched on gives a single refresh.
            if (on)
                setKind(k);
        });
    }
    v->addLayout(kinds);
    auto *ranges = new QHBoxLayout;
    for (int i = 0; i < OpponentRangeCount; ++i) {
        auto *c = new QCheckBox(opponentRangeLabel(i), this);
        c->setChecked(true);
        c->setStyleSheet(QStringLiteral("color: #ffffff;"));  // check boxes are not QLabels
        connect(c, &QCheckBox::toggled, this, &OpponentPicker::_refresh);
        ranges->addWidget(c);
        m_ranges[std::size_t(i)] = c;
    }
    v->addLayout(ranges);
    v->addWidget(makeLabel(T("participants"), this, QStringLiteral("#ffffff"), 12, true));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    m_list = new QWidget(scroll);
    ThemePainter::panel(m_list, QStringLiteral("#1a1a2e"));
    m_listLayout = new QVBoxLayout(m_list);
    scroll->setWidget(m_list);
    v->addWidget(scroll, 1);
    m_rated = new QCheckBox(T("event_dynamic_rating"), this);
    m_rated->setChecked(rated);
    m_rated->setStyleSheet(QStringLiteral("color: #ffffff;"));  // check boxes are not QLabels
    connect(m_rated, &QCheckBox::toggled, this, &OpponentPicker::ratedToggled);
    v->addWidget(m_rated);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(T("cancel"), this);
    ThemePainter::button(cancel, QStringLiteral("#2a2a4e"), QStringLiteral("#3a3a6e"));
    auto *choose = new QPushButton(T("choose_opponent"), this);
    ThemePainter::button(choose, QStringLiteral("#e94560"), QStringLiteral("#3a3a6e"));
    // Return in the search box presses this button.
    choose->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(choose);
    v->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(choose, &QPushButton::clicked, this, [this] {
        // _refresh() empties the selection when no row is left, and then the button does nothing.
        if (!m_selected.isEmpty())
            emit chosen(m_selected, m_rated->isChecked());
    });

    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(250);
    connect(m_debounce, &QTimer::timeout, this, &OpponentPicker::_refresh);
    // Every change restarts the single shot: three letters typed 100 ms apart cause one refresh,
    // 250 ms after the last. qOverload<>() picks the start() without an argument.
    connect(m_search, &QLineEdit::textChanged, m_debounce, qOverload<>(&QTimer::start));
    _refresh();
}

bool OpponentPicker::rated() const
{
    return m_rated->isChecked();
}

QStringList OpponentPicker::shownIds() const
{
    QStringList out;
    for (const OpponentRow &r : m_shown)
        out << r.id;
    return out;
}

void OpponentPicker::setSearchText(const QString &text)
{
    m_search->setText(text);
    // setText() has just started the timer if the text changed; stopping it avoids a second
    // refresh.
    m_debounce->stop();
    _refresh();
}

// A call for a kind whose button is not checked only checks that button. The toggled handler then
// calls again, finds the button checked and falls through to store the kind and refresh, so the
// list is rebuilt once.
void OpponentPicker::setKind(OpponentKind kind)
{
    // The filter's buttons always show the kind in use.
    for (QRadioButton *r : findChildren<QRadioButton *>())
        if (r->property("opponentKind").toInt() == int(kind) && !r->isChecked()) {
            r->setChecked(true);  // its handler comes back here
            return;
        }
    m_kind = kind;
    _refresh();
}

void OpponentPicker::_refresh()
{
    std::array<bool, OpponentRangeCount> ticked{};
    for (int i = 0; i < OpponentRangeCount; ++i)
        ticked[std::size_t(i)] = m_ranges[std::size_t(i)] && m_ranges[std::size_t(i)]->isChecked();
    m_shown = filterOpponents(m_rows, m_search->text(), m_kind, ticked);
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // A click on a row runs this from inside that row's own handler, so the row must
            // outlive the call. Hiding takes it off the screen until the event loop deletes it.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands over the layout item, which does not own the widget; the stretch at the
        // end has none.
        delete item;
    }
    // A selection that the filters hide moves to the first shown row: with "b" selected and "a"
    // and "c" left, "a" is selected. It does not move back when "b" returns.
    const bool present = std::any_of(m_shown.begin(), m_shown.end(), [&](const auto &r) { return r.id == m_selected; });
    if (!present)
        m_selected = m_shown.empty() ? QString() : m_shown.front().id;
    for (const OpponentRow &r : m_shown) {
        // Copied for the lambdas: r lies in m_shown, which the next _refresh() replaces.
        const QString id = r.id;
        auto *row = new PickRow(
            [this, id] {
                m_selected = id;
                // Rebuilds the whole list, which is how the highlight moves to the clicked row.
                _refresh();
            },
            [this, id] {
                m_selected = id;
                emit chosen(id, m_rated->isChecked());
            },
            m_list);
        row->setFixedHeight(56);
        row->setAccessibleName(r.name);
        ThemePainter::panel(row, id == m_selected ? QStringLiteral("#e94560") : QStringLiteral("#242447"));
        auto *h = new QHBoxLayout(row);
        auto *flag = new QLabel(row);
        flag->setPixmap(countryFlag(m_flagsDir, r.country).pixmap(28, 20));
        h->addWidget(flag);
        auto *texts = new QVBoxLayout;
        const QString title = (r.isEngine() ? QStringLiteral("⚙") + QStringLiteral(" [") + r.protocol + QLatin1Char(']')
                                            : QStringLiteral("♙"))
                              + QStringLiteral("  ") + r.name;
        texts->addWidget(makeLabel(title, row, QStringLiteral("#ffffff"), 0, true));
        if (r.isEngine())
            texts->addWidget(makeLabel(T("author_label") + (r.author.isEmpty() ? QStringLiteral("?") : r.author), row,
                                       QStringLiteral("#c8c8e0")));
        h->addLayout(texts, 1);
        h->addWidget(makeLabel(QStringLiteral("★ CSR ") + (r.rating ? QString::number(*r.rating) : QStringLiteral("?")),
                               row, QStringLiteral("#f5c542"), 0, true));
        m_listLayout->addWidget(row);
    }
    if (m_shown.empty())
        m_listLayout->addWidget(makeLabel(T("no_personalities"), m_list, QStringLiteral("#9a9ac0")));
    // Takes up the free height so that a few rows stay at the top.
    m_listLayout->addStretch();
}
