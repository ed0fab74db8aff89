// The review's widgets: the summary window shows both sides' metrics and a clickable
// chart; the progress window reports and cancels. Screenshots go to the build folder.
#include "persistence/languagecatalog.h"
#include "widgets/reviewwidgets.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

// Drives the summary window and the progress dialog as a user would and checks what they display
// and signal. A fixed ten-ply review feeds the summary, whose label texts, label widths and chart
// clicks are then compared with values worked out by hand. The dialog gets one progress report and
// is then dismissed. The tests share no widgets, only the language catalogue loaded beforehand.
class TstReviewWidgets : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        LanguageCatalog::instance().load_external_language_catalogues(ZEL_SOURCE_DIR "/data/assets/languages");
    }
    void summaryWindowAndChart();
    void progressWindowCancels();
};

static ReviewRecords sampleRecords()
{
    const int evals[] = {20, 35, 30, -60, 150, 140, 90, -250, -240, -400};
    const char *tags[] = {"review_best", "review_good", "review_best", "review_mistake", "review_brilliant",
                          "review_best", "review_inaccuracy", "review_blunder", "review_perfect", "review_blunder"};
    const int losses[] = {0, 20, 5, 120, 0, 10, 55, 260, 0, 190};
    ReviewRecords r;
    for (int i = 0; i < 10; ++i) {
        const MoveClass c = review_display_from_tag(tags[i]);
        ReviewRecord rec;
        rec.label = c.label;
        rec.icon = c.icon;
        rec.tag = c.tag;
        rec.loss = losses[i];
        rec.evaluation_cp = evals[i];
        // Keys are plies counted from 1, so odd keys are White's moves and the last record sits at
        // 10.
        r.insert(i + 1, rec);
    }
    return r;
}

void TstReviewWidgets::summaryWindowAndChart()
{
    ReviewSummaryWindow w;
    w.setRecords(sampleRecords());
    w.show();
    // Widths are compared below, so the layout must have been applied first.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QStringList texts = [&] {
        QStringList t;
        for (QLabel *l : w.findChildren<QLabel *>())
            t << l->text();
        return t;
    }();
    // White's losses 0, 5, 0, 55, 0 (mean 12), Black's 20, 120, 10, 260, 190 (mean 120).
    QVERIFY(texts.join('\n').contains("98.8%"));
    // Both figures equal 100 minus a tenth of the mean loss: 12 gives 98.8, 120 gives 88.0.
    QVERIFY(texts.join('\n').contains("88.0%"));
    // Every metric line is whole on one line: none wraps, none is cut.
    for (QLabel *l : w.findChildren<QLabel *>()) {
        // The colon is what marks a metric line here; a label without one goes unchecked.
        if (!l->text().contains(':'))
            continue;
        QVERIFY2(!l->wordWrap(), qPrintable(l->text()));
        QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text()));
    }
    QSignalSpy clicked(&w, &ReviewSummaryWindow::plyClicked);
    EvaluationChart *chart = w.chart();
    QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(chart->width() - 5, chart->height() / 2));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), 10);
    QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(2, 5));
    // The spy still holds the first click, so this one is at index 1.
    QCOMPARE(clicked.at(1).at(0).toInt(), 1);
    w.grab().save(QStringLiteral(QT_TESTCASE_BUILDDIR "/review_summary.png"));
}

void TstReviewWidgets::progressWindowCancels()
{
    ReviewProgressDialog d;
    d.setProgress(21, 50, 65000);
    QVERIFY(!d.isModal());  // the other windows stay usable while a review runs
    // 65000 ms is 65 s, hence 1:05; findChild takes the first label it finds, so the time must be
    // there.
    QVERIFY(d.findChild<QLabel *>()->text().contains("1:05"));
    QSignalSpy stop(&d, &ReviewProgressDialog::stopRequested);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.grab().save(QStringLiteral(QT_TESTCASE_BUILDDIR "/review_progress.png"));
    // Escape also ends in reject(), so this covers dismissal by keyboard.
    d.reject();
    QCOMPARE(stop.count(), 1);
}

QTEST_MAIN(TstReviewWidgets)
#include "tst_reviewwidgets.moc"
