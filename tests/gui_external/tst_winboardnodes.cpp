// Node-limited searches of a WinBoard engine: the position is analysed until the thinking
// output reports the nodes asked for, then analysis ends and the first move of the
// principal variation answers (SAN read on that position); engines that cannot set up a
// position get no job.

#include "engines/winboardenginemanager.h"
#include "rules/chessboard.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs a WinBoardEngineManager against a scripted engine program and checks how analyse_nodes()
// ends a search. Each table row supplies the engine's features and its thinking lines; the test
// builds a script from them, asks for 1000 nodes and waits for the callback. The script program
// leaves a report, which has to read "ok" once the engine has stopped.
QString writeText(const QString &path, const QString &text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
    return path;
}

}  // namespace

class TestWinBoardNodes : public QObject {
    Q_OBJECT
private slots:
    void nodeLimitedSearch_data()
    {
        QTest::addColumn<QString>("features");
        QTest::addColumn<QString>("thinking");  // lines the engine writes after "analyze"
        QTest::addColumn<int>("job");           // 0: refused
        QTest::addColumn<QString>("move");
        QTest::addColumn<QString>("nodes");
        // With a limit of 1000, the line with 500 nodes must not end the search, but the one with
        // 1500 does. The move is therefore Nf3 from the second line, not e4 from the first.
        QTest::newRow("SAN pv, limit reached on the second line")
            << "setboard=1" << "send 1 10 5 500 e4\nsend 2 20 10 1500 Nf3 d5\n" << 1 << "g1f3" << "1500";
        QTest::newRow("coordinate pv") << "setboard=1" << "send 3 -15 30 4000 d2d4 d7d5\n" << 1 << "d2d4" << "4000";
        QTest::newRow("no setboard: no job") << "setboard=0" << "" << 0 << "" << "";
        QTest::newRow("refuses analyze: no job") << "setboard=1 analyze=0" << "" << 0 << "" << "";
    }
    void nodeLimitedSearch()
    {
        QFETCH(QString, features);
        QFETCH(QString, thinking);
        QFETCH(int, job);
        QFETCH(QString, move);
        QFETCH(QString, nodes);
        QTemporaryDir dir;
        // The order of commands is part of the test: force, set up the position, analyse, then
        // exit and force once the limit is reached. A refused job expects nothing before quit.
        const QString body = job ? "expect force\nexpect setboard *\nexpect analyze\n" + thinking
                                       + "expect exit\nexpect force\nskip-until quit\n"
                                 : QString("skip-until quit\n");
        const QString script = writeText(dir.filePath("wb.txt"), "expect xboard\nexpect protover 2\nsend feature "
                                                                     + features + " done=1\n" + body);
        QList<std::tuple<int, std::optional<QString>, AnalysisInfo>> answers;
        WinBoardEngineManager wb(FAKE_WINBOARD_PATH, nullptr,
                                 [&](int id, std::optional<QString> m, AnalysisInfo info) { answers.append({id, m, info}); },
                                 nullptr, {}, {}, "Review", script + ' ' + dir.filePath("report.txt"));
        QVERIFY(wb.start(5.0));
        const int id = wb.analyse_nodes(ChessBoard::StartFen, 1000);
        // Id 0 means that no job was taken, so no answer may follow.
        QCOMPARE(id != 0, job != 0);
        if (job) {
            QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 5000);
            QCOMPARE(std::get<0>(answers[0]), id);
            QCOMPARE(std::get<1>(answers[0]).value_or(QString()), move);
            QCOMPARE(std::get<2>(answers[0]).value("nodes"), nodes);
            // The job is already closed when its answer has been delivered, leaving the manager
            // free for another one.
            QCOMPARE(wb.currentJobId(), 0);
        }
        // The engine has to finish before its report is read.
        wb.stop();
        QFile report(dir.filePath("report.txt"));
        QVERIFY(report.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(report.readAll()).trimmed(), QString("ok"));
        // Counted again after the stop, so a late or second answer would show up here.
        QCOMPARE(answers.size(), job ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TestWinBoardNodes)
#include "tst_winboardnodes.moc"
