// sound_stall [--seconds N] [--interval-ms M] [--quiet] [--assets DIR]
// Plays a game's moves every M ms (move sound + spoken announcement, the start-up
// sequence first) and measures how late a 5 ms heartbeat timer fires: the longest stall
// of the GUI thread's event loop. --quiet runs the same loop without sound or speech.
#include "base/clocksource.h"
#include "persistence/languagecatalog.h"
#include "rules/chessboard.h"
#include "shell/moveannouncer.h"
#include "shell/soundmanager.h"
#include "shell/speechmanager.h"
#include "widgets/qtsoundbackend.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

// Measures how far sound and speech calls hold up the GUI thread. Two timers share that thread:
// the mover plays the next move with its sound and announcement, and the heartbeat notes how much
// later than 5 ms it fires. Whatever blocks in the mover therefore shows up as a late heartbeat.
// When the time is up the samples are sorted and printed as maximum and percentiles, beside the
// longest time spent in the calls themselves, so stalls caused elsewhere can be told apart.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.addOption({"seconds", "Length of the run.", "n", "20"});
    p.addOption({"interval-ms", "Time between moves.", "ms", "250"});
    p.addOption({"assets", "The assets folder.", "dir", QCoreApplication::applicationDirPath() + "/assets"});
    p.addOption({"quiet", "No sound and no speech (baseline)."});
    p.addOption({"no-speech", "Sounds only."});
    p.addOption({"no-sound", "Speech only."});
    p.process(app);
    const int seconds = p.value("seconds").toInt();
    const int interval = p.value("interval-ms").toInt();
    const bool quiet = p.isSet("quiet");
    // --quiet wins over the two single switches. Giving both --no-sound and --no-speech amounts to
    // the same run and is printed as "quiet" too.
    const bool withSound = !quiet && !p.isSet("no-sound");
    const bool withSpeech = !quiet && !p.isSet("no-speech");

    LanguageCatalog::instance().load_external_language_catalogues(p.value("assets") + "/languages");
    SystemClockSource clock;
    QStringList messages;
    auto log = [&](const QString &l) { messages << l; };
    QtSoundBackend backend;
    // Without sound the manager gets no backend but is still called for each move, so the loop
    // does the same work in each mode.
    SoundManager sound(p.value("assets") + "/sounds", withSound ? &backend : nullptr, clock, log);
    SpeechManager speech(createSystemSpeechProcess(), [](const QString &c) { return c == "en" || c == "it"; }, log);
    speech.set_enabled(withSpeech);

    // A real game (lichess, public domain), repeated.
    const QStringList game = QString("d4 Nf6 c4 e6 Nc3 Bb4 e3 O-O Bd3 Re8 Nf3 d5 O-O Nbd7 Ne5 dxc4 Nxc4 a6 Qc2 c5 Rd1 Qc7 "
                                     "a3 Bxc3 bxc3 b5 Ne5 Nxe5 dxe5 Qxe5 f4 Qc7 c4 e5 cxb5 exf4 exf4 Qb6+ Kh1 axb5")
                                 .split(' ');
    ChessBoard board;
    int index = 0, moves = 0;
    qint64 callMaxUs = 0;  // the longest time spent in the sound and speech calls themselves
    // Fetched once before the run, so the lookup is not part of the timed calls.
    const auto words = MoveAnnouncer::_tts_move_vocabulary("en");
    sound.play_sequence({"scatter", "game-start"});

    QElapsedTimer wall;
    wall.start();
    std::vector<qint64> lateness;
    qint64 last = 0;
    QTimer heartbeat;
    // A coarse timer may drift by itself, and that slack would be counted as lateness.
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(5);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = wall.nsecsElapsed() / 1000;  // microseconds
        // The first beat has no predecessor and gives no sample. A gap of 17300 µs gives 12300,
        // that is 12.3 ms late; a beat that comes early counts as 0, not as a negative value.
        if (last > 0)
            lateness.push_back(std::max<qint64>(0, now - last - 5000));
        last = now;
    });
    heartbeat.start();

    QTimer mover;
    mover.setInterval(interval);
    QObject::connect(&mover, &QTimer::timeout, [&] {
        // After the last move the game starts over from the initial position, so the run can be
        // longer than the game.
        if (index >= game.size()) {
            board = ChessBoard();
            index = 0;
        }
        const auto m = board.parseSan(game.at(index++));
        if (!m)
            return;
        // Castling, capture and the spoken text are worked out from the position before the move,
        // check from the one after it, so both boards are needed until the calls are done.
        ChessBoard after = board;
        after.push(*m);
        // Covers the sound and speech calls with the questions asked of the boards for them, but
        // not the parsing of the move above.
        QElapsedTimer call;
        call.start();
        sound.playMove(board.isCastling(*m), board.isCapture(*m), after.isCheck(), zel::kind_of(*m) == zel::PROMOTION);
        speech.say(MoveAnnouncer::spokenMove(board, *m, words, 250));
        callMaxUs = std::max<qint64>(callMaxUs, call.nsecsElapsed() / 1000);
        board = after;
        ++moves;
    });
    mover.start();
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    app.exec();
    // Read before stop(), after which the answer would no longer describe the run.
    const bool speechRan = speech.running();
    speech.stop();

    std::sort(lateness.begin(), lateness.end());
    // Picks from the sorted samples without interpolation and turns microseconds into
    // milliseconds: of 4001 samples, 0.99 takes index 3960 and 1.0 the last one, the maximum.
    // Without samples it gives 0.
    auto pct = [&](double q) { return lateness.empty() ? 0.0 : lateness[size_t(q * double(lateness.size() - 1))] / 1000.0; };
    std::printf("mode=%s moves=%d heartbeats=%zu stall_max_ms=%.2f stall_p99_ms=%.2f stall_p50_ms=%.2f calls_max_ms=%.2f sound=%s speech=%s\n",
                withSound && withSpeech ? "sound+speech" : withSound ? "sound" : withSpeech ? "speech" : "quiet", moves, lateness.size(), pct(1.0), pct(0.99), pct(0.5), callMaxUs / 1000.0,
                sound.available() ? "on" : "off", speechRan ? "running" : "stopped");
    for (const QString &m : messages)
        std::printf("message:%s\n", qPrintable(m));
    return 0;
}
