#pragma once
// Widgets of the game review: the evaluation chart, the summary window (accuracy and
// class counts per side above the chart) and the progress window. They only draw what
// gui/analysis computed; GUI thread only.

#include "analysis/reviewlogic.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// White-view evaluation per reviewed move: baseline at half height, a smoothed line
// through the points, clickable (a click selects the nearest record).
class EvaluationChart : public QWidget {
    Q_OBJECT
public:
    explicit EvaluationChart(QWidget *parent = nullptr);
    void setRecords(const ReviewRecords &records);
    QSize sizeHint() const override { return {600, 85}; }
    QSize minimumSizeHint() const override { return {200, 85}; }

signals:
    // The record at the click, by its ply.
    void plyClicked(int ply);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QList<int> m_plies;
    QList<int> m_scores;
    int m_scale = 100;
};

// The summary window: title and close button, White's and Black's cards, the chart and its hint.
class ReviewSummaryWindow : public QDialog {
    Q_OBJECT
public:
    explicit ReviewSummaryWindow(QWidget *parent = nullptr);
    void setRecords(const ReviewRecords &records);
    EvaluationChart *chart() const { return m_chart; }

signals:
    void plyClicked(int ply);

private:
    QLabel *m_white[3] = {};
    QLabel *m_black[3] = {};
    EvaluationChart *m_chart = nullptr;
};

// The progress window of a running review (not modal: other windows stay usable); its
// button (and closing it) cancels.
class ReviewProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReviewProgressDialog(QWidget *parent = nullptr);
    // msLeft >= 0: the estimated time left is shown too.
    void setProgress(int current, int total, qint64 msLeft = -1);

    // Closing or the button: asks to stop the review.
    void reject() override;

signals:
    void stopRequested();

private:
    QLabel *m_status = nullptr;
    QProgressBar *m_bar = nullptr;
};
