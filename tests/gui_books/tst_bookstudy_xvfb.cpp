// The opening study started from the settings window, in the real program on an X
// display: the settings window closes, the study window is on top and stands beside the
// board, leaving its f-h files free; where no side has room it keeps off them. The
// placement rule itself is checked on a table of screens.

#include "waitfor.h"
#include "app/zelchessgui.h"
#include "widgets/boardwidget.h"
#include "widgets/bookservices.h"
#include "widgets/bookwidgets.h"
#include "widgets/settingswindow.h"

#include <QApplication>
#include <QPointer>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

class TestBookStudyXvfb : public QObject {
    Q_OBJECT
private slots:
    void placementKeepsOffTheRightHandFiles_data()
    {
        QTest::addColumn<QRect>("board");
        QTest::addColumn<bool>("flipped");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QPoint>("expected");
        const QRect wide(0, 0, 1600, 1000);
        QTest::newRow("room on the right") << QRect(10, 40, 640, 640) << false << wide << QPoint(658, 40);
        QTest::newRow("board on the right") << QRect(950, 40, 640, 640) << false << wide << QPoint(502, 40);
        QTest::newRow("no room, white below") << QRect(300, 40, 900, 900) << false << QRect(0, 0, 1280, 1000) << QPoint(0, 40);
        QTest::newRow("no room, flipped") << QRect(300, 40, 900, 900) << true << QRect(0, 0, 1280, 1000) << QPoint(840, 40);
        QTest::newRow("low board") << QRect(10, 700, 300, 300) << false << QRect(0, 0, 1280, 800) << QPoint(318, 225);
    }
    void placementKeepsOffTheRightHandFiles()
    {
        QFETCH(QRect, board);
        QFETCH(bool, flipped);
        QFETCH(QRect, screen);
        QFETCH(QPoint, expected);
        QCOMPARE(studyWindowPosition(board, flipped, QSize(440, 575), screen), expected);
    }

    void theStudyFromTheSettingsWindowIsOnTopBesideTheBoard()
    {
        QTemporaryDir base;
        LaunchOptions options;
        options.baseDir = base.path();
        options.resourceDir = QString::fromUtf8(ZEL_STAGE_DIR);
        options.player = QStringLiteral("Ada");
        QElapsedTimer launch;
        launch.start();
        ZELChessGUI window(options, launch);
        QVERIFY(waitFor([&] { return window.isVisible(); }, 20000));
        QTest::qWait(400);

        window.open_settings();
        // The settings window may delete itself once closed.
        QPointer<SettingsWindow> settings = window.findChild<SettingsWindow *>();
        QVERIFY(settings);
        auto *tab = settings->findChild<BooksSettingsTab *>();
        QVERIFY(tab);
        settings->tabs()->setCurrentWidget(tab);
        QVERIFY(waitFor([&] { return settings->isVisible(); }, 2000));
        tab->studyButton()->click();
        OpeningStudyWindow *study = nullptr;
        QVERIFY(waitFor([&] { return (study = window.findChild<OpeningStudyWindow *>()) && study->isVisible(); }, 10000));
        QTest::qWait(300);
        QVERIFY(!settings || !settings->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);

        // Beside the board: the f-h files (the right three eighths, White below) stay free.
        BoardWidget *board = window.gameColumn()->board();
        const BoardGeometry &g = board->geometryInfo();
        const QRect squares(board->mapToGlobal(QPoint(g.margin, g.margin)), QSize(8 * g.square, 8 * g.square));
        const QRect fToH(squares.left() + 5 * g.square, squares.top(), 3 * g.square, squares.height());
        const QRect frame = study->frameGeometry();
        QVERIFY2(!frame.intersects(fToH), qPrintable(QStringLiteral("study %1,%2 %3x%4, f-h files from x=%5")
                                                         .arg(frame.x()).arg(frame.y()).arg(frame.width())
                                                         .arg(frame.height()).arg(fToH.left())));
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(study->geometry()));
        study->close();
    }
};

QTEST_MAIN(TestBookStudyXvfb)
#include "tst_bookstudy_xvfb.moc"
