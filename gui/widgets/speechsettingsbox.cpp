/*
 * Builds the controls for sound, announcements, rate, pause and voice, and reports changes as
 * signals without writing the settings itself. The simple controls forward their own change
 * signals directly. A voice choice first goes through an availability check, and a refused one is
 * reset to the last accepted language and gender, which the box remembers.
 */
#include "speechsettingsbox.h"

#include "themepainter.h"
#include "uitext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

namespace {
QLabel *text(const QString &t, QWidget *parent, int size = 0, bool bold = false)
{
    auto *l = new QLabel(t, parent);
    ThemePainter::label(l, QStringLiteral("#ffffff"), size, bold);
    return l;
}
}  // namespace

// Settings are only read here, to fill the controls. Initial values are set before the matching
// connect calls, so building the box emits no change signals and causes no save.
SpeechSettingsBox::SpeechSettingsBox(const Settings &s,
                                     std::function<QString(const QString &, const QString &)> availability,
                                     QWidget *parent)
    : QWidget(parent), m_availability(std::move(availability)), m_lang(s.tts_language), m_genderKey(s.tts_gender)
{
    setObjectName(QStringLiteral("speechSettings"));
    auto *g = new QGridLayout(this);
    g->setContentsMargins(0, 8, 0, 0);
    int row = 0;
    // row++ stands in the last widget of each grid row, so widgets added before it share that row.
    g->addWidget(text(T("sound_and_speech"), this, 13, true), row++, 0, 1, 4);
    auto *sound = new QCheckBox(T("sound_enabled"), this);
    sound->setChecked(s.sound);
    auto *announce = new QCheckBox(T("move_announcements"), this);
    announce->setChecked(s.move_announcements);
    g->addWidget(sound, row, 0);
    g->addWidget(announce, row++, 1, 1, 3);
    connect(sound, &QCheckBox::toggled, this, &SpeechSettingsBox::soundChanged);
    connect(announce, &QCheckBox::toggled, this, &SpeechSettingsBox::announcementsChanged);

    auto *rate = new QSpinBox(this);
    rate->setRange(-5, 5);
    // Clamped to the same range as the spin box and the receiver of rateChanged; change the three
    // together.
    rate->setValue(std::clamp(s.voice_rate, -5, 5));
    rate->setAccessibleName(T("voice_rate"));
    auto *pause = new QSpinBox(this);
    pause->setRange(0, 2000);
    pause->setSingleStep(50);
    pause->setValue(std::clamp(s.speech_pause_ms, 0, 2000));
    pause->setAccessibleName(T("speech_pause_ms"));
    g->addWidget(text(T("voice_rate"), this), row, 0);
    g->addWidget(rate, row, 1);
    g->addWidget(text(T("speech_pause_ms"), this), row, 2);
    g->addWidget(pause, row++, 3);
    connect(rate, &QSpinBox::valueChanged, this, &SpeechSettingsBox::rateChanged);
    connect(pause, &QSpinBox::valueChanged, this, &SpeechSettingsBox::pauseChanged);

    m_language = new QComboBox(this);
    m_language->setAccessibleName(T("tts_language"));
    // Shows the name but stores the language code as item data, which findData() and
    // onVoiceChosen() work with.
    for (const auto &[code, name] : LanguageCatalog::instance().language_catalogue_names())
        m_language->addItem(name, code);
    // findData() gives -1 for a code that isn't listed, and max() then selects the first entry.
    // m_lang still holds the stored code in that case.
    m_language->setCurrentIndex(std::max(0, m_language->findData(s.tts_language)));
    m_gender = new QComboBox(this);
    m_gender->setAccessibleName(T("tts_gender"));
    m_gender->addItem(T("tts_female"), QStringLiteral("female"));
    m_gender->addItem(T("tts_male"), QStringLiteral("male"));
    m_gender->setCurrentIndex(std::max(0, m_gender->findData(s.tts_gender)));
    g->addWidget(text(T("tts_language"), this), row, 0);
    g->addWidget(m_language, row, 1);
    g->addWidget(text(T("tts_gender"), this), row, 2);
    g->addWidget(m_gender, row++, 3);
    // activated fires on a user's choice only, not on setCurrentIndex(). Resetting the boxes in
    // onVoiceChosen() therefore doesn't call it again, which currentIndexChanged would do.
    connect(m_language, &QComboBox::activated, this, &SpeechSettingsBox::onVoiceChosen);
    connect(m_gender, &QComboBox::activated, this, &SpeechSettingsBox::onVoiceChosen);

    auto *help = new QPushButton(T("install_english_voice"), this);
    ThemePainter::button(help, QStringLiteral("#2a2a4e"), QStringLiteral("#3a3a6e"));
    g->addWidget(help, row++, 0);
    connect(help, &QPushButton::clicked, this,
            [this] { QMessageBox::information(this, T("install_english_voice"), T("voice_install_hint")); });
    g->setColumnStretch(4, 1);
}

// Accepts a pair only on the answer "exact"; "language" and "none" are both refused. Suppose
// en/female is active and the user picks de/male. If de/female is "exact", the warning is about
// the gender, otherwise about the language. Either way the boxes return to en/female and no signal
// is sent.
void SpeechSettingsBox::onVoiceChosen()
{
    const QString lang = m_language->currentData().toString();
    const QString gender = m_gender->currentData().toString();
    // Choosing the active pair again causes no lookup and no signal.
    if (lang == m_lang && gender == m_genderKey)
        return;
    // Without an availability function each new choice counts as unavailable.
    const QString availability = m_availability ? m_availability(lang, gender) : QStringLiteral("none");
    if (availability != QLatin1String("exact")) {
        const QString other = gender == QLatin1String("male") ? QStringLiteral("female") : QStringLiteral("male");
        const bool otherGender = m_availability && m_availability(lang, other) == QLatin1String("exact");
        const TrValues values{{"language", LanguageCatalog::instance().language_display_name(lang)},
                              {"gender", T(gender == QLatin1String("male") ? "tts_male" : "tts_female")}};
        QMessageBox box(QMessageBox::Warning, T("tts_unavailable_title"),
                        T(otherGender ? "tts_gender_unavailable" : "tts_language_unavailable", values),
                        QMessageBox::NoButton, this);
        box.setFixedSize(490, 255);
        QPushButton *install = box.addButton(T("tts_install_windows"), QMessageBox::HelpRole);
        box.addButton(T("ok"), QMessageBox::AcceptRole);
        box.exec();
        // The installation hint opens after exec() has returned, so the two message boxes don't
        // overlap.
        if (box.clickedButton() == install)
            QMessageBox::information(this, T("install_english_voice"), T("voice_install_hint"));
        // m_lang and m_genderKey haven't changed yet, so they still name the pair to go back to.
        m_language->setCurrentIndex(std::max(0, m_language->findData(m_lang)));
        m_gender->setCurrentIndex(std::max(0, m_gender->findData(m_genderKey)));
        return;
    }
    // Remembered before the signal, so that later choices are compared with the pair just
    // accepted.
    m_lang = lang;
    m_genderKey = gender;
    emit voiceChanged(lang, gender);
}
