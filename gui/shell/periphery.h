#pragma once
// Small services around the main window: the help page for a language, the licence
// texts shipped with the program, and the update check (there is no update service: it
// reports so and never touches the network).

#include <QList>
#include <QPair>
#include <QString>

namespace Periphery {
// The help page of language in helpDir ("help_<code>.html"), else the English one; empty
// when neither exists.
QString helpPage(const QString &helpDir, const QString &language);
// (title, text) of every licence file in licenceDir ("*.txt", sorted), then the system's
// copies of the licences they name when present.
QList<QPair<QString, QString>> licenceTexts(const QString &licenceDir);
// The update check: the message key of its answer. No update service is configured for
// this program, so the answer is always "no_update_service".
QString checkForUpdates();
}  // namespace Periphery
