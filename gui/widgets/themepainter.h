#pragma once
// Painting widgets in the program's colours and re-painting them in an interface theme.
// Each styled widget remembers its base colours in dynamic properties, so a theme change
// maps them through InterfaceThemes::recolour.

#include "persistence/interfacethemes.h"

#include <QString>

class QWidget;

namespace ThemePainter {
// Marks w as a panel with background bg (and optional border colour).
void panel(QWidget *w, const QString &bg, const QString &border = {});
// Marks w as a button with background bg and hover colour (text colour fg).
void button(QWidget *w, const QString &bg, const QString &hover, const QString &fg = QStringLiteral("#ffffff"));
// Marks a label's text colour and font size/weight.
void label(QWidget *w, const QString &fg, int pointSize = 0, bool bold = false, bool italic = false);
// Text boxes (line edits, text views).
void textBox(QWidget *w, const QString &bg = QStringLiteral("#1a1a2e"));
// Re-paints every marked widget below root in theme (skips widgets marked "zelNoTheme").
void apply(QWidget *root, const InterfaceTheme &theme);
// Gives widgets whose text carries symbol or emoji characters a font that has them;
// each change is reported through log.
void assignGlyphFonts(QWidget *root, const std::function<void(const QString &)> &log);
}  // namespace ThemePainter
