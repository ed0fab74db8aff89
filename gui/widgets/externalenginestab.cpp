/*
 * Shows the registered engines as a searchable list and turns button clicks into signals that
 * carry the selected id; the registry is held as a const reference, so changes are left to whoever
 * receives those signals. refresh() throws away the rows and builds new ones after a search edit
 * or a selection, and the owner calls it after changing the registry. The selection is kept as an
 * id in m_selected, so it survives the rebuild and may name an entry the search currently hides.
 */
#include "externalenginestab.h"

#include "externalenginedialogs.h"
#include "themepainter.h"
#include "uitext.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QPushButton *makeButton(const QString &text, QWidget *parent, const QString &bg = QStringLiteral("#2a2a4e"))
{
    auto *b = new QPushButton(text, parent);
    ThemePainter::button(b, bg, QStringLiteral("#3a3a6e"));
    return b;
}

QLabel *makeLabel(const QString &text, QWidget *parent, const QString &fg = QStringLiteral("#ffffff"), int size = 0,
                  bool bold = false)
{
    auto *l = new QLabel(text, parent);
    ThemePainter::label(l, fg, size, bold);
    return l;
}

// One clickable row of the list.
class EngineRow : public QWidget {
public:
    EngineRow(std::function<void()> onClick, QWidget *parent) : QWidget(parent), m_onClick(std::move(onClick))
    {
        // Needed for the key handling below: a plain QWidget does not take keyboard focus.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    // The callback ends in refresh(), which discards this very row. That works because refresh()
    // uses deleteLater(), so the row and m_onClick still exist when the callback returns.
    void mousePressEvent(QMouseEvent *) override { m_onClick(); }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return)
            m_onClick();
        else
            QWidget::keyPressEvent(e);
    }

private:
    std::function<void()> m_onClick;
};

}  // namespace

ExternalEnginesTab::ExternalEnginesTab(const ExternalEngineRegistry &registry, const QString &flagsDir,
                                       bool dynamicRating, const QString &analysisEngineName, QWidget *parent)
    : QWidget(parent), m_registry(registry), m_flagsDir(flagsDir)
{
    setObjectName(QStringLiteral("externalEnginesTab"));
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(makeLabel(T("ext_uci_engines"), this, QStringLiteral("#ffffff"), 16, true));
    m_total = makeLabel({}, this, QStringLiteral("#c8c8e0"));
    v->addWidget(m_total);
    auto *hint = makeLabel(T("ext_engines_hint"), this, QStringLiteral("#9a9ac0"));
    hint->setWordWrap(true);
    v->addWidget(hint);
    m_dynamic = new QCheckBox(T("engine_dynamic_rating"), this);
    // Set before the toggled signal is connected, so the initial value is not reported as a user
    // change.
    m_dynamic->setChecked(dynamicRating);
    ThemePainter::label(m_dynamic, QStringLiteral("#ffffff"));
    v->addWidget(m_dynamic);
    auto *analysisRow = new QHBoxLayout;
    m_analysis = makeLabel({}, this);
    auto *changeAnalysis = makeButton(T("change_analysis_engine"), this);
    analysisRow->addWidget(m_analysis, 1);
    analysisRow->addWidget(changeAnalysis);
    v->addLayout(analysisRow);
    m_search = new QLineEdit(this);
    ThemePainter::textBox(m_search);
    m_search->setPlaceholderText(T("external_engine_search"));
    m_search->setAccessibleName(T("external_engine_search"));
    v->addWidget(m_search);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    m_list = new QWidget(scroll);
    ThemePainter::panel(m_list, QStringLiteral("#1a1a2e"));
    m_listLayout = new QVBoxLayout(m_list);
    scroll->setWidget(m_list);
    v->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    auto *add = makeButton(T("add_engine"), this, QStringLiteral("#e94560"));
    auto *edit = makeButton(T("edit_engine"), this);
    auto *configure = makeButton(T("engine_configuration"), this);
    auto *remove = makeButton(T("remove_engine"), this, QStringLiteral("#7a3d49"));
    for (QPushButton *b : {add, edit, configure, remove})
        buttons->addWidget(b);
    v->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, &ExternalEnginesTab::addRequested);
    // m_selected is read at the click, and with nothing selected the button does nothing.
    connect(edit, &QPushButton::clicked, this, [this] {
        if (!m_selected.isEmpty())
            emit editRequested(m_selected);
    });
    connect(configure, &QPushButton::clicked, this, [this] {
        if (!m_selected.isEmpty())
            emit configureRequested(m_selected);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        if (!m_selected.isEmpty())
            emit removeRequested(m_selected);
    });
    connect(m_dynamic, &QCheckBox::toggled, this, &ExternalEnginesTab::dynamicRatingChanged);
    connect(changeAnalysis, &QPushButton::clicked, this, &ExternalEnginesTab::changeAnalysisEngineRequested);
    connect(m_search, &QLineEdit::textChanged, this, [this] { refresh(); });
    setAnalysisEngineName(analysisEngineName);
    // Comes last because refresh() uses the count label, the search field and the list layout
    // created above.
    refresh();
}

void ExternalEnginesTab::setAnalysisEngineName(const QString &name)
{
    m_analysis->setText(T("analysis_engine_current") + QLatin1Char(' ') + name);
}

void ExternalEnginesTab::setSearchText(const QString &text)
{
    // A changed text emits textChanged, which rebuilds the list; setting the same text again does
    // nothing.
    m_search->setText(text);
}

// An id without an entry is stored all the same and highlights no row.
void ExternalEnginesTab::select(const QString &id)
{
    m_selected = id;
    refresh();
}

void ExternalEnginesTab::refresh()
{
    // takeAt() hands the item over, so it is deleted here, while its widget remains a child of
    // m_list. The widget is hidden at once because deleteLater() acts only back in the event loop,
    // and old rows would otherwise show among the new ones. The closing stretch has no widget.
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Counts the whole registry, whatever the search hides.
    m_total->setText(T("external_engine_total", {{"count", QString::number(m_registry.entries().size())}}));
    const QString needle = m_search->text().trimmed();
    m_shown.clear();
    for (const ExternalEngineEntry &e : m_registry.entries()) {
        const QString label = ExternalEngines::catalogueLabel(e, false);
        const QStringList fields = {label, e.id_name, e.nickname, e.author, e.country, e.elo, e.protocol};
        // One matching field is enough, and case is ignored: " ger " is trimmed to "ger" and finds
        // the country "Germany" as well as the nickname "Tiger". An empty search keeps every
        // entry.
        if (!needle.isEmpty()
            && std::none_of(fields.begin(), fields.end(),
                            [&](const QString &f) { return f.contains(needle, Qt::CaseInsensitive); }))
            continue;
        m_shown << e.id;
        // The row's callback outlives this loop, so it captures a copy of the id and no reference
        // into the registry.
        const QString id = e.id;
        auto *row = new EngineRow([this, id] { select(id); }, m_list);
        row->setAccessibleName(label);
        row->setFixedHeight(58);
        ThemePainter::panel(row, id == m_selected ? QStringLiteral("#e94560") : QStringLiteral("#242447"));
        auto *h = new QHBoxLayout(row);
        auto *flag = new QLabel(row);
        flag->setPixmap(countryFlag(m_flagsDir, e.country).pixmap(28, 20));
        h->addWidget(flag);
        auto *texts = new QVBoxLayout;
        texts->addWidget(makeLabel(QStringLiteral("⚙  ") + label, row, QStringLiteral("#ffffff"), 0, true));
        texts->addWidget(makeLabel(T("author_label") + (e.author.trimmed().isEmpty() ? QStringLiteral("?") : e.author),
                                   row, QStringLiteral("#c8c8e0")));
        h->addLayout(texts, 1);
        h->addWidget(makeLabel(QStringLiteral("★ CSR ") + (e.elo.isEmpty() ? QStringLiteral("?") : e.elo), row,
                               QStringLiteral("#f5c542"), 0, true));
        m_listLayout->addWidget(row);
    }
    // Covers both an empty registry and a search without a match.
    if (m_shown.isEmpty())
        m_listLayout->addWidget(makeLabel(T("no_external_engines"), m_list, QStringLiteral("#9a9ac0")));
    // Takes up the spare height so that a short list stays at the top.
    m_listLayout->addStretch();
}
