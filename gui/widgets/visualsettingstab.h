#pragma once
// The settings window's visual tab: highlight colours (text field plus a palette each),
// the board rim, and the board's check boxes. It edits a Settings object; the owner saves
// and redraws when it reports a change.

#include "persistence/settings.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

class VisualSettingsTab : public QWidget {
    Q_OBJECT
public:
    // The palette names and colours offered beside every colour field ("Custom" last).
    static const QList<QPair<QString, QString>> &paletteColours();

    VisualSettingsTab(Settings &settings, QWidget *parent = nullptr);

    // Threat markers are not allowed in rated games or while a tournament holds the controls.
    void setThreatsAllowed(bool allowed);
    QLineEdit *colourField(const QString &key) const { return m_fields.value(key); }
    QComboBox *paletteBox(const QString &key) const { return m_palettes.value(key); }
    QLineEdit *borderField() const { return m_borderColour; }
    QSpinBox *borderWidth() const { return m_borderWidth; }
    QCheckBox *checkBox(const QString &key) const { return m_checks.value(key); }

    // Checks every colour field; any invalid one makes the whole apply do nothing (false).
    bool apply_visuals();
    // Applies only the rim (its colour must be valid).
    bool apply_board_border();

signals:
    void visualsApplied();   // settings changed: save and redraw
    void borderApplied();

private:
    QWidget *_colour_row(const QString &key, const QString &label, QLineEdit **field, QComboBox **palette);
    static void _select_palette(QComboBox *box, const QString &colour);

    Settings &m_settings;
    bool m_threatsAllowed = true;
    QMap<QString, QLineEdit *> m_fields;
    QMap<QString, QComboBox *> m_palettes;
    QMap<QString, QCheckBox *> m_checks;
    QLineEdit *m_borderColour = nullptr;
    QComboBox *m_borderPalette = nullptr;
    QSpinBox *m_borderWidth = nullptr;
};
