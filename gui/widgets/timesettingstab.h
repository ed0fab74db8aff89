#pragma once
// The time tab of the settings window: presets, simple or phased control, the
// continuation after a loss on time and the turn grace.

#include "game/timecontrolform.h"

#include <QWidget>

#include <array>
#include <functional>

class QComboBox;
class QLineEdit;
class QCheckBox;
class QSpinBox;
class QRadioButton;
class QFrame;

class TimeSettingsTab : public QWidget {
    Q_OBJECT
public:
    TimeSettingsTab(const TimeControlFields &initial, std::function<bool(const TimeControlFields &)> apply,
                    QWidget *parent = nullptr);
    TimeControlFields fields() const;
    void on_time_preset(const QString &preset);
    void on_control_type_changed(bool phases);
    void on_simple_kind_changed();
    bool apply_time();
    // "Ask before resigning, offering a draw or leaving a running game" (the window saves it
    // when toggled; the confirmations' "don't ask again" turns it off).
    QCheckBox *confirmBox() const { return m_confirm; }

private:
    void _setFields(const TimeControlFields &f);
    std::function<bool(const TimeControlFields &)> m_apply;
    QComboBox *m_preset;
    QRadioButton *m_simple, *m_phased;
    QFrame *m_simpleRow, *m_phaseFrame;
    QLineEdit *m_minutes, *m_increment;
    QComboBox *m_simpleKind;
    class QLabel *m_secondsLabel;
    std::array<QLineEdit *, 3> m_moves{}, m_phaseMinutes{};
    QCheckBox *m_continue;
    QCheckBox *m_confirm;
    QSpinBox *m_tolerance;
};
