// layout_shots STAGE_DIR OUT_DIR LANGUAGE THEME SIZE [PGN]
// The main window on the screen it is started on, for looking at its layout: SIZE is
// "start" (as the program opens), "maximized" or "small" (1000 x 600). Saves, with the
// prefix OUT_DIR/<LANGUAGE>_<THEME>_<SIZE>_: the window at start and the whole screen
// (frame included), the window during a game of 30 moves, five result windows over it, and
// the move list of a loaded annotated game (the first game of PGN with comments, NAGs,
// review classes and a variation added) in the compact and the fixed format. Prints the
// window's geometry and every clipped text, overlapping column or part off the screen
// ("PROBLEM ..."); the exit status is the number of problems found (at most 100).
#include "app/zelchessgui.h"
#include "persistence/pgnreader.h"
#include "persistence/pgnwriter.h"
#include "persistence/languagecatalog.h"
#include "widgets/boardwidget.h"
#include "widgets/clockwidget.h"
#include "widgets/gamecolumn.h"
#include "widgets/gamefilesservices.h"
#include "widgets/gameresultdialog.h"
#include "widgets/movelistview.h"

#include <QAbstractButton>
#include "widgets/programlook.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// Set once in main() before any image is taken; save() and saveScreen() append the step's name and
// ".png". With OUT_DIR "shots", language "en", theme "dark" and size "small" it is
// "shots/en_dark_small_", so save(w, "game") writes "shots/en_dark_small_game.png".
QString g_prefix;
// Raised by problem() and read by Steps::run() for the exit status. An image that could not be
// saved prints FAILED but does not count here.
int g_problems = 0;

// The checks all report through here, which keeps the printed PROBLEM lines and the exit status in
// step.
void problem(const QString &what)
{
    ++g_problems;
    std::printf("PROBLEM %s\n", qPrintable(what));
}

// grab() renders the widget itself, so the picture has no window frame and does not show other
// windows lying over it. A null widget is not dereferenced: it counts as a failed save.
void save(QWidget *w, const QString &name)
{
    const QString path = g_prefix + name + QStringLiteral(".png");
    const bool ok = w && w->grab().save(path, "PNG");
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
}

// Takes what the primary screen shows, with window frames and overlapping windows, which save()
// cannot give. Where the platform does not allow screen grabs the pixmap is empty, its save fails
// and the line says FAILED.
void saveScreen(const QString &name)
{
    const QString path = g_prefix + name + QStringLiteral(".png");
    QScreen *s = QGuiApplication::primaryScreen();
    const bool ok = s && s->grabWindow(0).save(path, "PNG");
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
}

// Width and height come first, then the position: a 1000 x 600 rectangle at (0, 30) gives
// "1000x600+0+30". A negative position keeps its sign after the plus, as in "+-8".
QString rectText(const QRect &r)
{
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// Every visible text of root that is narrower than it needs, or reaches out of root (the
// plates' name and captured pieces shorten themselves with "…" on purpose).
void checkTexts(QWidget *root, const QString &where)
{
    const QRect inside = root->rect();
    // The search goes through all levels of children, so each position is mapped into root's
    // coordinates before it is compared with root's own rectangle.
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // Visibility is asked relative to root, so hidden pages and collapsed parts are left out,
        // while the answer does not depend on root itself being on the screen.
        if (!w->isVisibleTo(root) || w->width() <= 0)
            continue;
        const QRect r(w->mapTo(root, QPoint(0, 0)), w->size());
        QString text;
        int needed = 0;
        // Labels that wrap their words are left out because their text may take several lines and
        // its one-line width says nothing. Empty labels and labels showing a picture have no text
        // to measure.
        if (auto *l = qobject_cast<QLabel *>(w); l && !l->wordWrap() && !l->text().isEmpty() && l->pixmap().isNull()) {
            text = l->text();
            needed = l->fontMetrics().horizontalAdvance(text);
        } else if (auto *b = qobject_cast<QAbstractButton *>(w); b && !b->text().isEmpty()) {
            text = b->text();
            // A button must hold its text plus 8 px. With a text of 60 px needed is 68, and the
            // test below allows one pixel less, so 67 px pass and 66 px are reported.
            needed = b->fontMetrics().horizontalAdvance(text) + 8;
        } else {
            continue;
        }
        // A widget gives at most one problem, because the width is looked at only when the
        // position is right. Names starting with "plate" are excused from the width test alone;
        // they must still lie inside root.
        if (!inside.contains(r))
            problem(QStringLiteral("%1: \"%2\" at %3 reaches out of %4").arg(where, text, rectText(r), rectText(inside)));
        else if (w->width() + 1 < needed && !w->objectName().startsWith(QLatin1String("plate")))
            problem(QStringLiteral("%1: \"%2\" is %3 px wide, needs %4").arg(where, text).arg(w->width()).arg(needed));
    }
}

// Called for one state of the window, named by step, which starts each message. The checks go from
// the outside in: the window on the screen, the columns in the window, the columns against each
// other, the clocks, and last the texts of each column.
void report(ZELChessGUI &window, const QString &step)
{
    QScreen *screen = window.screen();
    const QRect avail = screen->availableGeometry();
    std::printf("%s: screen %s available %s, window %s frame %s%s\n", qPrintable(step),
                qPrintable(rectText(screen->geometry())), qPrintable(rectText(avail)),
                qPrintable(rectText(window.geometry())), qPrintable(rectText(window.frameGeometry())),
                window.isMaximized() ? " (maximised)" : "");
    // The frame is compared, not the client area, so a title bar pushed under a panel or off the
    // screen is found even when the contents fit.
    if (!avail.contains(window.frameGeometry()))
        problem(step + QStringLiteral(": the window is not inside the screen's free area"));
    GameColumn *column = window.gameColumn();
    QWidget *controls = window.controlsPanel().widget, *info = window.informationPanel().widget;
    const QRect central = window.centralWidget()->rect();
    // geometry() is relative to a widget's parent. The comparisons with the central rectangle and
    // among the three parts therefore hold as long as the columns are direct children of the
    // central widget.
    const QRect parts[] = {controls->geometry(), column->geometry(), info->geometry()};
    std::printf("  columns: controls %d, board %d, information %d; board %d px; move list %dx%d\n",
                parts[0].width(), parts[1].width(), parts[2].width(),
                column->board()->width(), window.informationPanel().moveList->width(),
                window.informationPanel().moveList->height());
    for (const QRect &r : parts)
        if (!central.contains(r))
            problem(step + QStringLiteral(": a column at %1 is outside the window").arg(rectText(r)));
    // Columns that merely touch do not overlap: one at x 0 with a width of 300 covers the pixels 0
    // to 299, so a neighbour starting at 300 passes.
    if (parts[0].intersects(parts[1]) || parts[1].intersects(parts[2]) || parts[0].intersects(parts[2]))
        problem(step + QStringLiteral(": columns overlap"));
    // The clock gets a test of its own without the one pixel of tolerance that checkTexts()
    // grants. Its label is found by comparing texts with time_text(); a plate without such a label
    // is passed over.
    for (Side s : {Side::White, Side::Black}) {
        ClockWidget *plate = column->plate(s);
        const QString time = plate->time_text();
        QLabel *timeLabel = nullptr;
        for (QLabel *l : plate->findChildren<QLabel *>())
            if (l->text() == time)
                timeLabel = l;
        if (!timeLabel)
            continue;
        const QRect r(timeLabel->mapTo(plate, QPoint(0, 0)), timeLabel->size());
        if (!plate->rect().contains(r) || timeLabel->width() < timeLabel->fontMetrics().horizontalAdvance(time))
            problem(step + QStringLiteral(": the clock \"%1\" is cut (%2 in a plate of %3)").arg(time, rectText(r),
                                                                                          rectText(plate->rect())));
    }
    // Each column is its own root here, so a text that sticks out into the neighbouring column is
    // a problem although it is still inside the window.
    checkTexts(controls, step + QStringLiteral(" controls"));
    checkTexts(info, step + QStringLiteral(" information"));
    checkTexts(column, step + QStringLiteral(" board column"));
}

// A queue of actions run one after another from the event loop. A delay starts when the previous
// step has returned, so layout, painting and the program's own timers get their turn in between.
// The object must live until the queue is empty, since the timers hold a pointer to it; here it is
// a local of main(), which stays in app.exec().
struct Steps {
    QList<QPair<int, std::function<void()>>> list;
    // The delay is the wait before f, not after it.
    void add(int delayMs, std::function<void()> f) { list.push_back({delayMs, std::move(f)}); }
    // Arms one timer per call, and the timer calls run() again after its step, so two steps cannot
    // overlap. An empty list ends the program. The count is capped because Unix keeps only the low
    // 8 bits of an exit status, and 256 problems would read as success.
    void run()
    {
        if (list.isEmpty()) {
            QCoreApplication::exit(std::min(g_problems, 100));
            return;
        }
        // Taken off the list and copied into the timer's function before it runs, so a step may
        // itself add further steps without disturbing the one in progress.
        auto step = list.takeFirst();
        QTimer::singleShot(step.first, [this, step] {
            step.second();
            run();
        });
    }
};

// The game with words, NAGs, review classes and a variation among its commands.
QByteArray annotate(PgnGame game)
{
    int ply = 0;
    const char *words[] = {"A solid choice.", "The critical line.", "Preparing the break.", "Safer was castling first."};
    // The different periods make the marks fall both alone and together: ply 7 has words only, ply
    // 18 a NAG and a class, ply 42 words and a class, ply 66 two class tags.
    for (const PgnNode *n : game.mainLine()) {
        auto *node = const_cast<PgnNode *>(n);
        ++ply;
        // The division picks the sentence: ply 7 takes the second, 14 the third, 21 the fourth and
        // 28 the first again. The words go before any comment the move already has.
        if (ply % 7 == 0)
            node->comment = QString::fromLatin1(words[(ply / 7) % 4]) + QLatin1Char(' ') + node->comment;
        if (ply % 9 == 0)
            node->nags << 5;
        if (ply % 13 == 0)
            node->nags << 2 << 16;
        if (ply % 6 == 0)
            node->comment += QStringLiteral(" [%zelclass review_inaccuracy]");
        if (ply % 11 == 0)
            node->comment += QStringLiteral(" [%zelclass review_best]");
    }
    return pgn::writeGame(game).toUtf8();
}

}  // namespace

// Prepares a throwaway program folder, builds the real main window on it and queues the steps.
// Most steps capture main()'s locals by reference, which is valid because they run inside
// app.exec(), before main() returns. Bad arguments or an unreadable PGN end with status 2, the
// same number that two layout problems give.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    applyProgramLook(app);
    if (argc < 6) {
        std::fprintf(stderr, "usage: layout_shots STAGE_DIR OUT_DIR LANGUAGE THEME start|maximized|small [PGN]\n");
        return 2;
    }
    const QString stage = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QString language = QString::fromLocal8Bit(argv[3]);
    const QString theme = QString::fromLocal8Bit(argv[4]);
    const QString size = QString::fromLocal8Bit(argv[5]);
    // Saving a picture does not create folders, so the output folder has to exist before the first
    // step.
    QDir().mkpath(out);
    g_prefix = QDir(out).filePath(QStringLiteral("%1_%2_%3_").arg(language, theme, size));

    PgnGame source;
    if (argc > 6) {
        PgnReadResult read;
        QString ioError;
        if (!pgn::readFile(QString::fromLocal8Bit(argv[6]), &read, &ioError) || read.games.empty()) {
            std::fprintf(stderr, "cannot read %s: %s\n", argv[6], qPrintable(ioError));
            return 2;
        }
        source = std::move(read.games.front());
    }
    // The folder is deleted with this object at the end of main(), settings and annotated game
    // included, so each run starts from the settings written here and not from what an earlier run
    // left.
    QTemporaryDir base;
    {
        // The inner block closes the file, and so writes out its buffer, before the window is
        // built with this base folder.
        QFile settings(QDir(base.path()).filePath(QStringLiteral("zel_settings.json")));
        if (settings.open(QIODevice::WriteOnly))
            settings.write(QStringLiteral("{\"appearance_defaults_override\": 2, \"interface_theme\": \"%1\", "
                                          "\"language\": \"%2\"}\n")
                               .arg(theme, language)
                               .toUtf8());
    }
    const QString annotatedPath = QDir(base.path()).filePath(QStringLiteral("annotated.pgn"));
    if (!source.mainLine().empty()) {
        QFile f(annotatedPath);
        if (f.open(QIODevice::WriteOnly))
            f.write(annotate(source));
    }

    LaunchOptions options;
    options.resourceDir = stage;
    options.baseDir = base.path();
    options.player = QStringLiteral("Shots");
    QElapsedTimer clock;
    clock.start();
    ZELChessGUI window(options, clock);
    GameController *g = window.game();

    Steps steps;
    // The window first has 1.8 s to open in its own way. "start" matches neither branch and keeps
    // that size, as would any other word.
    steps.add(1800, [&] {
        if (size == QLatin1String("maximized"))
            window.showMaximized();
        else if (size == QLatin1String("small"))
            window.resize(1000, 600);
    });
    // The wait follows the change of size, so the first report and pictures come 1.2 s after it,
    // when the new layout has had time to settle.
    steps.add(1200, [&] {
        report(window, QStringLiteral("start"));
        save(&window, QStringLiteral("start"));
        saveScreen(QStringLiteral("start_screen"));
        // Thirty moves of a game between two people.
        g->on_mode_changed(QStringLiteral("human_vs_human"));
        g->start_new_game();
        // A second board kept beside the program's own: uci() needs the position before the move
        // to write it, so the move is sent first and pushed afterwards.
        ChessBoard b = source.startBoard();
        int plies = 0;
        for (const PgnNode *n : source.mainLine()) {
            // 60 plies are 30 moves of each side; a shorter game just ends earlier.
            if (plies++ >= 60)
                break;
            g->execute_uci(b.uci(n->move), false);
            b.push(n->move);
        }
    });
    steps.add(800, [&] {
        report(window, QStringLiteral("game"));
        save(&window, QStringLiteral("game"));
    });
    // Except for name, which goes into the file name, the strings are keys of the language
    // catalogue. valueKey and value are null when the message has no placeholder; otherwise the
    // translated value is put in, so a draw by "stalemate" shows that reason in the chosen
    // language.
    struct Result {
        const char *name, *titleKey, *messageKey, *valueKey, *value;
        GameResultView::Mood mood;
    };
    static const Result results[] = {
        {"result_win_mate", "checkmate", "you_win_mate", nullptr, nullptr, GameResultView::Win},
        {"result_loss_time", "loss_on_time", "you_lose_time", nullptr, nullptr, GameResultView::Loss},
        {"result_resigned", "resignation_result", "you_resigned", nullptr, nullptr, GameResultView::Loss},
        {"result_draw_stalemate", "draw", "draw_reason", "reason", "stalemate", GameResultView::Neutral},
        {"result_draw_repetition", "draw", "draw_reason", "reason", "threefold_repetition", GameResultView::Neutral},
    };
    // The steps have no delay while each dialog stays for 300 ms, so several may be open at once.
    // The 600 ms before the next step outlast the last dialog. r is copied into the function, as
    // the loop is long over when it runs.
    for (const Result &r : results)
        steps.add(0, [&window, &language, r] {
            const LanguageCatalog &cat = LanguageCatalog::instance();
            TrValues values;
            if (r.valueKey)
                values.insert(QString::fromLatin1(r.valueKey), cat.tr(language, QString::fromLatin1(r.value)));
            GameResultView v;
            v.title = cat.tr(language, QString::fromLatin1(r.titleKey));
            v.message = cat.tr(language, QString::fromLatin1(r.messageKey), values);
            v.summary = QStringLiteral("%1: Shots — CSR 1500 → 1512 (+12) · Class C\n%2: Velmar — CSR 1250 · Class D")
                            .arg(cat.tr(language, "white"), cat.tr(language, "black"));
            v.ratingLine = QStringLiteral("CSR 1500 → 1512 (+12)");
            v.mood = r.mood;
            auto *dialog = new GameResultDialog(v, cat.tr(language, "game_result"), cat.tr(language, "ok"), &window);
            window.apply_interface_theme(dialog, false);
            dialog->show();
            // Moved after show(), when the layout has given the dialog its real size; its half
            // width and half height are what centre it on the window.
            dialog->move(window.geometry().center() - QPoint(dialog->width() / 2, dialog->height() / 2));
            QCoreApplication::processEvents();
            // The dialog is the timer's context object, so if it were destroyed first the function
            // would not be called with a dangling pointer.
            QTimer::singleShot(300, dialog, [dialog, r] {
                checkTexts(dialog, QString::fromLatin1(r.name));
                if (!dialog->screen()->availableGeometry().contains(dialog->frameGeometry()))
                    problem(QString::fromLatin1(r.name) + QStringLiteral(": off the screen"));
                save(dialog, QString::fromLatin1(r.name));
                dialog->accept();
                // Deletion is put off to the event loop because this function still runs on a
                // timer bound to the dialog.
                dialog->deleteLater();
            });
        });
    steps.add(600, [&] {
        saveScreen(QStringLiteral("game_screen"));
        // Without moves in the source game no annotated file was written, and the running game
        // stays on the board for the remaining steps.
        if (!QFile::exists(annotatedPath))
            return;
        GameFilesServices *files = window.gameFiles();
        g->resign_game();
        files->load_pgn_path(annotatedPath);
        const auto line = files->browser().game().mainLine();
        // Index 39 is ply 40, Black's 20th move when White began, which puts the selection in the
        // middle of the list. A game of 40 plies or fewer keeps the selection it had after
        // loading.
        if (line.size() > 40)
            files->select_pgn_node(line[39]);
    });
    for (bool fixed : {false, true})
        steps.add(700, [&window, fixed] {
            // Assigning the setting changes a value only; update_moves_text() rebuilds the list
            // from it, and the events are processed before the new layout is measured.
            window.session()->settings().pgn_fixed_format = fixed;
            window.gameFiles()->update_moves_text();
            QCoreApplication::processEvents();
            const QString name = fixed ? QStringLiteral("annotated_fixed") : QStringLiteral("annotated_compact");
            report(window, name);
            save(&window, name);
            save(window.informationPanel().widget, name + QStringLiteral("_list"));
        });
    // The last step: when it returns, run() finds the list empty and ends the event loop with the
    // number of problems.
    steps.add(0, [&] {
        std::printf("problems: %d\n", g_problems);
        std::fflush(stdout);
        window.session()->settings().pgn_fixed_format = false;
        window.close();
    });
    steps.run();
    return app.exec();
}
