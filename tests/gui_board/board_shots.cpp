// Pictures of the board's parts for review and the screenshot script: the board with
// its evaluation bar (a game in progress with the last-move arrow, hand-drawn and
// analysis arrows), the promotion dialog and the set-up editor, for one theme and set.
//
// Usage: board_shots ASSETS_DIR OUT_DIR THEME PIECE_SET
#include "persistence/languagecatalog.h"
#include "persistence/settings.h"
#include "widgets/boardwidget.h"
#include "widgets/promotiondialog.h"
#include "widgets/setuppositiondialog.h"
#include "fakeclocksource.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: board_shots ASSETS_DIR OUT_DIR THEME PIECE_SET\n");
        return 2;
    }
    const QString assets = args[1], out = args[2];
    QDir().mkpath(out);
    LanguageCatalog::instance().load_external_language_catalogues(assets + QStringLiteral("/languages"));
    Settings settings;
    settings.theme = args[3];
    settings.piece_set = args[4];
    const QString tag = QString(args[3]).remove(QLatin1Char(' ')) + QLatin1Char('_') + args[4];

    BoardModel model;
    ChessBoard game;
    for (const char *m : {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6", "e1g1"})
        game.pushUci(QString::fromLatin1(m));
    model.setBoard(game);
    model.setLastMove(makeSquare(4, 0), makeSquare(6, 0));
    model.toggleArrow(makeSquare(5, 5), makeSquare(4, 3));
    model.toggleArrow(makeSquare(3, 1), makeSquare(3, 3));
    model.toggleMark(makeSquare(4, 4));
    model.setAnalysisArrows({{makeSquare(5, 7), makeSquare(4, 6), "#5dade2", 1}, {makeSquare(1, 6), makeSquare(1, 4), "#4c8eba", 2}});
    model.setEvaluation(35);
    FakeClockSource clock;
    auto *board = new BoardWidget(&model, nullptr, &clock);
    board->setLook(BoardLook::fromSettings(settings, assets));
    auto *bar = new EvaluationBar(&model);
    BoardArea area(board, bar, &clock);
    area.resize(720, 660);
    area.update_board_size();
    area.grab().save(out + QStringLiteral("/board_%1.png").arg(tag));

    PromotionDialog promo(zel::WHITE, [board](QChar c) { return board->pieceImage(c); });
    promo.show();
    promo.grab().save(out + QStringLiteral("/promotion_%1.png").arg(tag));
    promo.hide();

    SetupPositionDialog setup(setupContextFor(board));
    setup.import_main();
    setup.selectSymbol(QChar('Q'));
    setup.show();
    setup.grab().save(out + QStringLiteral("/setup_%1.png").arg(tag));
    std::printf("%s\n", qPrintable(out));
    return 0;
}
