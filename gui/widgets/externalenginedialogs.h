#pragma once
// Dialogs of the external engine registry: an engine's option configuration, the entry
// editor (with probing on a worker, so the window never freezes), the country list and
// the analysis engine picker.

#include "engines/externalengineclients.h"
#include "engines/externalengines.h"
#include "persistence/settings.h"

#include <QDialog>
#include <QIcon>
#include <QJsonObject>
#include <QMap>

#include <functional>

class BoundedLogQueue;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The flag image of a country in flagsDir (file name matched ignoring case, blanks as
// underscores); a null icon when there is none.
QIcon countryFlag(const QString &flagsDir, const QString &country);

// The options of one engine (as just probed) with editors for the stored values.
class EngineConfigurationDialog : public QDialog {
    Q_OBJECT
public:
    EngineConfigurationDialog(const ExternalEngineEntry &entry, const EngineProbeResult &probe,
                              const Settings &settings, BoundedLogQueue *logQueue, QWidget *parent);
    // The stored values as they would be saved (checks "true"/"false", spins clamped).
    QJsonObject values() const;
    QString engineName() const { return m_name; }
    QString protocol() const { return m_protocol; }

private:
    struct Editor {
        UciOption option;
        QWidget *widget = nullptr;
    };
    ExternalEngineEntry m_entry;
    Settings m_settings;
    BoundedLogQueue *m_logQueue;
    QString m_name, m_protocol;
    std::vector<Editor> m_editors;
};

// Probes the entry's engine on a worker, then opens its configuration dialog. onSaved
// receives (options, engine name, protocol) when the user saves. A probe that finds
// nothing shows why.
void open_external_engine_configuration(const ExternalEngineEntry &entry, QWidget *owner, const Settings &settings,
                                        BoundedLogQueue *logQueue,
                                        std::function<void(QJsonObject, QString, QString)> onSaved);

// A searchable list of countries with their flags.
class CountryPickerDialog : public QDialog {
    Q_OBJECT
public:
    CountryPickerDialog(const QString &flagsDir, const QString &current, QWidget *parent);
    QString chosen() const { return m_chosen; }

private:
    QString m_chosen;
};

// Adds or edits one registry entry.
class ExternalEngineEditor : public QDialog {
    Q_OBJECT
public:
    // entry null: a new entry. The registry is written on save.
    ExternalEngineEditor(ExternalEngineRegistry &registry, const ExternalEngineEntry *entry, Settings &settings,
                         BoundedLogQueue *logQueue, const QString &flagsDir, const QString &enginesDir,
                         std::function<void()> saveSettings, QWidget *parent);
    // The id of the saved entry (empty until saved).
    QString savedId() const { return m_savedId; }
    // The last probe's status line.
    QString status() const;
    // Probes the path with the parameters; readIdentity also fills name and author.
    void probe(bool readIdentity);
    // Forgets the running probe (its answer is dropped); Save works again.
    void cancelProbe();
    bool probing() const;
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelProbeButton() const { return m_cancelProbe; }

signals:
    void probeFinished();

private:
    ExternalEngineEntry _fromFields() const;
    void _browse();
    void _save();
    // Save, the probe buttons and the cancel button follow whether a probe runs.
    void _probeControls();

    ExternalEngineRegistry &m_registry;
    Settings &m_settings;
    BoundedLogQueue *m_logQueue;
    QString m_flagsDir, m_enginesDir;
    std::function<void()> m_saveSettings;
    ExternalEngineEntry m_entry;
    bool m_editing = false;
    QString m_savedId;
    QString m_country;
    EngineProbe *m_probe;
    bool m_readIdentity = false;
    QLineEdit *m_path, *m_params, *m_name, *m_nick, *m_elo, *m_author;
    QComboBox *m_protocol;
    QPushButton *m_countryButton, *m_detect, *m_readId, *m_cancelProbe = nullptr, *m_save = nullptr;
    QCheckBox *m_useNick, *m_useBook;
    QLabel *m_status;
};

// Chooses the analysis engine: the own engine or a registered UCI engine.
class AnalysisEnginePicker : public QDialog {
    Q_OBJECT
public:
    AnalysisEnginePicker(const ExternalEngineRegistry &registry, const QString &currentId, QWidget *parent);
    // Empty for the own engine.
    QString chosenId() const;

private:
    QCheckBox *m_own;
    QComboBox *m_engines;
    QStringList m_ids;
};
