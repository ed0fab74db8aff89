/*
 * Shows an engine's analysis as a name, a row of figures and a fixed set of line labels that are
 * filled or hidden on each update. setLines() rebuilds the label texts as rich text whose moves
 * are links, and a clicked link comes back as a string that is parsed into line and move numbers.
 * The panel changes no game itself: clicks, the context menu and the buttons end in signals. They
 * share one selected line index, which is kept across updates while that line still exists.
 */
#include "analysispanel.h"

#include "themepainter.h"
#include "uitext.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

AnalysisPanelWidget::AnalysisPanelWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("analysisPanel"));
    ThemePainter::panel(this, QStringLiteral("#0d0d1a"));
    setAccessibleName(T("analysis_panel_title"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(6, 4, 6, 4);
    v->setSpacing(3);

    auto *head = new QHBoxLayout;
    m_name = new QLabel(QStringLiteral("-"), this);
    ThemePainter::label(m_name, QStringLiteral("#f5f5f5"), 0, true);
    m_name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    head->addWidget(m_name, 1);
    auto *countCaption = new QLabel(T("analysis_lines"), this);
    ThemePainter::label(countCaption, QStringLiteral("#aeb5d5"));
    head->addWidget(countCaption);
    m_count = new QSpinBox(this);
    m_count->setRange(1, MAX_ANALYSIS_LINES);
    m_count->setAccessibleName(T("analysis_lines"));
    head->addWidget(m_count);
    v->addLayout(head);
    // Connected after setRange(), which lifts the spin box from 0 to 1; that first change is
    // therefore not passed on as lineCountChanged.
    connect(m_count, &QSpinBox::valueChanged, this, &AnalysisPanelWidget::lineCountChanged);

    // Every text of the panel sits in a box of fixed size: a new text then repaints the
    // box only, instead of laying out the whole column again (several times a second).
    const int width = ANALYSIS_PANEL_WIDTH - 12;
    // The width leaves out the two side margins of 6 pixels. The name gives up 100 more for the
    // caption and the spin box beside it.
    m_name->setFixedSize(width - 100, fontMetrics().height() + 4);
    m_figures = new QLabel(this);
    ThemePainter::label(m_figures, QStringLiteral("#aeb5d5"));
    m_figures->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 8));
    m_figures->setFixedSize(width, QFontMetrics(m_figures->font()).height() + 2);
    v->addWidget(m_figures);

    for (int i = 0; i < MAX_ANALYSIS_LINES; ++i) {
        auto *l = new QLabel(this);
        ThemePainter::label(l, QStringLiteral("#e8e8f0"));
        l->setWordWrap(true);
        l->setTextFormat(Qt::RichText);
        l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        l->setContextMenuPolicy(Qt::CustomContextMenu);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Room for three wrapped text lines plus 4 pixels: a line spacing of 16 gives a height of
        // 52. Text beyond that is cut off.
        l->setFixedSize(width, 3 * fontMetrics().lineSpacing() + 4);
        l->setVisible(false);
        connect(l, &QLabel::linkActivated, this, &AnalysisPanelWidget::_linkActivated);
        // The position arrives in the label's own coordinates, while the menu needs screen
        // coordinates. The index is captured by value, so each label reports its own line.
        connect(l, &QWidget::customContextMenuRequested, this, [this, i, l](const QPoint &p) { _menu(i, l->mapToGlobal(p)); });
        v->addWidget(l);
        m_lines[i] = l;
    }

    auto *buttons = new QHBoxLayout;
    m_copy = new QPushButton(T("analysis_copy_line"), this);
    m_addVariation = new QPushButton(T("analysis_add_variation"), this);
    for (QPushButton *b : {m_copy, m_addVariation}) {
        ThemePainter::button(b, QStringLiteral("#2a2a4e"), QStringLiteral("#3a3a6e"));
        b->setAccessibleName(b->text());
        // There is no line to act on yet; setLines() enables both buttons once there is one.
        b->setEnabled(false);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);
    // m_selected is read at the time of the click, so the button acts on the line chosen last.
    connect(m_copy, &QPushButton::clicked, this, [this] { emit copyRequested(m_selected); });
    connect(m_addVariation, &QPushButton::clicked, this, [this] { emit addVariationRequested(m_selected); });
    // An empty set of lines fills the figures row before the first analysis arrives.
    setFigures({});
}

// An empty name shows as a dash. The tooltip holds the whole name, since the label has a fixed
// width and may cut it.
void AnalysisPanelWidget::setEngineName(const QString &name)
{
    m_name->setText(name.isEmpty() ? QStringLiteral("-") : name);
    m_name->setToolTip(name);
}

// Goes through the spin box, so the number is clamped to 1 up to MAX_ANALYSIS_LINES, and a changed
// value emits lineCountChanged just as an edit by the user does.
void AnalysisPanelWidget::setLineCount(int n)
{
    m_count->setValue(n);
}

int AnalysisPanelWidget::lineCount() const
{
    return m_count->value();
}

QString AnalysisPanelWidget::figuresText() const
{
    return m_figures->text();
}

void AnalysisPanelWidget::setFigures(const AnalysisLines &lines)
{
    m_figures->setText(QStringLiteral("D %1  N %2  NPS %3  TB %4")
                           .arg(lines.depth(), lines.nodes(), lines.nps(), lines.tbhits()));
}

void AnalysisPanelWidget::setLines(const AnalysisLines &lines)
{
    setFigures(lines);
    // The links take the label's own text colour, as rich text would otherwise draw them in the
    // palette's link colour.
    const QString link = m_lines[0]->palette().color(QPalette::WindowText).name();
    // The bound against which _linkActivated() and _menu() check a line number.
    m_shownLines = int(lines.lines().size());
    for (int i = 0; i < MAX_ANALYSIS_LINES; ++i) {
        QLabel *label = m_lines[i];
        if (i >= lines.lines().size()) {
            label->setVisible(false);
            label->clear();
            continue;
        }
        const AnalysisLine &line = lines.lines()[i];
        QStringList parts;
        // The label renders HTML, so scores and moves are escaped to keep a character such as <
        // from being read as markup.
        parts << QStringLiteral("<b>%1</b>").arg(line.score_text.toHtmlEscaped());
        const QStringList moves = line.numberedMoves();
        // The first moves of long lines (the tooltip and a copy hold them whole).
        const int shown = std::min(int(moves.size()), ANALYSIS_PANEL_PLIES);
        // The link carries both indices, counted from 0: the third move of the first line is
        // "m:0:2". The colour and the move go into one arg() call, so a percent sign in the move
        // isn't taken for a placeholder.
        for (int k = 0; k < shown; ++k)
            parts << QStringLiteral("<a href=\"m:%1:%2\" style=\"color:%3; text-decoration:none\">%4</a>")
                         .arg(i)
                         .arg(k)
                         .arg(link, moves[k].toHtmlEscaped());
        if (shown < moves.size())
            parts << QStringLiteral("\u2026");
        label->setText(parts.join(QLatin1Char(' ')));
        // Screen readers and the tooltip get the plain, complete line, because the label text
        // holds markup and may stop early.
        label->setAccessibleName(lines.lineText(i));
        label->setToolTip(lines.lineText(i));
        label->setVisible(true);
    }
    if (m_selected >= m_shownLines)
        m_selected = 0;
    m_copy->setEnabled(m_shownLines > 0);
    m_addVariation->setEnabled(m_shownLines > 0);
}

void AnalysisPanelWidget::_linkActivated(const QString &link)
{
    const QStringList parts = link.split(QLatin1Char(':'));
    if (parts.size() != 3 || parts[0] != QLatin1String("m"))
        return;
    bool okLine = false, okMove = false;
    const int line = parts[1].toInt(&okLine), move = parts[2].toInt(&okMove);
    if (!okLine || !okMove || line < 0 || line >= m_shownLines)
        return;
    m_selected = line;
    emit moveClicked(line, move);
}

// exec() runs its own event loop, so setLines() may reset m_selected while the menu is open. The
// signals therefore send the line the menu was opened on. Closing the menu without a choice
// returns null, which matches neither action.
void AnalysisPanelWidget::_menu(int line, const QPoint &at)
{
    if (line >= m_shownLines)
        return;
    m_selected = line;
    QMenu menu(this);
    QAction *copy = menu.addAction(T("analysis_copy_line"));
    QAction *add = menu.addAction(T("analysis_add_variation"));
    QAction *chosen = menu.exec(at);
    if (chosen == copy)
        emit copyRequested(line);
    else if (chosen == add)
        emit addVariationRequested(line);
}
