/*
 * Speaks text through a shell loop that runs espeak-ng once for each utterance. Starting launches
 * the loop with the voice and pace as positional arguments, and each written line then travels
 * through the pipe, is decoded by the loop and reaches the synthesizer's standard input. At most
 * one child is current; stopped ones move to a waiting list until they are deleted, so a restart
 * need not wait for the old child. The ending of a child relies on the Qt event loop, except in
 * the destructor, which deletes what is left.
 */
#include "speechprocess.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>
#include <unistd.h>

namespace {
// Reads Base64 lines; each one stops the utterance in progress and speaks the decoded
// text in the background. The text reaches espeak-ng on its standard input only.
// $1 = espeak-ng, $2 = voice, $3 = words per minute.
const char *kLoop = R"sh(
espeak=$1; voice=$2; wpm=$3; pid=
stop_speaking() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; pid=; }
trap 'stop_speaking; exit 0' TERM INT HUP
while IFS= read -r line; do
    stop_speaking
    text=$(printf '%s' "$line" | base64 -d 2>/dev/null) || continue
    trimmed=${text#"${text%%[![:space:]]*}"}
    [ -z "$trimmed" ] && continue
    case "$trimmed" in
        "<speak"*) printf '%s\n' "$text" | "$espeak" -m -v "$voice" -s "$wpm" >/dev/null 2>&1 & ;;
        *) printf '%s\n' "$text" | "$espeak" -v "$voice" -s "$wpm" >/dev/null 2>&1 & ;;
    esac
    pid=$!
done
stop_speaking
)sh";

bool validLanguage(const QString &code)
{
    // The code becomes part of a voice name and of a command argument, so it is held to lowercase
    // letters: "en" and "ita" pass, "EN" and "en-gb" do not.
    static const QRegularExpression re(QStringLiteral("^[a-z]{2,3}$"));
    return re.match(code).hasMatch();
}

class EspeakProcess final : public SpeechProcess {
public:
    explicit EspeakProcess(const QString &program) : m_program(program) {}
    ~EspeakProcess() override
    {
        // Moves the current child into m_stopping, so the loop below covers it too.
        stop();
        // Processes still ending are deleted here: at exit no event loop runs their
        // deleteLater any more. QProcess's destructor ends a process that is still there.
        for (const QPointer<QProcess> &p : m_stopping)
            delete p.data();
    }

    QString executable() const
    {
        // A bare name is searched for at each call, so a synthesizer installed while the program
        // runs is found. Both branches give an empty string when there is nothing to run, and the
        // callers test for that.
        if (!QFileInfo(m_program).isAbsolute())
            return QStandardPaths::findExecutable(m_program);
        return QFileInfo(m_program).isExecutable() ? m_program : QString();
    }

    bool synthesizerPresent(QString *reason) const override
    {
        if (!executable().isEmpty() && !QStandardPaths::findExecutable(QStringLiteral("base64")).isEmpty())
            return true;
        if (reason)
            *reason = QStringLiteral("%1 is not installed").arg(m_program);
        return false;
    }

    bool start(const Voice &voice, QString *error) override
    {
        // A second start replaces the child, for instance to change the voice, which is fixed when
        // the loop begins.
        stop();
        const QString exe = executable();
        if (exe.isEmpty()) {
            if (error)
                *error = QStringLiteral("%1 is not installed").arg(m_program);
            return false;
        }
        // The process has no QObject parent: this object owns it through m_process and later
        // through m_stopping.
        m_process = new QProcess;
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process->setStandardOutputFile(QProcess::nullDevice());
        // Speech yields the processor to the program's own event loop.
        m_process->setChildProcessModifier([] { [[maybe_unused]] const int n = ::nice(10); });
        // With "sh -c" the argument after the script becomes $0, so the executable, voice and pace
        // arrive as $1, $2 and $3.
        m_process->start(QStringLiteral("/bin/sh"),
                         {QStringLiteral("-c"), QString::fromLatin1(kLoop), QStringLiteral("zel-speech"), exe,
                          speechVoiceName(voice.language, voice.gender), QString::number(speechWordsPerMinute(voice.rate))});
        // Success means only that the launch was requested; a launch that fails later shows in
        // isRunning().
        return true;
    }

    // The Starting state counts as running, which lets writeLine() queue text right after start().
    bool isRunning() const override { return m_process && m_process->state() != QProcess::NotRunning; }

    bool writeLine(const QByteArray &line, QString *error) override
    {
        if (!isRunning()) {
            if (error)
                *error = QStringLiteral("the speech process is not running");
            return false;
        }
        // QProcess buffers the bytes and sends them from the event loop, so a non-negative result
        // does not mean that the child has read the line.
        if (m_process->write(line + '\n') < 0) {
            if (error)
                *error = m_process->errorString();
            return false;
        }
        return true;
    }

    void stop() override
    {
        if (!m_process)
            return;
        QPointer<QProcess> p = m_process;
        // Cleared first, so isRunning() is false at once and a repeated stop() does nothing.
        m_process = nullptr;
        // Entries whose process is already deleted are dropped here, which keeps the list from
        // growing over many restarts.
        std::erase_if(m_stopping, [](const QPointer<QProcess> &q) { return q.isNull(); });
        m_stopping.push_back(p);
        if (p->state() == QProcess::NotRunning) {
            p->deleteLater();
            return;
        }
        QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
        // End of input finishes the read loop; the SIGTERM that follows runs its trap, which also
        // stops an utterance still being spoken.
        p->closeWriteChannel();
        p->terminate();
        // Killed if it is still there half a second later; the caller never waits.
        QTimer::singleShot(500, p, [p] {
            if (p && p->state() != QProcess::NotRunning)
                p->kill();
        });
    }

    QString availability(const QString &language, const QString &gender) const override
    {
        if (!validLanguage(language) || (gender != QLatin1String("male") && gender != QLatin1String("female")))
            return QStringLiteral("none");
        const QString exe = executable();
        if (exe.isEmpty())
            return QStringLiteral("none");
        QProcess query;
        query.start(exe, {QStringLiteral("--voices=") + language});
        // This blocks the caller for up to 5 s, and up to 0.5 s more after the kill. A program
        // that cannot be started also ends here.
        if (!query.waitForFinished(5000)) {
            query.kill();
            query.waitForFinished(500);
            return QStringLiteral("none");
        }
        // Header line, then one line per voice whose language column starts with the code.
        const QStringList lines = QString::fromUtf8(query.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (int i = 1; i < lines.size(); ++i) {
            const QStringList cols = lines.at(i).simplified().split(QLatin1Char(' '));
            // Column 1 holds the language. For "en", both "en" and "en-gb" match; the hyphen keeps
            // a longer code such as "eng" from matching.
            if (cols.size() > 1 && (cols.at(1) == language || cols.at(1).startsWith(language + QLatin1Char('-'))))
                return QStringLiteral("exact");  // the synthesizer's variants give both voices
        }
        return QStringLiteral("none");
    }

private:
    QString m_program;
    QProcess *m_process = nullptr;
    std::vector<QPointer<QProcess>> m_stopping;  // stopped, waiting for their deleteLater
};
}  // namespace

std::unique_ptr<SpeechProcess> createSystemSpeechProcess(const QString &program)
{
    return std::make_unique<EspeakProcess>(program);
}

int speechWordsPerMinute(int rate)
{
    const int r = std::clamp(rate, -10, 10);
    // Rate 5 gives 175 * 3^0.5, rounded to 303, and 10 gives 525. Rate -10 would give 58 and is
    // raised to 60.
    return std::clamp(int(std::lround(175.0 * std::pow(3.0, r / 10.0))), 60, 525);
}

QString speechVoiceName(const QString &language, const QString &gender)
{
    // An invalid code falls back to English, and a gender other than "male" takes the female
    // variant: "EN" with "" gives "en+f3".
    const QString lang = validLanguage(language) ? language : QStringLiteral("en");
    return lang + (gender == QLatin1String("male") ? QStringLiteral("+m3") : QStringLiteral("+f3"));
}
