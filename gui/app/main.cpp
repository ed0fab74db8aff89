// ZEL Tavrel Chess: the program's entry.
#include "platform/memoryinfo.h"
#include "widgets/programlook.h"
#include "zelchessgui.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>

int main(int argc, char *argv[])
{
    // The arena limit comes before the QApplication and the window with its engines, so it is
    // already set when they allocate.
    MemoryInfo::limitAllocatorArenas();
    QElapsedTimer launchClock;
    launchClock.start();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZEL_Tavrel_Chess"));
    QApplication::setApplicationVersion(QStringLiteral(ZEL_GUI_VERSION));
    applyProgramLook(app);

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption baseDir("base-dir", "Folder for settings, profiles and logs.", "dir");
    const QCommandLineOption engine("engine", "The playing and analysis engine to start.", "path");
    const QCommandLineOption engineArgs("engine-args", "Parameters for that engine.", "text");
    const QCommandLineOption player("player", "Start without dialogs, creating this profile if none exists.", "name");
    const QCommandLineOption quitAfter("quit-after-ms", "Close this long after the main window shows.", "ms");
    const QCommandLineOption report("startup-report", "Print start-up time and memory on standard output.");
    const QCommandLineOption screenshot("screenshot", "Save the main window as a PNG file, then close.", "file");
    parser.addOptions({baseDir, engine, engineArgs, player, quitAfter, report, screenshot});
    parser.addPositionalArgument("file", "A PGN file to open (as a file manager's \"Open with\" passes it).",
                                 "[file.pgn]");
    // process() ends the program itself for --help or an unknown option, so neither case gets as
    // far as building the window or starting an engine.
    parser.process(app);

    LaunchOptions options;
    options.baseDir = parser.value(baseDir);
    options.enginePath = parser.value(engine);
    options.enginePlayerArgs = parser.value(engineArgs);
    options.player = parser.value(player);
    // Minus one stands for "stay open", because 0 has to remain a usable delay: it closes the
    // window as soon as the event loop gets to it.
    options.quitAfterMs = parser.isSet(quitAfter) ? parser.value(quitAfter).toInt() : -1;
    options.startupReport = parser.isSet(report);
    options.screenshot = parser.value(screenshot);
    // Only the first positional argument counts. It is made absolute while the current folder is
    // still the one the path was given against.
    if (!parser.positionalArguments().isEmpty())
        options.pgnFile = QFileInfo(parser.positionalArguments().constFirst()).absoluteFilePath();
    // Only the options that choose the data folder and the engine are carried into a restart, so a
    // restarted program does not open the PGN file again, take a screenshot or quit after a delay.
    // "--base-dir D" adds the two entries "--base-dir" and "D".
    for (const QCommandLineOption *o : {&baseDir, &engine, &engineArgs})
        if (parser.isSet(*o))
            options.restartArgs << QStringLiteral("--") + o->names().first() << parser.value(*o);

    ZELChessGUI window(options, launchClock);
    return app.exec();
}
