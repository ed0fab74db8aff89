#pragma once
// An audio output and a speech synthesizer that only record what they are asked to do.

#include "platform/speechprocess.h"
#include "shell/soundmanager.h"

#include <QStringList>

struct RecordingSoundBackend : SoundBackend {
    QStringList plays;  // the names played, in order
    bool available(QString *) const override { return true; }
    void load(const QString &, const QString &) override {}
    void play(const QString &name) override { plays << name; }
    void stop() override {}
};

// The lines written to the synthesizer stay readable after the manager that owns the
// process is gone.
struct RecordingSpeechProcess : SpeechProcess {
    struct Log {
        QList<QByteArray> lines;
        Voice voice;
        int stops = 0;
    };
    std::shared_ptr<Log> log = std::make_shared<Log>();
    bool running = false;
    bool synthesizerPresent(QString *) const override { return true; }
    bool start(const Voice &v, QString *) override
    {
        log->voice = v;
        running = true;
        return true;
    }
    bool isRunning() const override { return running; }
    bool writeLine(const QByteArray &line, QString *) override
    {
        log->lines << line;
        return true;
    }
    void stop() override
    {
        running = false;
        ++log->stops;
    }
    QString availability(const QString &, const QString &) const override { return QStringLiteral("exact"); }
};
