#pragma once
// The settings window's choices of the program's look and its log, as the settings keep
// them: the layout-and-style reset, an interface theme, the program log's switch and size.
// No widget: the main window applies the result.

#include <QString>

struct Settings;

namespace lookchoices {
// The board theme, pieces, border, highlights, move speed, legal-move and threat marks,
// the interface theme and the column order back to the program's defaults. Everything
// else (players, clocks, engines, language, window) stays.
void resetLayoutAndStyle(Settings &s);
// An unknown theme key is the default theme ("zel_neon").
void chooseInterfaceTheme(Settings &s, const QString &key);
// The log's size is kept within 1 to 500 MB.
void setProgramLog(Settings &s, bool enabled, int maxMb);
}  // namespace lookchoices
