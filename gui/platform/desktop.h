#pragma once
// Opening a local file or page with the user's default program (the system browser for
// HTML). The path is handed over as one argument, never through a shell.

#include <QString>

namespace Desktop {
// Starts the opener detached; false with *error when it cannot be started.
bool openWithDefaultProgram(const QString &pathOrUrl, QString *error);
}
