// The game's sounds and spoken words (GameAnnouncer) heard from a real game controller:
// the start sequence, each move's sound, spoken moves and the result, and the settings
// window's choices (stored with their ranges, applied, saved). Recording audio output and
// synthesizer, fake clock.
#include "game/gameannouncer.h"
#include "gametestsupport.h"
#include "recordingsound.h"

#include <QtTest>

namespace {
// Joins a real game controller to an announcer whose two outputs only record: sounds land in
// backend.plays, spoken lines in the shared log behind spoken, and saves counts requests to store
// the settings. The announcer is declared last, so it is destroyed first, while the settings,
// backend and clock handed to it still exist. Its save callback captures this, so a Rig must stay
// where it was built.
struct Rig {
    GameFixture f;
    RecordingSoundBackend backend;
    RecordingSpeechProcess *speech = nullptr;
    std::shared_ptr<RecordingSpeechProcess::Log> spoken;
    int saves = 0;
    std::unique_ptr<GameAnnouncer> announcer;

    Rig()
    {
        Settings &s = f.session->settings();
        s.sound = true;
        s.move_announcements = true;
        auto process = std::make_unique<RecordingSpeechProcess>();
        // The log is taken before the process is moved into the announcer; sharing it keeps the
        // lines readable from the test afterwards.
        spoken = process->log;
        announcer = std::make_unique<GameAnnouncer>(s, QStringLiteral(ZEL_SOURCE_DIR "/data/assets/sounds"), &backend,
                                                    f.clock, std::move(process), [this] { ++saves; });
        // From here the tests only drive the game, and the hooks bring its events to the
        // announcer.
        announcer->installInto(f.game->hooks());
    }
    QStringList said() const
    {
        QStringList texts;
        // Each logged line is the base64 form of UTF-8 text, so "ZTQ=" reads back as "e4".
        for (const QByteArray &line : spoken->lines)
            texts << QString::fromUtf8(QByteArray::fromBase64(line));
        return texts;
    }
};
}  // namespace

class TstGameAnnouncer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        LanguageCatalog::instance().load_external_language_catalogues(QStringLiteral(ZEL_SOURCE_DIR "/data/assets/languages"));
    }
    void aGameSoundsAndSpeaks();
    void theResultIsSpokenInTheSpeechLanguage();
    void settingsChoices_data();
    void settingsChoices();
};

void TstGameAnnouncer::aGameSoundsAndSpeaks()
{
    Rig rig;
    rig.f.game->on_mode_changed("human_vs_human");
    rig.f.game->start_new_game();
    // The start sequence: "scatter" then "game-start"; single sounds wait until it ends.
    QCOMPARE(rig.backend.plays.value(0), QString("scatter"));
    // Time passes only when the fake clock is advanced, so the second sound of the sequence can't
    // have started before this line.
    rig.f.clock.advance(5000);
    QCOMPARE(rig.backend.plays.value(1), QString("game-start"));
    // Emptied so that the positions checked below count from the first move.
    rig.backend.plays.clear();
    // The shortest mate, won by Black. Two seconds between moves is longer than the 1500 ms limit
    // tst_soundmanager.cpp sets for an event's file.
    for (const char *m : {"f2f3", "e7e5", "g2g4", "d8h4"}) {
        QVERIFY(rig.f.play(QString::fromLatin1(m)));
        rig.f.clock.advance(2000);
    }
    QVERIFY(rig.f.game->state().game_finished);
    // The mating move sounds as a check; the sound for the result is looked for separately, as
    // either "win" or "end".
    QCOMPARE(rig.backend.plays.mid(0, 4), QStringList({"move-self", "move-self", "move-self", "move-check"}));
    QVERIFY2(rig.backend.plays.contains("win") || rig.backend.plays.contains("end"), qPrintable(rig.backend.plays.join(' ')));
    // Four spoken moves, then the result.
    const QStringList said = rig.said();
    QVERIFY2(said.size() >= 5, qPrintable(said.join(" | ")));
    QVERIFY2(said.last().contains("0-1") || said.last().contains("Black", Qt::CaseInsensitive)
                 || said.last().contains("checkmate", Qt::CaseInsensitive),
             qPrintable(said.last()));

    // Announcements off: the moves still sound, nothing more is said.
    rig.announcer->setAnnouncements(false);
    // Comparing the count before and after shows silence through both the new game and its first
    // move.
    const int before = rig.spoken->lines.size();
    rig.f.game->start_new_game();
    rig.f.clock.advance(5000);
    QVERIFY(rig.f.play("e2e4"));
    QCOMPARE(rig.spoken->lines.size(), before);
    QCOMPARE(rig.backend.plays.last(), QString("move-self"));
}

// The spoken result follows the speech language, whatever the interface's: the mate between
// two people and the person's resignation against the engine, each language pair.
void TstGameAnnouncer::theResultIsSpokenInTheSpeechLanguage()
{
    const struct {
        const char *interface, *speech, *mate, *resign;
    } rows[] = {{"it", "en", "Checkmate. Black wins.", "You resign."},
                {"en", "it", "Scacco matto. Vince il Nero.", "Hai abbandonato."},
                {"it", "it", "Scacco matto. Vince il Nero.", "Hai abbandonato."}};
    for (const auto &r : rows) {
        // A fresh rig for each row and each half, so last() can't pick up a line left by an
        // earlier game.
        Rig rig;
        rig.f.session->settings().language = QString::fromLatin1(r.interface);
        rig.f.session->settings().tts_language = QString::fromLatin1(r.speech);
        rig.f.game->on_mode_changed("human_vs_human");
        rig.f.game->start_new_game();
        rig.f.clock.advance(5000);
        for (const char *m : {"f2f3", "e7e5", "g2g4", "d8h4"})
            QVERIFY(rig.f.play(QString::fromLatin1(m)));
        QCOMPARE(rig.said().last(), QString::fromUtf8(r.mate));

        Rig engine;
        engine.f.session->settings().language = QString::fromLatin1(r.interface);
        engine.f.session->settings().tts_language = QString::fromLatin1(r.speech);
        // The engine's answer is no value at all, which leaves the game open for the person to
        // resign.
        engine.f.engine->setResponder([](const ScriptedEngineClient::Request &) { return std::nullopt; });
        // No mode is chosen here, so this half relies on the mode the fixture starts in being the
        // person against the engine.
        engine.f.game->start_new_game();
        engine.f.game->resign_game();
        QCOMPARE(engine.said().last(), QString::fromUtf8(r.resign));
    }
}

// The third column is what must be stored: a rate is held within -5 to 5 and a pause within 0 to
// 2000 ms, so 9 becomes 5 and -3 becomes 0.
void TstGameAnnouncer::settingsChoices_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("stored");
    QTest::newRow("rate in range") << "rate" << 3 << 3;
    QTest::newRow("rate too fast") << "rate" << 9 << 5;
    QTest::newRow("rate too slow") << "rate" << -8 << -5;
    QTest::newRow("pause below zero") << "pause" << -3 << 0;
    QTest::newRow("pause too long") << "pause" << 5000 << 2000;
    QTest::newRow("sound off") << "sound" << 0 << 0;
    QTest::newRow("sound on") << "sound" << 1 << 1;
}

void TstGameAnnouncer::settingsChoices()
{
    QFETCH(QString, choice);
    QFETCH(int, value);
    QFETCH(int, stored);
    Rig rig;
    Settings &s = rig.f.session->settings();
    if (choice == "rate") {
        rig.announcer->setRate(value);
        QCOMPARE(s.voice_rate, stored);
        // The limited rate must reach the speech object as well as the settings.
        QCOMPARE(rig.announcer->speech().rate(), stored);
    } else if (choice == "pause") {
        rig.announcer->setPause(value);
        QCOMPARE(s.speech_pause_ms, stored);
    } else {
        rig.announcer->setSound(value != 0);
        QCOMPARE(int(s.sound), stored);
        QCOMPARE(int(rig.announcer->sound().enabled()), stored);
        rig.announcer->play("notify");
        // No game was started in this rig, so the stored flag doubles as the expected number of
        // plays: 0 when off, 1 when on.
        QCOMPARE(rig.backend.plays.size(), stored);
    }
    // Each setter saves exactly once, also when the value had to be limited.
    QCOMPARE(rig.saves, 1);
}

QTEST_MAIN(TstGameAnnouncer)
#include "tst_gameannouncer.moc"
