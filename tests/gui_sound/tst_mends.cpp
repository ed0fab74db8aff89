// Mended faults: a settings file with a repeated key is read leniently instead of being
// thrown away, and a new profile never takes over the folders of an earlier one.
#include "persistence/profiles.h"
#include "persistence/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestMends : public QObject {
    Q_OBJECT
private slots:
    void repeatedKeyKeepsEveryOtherSetting()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zel_settings.json"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"threads": 4, "hash": 64, "hash": 256, "player_name": "Anna",
                    "profiles": [{"id": "anna", "name": "Anna", "country": "Italy"}], "active_profile_id": "anna"})");
        f.close();
        Settings s;
        QStringList log;
        // The log lines are collected so that the repeated key can be shown to give one warning
        // and nothing else.
        SettingsStore(path).load(s, SettingsContext(), [&](const QString &l) { log << l; });
        QCOMPARE(s.threads, 4);
        QCOMPARE(s.hash, 256);  // the last value wins
        // Keys behind the repeated one must still be read; player_name and the profile list come
        // after it in the file.
        QCOMPARE(s.player_name, QStringLiteral("Anna"));
        QCOMPARE(s.profiles.size(), 1);
        QCOMPARE(s.active_profile_id, QStringLiteral("anna"));
        QCOMPARE(log.size(), 1);
        QVERIFY(log.first().contains(QLatin1String("duplicate JSON key 'hash'")));
        // Reading leniently means the file is not set aside under this name.
        QVERIFY(!QFile::exists(path + QStringLiteral(".corrupt")));
    }

    void newProfileNeverOverwritesAnExistingFolder()
    {
        QTemporaryDir dir;
        // Anna's profile exists on disk, but the settings that listed it are gone.
        {
            // This scope destroys the first manager and its settings, so nothing but the files on
            // disk links it to the second one.
            Settings s;
            ProfileManager pm(dir.path(), s);
            pm.prepareRootFolders();
            QCOMPARE(pm.create_player_profile(QStringLiteral("Anna"), QStringLiteral("Italy"), false), QStringLiteral("anna"));
            // 1875 differs from the 1200 a new profile gets, so it marks the file as Anna's.
            s.player_elo = 1875;
            QVERIFY(pm._save_profile_data());
        }
        const QString annaJson = dir.path() + QStringLiteral("/zeldb/profiles/anna/profile.json");
        QFile before(annaJson);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray kept = before.readAll();
        before.close();
        QVERIFY(kept.contains("1875"));

        Settings fresh;
        ProfileManager pm(dir.path(), fresh);
        pm.prepareRootFolders();
        const QString id = pm.create_player_profile(QStringLiteral("Anna"), QStringLiteral("Italy"), false);
        // The fresh settings list no profile, so the id anna looks free there; the folder on disk
        // is what forces the suffix.
        QCOMPARE(id, QStringLiteral("anna-2"));
        QFile after(annaJson);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), kept);
        QCOMPARE(fresh.player_elo, 1200);
    }
};

QTEST_GUILESS_MAIN(TestMends)
#include "tst_mends.moc"
