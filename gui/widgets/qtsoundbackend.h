#pragma once
// The sound output on Qt Multimedia: one preloaded QSoundEffect per event name. play()
// returns at once (the effect mixes on Qt's audio thread); a new play stops the last one.

#include "shell/soundmanager.h"

#include <QHash>
#include <QObject>

class QSoundEffect;

class QtSoundBackend final : public QObject, public SoundBackend {
    Q_OBJECT
public:
    explicit QtSoundBackend(QObject *parent = nullptr);
    bool available(QString *reason) const override;
    void load(const QString &name, const QString &path) override;
    void play(const QString &name) override;
    void stop() override;

private:
    QHash<QString, QSoundEffect *> m_effects;
    QSoundEffect *m_current = nullptr;
};
