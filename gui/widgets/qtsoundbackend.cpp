/*
 * Plays sounds by name through QSoundEffect objects that load() creates and the backend owns as
 * child objects. m_current remembers the effect started last, which is the one stop() ends.
 */
#include "qtsoundbackend.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

QtSoundBackend::QtSoundBackend(QObject *parent) : QObject(parent) {}

bool QtSoundBackend::available(QString *reason) const
{
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        if (reason)
            *reason = QStringLiteral("no audio output device");
        return false;
    }
    return true;
}

void QtSoundBackend::load(const QString &name, const QString &path)
{
    auto *effect = new QSoundEffect(this);
    effect->setSource(QUrl::fromLocalFile(path));  // decoded in the background
    m_effects.insert(name, effect);
}

void QtSoundBackend::play(const QString &name)
{
    // A name that was never loaded yields null and is ignored, leaving m_current as it was.
    QSoundEffect *effect = m_effects.value(name);
    if (!effect)
        return;
    m_current = effect;
    effect->play();
}

void QtSoundBackend::stop()
{
    if (m_current)
        m_current->stop();
    m_current = nullptr;
}
