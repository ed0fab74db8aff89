#pragma once
// The settings window's frame (its eight tabs) and its profile tab. The other tabs
// are filled by the features that own them.

#include "persistence/settings.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QTabWidget;

class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    SettingsWindow(const Settings &settings, QWidget *parent);
    QTabWidget *tabs() const { return m_tabs; }
    // Puts a feature's page in place of the tab named by its message key ("settings_tab_time").
    void setPage(const char *key, QWidget *page);

signals:
    void switchProfileRequested(const QString &id);
    void createProfileRequested();
    void deleteProfileRequested();
    void saveNameRequested(const QString &name);
    void languageRestartRequested(const QString &code);
    void interfaceThemeChosen(const QString &key);
    void resetLayoutStyleRequested();
    void programLogChanged(bool enabled, int maxMb);

private:
    QWidget *buildProfileTab(const Settings &settings);
    QWidget *buildInterfaceTab(const Settings &settings);
    QWidget *buildEngineTab(const Settings &settings);
    QTabWidget *m_tabs;
    QComboBox *m_profiles = nullptr;
    QLineEdit *m_name = nullptr;
    QStringList m_ids;
    QStringList m_tabKeys;
    QString m_activeId;
};
