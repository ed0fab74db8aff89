// career_shots --state FILE --out DIR [--assets DIR] [--theme KEY] [--language CODE]
//              [--piece-set NAME] [--csr N]
// Pictures of the career progress window, the introduction of the current event and the
// result window of the last one, drawn from a career state file.
#include "competitions/career.h"
#include "base/jsonfile.h"
#include "persistence/languagecatalog.h"
#include "persistence/interfacethemes.h"
#include "widgets/careerwindows.h"
#include "widgets/themepainter.h"
#include "widgets/uitext.h"

#include "widgets/programlook.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTimer>

#include <cstdio>

namespace {
// Themes and shows the widget, lets it settle, then saves what it draws. The widget stays open and
// still belongs to the caller.
bool shot(QWidget *w, const InterfaceTheme &theme, const QString &path)
{
    ThemePainter::apply(w, theme);
    w->show();
    // Showing a widget queues layout and paint events, and handling those can queue more. Several
    // rounds let the layout settle before the grab.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const bool ok = w->grab().save(path, "PNG");
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    return ok;
}
}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    applyProgramLook(app);
    QCommandLineParser p;
    p.addOption({"state", "career_state.json to show.", "file"});
    p.addOption({"out", "Output folder.", "dir", "screenshots"});
    // applicationDirPath needs the application object, which is why app is created before the
    // options are declared.
    p.addOption({"assets", "The assets folder.", "dir", QCoreApplication::applicationDirPath() + "/assets"});
    p.addOption({"theme", "Interface theme key.", "key", "graphite"});
    p.addOption({"language", "Language code.", "code", "en"});
    p.addOption({"piece-set", "Piece set of the trophies.", "name", "cardinal"});
    p.addOption({"csr", "The player's CSR.", "n", "500"});
    p.process(app);
    const QString out = p.value("out");
    QDir().mkpath(out);
    const QString assets = p.value("assets");
    LanguageCatalog::instance().load_external_language_catalogues(assets + "/languages");
    // Set before any window is built, since tr below asks for the current language at every call.
    UiText::setLanguage(p.value("language"));
    const InterfaceTheme &theme = InterfaceThemes::byKey(p.value("theme"));
    const CareerTr tr = [](const QString &key, const TrValues &v) {
        return LanguageCatalog::instance().tr(UiText::language(), key, v);
    };

    // Without --state this stays a default state, and the progress window is drawn from that.
    CareerState state;
    if (p.isSet("state")) {
        QString error;
        const auto doc = readJsonFile(p.value("state"), &error);
        if (!doc || !doc->isObject()) {
            std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(p.value("state")), qPrintable(error));
            return 1;
        }
        state = CareerState::fromJson(doc->toObject());
    }
    const int csr = p.value("csr").toInt();
    bool ok = true;
    CareerProgressWindow progress({state, csr, assets, p.value("piece-set"), tr});
    // &= on bools still evaluates the right side, so a failed picture does not keep the later ones
    // from being taken; && would skip them.
    ok &= shot(&progress, theme, QDir(out).filePath("career_progress.png"));
    // Without a current event there is nothing to introduce, and the picture is left out without
    // counting as a failure.
    if (state.current_event) {
        QDialog *intro = makeCareerIntroDialog(*state.current_event, csr, assets + "/flags", tr, nullptr);
        ok &= shot(intro, theme, QDir(out).filePath("career_intro.png"));
        // The dialog was made with a null parent, so nothing else deletes it.
        delete intro;
    }
    // New files are written for the last history entry alone; an empty history has no last entry
    // to read.
    if (!state.history.isEmpty()) {
        const QJsonObject h = state.history.last().toObject();
        QDialog *result = makeCareerResultDialog(h.value("outcome").toString(), h.value("name").toString(),
                                                 h.value("rank").toInt(), tr, nullptr);
        ok &= shot(result, theme, QDir(out).filePath("career_result.png"));
        delete result;
    }
    // One failed picture is enough for exit code 1, so a calling script can notice it.
    return ok ? 0 : 1;
}
