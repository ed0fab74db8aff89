// The periphery's logic: help page choice, licence texts, the update check's answer and
// the /proc readings of the system monitor.
#include "platform/processstats.h"
#include "shell/periphery.h"

#include <QTemporaryDir>
#include <QTest>

class TestPeriphery : public QObject {
    Q_OBJECT
private slots:
    void helpPageByLanguageWithEnglishFallback()
    {
        const QString dir = QStringLiteral(ZEL_SOURCE_DIR "/data/assets/help");
        // Italian ships its own page and gets it; German has none and lands on help_en.html.
        QVERIFY(Periphery::helpPage(dir, QStringLiteral("it")).endsWith(QLatin1String("help_it.html")));
        QVERIFY(Periphery::helpPage(dir, QStringLiteral("de")).endsWith(QLatin1String("help_en.html")));
        QTemporaryDir empty;
        // The English fallback is checked for existence as well: a folder without any page gives
        // an empty string.
        QVERIFY(Periphery::helpPage(empty.path(), QStringLiteral("en")).isEmpty());
    }

    void licencesListOurTextsFirst()
    {
        const auto texts = Periphery::licenceTexts(QStringLiteral(ZEL_SOURCE_DIR "/data/assets/licences"));
        QVERIFY(texts.size() >= 2);
        QCOMPARE(texts.at(0).first, QStringLiteral("Third_party_components"));
        QVERIFY(texts.at(0).second.contains(QLatin1String("LGPL")));
        QCOMPARE(texts.at(1).first, QStringLiteral("ZEL_Tavrel_Chess"));
    }

    void updateCheckNeverClaimsAnUpdate()
    {
        QCOMPARE(Periphery::checkForUpdates(), QStringLiteral("no_update_service"));
    }

    void statLinesWithOddNames()
    {
        QString name;
        qint64 ppid = 0, ticks = 0;
        // The name holds spaces and brackets, so it must run to the last closing bracket;
        // splitting at blanks would shift the later fields. After it come the state S, the parent
        // 17 and, further on, user time 250 and system time 50, which add up to 300 ticks.
        const QByteArray line = "4242 (ZEL 26.7 (x)) S 17 4242 4242 0 -1 4194304 100 0 0 0 250 50 0 0 20 0 9 0 1 2 3";
        QVERIFY(ProcessStats::parseStatLine(line, &name, &ppid, &ticks));
        QCOMPARE(name, QStringLiteral("ZEL 26.7 (x)"));
        QCOMPARE(ppid, 17);
        QCOMPARE(ticks, 300);
        // Text without a bracketed name and a line that breaks off before the time fields are both
        // refused.
        QVERIFY(!ProcessStats::parseStatLine("garbage", &name, &ppid, &ticks));
        QVERIFY(!ProcessStats::parseStatLine("1 (x) S 2", &name, &ppid, &ticks));
    }

    void ownProcessIsReadable()
    {
        const ProcessSample s = ProcessStats::sample(ProcessStats::ownPid());
        QVERIFY(s.ok);
        QVERIFY(s.rssMiB > 0);
        ProcessSample later = s;
        later.cpuTicks += 100;  // one second of CPU at 100 ticks per second, in two seconds
        const double pct = ProcessStats::cpuPercent(s, later, 2000);
        QVERIFY(pct > 0 && pct <= 100.0);
        // An interval of zero gives 0 instead of a division by zero.
        QCOMPARE(ProcessStats::cpuPercent(s, later, 0), 0.0);
        // No process has a negative id, so the sample comes back with ok unset.
        QVERIFY(!ProcessStats::sample(-5).ok);
    }
};

QTEST_GUILESS_MAIN(TestPeriphery)
#include "tst_periphery.moc"
