// Helper for tst_settings: saves the settings file in a loop until killed.
#include "persistence/settings.h"

#include <QCoreApplication>
#include <QJsonArray>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    SettingsStore store(QString::fromLocal8Bit(argv[1]));
    Settings s;
    for (int i = 0; i < 3000; ++i)
        s.player_history.append(QJsonObject{{"opponent", QStringLiteral("Velmar %1").arg(i)}, {"result", "win"}});
    for (qint64 n = 0;; ++n) {
        s.threads = int(n % 8) + 1;
        store.save(s, {});
    }
}
