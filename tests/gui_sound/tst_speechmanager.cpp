// The speech manager over a fake synthesizer process, and a few announcements rendered by
// the real synthesizer to wave files, checked with sox to be audible and of sensible length.
#include "persistence/languagecatalog.h"
#include "rules/chessboard.h"
#include "shell/moveannouncer.h"
#include "shell/speechmanager.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The manager takes ownership of the process object, so everything a test wants to set or read
// sits in a separate State. The test owns that and declares it before the manager, because the
// process keeps a bare pointer to it.
struct FakeProcess : SpeechProcess {
    struct State {
        bool present = true;
        bool running = false;
        // Makes writing fail while the process still counts as running, as when the other end has
        // closed its input.
        bool brokenPipe = false;
        int starts = 0, stops = 0;
        Voice lastVoice;
        QList<QByteArray> lines;
    };
    State *s;
    explicit FakeProcess(State *state) : s(state) {}
    bool synthesizerPresent(QString *reason) const override
    {
        if (!s->present && reason)
            *reason = QStringLiteral("espeak-ng is not installed");
        return s->present;
    }
    // Starting succeeds every time and remembers the voice, which shows what settings were in
    // force at the last start.
    bool start(const Voice &v, QString *) override
    {
        ++s->starts;
        s->running = true;
        s->lastVoice = v;
        return true;
    }
    bool isRunning() const override { return s->running; }
    bool writeLine(const QByteArray &line, QString *error) override
    {
        if (s->brokenPipe) {
            *error = QStringLiteral("broken pipe");
            return false;
        }
        // Reached only by a successful write, so a text lost to a broken pipe does not show up in
        // the list.
        s->lines << line;
        return true;
    }
    void stop() override
    {
        // Stopping a process that is not running changes nothing and is not counted.
        if (s->running)
            ++s->stops;
        s->running = false;
    }
    // Answers "exact" to everything, so any "none" seen through this fake comes from the manager's
    // own checks.
    QString availability(const QString &, const QString &) const override { return QStringLiteral("exact"); }
};

// The language test handed to the manager: with only these two accepted, "zz" and "xx" serve as
// unknown languages.
bool known(const QString &c)
{
    return c == QLatin1String("en") || c == QLatin1String("it");
}
}  // namespace

class TestSpeechManager : public QObject {
    Q_OBJECT
private slots:
    void linesAreBase64OfUtf8AndTheProcessStartsOnce()
    {
        FakeProcess::State st;
        SpeechManager sm(std::make_unique<FakeProcess>(&st), known);
        sm.say(QStringLiteral("Cavallo prende e5, scacco"));
        sm.say(QStringLiteral("<speak>Ré</speak>"));
        // Blank text is dropped, so three calls leave two lines.
        sm.say(QStringLiteral("   "));
        QCOMPARE(st.starts, 1);
        QCOMPARE(st.lines.size(), 2);
        // The accented letter takes two bytes in UTF-8, so the round trip shows that the text is
        // encoded as UTF-8 before Base64.
        QCOMPARE(QByteArray::fromBase64(st.lines.at(1)), QStringLiteral("<speak>Ré</speak>").toUtf8());
        // The process reads one text per line, so a line break inside the encoded text would split
        // it in two.
        QVERIFY(!st.lines.at(0).contains('\n'));
    }

    void rateAndVoiceChangesRestartAtTheNextText()
    {
        FakeProcess::State st;
        SpeechManager sm(std::make_unique<FakeProcess>(&st), known);
        sm.say(QStringLiteral("one"));
        // A new rate stops the process at once but does not start another; that is left to the
        // next say(), which brings the starts to 2.
        sm.set_rate(3);
        QVERIFY(!sm.running());  // the utterance in progress stops
        sm.say(QStringLiteral("two"));
        QCOMPARE(st.starts, 2);
        QCOMPARE(st.lastVoice.rate, 3);
        sm.set_rate(3);  // unchanged: keeps running
        QVERIFY(sm.running());
        // Rates above the range are clamped, so 40 becomes 10.
        sm.set_rate(40);
        QCOMPARE(sm.rate(), 10);
        sm.set_voice(QStringLiteral("it"), QStringLiteral("male"));
        sm.say(QStringLiteral("tre"));
        QCOMPARE(st.lastVoice.language, QStringLiteral("it"));
        QCOMPARE(st.lastVoice.gender, QStringLiteral("male"));
        // Language and gender fall back separately: an unknown language to English, an unknown
        // gender to female.
        sm.set_voice(QStringLiteral("zz"), QStringLiteral("robot"));
        QCOMPARE(sm.language(), QStringLiteral("en"));
        QCOMPARE(sm.gender(), QStringLiteral("female"));
    }

    void disabledSaysNothingAndBrokenPipeRestarts()
    {
        FakeProcess::State st;
        SpeechManager sm(std::make_unique<FakeProcess>(&st), known);
        // Switched off, the manager does not even start the process.
        sm.set_enabled(false);
        sm.say(QStringLiteral("quiet"));
        QCOMPARE(st.starts, 0);
        sm.set_enabled(true);
        st.brokenPipe = true;
        // This call starts the process for the first time and then fails to write, after which the
        // manager stops it. The next text starts it again, giving 2 starts. The failed text is not
        // sent again, so one line arrives.
        sm.say(QStringLiteral("lost"));
        QVERIFY(!sm.running());
        st.brokenPipe = false;
        sm.say(QStringLiteral("again"));
        QCOMPARE(st.starts, 2);
        QCOMPARE(st.lines.size(), 1);
    }

    void missingSynthesizerIsSilentWithOneMessage()
    {
        FakeProcess::State st;
        st.present = false;
        QStringList log;
        SpeechManager sm(std::make_unique<FakeProcess>(&st), known, [&](const QString &l) { log << l; });
        // Each call finds the synthesizer missing, but only the first one is reported and no start
        // is attempted.
        for (int i = 0; i < 5; ++i)
            sm.say(QStringLiteral("hello"));
        QCOMPARE(st.starts, 0);
        QCOMPARE(log.size(), 1);
        QVERIFY(log.first().contains(QLatin1String("not installed")));
        // The system's own process class with a path that does not exist. It is a second manager
        // with its own once-only message, so two more calls raise the log from 1 to 2.
        SpeechManager real(createSystemSpeechProcess(QStringLiteral("/nonexistent/espeak-ng")), known,
                           [&](const QString &l) { log << l; });
        real.say(QStringLiteral("hello"));
        real.say(QStringLiteral("hello"));
        QCOMPARE(log.size(), 2);
        QCOMPARE(real.voice_availability(QStringLiteral("en"), QStringLiteral("female")), QStringLiteral("none"));
    }

    void availabilityRules()
    {
        FakeProcess::State st;
        SpeechManager sm(std::make_unique<FakeProcess>(&st), known);
        // Only a known language with a valid gender is passed on to the process; the next two fail
        // on one of these and give "none".
        QCOMPARE(sm.voice_availability(QStringLiteral("it"), QStringLiteral("male")), QStringLiteral("exact"));
        QCOMPARE(sm.voice_availability(QStringLiteral("xx"), QStringLiteral("male")), QStringLiteral("none"));
        QCOMPARE(sm.voice_availability(QStringLiteral("en"), QStringLiteral("robot")), QStringLiteral("none"));
        // Rate 0 is the middle at 175 words per minute, and the ends at 10 and -10 reach beyond
        // 500 and below 70.
        QCOMPARE(speechWordsPerMinute(0), 175);
        QVERIFY(speechWordsPerMinute(10) > 500 && speechWordsPerMinute(-10) < 70);
        QCOMPARE(speechVoiceName(QStringLiteral("it"), QStringLiteral("male")), QStringLiteral("it+m3"));
        // A language code of the wrong form is replaced by English, while the gender is still
        // respected: f3 for female, as m3 is for male.
        QCOMPARE(speechVoiceName(QStringLiteral("x;rm"), QStringLiteral("female")), QStringLiteral("en+f3"));
    }

    // The real synthesizer, as the speech process runs it, rendering to files.
    void realSynthesizerRendersAudibleSpeech()
    {
        const QString espeak = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
        const QString sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
        if (espeak.isEmpty() || sox.isEmpty())
            QSKIP("espeak-ng or sox is not installed");
        // Needed before the vocabulary is asked for, as the Italian words come from these
        // catalogues.
        LanguageCatalog::instance().load_external_language_catalogues(QStringLiteral(ZEL_SOURCE_DIR "/data/assets/languages"));
        QTemporaryDir dir;
        struct Case {
            QString lang, fen, san;
        };
        // Chosen for different wording. The knight takes on e5 and checks the king on d7, once in
        // each language; castling puts the rook on f1, which checks along the open f-file; the
        // pawn promotes on e8 without check.
        const QList<Case> cases = {
            {"en", "8/3k4/8/4p3/8/5N2/8/4K3 w - - 0 1", "Nxe5"},
            {"it", "8/3k4/8/4p3/8/5N2/8/4K3 w - - 0 1", "Nxe5"},
            {"en", "5k2/8/8/8/8/8/8/4K2R w K - 0 1", "O-O"},
            {"it", "8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e8=Q"},
        };
        int n = 0;
        for (const Case &c : cases) {
            // The short notation means nothing without a position, so each case brings its own
            // board. The move is used unchecked below, so a new case must be legal in its
            // position.
            auto board = ChessBoard::fromFen(c.fen);
            const auto move = board->parseSan(c.san);
            const QString text = MoveAnnouncer::spokenMove(*board, *move, MoveAnnouncer::_tts_move_vocabulary(c.lang), 250);
            // A new file name per case, so an earlier recording cannot pass for a later one.
            const QString wav = dir.filePath(QStringLiteral("a%1.wav").arg(n++));
            QProcess p;
            QStringList args{QStringLiteral("-w"), wav, QStringLiteral("-v"), speechVoiceName(c.lang, "female"),
                             QStringLiteral("-s"), QString::number(speechWordsPerMinute(0))};
            // With -m espeak-ng interprets the markup; plain text goes without it.
            if (MoveAnnouncer::isSsml(text))
                args << QStringLiteral("-m");
            p.start(espeak, args);
            QVERIFY(p.waitForStarted());
            p.write(text.toUtf8() + '\n');
            // Closing the input tells espeak-ng that no more text follows, so it finishes the file
            // and exits. Without this the wait below would run into its time limit.
            p.closeWriteChannel();
            QVERIFY(p.waitForFinished(20000));
            QProcess stat;
            stat.start(sox, {wav, QStringLiteral("-n"), QStringLiteral("stat")});
            QVERIFY(stat.waitForFinished(20000));
            // The stat effect of sox prints its figures on standard error, and -n means that no
            // output file is written.
            const QString out = QString::fromUtf8(stat.readAllStandardError());
            // The name is used as a regular expression, which is why the brackets are escaped by
            // the callers. When nothing matches, the empty capture turns into 0 and fails both
            // checks below.
            auto field = [&](const char *name) {
                const QRegularExpression re(QString::fromLatin1(name) + QStringLiteral(":\\s*([-0-9.e]+)"));
                return re.match(out).captured(1).toDouble();
            };
            const double seconds = field("Length \\(seconds\\)");
            const double rms = field("RMS\\s+amplitude");
            QVERIFY2(seconds > 0.6 && seconds < 6.0, qPrintable(text + QStringLiteral(" lasts %1 s").arg(seconds)));
            // A silent file could still have a sensible length, so the loudness is checked as
            // well.
            QVERIFY2(rms > 0.01, qPrintable(text + QStringLiteral(" RMS %1").arg(rms)));
        }
    }
};

QTEST_GUILESS_MAIN(TestSpeechManager)
#include "tst_speechmanager.moc"
