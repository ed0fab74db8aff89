// The start-up's profile steps (startupprofile) over a real ProfileManager in a temporary
// folder: which window comes first for each state of the settings, the profiles made on
// the way (and that the settings must then be saved), and the name window's answer.
#include "persistence/startupprofile.h"

#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(startupprofile::Step)

class TstStartupProfile : public QObject {
    Q_OBJECT
private slots:
    void firstStep_data();
    void firstStep();
    void nameWindowAnswer();
};

void TstStartupProfile::firstStep_data()
{
    using startupprofile::Step;
    QTest::addColumn<bool>("firstLaunch");
    QTest::addColumn<QString>("unattended");
    QTest::addColumn<QString>("name");     // the stored player name
    QTest::addColumn<bool>("profile");     // an active profile exists
    QTest::addColumn<Step>("step");
    QTest::addColumn<bool>("changed");     // a profile was made: save
    QTest::addColumn<QString>("activeName");
    QTest::newRow("unattended, nothing yet") << false << "Tester" << "" << false << Step::ShowWindow << true << "Tester";
    QTest::newRow("unattended, profile kept") << false << "Tester" << "Anna" << true << Step::ShowWindow << false << "Anna";
    QTest::newRow("first launch") << true << "" << "" << false << Step::Welcome << false << "";
    QTest::newRow("a name without a profile") << false << "" << "Anna" << false << Step::ShowWindow << true << "Anna";
    QTest::newRow("no name") << false << "" << "" << false << Step::AskName << false << "";
    QTest::newRow("profile and name") << false << "" << "Anna" << true << Step::ChooseProfile << false << "Anna";
}

void TstStartupProfile::firstStep()
{
    QFETCH(bool, firstLaunch);
    QFETCH(QString, unattended);
    QFETCH(QString, name);
    QFETCH(bool, profile);
    QFETCH(startupprofile::Step, step);
    QFETCH(bool, changed);
    QFETCH(QString, activeName);
    QTemporaryDir dir;
    Settings s;
    ProfileManager profiles(dir.path(), s);
    profiles.prepareRootFolders();
    if (profile)
        QVERIFY(!profiles.create_player_profile(name, "Italy", true).isEmpty());
    s.player_name = name;
    bool saved = !changed;
    QCOMPARE(startupprofile::first(profiles, s, firstLaunch, unattended, &saved), step);
    QCOMPARE(saved, changed);
    QCOMPARE(s.player_name, activeName);
    QCOMPARE(s.active_profile_id.isEmpty(), activeName.isEmpty());
    QCOMPARE(int(s.profiles.size()), activeName.isEmpty() ? 0 : 1);

    // After the welcome: the name is asked, then a profile is made of it.
    if (step == startupprofile::Step::Welcome) {
        QCOMPARE(startupprofile::ensure(profiles, s, &saved), startupprofile::Step::AskName);
        QVERIFY(!saved);
    }
}

void TstStartupProfile::nameWindowAnswer()
{
    QTemporaryDir dir;
    Settings s;
    ProfileManager profiles(dir.path(), s);
    profiles.prepareRootFolders();
    // No profile yet: the name makes one.
    startupprofile::acceptName(profiles, s, "Anna", "Spain", false);
    const QString anna = s.active_profile_id;
    QVERIFY(!anna.isEmpty());
    QCOMPARE(s.player_country, QString("Spain"));
    // The active profile is renamed, not doubled.
    startupprofile::acceptName(profiles, s, "Anna B.", "Italy", false);
    QCOMPARE(s.active_profile_id, anna);
    QCOMPARE(s.player_name, QString("Anna B."));
    QCOMPARE(int(s.profiles.size()), 1);
    // The selector's "new profile" makes another and makes it active.
    startupprofile::acceptName(profiles, s, "Bruno", "Italy", true);
    QCOMPARE(int(s.profiles.size()), 2);
    QVERIFY(s.active_profile_id != anna);
    QVERIFY(startupprofile::switchesProfile(s, anna));
    QVERIFY(!startupprofile::switchesProfile(s, s.active_profile_id));
    QVERIFY(!startupprofile::switchesProfile(s, QString()));
}

QTEST_MAIN(TstStartupProfile)
#include "tst_startupprofile.moc"
