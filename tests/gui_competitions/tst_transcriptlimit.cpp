// The engine transcript's bounds: lines per move of each engine and the file's size, each
// cut said in the file.
#include "competitions/transcriptlimit.h"

#include <QTest>

// Runs short scripted exchanges through a TranscriptLimit, joins the bytes it admits and compares
// them with the file expected. A fresh limit per case keeps the line and byte counts from carrying
// over.
class TestTranscriptLimit : public QObject {
    Q_OBJECT
private slots:
    // (engine, sent, line) in order; what the file holds afterwards.
    void linesPerMoveAndSize_data()
    {
        QTest::addColumn<QStringList>("script");  // "W>go", "W<info ...", "B<bestmove e7e5"
        QTest::addColumn<int>("linesPerMove");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("within the limits")
            << QStringList{"W>go", "W<info a", "W<info b", "W<bestmove e2e4"} << 3 << qint64(1 << 20)
            << QStringList{"W>go", "W<info a", "W<info b", "W<bestmove e2e4"};
        // With a limit of 2, a and b pass, c is replaced by the notice and d vanishes silently.
        // The bestmove passes despite the cut, after the count 2 (c and d), and the next go starts
        // a new count, so e passes.
        QTest::newRow("a flooding engine is cut until its bestmove")
            << QStringList{"W>go", "W<info a", "W<info b", "W<info c", "W<info d", "W<bestmove e2e4", "W>go", "W<info e"}
            << 2 << qint64(1 << 20)
            << QStringList{"W>go", "W<info a", "W<info b", "[W: more than 2 lines in one move; the rest of this move is cut]",
                           "[W: 2 more lines of this move were cut]", "W<bestmove e2e4", "W>go", "W<info e"};
        QTest::newRow("each engine counts its own lines")
            << QStringList{"W>go", "W<info a", "B<info x", "B<info y", "W<info b"} << 2 << qint64(1 << 20)
            << QStringList{"W>go", "W<info a", "B<info x", "B<info y", "W<info b"};
        // The sent "stop" is written although the move is already cut, and it doesn't end the
        // move: the count of 2 waits for the next go.
        QTest::newRow("an engine that never answers: the count is said at the next go")
            << QStringList{"W>go", "W<info a", "W<info b", "W<info c", "W>stop", "W>go", "W<bestmove e2e4"} << 1 << qint64(1 << 20)
            << QStringList{"W>go", "W<info a", "[W: more than 1 lines in one move; the rest of this move is cut]", "W>stop",
                           "[W: 2 more lines of the last move were cut]", "W>go", "W<bestmove e2e4"};
        // Room is kept for the closing notice. Three lines take 5 + 9 + 9 = 23 bytes and the
        // notice 78, together 101. The 16 bytes of the bestmove would make 117, over 110, so the
        // notice takes its place.
        QTest::newRow("the file's size")
            << QStringList{"W>go", "W<info a", "W<info b", "W<bestmove e2e4"} << 100 << qint64(110)
            << QStringList{"W>go", "W<info a", "W<info b", "[log cut here: it reached its size limit of 0 MB; nothing further is written]"};
    }
    void linesPerMoveAndSize()
    {
        QFETCH(QStringList, script);
        QFETCH(int, linesPerMove);
        QFETCH(qint64, maxBytes);
        QFETCH(QStringList, expected);
        TranscriptLimit limit(linesPerMove, maxBytes);
        QByteArray file;
        for (const QString &step : script) {
            const QString engine = step.left(1);
            const bool sent = step.at(1) == QLatin1Char('>');
            const QString line = step.mid(2);
            // One call may yield nothing, the line itself, or a notice with or without the line,
            // so the results are joined as bytes and split again later.
            file += limit.admit(engine, sent, line, (step + QLatin1Char('\n')).toUtf8());
        }
        QStringList lines = QString::fromUtf8(file).split(QLatin1Char('\n'));
        // The last line ends with a newline too, which leaves one empty piece after the split.
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines, expected);
        QVERIFY(file.size() <= maxBytes);
        QCOMPARE(limit.written(), qint64(file.size()));
    }
};

QTEST_GUILESS_MAIN(TestTranscriptLimit)
#include "tst_transcriptlimit.moc"
