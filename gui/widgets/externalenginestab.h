#pragma once
// The settings window's tab of registered engines: count, search, the list (flag, label,
// author, rating), the dynamic-rating switch, the analysis engine and the buttons that
// add, edit, configure and remove entries.

#include "engines/externalengines.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

class ExternalEnginesTab : public QWidget {
    Q_OBJECT
public:
    ExternalEnginesTab(const ExternalEngineRegistry &registry, const QString &flagsDir, bool dynamicRating,
                       const QString &analysisEngineName, QWidget *parent);
    // Rebuilds the list from the registry (after an add, edit or removal).
    void refresh();
    QString selectedId() const { return m_selected; }
    void select(const QString &id);
    void setAnalysisEngineName(const QString &name);
    // Entries shown for the current search text.
    QStringList shownIds() const { return m_shown; }
    void setSearchText(const QString &text);

signals:
    void addRequested();
    void editRequested(const QString &id);
    void configureRequested(const QString &id);
    void removeRequested(const QString &id);
    void dynamicRatingChanged(bool on);
    void changeAnalysisEngineRequested();

private:
    const ExternalEngineRegistry &m_registry;
    QString m_flagsDir;
    QString m_selected;
    QStringList m_shown;
    QLabel *m_total, *m_analysis;
    QLineEdit *m_search;
    QCheckBox *m_dynamic;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
};
