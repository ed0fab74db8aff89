#pragma once
// The sound and speech section of the settings window's interface tab: sounds on/off,
// move announcements, voice rate, pause, voice language and gender, voice help.

#include "persistence/settings.h"

#include <QWidget>

#include <functional>

class QComboBox;

class SpeechSettingsBox : public QWidget {
    Q_OBJECT
public:
    // availability(language, gender) answers "exact", "language" or "none".
    SpeechSettingsBox(const Settings &settings, std::function<QString(const QString &, const QString &)> availability,
                      QWidget *parent);

signals:
    void soundChanged(bool on);
    void announcementsChanged(bool on);
    void rateChanged(int rate);
    void pauseChanged(int ms);
    void voiceChanged(const QString &language, const QString &gender);

private:
    void onVoiceChosen();
    std::function<QString(const QString &, const QString &)> m_availability;
    QComboBox *m_language, *m_gender;
    QString m_lang, m_genderKey;
};
