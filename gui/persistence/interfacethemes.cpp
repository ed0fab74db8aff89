/*
 * Holds the colour table of the interface themes and translates colours between them by role.
 * recolour first asks roleOf what part a colour plays in any known theme, then colourFor takes the
 * colour with that role from the target theme. The table is built once and shared, so the
 * references that all and byKey return stay valid while the program runs. Its first row matters:
 * it is the fallback of byKey and is searched first by roleOf.
 */
#include "interfacethemes.h"

namespace InterfaceThemes {

const QList<InterfaceTheme> &all()
{
    // Each row follows the member order of InterfaceTheme: key, root, panel, button, hover,
    // accent, border, text. The colours must be written in lower case, because roleOf lowers its
    // input before comparing.
    static const QList<InterfaceTheme> themes = {
        {"zel_neon", "#11111f", "#1a1a2e", "#2a2a4e", "#3a3a6e", "#e94560", "#30304d", "#ffffff"},
        {"graphite", "#24262a", "#303237", "#41444b", "#555961", "#58a6d8", "#565a62", "#f2f4f6"},
        {"cream", "#e9ddc8", "#d9c9b0", "#b59a78", "#a88762", "#9b4a39", "#b9a382", "#282018"},
        {"walnut", "#2f251f", "#433229", "#624535", "#765342", "#d68b4e", "#765847", "#f7e8d5"},
        {"ocean", "#172936", "#213b4d", "#2b5268", "#386a82", "#58c4c7", "#426a7d", "#edf8f8"},
        {"burgundy", "#2d1d29", "#442738", "#63364e", "#7d4661", "#e76f9a", "#80506a", "#fff0f5"},
        {"forest", "#1c2b25", "#294235", "#3c604b", "#4e775d", "#8fcf88", "#557b60", "#eef8ec"},
        {"lavender", "#29233a", "#3b3154", "#54446f", "#695789", "#c8a7ef", "#786793", "#f5efff"},
        {"sand", "#40382d", "#564a3a", "#766249", "#8c7658", "#e2be73", "#927b59", "#fff7e5"},
        {"slate", "#29323b", "#394650", "#50616d", "#627783", "#9cc8e1", "#70818c", "#f0f7fa"},
        {"midnight", "#202733", "#2d3a4c", "#40536a", "#526b88", "#86bdf2", "#617994", "#edf6ff"},
        {"amber", "#3a3022", "#51412c", "#765b36", "#8d7045", "#f1b84b", "#a18250", "#fff4dd"},
        {"jade", "#21342e", "#2e4c42", "#416b5b", "#548271", "#83d6af", "#689987", "#edf9f2"},
        {"orchid", "#35283b", "#4b3855", "#684c76", "#7d5d8c", "#e3a8ee", "#9470a2", "#fff0ff"},
        {"steel", "#2e3135", "#42474d", "#5a626a", "#717b85", "#b6c7d7", "#84909a", "#f3f6f8"},
    };
    return themes;
}

QStringList keys()
{
    QStringList out;
    for (const InterfaceTheme &t : all())
        out << t.key;
    return out;
}

bool isKnown(const QString &key)
{
    return keys().contains(key);
}

// Callers can pass a stored key without calling isKnown first, since some theme is always
// returned.
const InterfaceTheme &byKey(const QString &key)
{
    for (const InterfaceTheme &t : all())
        if (t.key == key)
            return t;
    return all().first();
}

QString defaultKey()
{
    return QStringLiteral("graphite");
}

std::optional<Role> roleOf(const QString &colour)
{
    const QString c = colour.trimmed().toLower();
    // These fixed colours belong to no row of the table, so they are tested separately. With the
    // graphite theme "#242447" becomes that theme's button colour "#41444b", and "#34345d" its
    // hover colour "#555961".
    if (c == QLatin1String("#555555") || c == QLatin1String("#242447"))
        return Role::Button;
    if (c == QLatin1String("#6a6a82") || c == QLatin1String("#34345d"))
        return Role::Hover;
    // zel_neon comes first in the table, so its colours win over any coincidence.
    for (const InterfaceTheme &t : all()) {
        if (c == t.panel)
            return Role::Panel;
        if (c == t.button)
            return Role::Button;
        if (c == t.hover)
            return Role::Hover;
        if (c == t.accent)
            return Role::Accent;
        if (c == t.border)
            return Role::Border;
    }
    return std::nullopt;
}

QString colourFor(Role role, const InterfaceTheme &theme)
{
    switch (role) {
    case Role::Panel: return theme.panel;
    case Role::Button: return theme.button;
    case Role::Hover: return theme.hover;
    case Role::Accent: return theme.accent;
    case Role::Border: return theme.border;
    }
    // Reached only for a value outside the enum, since the switch covers every role.
    return theme.panel;
}

// Because every theme is searched, the caller need not know which theme painted the widget: the
// graphite accent "#58a6d8" turns into "#9b4a39" for cream.
std::optional<QString> recolour(const QString &colour, const InterfaceTheme &theme)
{
    const auto role = roleOf(colour);
    if (!role)
        return std::nullopt;
    return colourFor(*role, theme);
}

QString controlStyleSheet(const InterfaceTheme &t)
{
    // The numbers in the text follow the argument list at the end: 1 text, 2 button, 3 border, 4
    // panel, 5 hover, 6 accent. Disabled controls use the hover colour for their text. A checked
    // indicator gets a thick border in the button colour, which leaves the accent visible as a
    // mark in the middle.
    return QStringLiteral(
               "QCheckBox, QRadioButton { color: %1; background: transparent; spacing: 6px; }"
               "QCheckBox:disabled, QRadioButton:disabled { color: %5; }"
               "QCheckBox::indicator, QRadioButton::indicator { width: 13px; height: 13px; border: 1px solid %3;"
               " background-color: %2; }"
               "QCheckBox::indicator { border-radius: 3px; } QRadioButton::indicator { border-radius: 7px; }"
               "QCheckBox::indicator:checked, QRadioButton::indicator:checked { background-color: %6;"
               " border: 3px solid %2; }"
               "QComboBox, QSpinBox, QDoubleSpinBox { color: %1; background-color: %2; border: 1px solid %3;"
               " border-radius: 4px; padding: 2px 6px; }"
               "QComboBox:disabled, QSpinBox:disabled, QDoubleSpinBox:disabled { color: %5; }"
               "QComboBox QAbstractItemView { color: %1; background-color: %4; border: 1px solid %3;"
               " selection-background-color: %6; selection-color: %1; }")
        .arg(t.text, t.button, t.border, t.panel, t.hover, t.accent);
}

}  // namespace InterfaceThemes
