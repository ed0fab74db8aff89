#pragma once
// The settings window's engine tab: threads, hash, ponder, Show PV, resignation, the
// automatic review, the program log, tablebases, Clear Hash, the analysis engine and the
// live analysis of engine matches. It only reports choices; the window's owner stores
// them and sends them to the engines.

#include "game/enginesettings.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

class EngineSettingsTab : public QWidget {
    Q_OBJECT
public:
    EngineSettingsTab(const Settings &settings, const QString &analysisEngineName, QWidget *parent);
    EngineTabValues values() const;
    void setAnalysisEngineName(const QString &name);

signals:
    void applyRequested(const EngineTabValues &values);
    void autoReviewChanged(bool enabled, int phaseMs);
    void quickReviewChanged(bool quick);
    void programLogChanged(bool enabled, int maxMb);
    void tablebaseChanged(const QString &path, int depth);
    void clearHashRequested();
    void changeAnalysisEngineRequested();
    void liveAnalysisChanged(bool enabled);
    void protocolLogRequested();

private:
    QComboBox *m_threads, *m_hash;
    QCheckBox *m_ponder, *m_showPv, *m_personalityResign, *m_engineResign;
    QComboBox *m_threshold, *m_afterMoves;
    QLineEdit *m_tablebase;
    QSpinBox *m_probeDepth;
    class QLabel *m_analysisName;
};
