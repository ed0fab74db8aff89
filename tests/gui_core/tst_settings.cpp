// Settings reading rules and lenient reading, atomic saving (also under SIGKILL), and
// player profiles with their folders and "profile.json".
#include "base/jsonfile.h"
#include "persistence/profiles.h"
#include "persistence/settings.h"

#include <QtTest>

#include <csignal>

namespace {
// Checks how settings and player profiles are read, corrected, saved and recovered. Raw JSON
// passes through Settings::read together with this fixed context, whose lists decide which themes,
// piece sets and languages exist; SettingsStore adds the file around that step. A ProfileManager
// works on the Settings object it is given, so the profile test changes that object between calls
// and sees the manager's changes in it. Tests that touch the disk work in a temporary folder of
// their own. The profile test is one long sequence in which each stage builds on the profiles left
// by the stage before.
SettingsContext context()
{
    SettingsContext ctx;
    ctx.boardThemes = {"ZEL Default", "ZEL Studio Pro", "Marble"};
    ctx.pieceSets = {"Clip", "cardinal", "alpha"};
    ctx.languageExists = [](const QString &c) { return c == "en" || c == "it"; };
    return ctx;
}
// Applies the object to a fresh Settings, so a key that is absent or refused shows its default.
// Callers that don't care about refused values leave the error list out.
Settings readObject(const QJsonObject &o, QStringList *errors = nullptr)
{
    Settings s;
    s.read(o, context(), errors);
    return s;
}
QByteArray fileText(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
}  // namespace

class TstSettings : public QObject {
    Q_OBJECT
private slots:
    void readRules();
    void badValueIsSkippedNotContagious();
    void appearanceResetAndUnknownKeys();
    void geometryRule();
    void saveLoadRoundTrip();
    void damagedFilesNeverCrash_data();
    void damagedFilesNeverCrash();
    void killedWriterLeavesValidFile();
    void profileSlugs();
    void profilesCreateReadDelete();
};

void TstSettings::readRules()
{
    // The first key matters for all look values here: without the 2, reading replaces the look as
    // a whole, as appearanceResetAndUnknownKeys shows, and the rules for single fields could not
    // be seen.
    const Settings s = readObject(QJsonObject{
        {"appearance_defaults_override", 2},
        {"piece_set", "neo"},
        {"game_review_phase_ms", 2600},
        {"game_mode", "personality_match"},
        {"chess960_enabled", true},
        {"piece_scale_percent", 10},
        {"board_border_color", "#ABCDEF"},
        {"board_border_width", 40},
        {"interface_theme", "nope"},
        {"theme", "Missing Theme"},
        {"piece_move_speed", "Warp"},
        {"tournament_pause_seconds", 5},
        {"language", "IT"},
        {"program_log_max_mb", 9000},
        {"engine_resign_threshold", -1},
        {"highlight_colors", QJsonObject{{"selected", "#112233"}, {"premove", "red"}}},
        {"panel_docking", QJsonObject{{"controls", "RIGHT"}}},
        {"human_side", "black"},
        {"player_elo", 12},
        {"profiles", QJsonArray{QJsonObject{{"id", "a"}, {"name", " Ann "}}, QJsonObject{{"id", "b"}},
                                QJsonObject{{"name", "no id"}}}},
        {"time_control_phases", QJsonArray{QJsonObject{{"moves", 40}, {"minutes", 90}}}},
        {"ponder", "yes"},
        {"sound", "maybe"},
    });
    QCOMPARE(s.piece_set, QString("Clip"));
    // Durations end on a whole second, here moved upwards: 2600 becomes 3000, and 500 becomes
    // 1000.
    QCOMPARE(s.game_review_phase_ms, 3000);
    QCOMPARE(readObject({{"game_review_phase_ms", 500}}).game_review_phase_ms, 1000);
    QCOMPARE(s.game_mode, QString("human_vs_zel"));
    QVERIFY(!s.chess960_enabled);
    // Numbers out of range move to the nearer bound and don't fall back to a default: scale 10
    // becomes 50, border width 40 becomes 12, and player_elo 12 becomes 100 although its default
    // is 1200.
    QCOMPARE(s.piece_scale_percent, 50);
    QCOMPARE(s.board_border_color, QString("#abcdef"));
    QCOMPARE(s.board_border_width, 12);
    // An unknown interface theme found while reading gives "graphite", whereas
    // lookchoices::chooseInterfaceTheme falls back to "zel_neon". The two fallbacks are separate,
    // so changing one leaves the other as it is.
    QCOMPARE(s.interface_theme, QString("graphite"));
    QCOMPARE(s.theme, QString("ZEL Studio Pro"));
    QCOMPARE(s.piece_move_speed, QString("Fast"));
    QCOMPARE(s.tournament_pause_seconds, 10);
    QCOMPARE(s.language, QString("it"));
    QCOMPARE(s.program_log_max_mb, 500);
    QCOMPARE(s.engine_resign_threshold, -3.0);
    QCOMPARE(s.highlight_colors.value("selected"), QString("#112233"));
    // "red" is not in the "#rrggbb" form, so only this entry is refused; the valid colour beside
    // it is still taken.
    QCOMPARE(s.highlight_colors.value("premove"), QString("#b58cff"));
    // No panel_layout_order was given, so the order is worked out from panel_docking: controls
    // docked at the right come last, and the capital letters don't matter.
    QCOMPARE(s.panel_layout_order, QStringList({"information", "board", "controls"}));
    QCOMPARE(s.human_side, QString("black"));
    // This key was not in the object; it takes its value from human_side.
    QCOMPARE(s.free_play_human_side, QString("black"));
    QCOMPARE(s.player_elo, 100);
    // Of the three entries, the one without a name and the one without an id are dropped. The
    // remaining one has its name trimmed and, having no country, gets Italy.
    QCOMPARE(s.profiles.size(), 1);
    QCOMPARE(s.profiles.first().name, QString("Ann"));
    QCOMPARE(s.profiles.first().country, QString("Italy"));
    QCOMPARE(s.time_control_phases, Settings::defaultTimeControlPhases());
    QVERIFY(s.ponder);
    QVERIFY(s.sound);  // unknown text keeps the default
    // With two humans there is no single human side, so the stored "black" gives way to "auto".
    QCOMPARE(readObject({{"game_mode", "human_vs_human"}, {"human_side", "black"}}).human_side, QString("auto"));
    QCOMPARE(readObject({{"language", "xx"}}).language, QString("en"));
}

void TstSettings::badValueIsSkippedNotContagious()
{
    QStringList errors;
    const Settings s = readObject(QJsonObject{{"threads", "many"},
                                              {"hash", 256},
                                              {"player_elo", QJsonObject{}},
                                              {"player_name", "  Ada  "},
                                              {"current_personality", QJsonArray{}},
                                              {"tablebase_path", " /tb "}},
                                  &errors);
    QCOMPARE(s.threads, 1);  // the bad value keeps its default...
    QCOMPARE(s.hash, 256);   // ...and every other key is still applied
    QCOMPARE(s.player_elo, 1200);
    QCOMPARE(s.player_name, QString("Ada"));
    QCOMPARE(s.current_personality, QString("Velmar"));
    QCOMPARE(s.tablebase_path, QString("/tb"));
    // The three refused values are the text for threads, the object for player_elo and the array
    // for current_personality.
    QCOMPARE(errors.size(), 3);
    // QJsonObject keeps its keys sorted, which would put current_personality first. That threads
    // leads shows the errors follow the order in which read() takes the fields.
    QVERIFY(errors.first().startsWith("threads: "));
}

void TstSettings::appearanceResetAndUnknownKeys()
{
    // Without appearance_defaults_override the stored look is dropped even where it is valid:
    // "Marble" and "alpha" are both in the context, yet neither survives.
    const Settings old = readObject({{"theme", "Marble"}, {"piece_set", "alpha"}, {"interface_theme", "ocean"},
                                     {"piece_scale_percent", 70}, {"future_feature", QJsonObject{{"x", 1}}}});
    QCOMPARE(old.theme, QString("ZEL Studio Pro"));
    QCOMPARE(old.piece_set, QString("cardinal"));
    QCOMPARE(old.interface_theme, QString("graphite"));
    QCOMPARE(old.piece_scale_percent, 90);
    const QJsonObject written = old.toJson();
    // Writing the 2 back makes the reset happen once; without it, every later start would discard
    // the look the user has chosen since.
    QCOMPARE(written.value("appearance_defaults_override").toInt(), 2);
    // A key this program doesn't know is carried through reading and writing, so settings stored
    // under it are not lost on the next save.
    QCOMPARE(written.value("future_feature").toObject().value("x").toInt(), 1);
    const Settings kept = readObject({{"appearance_defaults_override", 2}, {"theme", "Marble"}, {"interface_theme", "ocean"}});
    QCOMPARE(kept.theme, QString("Marble"));
    QCOMPARE(kept.interface_theme, QString("ocean"));
}

void TstSettings::geometryRule()
{
    // Too narrow at 800, while 1400 passes with the same height. Further down, a height of 599 and
    // a six-digit width are refused too. A negative x is accepted in both spellings, "+-50" and
    // "-50".
    QVERIFY(!isUsableGeometry("800x900+10+10"));
    QVERIFY(isUsableGeometry("1400x900+-50+10"));
    QVERIFY(isUsableGeometry("1400x900-50+10"));
    QVERIFY(!isUsableGeometry("1400x599+0+0"));
    QVERIFY(!isUsableGeometry("123456x900+0+0"));
    QVERIFY(!isUsableGeometry("garbage"));
}

void TstSettings::saveLoadRoundTrip()
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath("zel_settings.json"));
    QVERIFY(!store.exists());
    Settings s;
    s.player_name = QString::fromUtf8("Zoë Ünal");
    s.hash = 512;
    s.panel_layout_order = {"information", "board", "controls"};
    s.window_geometry = "1400x900+-50+10";
    s.profiles << ProfileRecord{"zoe", "Zoë", "France"};
    QVERIFY(store.save(s, {}));
    // A leftover temporary file would mean that the finished text was not moved to its final name.
    QVERIFY(!QFile::exists(store.path() + ".tmp"));
    const QByteArray text = fileText(store.path());
    QVERIFY(text.contains("\\u00eb"));       // non-ASCII escaped
    QVERIFY(text.contains("\n    \"hash\"")); // indent of 4
    Settings back;
    QStringList log;
    store.load(back, context(), [&](const QString &l) { log << l; });
    QVERIFY(log.isEmpty());
    // Comparing the JSON covers every field that is written, not just those set above. It also
    // requires that the values set above pass the reading rules unchanged, such as a usable window
    // geometry.
    QCOMPARE(back.toJson(), s.toJson());
}

void TstSettings::damagedFilesNeverCrash_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("truncated") << QByteArray("{\"threads\": 4, \"hash\": ");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("array") << QByteArray("[1, 2, 3]");
    // The length is given because the data starts with a zero byte; without it, QByteArray would
    // stop there and this row would repeat the empty one.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe{", 4);
}

void TstSettings::damagedFilesNeverCrash()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath("zel_settings.json");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    SettingsStore store(path);
    Settings s;
    QStringList log;
    store.load(s, context(), [&](const QString &l) { log << l; });
    // Nothing from a damaged file may be applied, not even the complete "threads" entry of the
    // truncated row.
    QCOMPARE(s.toJson(), Settings().toJson());
    QVERIFY(!log.isEmpty());
    QVERIFY(log.first().startsWith(" Impossibile caricare le impostazioni: "));
    QCOMPARE(fileText(path + ".corrupt"), content);  // the user's bytes are kept before any save
}

void TstSettings::killedWriterLeavesValidFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("zel_settings.json");
    // A first save puts a complete file in place, so the check below holds even if the writer is
    // killed before it has saved anything.
    QVERIFY(SettingsStore(path).save(Settings(), {}));
    for (int round = 0; round < 12; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(SETTINGS_WRITER_PATH), {path});
        QVERIFY(writer.waitForStarted());
        // The delay grows from 15 to 92 ms over the 12 rounds, so the kill falls at different
        // moments of the writer's work.
        QTest::qWait(15 + 7 * round);
        ::kill(pid_t(writer.processId()), SIGKILL);
        // The process must be gone before the file is read, or the check could look at a file that
        // is still being changed.
        QVERIFY(writer.waitForFinished());
        QString error;
        const auto v = readJsonFile(path, &error);
        QVERIFY2(v && v->isObject(), qPrintable(error));
        QVERIFY(v->toObject().contains("threads"));
    }
}

void TstSettings::profileSlugs()
{
    QCOMPARE(ProfileManager::_profile_slug("Mario Rossi!"), QString("mario-rossi"));
    QCOMPARE(ProfileManager::_profile_slug("  --!!--  "), QString("player"));
    // The sharp s turns into "ss", while the capital U with dots has no replacement and merges
    // with the space into a single hyphen, which leaves "nal".
    QCOMPARE(ProfileManager::_profile_slug(QString::fromUtf8("Strauß Ünal")), QString("strauss-nal"));
    QCOMPARE(ProfileManager::_profile_slug(QString(60, 'a')).size(), 40);
}

void TstSettings::profilesCreateReadDelete()
{
    QTemporaryDir dir;
    Settings s;
    QStringList log;
    ProfileManager pm(dir.path(), s, [&](const QString &l) { log << l; });
    pm.prepareRootFolders();
    // A name of spaces only creates no profile, and the empty id tells the caller so.
    QVERIFY(pm.create_player_profile("   ", "Italy", false).isEmpty());
    s.player_elo = 1500;
    // The last argument decides where the new profile's values come from: true takes over the
    // current ones, so the 1500 stays, while the second profile passes false and starts at 1200.
    const QString first = pm.create_player_profile("Mario Rossi!", "", true);
    QCOMPARE(first, QString("mario-rossi"));
    QCOMPARE(s.player_elo, 1500);  // migrated
    QCOMPARE(s.player_country, QString("Italy"));
    const QString second = pm.create_player_profile("Mario Rossi!", "Spain", false);
    // Both names give the same slug, and since the id also names the folders, the second gets a
    // number to keep the two apart.
    QCOMPARE(second, QString("mario-rossi-2"));
    QCOMPARE(s.player_elo, 1200);
    QCOMPARE(s.active_profile_id, second);
    for (const QString &d : pm._profile_paths(second).all())
        QVERIFY2(QFileInfo(d).isDir(), qPrintable(d));
    QVERIFY(QFile::exists(pm.paths().database + "/profile.json"));

    // A later run reads the active profile's own data over the settings file's values.
    s.player_elo = 1777;
    // The manager saves from the shared Settings, so the 1777 goes into profile.json. The new
    // Settings below never has it assigned, so it can only come back from that file.
    QVERIFY(pm._save_profile_data());
    Settings again;
    again.profiles = s.profiles;
    again.active_profile_id = second;
    ProfileManager pm2(dir.path(), again);
    pm2.activateFromSettings();
    QCOMPARE(again.player_elo, 1777);
    QCOMPARE(again.player_country, QString("Spain"));

    // A damaged profile.json falls back to the profile record.
    QFile broken(pm.paths().database + "/profile.json");
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("{\"player_name\": ");
    broken.close();
    Settings third;
    third.profiles = s.profiles;
    third.active_profile_id = second;
    ProfileManager pm3(dir.path(), third);
    pm3.activateFromSettings();
    QCOMPARE(third.player_name, QString("Mario Rossi!"));

    QString errorKey;
    QVERIFY(pm.delete_active_profile(&errorKey));
    for (const QString &d : pm._profile_paths(second).all())
        QVERIFY(!QFileInfo::exists(d));
    QVERIFY(QFileInfo(pm._profile_paths(first).database).isDir());  // the other profile is untouched
    // Deleting doesn't switch to the remaining profile. With none active, the second attempt fails
    // with an error key although one profile still exists.
    QVERIFY(s.active_profile_id.isEmpty());
    QCOMPARE(s.profiles.size(), 1);
    QVERIFY(!pm.delete_active_profile(&errorKey));
    QCOMPARE(errorKey, QString("delete_profile_unavailable"));

    // A profile folder that leads outside the profile roots stops the deletion.
    s.active_profile_id = first;
    QTemporaryDir outside;
    const QString db = pm._profile_paths(first).database;
    // The real folder has to go first, since QFile::link doesn't replace something that already
    // has that name.
    QVERIFY(QDir(db).removeRecursively());
    QVERIFY(QFile::link(outside.path(), db));
    QFile keep(outside.filePath("keep.txt"));
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.close();
    // Following the link would empty a folder that doesn't belong to the profile, so the deletion
    // has to be refused and the file outside must survive.
    QVERIFY(!pm.delete_active_profile(&errorKey));
    QVERIFY(QFile::exists(outside.filePath("keep.txt")));
}

QTEST_GUILESS_MAIN(TstSettings)
#include "tst_settings.moc"
