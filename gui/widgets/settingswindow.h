#pragma once
// The settings window's frame (its eight tabs), its profile tab, the interface tab's
// language and theme choices and the engine tab. Tabs whose features are not built show
// a notice; features fill their own tabs.

#include "persistence/settings.h"

#include <QDialog>

class EngineSettingsTab;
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
    EngineSettingsTab *engineTab() const { return m_engineTab; }
    // The interface tab's page; features add their sections to its layout.
    QWidget *interfaceTab() const { return m_interfaceTab; }

signals:
    void switchProfileRequested(const QString &id);
    void createProfileRequested();
    void deleteProfileRequested();
    void saveNameRequested(const QString &name);
    void languageRestartRequested(const QString &code);
    void interfaceThemeChosen(const QString &key);
    void resetLayoutStyleRequested();
    void programLogChanged(bool enabled, int maxMb);
    // The window became the active one again (lists that others may have changed refresh).
    void activated();

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildProfileTab(const Settings &settings);
    QWidget *buildInterfaceTab(const Settings &settings);
    QTabWidget *m_tabs;
    EngineSettingsTab *m_engineTab = nullptr;
    QWidget *m_interfaceTab = nullptr;
    QComboBox *m_profiles = nullptr;
    QLineEdit *m_name = nullptr;
    QStringList m_ids;
    QStringList m_tabKeys;
    QString m_activeId;
};
