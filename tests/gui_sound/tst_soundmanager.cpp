// Event sounds on a fake audio output and a fake clock: the newest sound cuts the one
// playing, the start-up sequence silences single sounds until it ends, a missing device
// is reported once, and the shipped files are all there and readable.
#include "shell/soundmanager.h"
#include "fakeclocksource.h"

#include <QDir>
#include <QTest>

namespace {
// Stands in for the audio output and writes down each play and stop in one list, so a test can
// check their order as well as their number. Clearing device makes it report that no output
// exists.
struct FakeBackend : SoundBackend {
    bool device = true;
    QStringList loaded, events;  // "play:x" and "stop"
    bool available(QString *reason) const override
    {
        // The reason is optional, so a caller may pass null and use only the return value.
        if (!device && reason)
            *reason = QStringLiteral("no audio output device");
        return device;
    }
    void load(const QString &name, const QString &) override { loaded << name; }
    void play(const QString &name) override { events << QStringLiteral("play:") + name; }
    void stop() override { events << QStringLiteral("stop"); }
    QStringList plays() const { return events.filter(QStringLiteral("play:")); }
};
// The shipped files are used even though nothing is heard, so the lengths that time a sequence are
// the real ones.
const QString kSounds = QStringLiteral(ZEL_SOURCE_DIR "/data/assets/sounds");
}  // namespace

class TestSoundManager : public QObject {
    Q_OBJECT
private slots:
    void everyEventHasAShortReadableFile()
    {
        for (const QString &name : SoundManager::eventNames()) {
            const int ms = SoundManager::wavDurationMs(kSounds + QLatin1Char('/') + name + QStringLiteral(".wav"));
            // The lower limit also catches a missing or unreadable file, whose length is given as
            // -1.
            QVERIFY2(ms > 10 && ms < 1500, qPrintable(name));
        }
        // One file exists but is no WAV, the other doesn't exist; both must give -1.
        QCOMPARE(SoundManager::wavDurationMs(QStringLiteral(ZEL_SOURCE_DIR "/README.md")), -1);
        QCOMPARE(SoundManager::wavDurationMs(QStringLiteral("/nonexistent.wav")), -1);
    }

    void newestSoundCutsThePrevious()
    {
        FakeClockSource clock;
        FakeBackend out;
        SoundManager sm(kSounds, &out, clock);
        // One load per event name, all done by the constructor before the first play.
        QCOMPARE(out.loaded.size(), SoundManager::eventNames().size());
        sm.play(QStringLiteral("move-self"));
        sm.play(QStringLiteral("capture"));
        // A stop comes before each play, even the first, when nothing is sounding yet.
        QCOMPARE(out.events, (QStringList{"stop", "play:move-self", "stop", "play:capture"}));
        sm.play(QStringLiteral("no-such-sound"));
        // An unknown name doesn't even send a stop, so the sound already playing goes on.
        QCOMPARE(out.events.size(), 4);
    }

    void sequenceSilencesSingleSoundsUntilItEnds()
    {
        FakeClockSource clock;
        FakeBackend out;
        SoundManager sm(kSounds, &out, clock);
        sm.play_sequence({QStringLiteral("scatter"), QStringLiteral("game-start")});
        QVERIFY(sm.sequencePlaying());
        sm.play(QStringLiteral("move-self"));  // ignored
        sm.play_sequence({QStringLiteral("win")});  // ignored too
        QCOMPARE(out.plays(), QStringList{"play:scatter"});
        // The length of the first file plus 40 ms must be enough for the second sound to have
        // begun.
        clock.advance(SoundManager::wavDurationMs(kSounds + QStringLiteral("/scatter.wav")) + 40);
        QCOMPARE(out.plays(), (QStringList{"play:scatter", "play:game-start"}));
        QVERIFY(sm.sequencePlaying());
        // Two seconds outlasts the last sound, as each file is shorter than 1500 ms.
        clock.advance(2000);
        QVERIFY(!sm.sequencePlaying());
        sm.play(QStringLiteral("move-self"));
        QCOMPARE(out.plays().last(), QStringLiteral("play:move-self"));
    }

    void switchingOffEndsTheSequenceEarly()
    {
        FakeClockSource clock;
        FakeBackend out;
        SoundManager sm(kSounds, &out, clock);
        sm.play_sequence({QStringLiteral("scatter"), QStringLiteral("game-start")});
        sm.setEnabled(false);
        QVERIFY(!sm.sequencePlaying());
        // Had the sequence only been muted, its second sound would turn up in this time.
        clock.advance(5000);
        QCOMPARE(out.plays(), QStringList{"play:scatter"});
        sm.play(QStringLiteral("click"));
        QCOMPARE(out.plays().size(), 1);
    }

    void promotionChimeFollowsUnlessCut()
    {
        FakeClockSource clock;
        FakeBackend out;
        SoundManager sm(kSounds, &out, clock);
        // The second flag is the capture and the fourth the promotion; the chime is a second sound
        // that waits for the clock.
        sm.playMove(false, true, false, true);
        clock.advance(1000);
        QCOMPARE(out.plays(), (QStringList{"play:capture", "play:promote"}));
        out.events.clear();
        sm.playMove(false, false, false, true);
        // Played before the clock moves, while the chime is still waiting.
        sm.play(QStringLiteral("tenseconds"));  // a newer sound cancels the chime
        clock.advance(1000);
        QCOMPARE(out.plays(), (QStringList{"play:move-self", "play:tenseconds"}));
    }

    void missingDeviceIsSilentWithOneMessage()
    {
        FakeClockSource clock;
        FakeBackend out;
        out.device = false;
        QStringList log;
        // The log is declared before the manager, so it outlives the callback that refers to it.
        SoundManager sm(kSounds, &out, clock, [&](const QString &l) { log << l; });
        sm.play(QStringLiteral("click"));
        sm.play_sequence({QStringLiteral("scatter")});
        sm.play(QStringLiteral("notify"));
        QVERIFY(out.events.isEmpty());
        // Three attempts, a sequence among them, give one message between them.
        QCOMPARE(log.size(), 1);
        QVERIFY(log.first().contains(QLatin1String("no audio output device")));
        // No facility at all: nothing, and no crash.
        SoundManager none(kSounds, nullptr, clock);
        // A null backend is accepted and simply counts as not available.
        none.play(QStringLiteral("click"));
        QVERIFY(!none.available());
    }

    void eventTables()
    {
        // One sound is chosen per move, castling before capture before check: a capture that gives
        // check sounds only as a capture. A promotion is added after it as a second sound.
        QCOMPARE(SoundManager::moveSounds(true, false, true, false), QStringList{"castle"});
        QCOMPARE(SoundManager::moveSounds(false, true, true, false), QStringList{"capture"});
        QCOMPARE(SoundManager::moveSounds(false, false, true, false), QStringList{"move-check"});
        QCOMPARE(SoundManager::moveSounds(false, false, false, true), (QStringList{"move-self", "promote"}));
        // Between two people a decisive result gives "win" even with the last flag false. In a
        // personality match it gives "end" even with the flag true. Against the engine the flag
        // decides: the same 1-0 gives "win" with true and "end" with false.
        QCOMPARE(SoundManager::resultSound("human_vs_human", "0-1", false), QStringLiteral("win"));
        QCOMPARE(SoundManager::resultSound("human_vs_human", "1/2-1/2", false), QStringLiteral("end"));
        QCOMPARE(SoundManager::resultSound("personality_match", "1-0", true), QStringLiteral("end"));
        QCOMPARE(SoundManager::resultSound("human_vs_zel", "1-0", true), QStringLiteral("win"));
        QCOMPARE(SoundManager::resultSound("human_vs_zel", "1-0", false), QStringLiteral("end"));
    }
};

QTEST_GUILESS_MAIN(TestSoundManager)
#include "tst_soundmanager.moc"
