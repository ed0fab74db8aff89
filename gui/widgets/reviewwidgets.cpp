/*
 * Shows a game review as a chart of evaluations, a summary window around that chart and a progress
 * window. ReviewSummaryWindow::setRecords() turns the records into text lines for each side and
 * passes the same records to the chart. The chart copies plies and scores into two parallel lists,
 * so a click's index leads back to a ply, which goes out through plyClicked and is forwarded by
 * the window. Scaling, click mapping and wording come from the analysis functions.
 */
#include "reviewwidgets.h"

#include "analysis/reviewtexts.h"
#include "uitext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The language is looked up at each translation, not when the translator is made, so a translator
// that is kept follows a change of UiText::language().
Translator widgetTr()
{
    return [](const QString &key, const TrValues &values) {
        return LanguageCatalog::instance().tr(UiText::language(), key, values);
    };
}

}  // namespace

EvaluationChart::EvaluationChart(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(85);
    setAccessibleName(T("analysis_summary"));
}

void EvaluationChart::setRecords(const ReviewRecords &records)
{
    // keys() and the loop below run in the same order, so m_plies[i] and m_scores[i] belong to one
    // record.
    m_plies = records.keys();
    m_scores.clear();
    // A record without an evaluation enters as 0 instead of being skipped, which would shift the
    // later scores against their plies.
    for (const ReviewRecord &r : records)
        m_scores << r.evaluation_cp.value_or(0);
    m_scale = chart_scale(records);
    update();
}

void EvaluationChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = width(), h = height();
    p.fillRect(rect(), QColor("#d7d9df"));
    const int base = h / 2;
    p.setPen(QPen(QColor("#687080"), 1));
    p.drawLine(0, base, w, base);
    QFont small(QStringLiteral("Arial"), 9);
    p.setFont(small);
    p.setPen(QColor("#4d5666"));
    p.drawText(QPointF(8, base - 10), QStringLiteral("0"));
    const int n = int(m_scores.size());
    if (n == 0)
        return;
    // The points run from x = 10 to x = w - 10: a width of 600 with 30 points gives 580 / 29 = 20
    // pixels each. A single point stays at x = 10, and the test avoids a division by zero.
    const double step = n > 1 ? double(w - 20) / (n - 1) : 0.0;
    QList<QPointF> points;
    for (int i = 0; i < n; ++i)
        points << QPointF(10 + i * step, chart_point_y(m_scores[i], h, m_scale));
    if (n > 1) {
        // A smoothed line: Catmull-Rom segments as cubic curves.
        QPainterPath path(points.front());
        for (int i = 0; i + 1 < n; ++i) {
            // The first and last segments lack an outer neighbour, so the end point itself stands
            // in for it.
            const QPointF p0 = points[std::max(0, i - 1)], p1 = points[i], p2 = points[i + 1],
                          p3 = points[std::min(n - 1, i + 2)];
            // Each control point lies a sixth of the distance between the neighbours away from its
            // own point. With p0, p1 and p2 at x = 10, 30 and 50, the first one is at 30 + 40 / 6,
            // about 36.7. The curve still passes through p1 and p2.
            path.cubicTo(p1 + (p2 - p0) / 6.0, p2 - (p3 - p1) / 6.0, p2);
        }
        p.setPen(QPen(QColor("#e94560"), 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    // Drawn after the line so that the dots lie on top of it; a score of 0 gets the light fill.
    p.setPen(QPen(QColor("#e94560"), 1));
    for (int i = 0; i < n; ++i) {
        p.setBrush(QColor(m_scores[i] >= 0 ? "#f4f4f4" : "#34363d"));
        p.drawEllipse(points[i], 3, 3);
    }
}

void EvaluationChart::mousePressEvent(QMouseEvent *event)
{
    // The mapping must agree with the spacing used in paintEvent(), or a click would select a
    // neighbouring record. A negative index is ignored.
    const int idx = chart_click_index(event->position().x(), width(), int(m_plies.size()));
    if (idx >= 0)
        emit plyClicked(m_plies[idx]);
}

ReviewSummaryWindow::ReviewSummaryWindow(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(T("analysis_summary"));
    resize(620, 340);
    setMinimumSize(540, 310);
    setStyleSheet(QStringLiteral("QDialog { background: #1a1a2e; } QLabel { color: #e8e8f0; }"));
    auto *layout = new QVBoxLayout(this);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(T("analysis_summary"));
    title->setStyleSheet(QStringLiteral("color: #e94560; font: bold 18pt 'Arial';"));
    auto *close = new QPushButton(T("close"));
    close->setAccessibleName(T("close"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    header->addWidget(title);
    header->addStretch();
    header->addWidget(close);
    layout->addLayout(header);

    auto *cards = new QHBoxLayout;
    // Stores its three labels in the caller's array, which setRecords() later fills, so both
    // arrays must be complete when the constructor ends.
    auto makeCard = [&](const QString &symbol, const char *colour, QLabel **lines) {
        auto *card = new QWidget;
        card->setObjectName(QStringLiteral("card"));
        card->setStyleSheet(QStringLiteral("#card { background: #24243c; border-radius: 8px; }"));
        auto *v = new QVBoxLayout(card);
        auto *head = new QLabel(symbol);
        head->setStyleSheet(QStringLiteral("color: %1; font: 22pt 'Segoe UI Symbol';").arg(QLatin1String(colour)));
        v->addWidget(head);
        for (int i = 0; i < 3; ++i) {
            lines[i] = new QLabel;
            // One line each: the window grows with the texts instead of breaking them.
            lines[i]->setWordWrap(false);
            v->addWidget(lines[i]);
        }
        cards->addWidget(card, 1);
    };
    makeCard(QStringLiteral("♔"), "#f5f5f5", m_white);
    makeCard(QStringLiteral("♚"), "#e94560", m_black);
    layout->addLayout(cards);

    m_chart = new EvaluationChart;
    connect(m_chart, &EvaluationChart::plyClicked, this, &ReviewSummaryWindow::plyClicked);
    layout->addWidget(m_chart);
    auto *hint = new QLabel(T("analysis_summary_chart_hint"));
    hint->setStyleSheet(QStringLiteral("color: #aeb5d5; font-style: italic;"));
    layout->addWidget(hint);
}

void ReviewSummaryWindow::setRecords(const ReviewRecords &records)
{
    const Translator tr = widgetTr();
    const QStringList white = summary_side_lines(summarize_side(records, zel::WHITE), tr);
    const QStringList black = summary_side_lines(summarize_side(records, zel::BLACK), tr);
    // value(i) gives an empty string where a side has fewer than three lines, which also clears
    // text left from earlier records.
    for (int i = 0; i < 3; ++i) {
        m_white[i]->setText(white.value(i));
        m_black[i]->setText(black.value(i));
    }
    m_chart->setRecords(records);
    // The lines stay whole: the window is at least as wide as they need.
    const QSize needed = layout()->minimumSize().expandedTo(QSize(540, 310));
    // needed holds the larger value of each dimension: 700 x 300 from the layout becomes 700 x
    // 310.
    setMinimumSize(needed);
    // Only a dimension that is too small grows, so a window the user has enlarged keeps its size.
    if (width() < needed.width() || height() < needed.height())
        resize(size().expandedTo(needed));
}

ReviewProgressDialog::ReviewProgressDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(T("review_game"));
    setFixedSize(440, 180);
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    m_status = new QLabel;
    m_status->setStyleSheet(QStringLiteral("font: 13pt 'Arial';"));
    m_status->setWordWrap(true);
    m_bar = new QProgressBar;
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(14);
    m_bar->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: #e94560; }"));
    m_bar->setAccessibleName(T("review_game"));
    auto *stop = new QPushButton(T("stop_review"));
    stop->setFixedWidth(130);
    stop->setStyleSheet(QStringLiteral("background: #8b303d; color: white;"));
    connect(stop, &QPushButton::clicked, this, &ReviewProgressDialog::reject);
    layout->addWidget(m_status);
    layout->addWidget(m_bar);
    layout->addWidget(stop, 0, Qt::AlignHCenter);
    setProgress(0, 1);
}

void ReviewProgressDialog::setProgress(int current, int total, qint64 msLeft)
{
    // The bar counts in thousandths, so a fraction of 0.25 becomes 250.
    m_bar->setValue(int(review_progress_fraction(current, total) * 1000));
    // A total of 0 reaches the text as 1.
    m_status->setText(review_progress_text(current, std::max(1, total), widgetTr(), msLeft));
}

// QDialog also sends Escape and the closing of a visible window here. Code that calls close()
// while the dialog is shown therefore emits the stop request too, whereas hide() does not.
void ReviewProgressDialog::reject()
{
    emit stopRequested();
    QDialog::reject();
}
