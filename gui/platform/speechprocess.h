#pragma once
// The speech synthesizer: one long-lived child process that reads one utterance per
// line on its standard input (Base64 of the UTF-8 text; SSML when the text begins with
// "<speak"). Each new line cancels the utterance in progress. On this system the child
// is a small shell loop around espeak-ng; the text never reaches a command line.

#include <QByteArray>
#include <QString>

#include <memory>

class SpeechProcess {
public:
    struct Voice {
        QString language = QStringLiteral("en");  // two- or three-letter code
        QString gender = QStringLiteral("female");  // "female" or "male"
        int rate = 0;                               // -10 .. 10, 0 is the normal pace
    };

    virtual ~SpeechProcess() = default;
    // False with a reason when no synthesizer is installed.
    virtual bool synthesizerPresent(QString *reason) const = 0;
    // Starts the child (returns at once; lines written before it runs are kept).
    virtual bool start(const Voice &voice, QString *error) = 0;
    virtual bool isRunning() const = 0;
    // Writes one line (a line end is added); false when the pipe is gone.
    virtual bool writeLine(const QByteArray &line, QString *error) = 0;
    // Closes the input, asks the child to end and kills it after 0.5 s; never waits.
    virtual void stop() = 0;
    // "exact", "language" or "none" for a voice of language and gender.
    virtual QString availability(const QString &language, const QString &gender) const = 0;
};

// The system's synthesizer (program: the espeak-ng executable, found on the PATH when
// not absolute).
std::unique_ptr<SpeechProcess> createSystemSpeechProcess(const QString &program = QStringLiteral("espeak-ng"));

// Words per minute for a rate of -10 .. 10 (0: 175; each 10 steps triples or thirds it).
int speechWordsPerMinute(int rate);
// The synthesizer's voice name for a language and gender ("it+f3", "en+m3").
QString speechVoiceName(const QString &language, const QString &gender);
