// Runs the real program on an X display and photographs its book windows: the settings
// window's books tab, the Polyglot converter after a failed and a successful run, and the
// opening study window beside the board with its arrows.
// Usage: book_screenshots OUT_DIR

#include "waitfor.h"
#include "widgets/bookwidgets.h"
#include "widgets/settingswindow.h"
#include "app/zelchessgui.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {
QString g_out;
bool g_ok = true;

void shot(QWidget *w, const QString &name)
{
    QTest::qWait(250);
    const QString path = QDir(g_out).filePath(name + QStringLiteral(".png"));
    const bool ok = w && w->grab().save(path, "PNG");
    g_ok = g_ok && ok;
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
}

void screen(const QString &name)
{
    QTest::qWait(250);
    const QString path = QDir(g_out).filePath(name + QStringLiteral(".png"));
    const bool ok = QGuiApplication::primaryScreen()->grabWindow(0).save(path, "PNG");
    g_ok = g_ok && ok;
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
}

bool convert(BookConverterWindow *c, const QString &input)
{
    c->inputField()->setText(input);
    QSignalSpy done(c, &BookConverterWindow::finishedRun);
    c->convertButton()->click();
    return done.wait(120000);
}
}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: book_screenshots OUT_DIR\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_out);
    QTemporaryDir base;
    LaunchOptions options;
    options.baseDir = base.path();
    options.resourceDir = QString::fromUtf8(ZEL_STAGE_DIR);
    options.player = QStringLiteral("Ada");
    QElapsedTimer launch;
    launch.start();
    ZELChessGUI window(options, launch);
    if (!waitFor([&] { return window.isVisible(); }, 20000)) {
        std::fprintf(stderr, "the main window did not show\n");
        return 1;
    }
    window.move(0, 0);
    QTest::qWait(500);

    // The books tab.
    window.open_settings();
    auto *settings = window.findChild<SettingsWindow *>();
    auto *tab = settings ? settings->findChild<BooksSettingsTab *>() : nullptr;
    if (!tab) {
        std::fprintf(stderr, "no books tab\n");
        return 1;
    }
    settings->tabs()->setCurrentWidget(tab);
    shot(settings, QStringLiteral("books_tab"));

    // The converter: a file that is no book, then the small GNU Chess book.
    tab->convertButton()->click();
    auto *converter = window.findChild<BookConverterWindow *>();
    if (!converter) {
        std::fprintf(stderr, "no converter window\n");
        return 1;
    }
    converter->outputField()->setText(base.path() + QStringLiteral("/books/converted.zbk"));
    converter->show();
    g_ok = convert(converter, QStringLiteral(ZEL_SOURCE_DIR "/README.md")) && g_ok;
    shot(converter, QStringLiteral("converter_error"));
    g_ok = convert(converter, QStringLiteral(ZEL_SOURCE_DIR "/tests/data/polyglot/gnuchess-smallbook.bin")) && g_ok;
    shot(converter, QStringLiteral("converter_done"));
    shot(settings, QStringLiteral("books_tab_after_conversion"));
    converter->close();
    QTest::qWait(200);

    // The opening study from the tab (the settings window closes when it starts).
    tab->studyButton()->click();
    auto *study = window.findChild<OpeningStudyWindow *>();
    if (!study) {
        std::fprintf(stderr, "no study window\n");
        return 1;
    }
    QTest::qWait(200);  // the program places it beside the board
    shot(study, QStringLiteral("study_window_start"));
    if (!study->candidateButtons().isEmpty())
        study->candidateButtons().first()->click();
    QTest::qWait(300);
    shot(study, QStringLiteral("study_window"));
    shot(&window, QStringLiteral("study_board"));
    screen(QStringLiteral("study_screen"));
    study->close();
    window.close();
    return g_ok ? 0 : 1;
}
