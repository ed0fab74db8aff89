// The main window on small and large screens: at first start on a 1280x720 screen it fits
// inside the free area with its frame; made 1000x600 the side columns give way before the
// board does, and the board, the columns and the clocks keep sane sizes; made large the
// move list takes the height it gets. Plus the arithmetic of fitting and of the side
// columns' widths. Offscreen, on a screen of 1280x720 set up for it.

#include "waitfor.h"
#include "app/zelchessgui.h"
#include "game/gamesession.h"
#include "shell/windowfit.h"
#include "widgets/boardwidget.h"
#include "widgets/clockwidget.h"
#include "widgets/gamecolumn.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

class TestWindowLayout : public QObject {
    Q_OBJECT
private slots:
    void fittingToTheScreen_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("inner");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("fitted");
        const QMargins frame(8, 32, 8, 8);
        // The first start's 1361x773 at (279, 117).
        QTest::newRow("1280x720") << QRect(0, 0, 1280, 720) << QRect(279, 117, 1361, 773) << frame
                                  << QRect(8, 32, 1264, 680);
        QTest::newRow("1280x800 with a panel at the bottom")
            << QRect(0, 0, 1280, 760) << QRect(279, 117, 1361, 773) << frame << QRect(8, 32, 1264, 720);
        // The frame counts on the right too: no 2 px past the edge.
        QTest::newRow("1600x1000") << QRect(0, 0, 1600, 1000) << QRect(279, 117, 1361, 773) << frame
                                   << QRect(231, 117, 1361, 773);
        QTest::newRow("fits already") << QRect(0, 0, 1920, 1080) << QRect(279, 117, 1361, 773) << frame
                                      << QRect(279, 117, 1361, 773);
        QTest::newRow("second screen, left of the window")
            << QRect(1920, 0, 1280, 720) << QRect(100, 50, 1000, 600) << QMargins(1, 20, 1, 5)
            << QRect(1921, 50, 1000, 600);
        QTest::newRow("no frame") << QRect(0, 0, 1000, 600) << QRect(-50, -10, 1361, 773) << QMargins()
                                  << QRect(0, 0, 1000, 600);
    }
    void fittingToTheScreen()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, inner);
        QFETCH(QMargins, frame);
        const QRect fitted = windowfit::fit(available, inner, frame);
        QTEST(fitted, "fitted");
        QVERIFY(available.contains(fitted.marginsAdded(frame)));
        const QSize minimum = windowfit::minimumFor(available, frame, QSize(1000, 600));
        QVERIFY(minimum.width() <= fitted.width() || minimum.width() <= available.width() - 16);
        QVERIFY(minimum.height() <= available.height() - frame.top() - frame.bottom());
    }

    void sideColumnsGiveWayFirst_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("board");
        QTest::addColumn<QList<int>>("widths");
        // Controls 228 ... 280, information 268 ... 340: 124 pixels to give.
        QTest::newRow("room for everything") << 1300 << 600 << QList<int>{280, 340};
        QTest::newRow("just enough") << 1220 << 600 << QList<int>{280, 340};
        QTest::newRow("short by 62: each gives its share") << 1158 << 600 << QList<int>{254, 304};
        QTest::newRow("short by 1") << 1219 << 600 << QList<int>{279, 340};
        QTest::newRow("short by more than they have") << 900 << 600 << QList<int>{228, 268};
        QTest::newRow("no board wanted") << 700 << 0 << QList<int>{280, 340};
        QTest::newRow("narrower than the side columns") << 400 << 0 << QList<int>{228, 268};
    }
    void sideColumnsGiveWayFirst()
    {
        QFETCH(int, total);
        QFETCH(int, board);
        const QList<windowfit::Column> sides{{228, 280}, {268, 340}};
        const QList<int> widths = windowfit::sideWidths(total, board, sides);
        QTEST(widths, "widths");
        // The board gets what it wants whenever the sides can still give.
        const QList<int> smallest{228, 268}, preferred{280, 340};
        if (widths != smallest)
            QVERIFY(total - widths[0] - widths[1] >= board || widths == preferred);
    }

    void theWindowFitsAndKeepsSaneSizes()
    {
        QTemporaryDir base;
        LaunchOptions options;
        options.baseDir = base.path();
        options.resourceDir = QString::fromUtf8(ZEL_STAGE_DIR);
        options.enginePath = QString::fromUtf8(FAKE_ENGINE_PATH);
        options.enginePlayerArgs = QString::fromUtf8(ZEL_SOURCE_DIR "/tests/fake_engine/scripts/handshake.txt");
        options.player = QStringLiteral("Ada");
        QElapsedTimer launch;
        launch.start();
        ZELChessGUI window(options, launch);
        QVERIFY(waitFor([&] { return window.isVisible(); }, 15000));
        QTest::qWait(700);  // the fits after showing have run
        const QRect avail = window.screen()->availableGeometry();
        QCOMPARE(avail.size(), QSize(1280, 720));
        // Before the frame was known the window was fitted with room for one.
        QVERIFY2(avail.contains(window.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                   .arg(window.frameGeometry().x())
                                                                   .arg(window.frameGeometry().y())
                                                                   .arg(window.frameGeometry().width())
                                                                   .arg(window.frameGeometry().height())));
        QVERIFY(window.width() <= 1280 - 16 && window.height() <= 720 - 40);
        checkSizes(window, "1280x720");
        const int listAtStart = window.informationPanel().moveList->height();

        window.resize(1000, 600);
        QTest::qWait(100);
        QCOMPARE(window.size(), QSize(1000, 600));
        checkSizes(window, "1000x600");
        // Made small, the side columns are narrower than their preferred widths.
        QVERIFY(window.controlsPanel().widget->width() < 280);
        QVERIFY(window.informationPanel().widget->width() < 340);

        window.resize(1600, 1000);
        QTest::qWait(100);
        checkSizes(window, "1600x1000");
        QCOMPARE(window.controlsPanel().widget->width(), 280);
        QCOMPARE(window.informationPanel().widget->width(), 340);
        // The move list grows with the window instead of a gap above the logo.
        QVERIFY(window.informationPanel().moveList->height() >= listAtStart + 250);
    }

private:
    static void checkSizes(ZELChessGUI &window, const char *where)
    {
        const QString at = QString::fromLatin1(where);
        QWidget *controls = window.controlsPanel().widget, *info = window.informationPanel().widget;
        GameColumn *column = window.gameColumn();
        const QRect central = window.centralWidget()->rect();
        for (QWidget *w : {controls, static_cast<QWidget *>(column), info}) {
            QVERIFY2(central.contains(w->geometry()), qPrintable(at + QStringLiteral(": a column leaves the window")));
            QVERIFY2(w->width() >= w->layout()->minimumSize().width(), qPrintable(at + QStringLiteral(": a column cuts its content")));
        }
        QVERIFY(!controls->geometry().intersects(column->geometry()) && !column->geometry().intersects(info->geometry()));
        QVERIFY2(controls->width() >= 228 && info->width() >= 268, qPrintable(at));
        // The board keeps a playable size; when a side column could still give, the
        // board has the width its height allows.
        QVERIFY2(column->board()->geometryInfo().square >= 40, qPrintable(at));
        const int controlsLeast = std::max(228, controls->layout()->minimumSize().width());
        const int infoLeast = std::max(268, info->layout()->minimumSize().width());
        if (controls->width() > controlsLeast || info->width() > infoLeast)
            QVERIFY2(column->width() >= column->widthForHeight(column->height()) - 1,
                     qPrintable(at + QStringLiteral(": board column %1 of %2 wanted, sides %3 (%4) and %5 (%6)")
                                         .arg(column->width()).arg(column->widthForHeight(column->height()))
                                         .arg(controls->width()).arg(controlsLeast).arg(info->width()).arg(infoLeast)));
        // Both clocks read in full ("10:00", never "10:0").
        for (Side s : {Side::White, Side::Black}) {
            ClockWidget *plate = column->plate(s);
            QVERIFY(column->rect().contains(plate->geometry()));
            const QString time = plate->time_text();
            QCOMPARE(time, QStringLiteral("10:00"));
            bool shown = false;
            for (QLabel *l : plate->findChildren<QLabel *>())
                if (l->text() == time) {
                    const QRect r(l->mapTo(plate, QPoint(0, 0)), l->size());
                    shown = plate->rect().contains(r) && l->width() >= l->fontMetrics().horizontalAdvance(time);
                }
            QVERIFY2(shown, qPrintable(at + QStringLiteral(": the clock is cut")));
        }
        // At least four lines of moves.
        const QPlainTextEdit *list = window.informationPanel().moveList;
        QVERIFY2(list->height() >= 4 * list->fontMetrics().lineSpacing(), qPrintable(at));
    }
};

int main(int argc, char *argv[])
{
    // One offscreen screen of 1280x720.
    QTemporaryDir dir;
    const QString config = QDir(dir.path()).filePath(QStringLiteral("screens.json"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return 2;
    f.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1280, "height": 720, "logicalDpi": 96,
                "logicalBaseDpi": 96, "dpr": 1}]})");
    f.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.toLocal8Bit());
    QApplication app(argc, argv);
    TestWindowLayout test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowlayout.moc"
