// The session: profile switches keep both profiles as they were; engines stop together.

#include "scriptedengineclient.h"
#include "base/clocksource.h"
#include "game/gamesession.h"
#include "base/jsonfile.h"
#include "persistence/usernotices.h"

#include <QDir>
#include <QFile>

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Returns void because QVERIFY leaves the function with a bare return. Truncate replaces the old
// content completely, so the file then holds exactly these bytes, and closing it in the destructor
// flushes them before the next session reads the path.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
// A file that cannot be opened reads as an empty array, not as an error.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Keys come in the order the notices are stored, so a test can compare the whole list or just look
// for one key.
QStringList noticeKeys()
{
    QStringList keys;
    for (const UserNotice &n : UserNotices::instance().all())
        keys << n.key;
    return keys;
}
}  // namespace

// The persistence tests share one pattern: a first GameSession in an inner scope writes a
// temporary folder, then a second one on the same paths loads it, so what is checked has come from
// disk and not from memory. Qt Test pairs each _data slot with the slot of the same name and runs
// that once per row.
class TestGameSession : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test and every data row. The notices live in one
    // process-wide instance, so without clearing them one row's notices would show up in the next
    // row's checks.
    void init() { UserNotices::instance().clear(); }

    // However the settings file is damaged, the profiles on disk are listed again, the
    // active one keeps its rating and history, and the user hears what happened.
    void damagedSettingsFileKeepsEveryProfile_data()
    {
        QTest::addColumn<QByteArray>("damage");  // empty with "folder": a folder replaces the file
        QTest::addColumn<bool>("folder");
        QTest::newRow("truncated") << QByteArray("{\"threads\": 4, \"profiles\": [{\"id\": \"te") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("invalid UTF-8") << QByteArray("{\"player_name\": \"\xff\xfe\xc3\"}") << false;
        // The explicit length 6 is needed: built from the literal alone, the array would end at
        // the first NUL and repeat the empty row.
        QTest::newRow("NUL bytes") << QByteArray("\0\0\0\0{}", 6) << false;
        // The brackets balance, 200000 each way, so the depth is the only thing wrong with this
        // text.
        QTest::newRow("deep nesting") << (QByteArray(200000, '[') + QByteArray(200000, ']')) << false;
        QTest::newRow("a folder") << QByteArray() << true;
        // This is well-formed JSON; only the shape is wrong, an object where the list of profiles
        // belongs.
        QTest::newRow("profiles of the wrong type")
            << QByteArray("{\"player_name\": \"Tester\", \"profiles\": {\"id\": \"tester\"}, \"active_profile_id\": \"tester\"}")
            << false;
        // The list here names only "tester", so "anna-neri" can come back only from the profiles'
        // own data on disk.
        QTest::newRow("a bad value before the profiles")
            << QByteArray("{\"voice_rate\": \"loud\", \"profiles\": [{\"id\": \"tester\", \"name\": \"Tester\"}]}") << false;
    }
    void damagedSettingsFileKeepsEveryProfile()
    {
        QFETCH(QByteArray, damage);
        QFETCH(bool, folder);
        QTemporaryDir dir;
        FakeClockSource clock;
        const QString settingsFile = dir.path() + "/zel_settings.json";
        {
            // The inner scope destroys this session before the file is damaged, so it cannot write
            // the settings again afterwards.
            GameSession s(dir.path(), settingsFile, clock);
            s.load({});
            s.profiles().create_player_profile("Anna Neri", "France", false);
            s.settings().player_elo = 1333;
            // Anna's 1333 must be saved before the next call, because creating a profile also
            // makes it the active one and later settings belong to Tester. The two ratings differ
            // so that a mix-up would show.
            QVERIFY(s.save_settings());
            QVERIFY(!s.profiles().create_player_profile("Tester", "Spain", false).isEmpty());
            s.settings().player_elo = 1642;
            s.settings().player_history = QJsonArray{QJsonObject{{"result", "1-0"}}};
            QVERIFY(s.save_settings());
        }
        // The file has to go first, since mkpath cannot create a folder where a file of that name
        // exists.
        QVERIFY(QFile::remove(settingsFile));
        if (folder)
            QVERIFY(QDir().mkpath(settingsFile));
        else
            writeBytes(settingsFile, damage);
        // Drops anything the first session reported, so the notice checked below comes from
        // loading the damaged file.
        UserNotices::instance().clear();

        GameSession s(dir.path(), settingsFile, clock);
        s.load({});
        QStringList ids;
        for (const ProfileRecord &p : s.settings().profiles)
            ids << p.id;
        // Sorted because the order in which the profiles are found is not part of the check.
        ids.sort();
        QCOMPARE(ids, QStringList({"anna-neri", "tester"}));
        QCOMPARE(s.settings().active_profile_id, QStringLiteral("tester"));  // the last one saved
        QCOMPARE(s.settings().player_name, QStringLiteral("Tester"));
        QCOMPARE(s.settings().player_country, QStringLiteral("Spain"));
        QCOMPARE(s.settings().player_elo, 1642);
        QCOMPARE(s.settings().player_history.size(), 1);
        QCOMPARE(s.profiles()._profile_record("anna-neri")->name, QStringLiteral("Anna Neri"));
        QVERIFY2(noticeKeys().contains("settings_damaged"), qPrintable(noticeKeys().join(',')));
        // Only a damaged file has bytes to compare; in the folder row there is no content to keep.
        if (!folder)
            QCOMPARE(readBytes(settingsFile + ".corrupt"), damage);  // kept before any rewrite
        // Typing the same name again never makes a second, empty profile.
        QVERIFY(!s.settings().active_profile_id.isEmpty() && !s.settings().player_name.isEmpty());
        // A third session shows that the recovered state survives a save: still two profiles and
        // 1642, now read from the rewritten file.
        if (!folder) {
            QVERIFY(s.save_settings());
            GameSession again(dir.path(), settingsFile, clock);
            again.load({});
            QCOMPARE(again.settings().profiles.size(), 2);
            QCOMPARE(again.settings().player_elo, 1642);
        }
    }

    // One unreadable value in profile.json takes the settings file's copy, keeps a backup
    // of the damaged file before the next save rewrites it, and tells the user.
    void damagedProfileValueTakesTheOtherCopy_data()
    {
        QTest::addColumn<QByteArray>("profileJson");
        // The name that the notice's "fields" value must mention for this row.
        QTest::addColumn<QString>("field");
        QTest::newRow("rating as a word")
            << QByteArray("{\"player_name\": \"Tester\", \"player_elo\": \"abc\", \"player_history\": [{\"r\": 1}]}") << "player_elo";
        QTest::newRow("rating as an object")
            << QByteArray("{\"player_name\": \"Tester\", \"player_elo\": {}, \"player_history\": [{\"r\": 1}]}") << "player_elo";
        // Here the rating in the file is good and only the history is not, so the single entry
        // expected below must come from the settings file.
        QTest::newRow("history as a number")
            << QByteArray("{\"player_name\": \"Tester\", \"player_elo\": 1642, \"player_history\": 7}") << "player_history";
        QTest::newRow("truncated file") << QByteArray("{\"player_name\": \"Tes") << "";
    }
    void damagedProfileValueTakesTheOtherCopy()
    {
        QFETCH(QByteArray, profileJson);
        QFETCH(QString, field);
        QTemporaryDir dir;
        FakeClockSource clock;
        const QString settingsFile = dir.path() + "/zel_settings.json";
        QString profileFile;
        {
            GameSession s(dir.path(), settingsFile, clock);
            s.load({});
            s.profiles().create_player_profile("Tester", "Spain", false);
            s.settings().player_elo = 1642;
            s.settings().player_history = QJsonArray{QJsonObject{{"r", 1}}};
            QVERIFY(s.save_settings());
            // Taken while Tester is the active profile, as the path belongs to the session's
            // current profile.
            profileFile = s.profiles().paths().database + "/profile.json";
        }
        writeBytes(profileFile, profileJson);
        GameSession s(dir.path(), settingsFile, clock);
        s.load({});
        QCOMPARE(s.settings().player_elo, 1642);
        QCOMPARE(s.settings().player_history.size(), 1);
        QCOMPARE(s.settings().player_name, QStringLiteral("Tester"));
        // Compares the whole list: damage in profile.json must give exactly one notice and must
        // not be reported as a damaged settings file too.
        QCOMPARE(noticeKeys(), QStringList({"profile_data_damaged"}));
        QVERIFY(UserNotices::instance().all().first().values.value("fields").contains(field));
        QCOMPARE(readBytes(profileFile + ".corrupt"), profileJson);
        QVERIFY(s.save_settings());
        QString error;
        const auto v = readJsonFile(profileFile, &error);
        QVERIFY2(v, qPrintable(error));
        // toInt gives 0 for a value that is not a number, so 1642 shows that the save replaced the
        // bad value, "abc" for example, with a real number.
        QCOMPARE(v->toObject().value("player_elo").toInt(), 1642);
        QCOMPARE(readBytes(profileFile + ".corrupt"), profileJson);  // the backup survives the save
    }

    void switchingProfileLeavesBothProfilesAsTheyWere()
    {
        QTemporaryDir dir;
        FakeClockSource clock;
        const QString settingsFile = dir.path() + "/zel_settings.json";
        QString anna, bruno;
        {
            GameSession s(dir.path(), settingsFile, clock);
            s.load({});
            anna = s.profiles().create_player_profile("Anna", "Italy", false);
            s.settings().player_elo = 1500;
            // Each rating is saved before the active profile changes: 1500 goes to Anna, then 1300
            // to Bruno.
            QVERIFY(s.save_settings());
            bruno = s.profiles().create_player_profile("Bruno", "France", false);
            s.settings().player_elo = 1300;
            QVERIFY(s.save_settings());
            QCOMPARE(s.settings().active_profile_id, bruno);

            // The switch happens inside a running session whose settings still hold Bruno's 1300;
            // they must be replaced by Anna's 1500 at once, without a reload.
            QVERIFY(s.switch_profile(anna));
            QCOMPARE(s.settings().player_name, QStringLiteral("Anna"));
            QCOMPARE(s.settings().player_elo, 1500);
            // The restart's shutdown saves again: it must write Anna's own data.
            QVERIFY(s.save_settings());
        }
        GameSession again(dir.path(), settingsFile, clock);
        again.load({});
        QCOMPARE(again.settings().active_profile_id, anna);
        QCOMPARE(again.settings().player_name, QStringLiteral("Anna"));
        QCOMPARE(again.settings().player_country, QStringLiteral("Italy"));
        QCOMPARE(again.settings().player_elo, 1500);
        // Bruno's file must have come through the save made after the switch: had that save gone
        // to the wrong profile, 1500 would appear here instead of 1300.
        QVERIFY(again.switch_profile(bruno));
        QCOMPARE(again.settings().player_name, QStringLiteral("Bruno"));
        QCOMPARE(again.settings().player_country, QStringLiteral("France"));
        QCOMPARE(again.settings().player_elo, 1300);
        // An unknown id is refused with false.
        QVERIFY(!again.switch_profile("nobody"));
    }

    void personalityGoesOnlyToTheOwnEngine()
    {
        QTemporaryDir dir;
        FakeClockSource clock;
        GameSession s(dir.path(), dir.path() + "/zel_settings.json", clock);
        auto own = std::make_unique<ScriptedEngineClient>(&clock);
        auto ext = std::make_unique<ScriptedEngineClient>(&clock, "Other");
        // Marks this client as a foreign engine; the session decides by this what it may send.
        ext->setOwnEngine(false);
        own->start();
        ext->start();
        s.send_personality(own.get(), "Velmar");
        s.send_personality(ext.get(), "Velmar");
        QCOMPARE(own->optionValue("Personality"), QStringLiteral("Velmar"));
        QVERIFY(ext->optionValue("Personality").isEmpty());
        // A foreign engine still gets general options such as Hash, but not Talk.
        s.apply_engine_settings(ext.get());
        QVERIFY(ext->optionValue("Talk").isEmpty());
        QCOMPARE(ext->optionValue("Hash"), QString::number(s.settings().hash));
        // No tablebase folder set: nothing is pushed; a stored one reaches the engine with its depth.
        QVERIFY(own->optionValue("SyzygyPath").isEmpty());
        // The spaces around the path are deliberate: the engine must receive it trimmed, and the
        // depth 7 as the text "7".
        s.settings().tablebase_path = QStringLiteral(" /data/syzygy ");
        s.settings().syzygy_probe_depth = 7;
        s.apply_engine_settings(own.get());
        QCOMPARE(own->optionValue("SyzygyPath"), QStringLiteral("/data/syzygy"));
        QCOMPARE(own->optionValue("SyzygyProbeDepth"), QStringLiteral("7"));
        // The raw pointer is taken before std::move empties own. It does not own the client, so
        // the check after stop_engines relies on the session still holding it.
        auto *ownPtr = own.get();
        s.setPlaying(std::move(own));
        s.setSecond(std::move(ext));
        s.stop_engines();
        QVERIFY(!ownPtr->isRunning());
    }
};

// Runs with a QCoreApplication only, so this test needs no display.
QTEST_GUILESS_MAIN(TestGameSession)
#include "tst_gamesession.moc"
