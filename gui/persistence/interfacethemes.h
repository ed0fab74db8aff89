#pragma once
// The fifteen interface colour themes and the re-colouring rule that maps a widget's
// current colour onto the corresponding colour of another theme.

#include <QString>
#include <QStringList>

#include <optional>

struct InterfaceTheme {
    QString key;
    QString root, panel, button, hover, accent, border, text;
};

namespace InterfaceThemes {
const QList<InterfaceTheme> &all();
QStringList keys();
bool isKnown(const QString &key);
// The theme of key; unknown keys fall back to "zel_neon".
const InterfaceTheme &byKey(const QString &key);
QString defaultKey();  // "graphite"

enum class Role { Panel, Button, Hover, Accent, Border };
// Which role a colour plays (the zel_neon base colours, the legacy extras and every
// theme's own colours are recognised); nullopt for a colour left alone.
std::optional<Role> roleOf(const QString &colour);
// The new colour for a widget currently painted in colour, or nullopt to keep it.
std::optional<QString> recolour(const QString &colour, const InterfaceTheme &theme);
QString colourFor(Role role, const InterfaceTheme &theme);
// Style sheet of the form controls (check boxes, radio buttons, combo boxes with their
// lists, spin boxes, sliders' labels) in a theme: text in the theme's text colour, fields
// in its button and border colours, so light themes get dark text.
QString controlStyleSheet(const InterfaceTheme &theme);
}  // namespace InterfaceThemes
