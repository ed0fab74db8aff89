// Writes PNG screenshots of the board column in its main situations, for each of two
// board themes and two piece sets: the start position, a game in progress with the
// last-move arrow, hand-drawn and analysis arrows with the evaluation bar, the promotion
// dialog, the result dialog and the set-up editor.
// Usage: board_screenshots STAGE_DIR OUT_DIR

#include "game/boardassets.h"
#include "persistence/settings.h"
#include "widgets/boardwidget.h"
#include "widgets/clockwidget.h"
#include "widgets/gameresultdialog.h"
#include "widgets/promotiondialog.h"
#include "widgets/setuppositiondialog.h"
#include "fakeclocksource.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace {
// Lets BoardInput be built without a game behind it. No query ever locks or blocks the board, and
// commit_move and request_promotion drop what they are given, so the pictures show just what main
// puts into the model.
struct NoHost : BoardInputHost {
    bool board_locked() const override { return false; }
    bool engine_blocks_input() const override { return false; }
    bool premove_allowed() const override { return false; }
    zel::Color person_color() const override { return zel::WHITE; }
    void commit_move(ChessMove, bool) override {}
    void request_promotion(ChessMove, bool) override {}
};

// Shows the widget and handles the pending events before grabbing it, so that layout work posted
// by the calls before is done when the picture is taken. The widget stays visible afterwards,
// which is why main hides each dialog after its picture.
bool save(QWidget *w, const QString &file)
{
    w->show();
    QApplication::processEvents();
    const bool ok = w->grab().save(file, "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
    return ok;
}
}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: board_screenshots STAGE_DIR OUT_DIR\n");
        return 2;
    }
    const QString assets = QString::fromLocal8Bit(argv[1]) + "/assets";
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);
    const auto themes = BoardAssets::themes(assets);
    QStringList themeNames;
    // Takes the first two themes that name an image file. If fewer than two exist, the default
    // flat theme goes in front, so one file theme gives two passes and none gives a single pass
    // with the flat theme.
    for (const BoardThemeInfo &t : themes)
        if (!t.file.isEmpty() && themeNames.size() < 2)
            themeNames << t.name;
    if (themeNames.size() < 2)
        themeNames.prepend(QString::fromLatin1(BoardAssets::kDefaultFlatTheme));
    QStringList sets = BoardAssets::pieceSets(assets);
    // The font set is taken out first so that it cannot use up one of the two places. It comes
    // back below when fewer than two other sets remain.
    sets.removeAll(QString::fromLatin1(BoardAssets::kFontPieceSet));
    while (sets.size() > 2)
        sets.removeLast();
    if (sets.size() < 2)
        sets.prepend(QString::fromLatin1(BoardAssets::kFontPieceSet));
    FakeClockSource clock;
    bool ok = true;
    for (const QString &themeName : themeNames) {
        for (const QString &set : sets) {
            // The tag starts each file name, with blanks turned into underscores: a theme "A B"
            // with a set "c" gives "A_B_c_1_start.png".
            const QString tag = QString(themeName + "_" + set).replace(' ', '_');
            BoardModel model;
            NoHost host;
            BoardInput input(&model, &host);
            // Declared after the model, host and input because locals are destroyed in reverse
            // order: the frame deletes its child widgets while the objects they were given
            // pointers to still exist.
            QWidget frame;
            frame.setStyleSheet("background:#1a1a2e;");
            auto *v = new QVBoxLayout(&frame);
            auto *top = new ClockWidget("#e94560", "Viktor", &frame);
            auto *board = new BoardWidget(&model, &input, &clock, &frame);
            auto *bar = new EvaluationBar(&model, &frame);
            auto *area = new BoardArea(board, bar, &clock, &frame);
            auto *bottom = new ClockWidget("#ffffff", "Ada", &frame);
            top->update_name("Viktor", {}, "2100", "Russia", {});
            bottom->update_name("Ada", {}, "1500", "Italy", {});
            top->set_time(287000);
            bottom->set_time(301500);
            v->addWidget(top);
            v->addWidget(area, 1);
            v->addWidget(bottom);
            frame.resize(620, 720);
            Settings settings;
            settings.theme = themeName;
            settings.piece_set = set;
            board->setLook(BoardLook::fromSettings(settings, assets));
            frame.show();
            QApplication::processEvents();
            // The board is sized from its area, so this has to follow the show and the event pass
            // above, which give the area its real size within the 620 by 720 frame.
            area->update_board_size();

            // The &= form still calls save after an earlier failure, so one unwritable picture
            // does not keep the rest from being made.
            ok &= save(&frame, out + "/" + tag + "_1_start.png");

            ChessBoard game;
            const QStringList moves{"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6"};
            for (const QString &m : moves)
                game.pushUci(m);
            model.setBoard(game);
            // Squares are given as file and rank counted from 0, so (6, 7) to (5, 5) is g8 to f6,
            // the last entry of the move list. The two must be changed together.
            model.setLastMove(makeSquare(6, 7), makeSquare(5, 5));
            model.updateCaptured(ChessBoard(), moves);
            bottom->set_active(true);
            ok &= save(&frame, out + "/" + tag + "_2_game_last_move.png");

            // The position and last move stay from the picture before. The drawn arrows run e1 to
            // g1 and f3 to e5, with a mark on e5. The first analysis arrow also runs e1 to g1, so
            // both kinds meet on the same squares.
            model.toggleArrow(makeSquare(4, 0), makeSquare(6, 0));
            model.toggleArrow(makeSquare(5, 2), makeSquare(4, 4));
            model.toggleMark(makeSquare(4, 4));
            model.setAnalysisArrows({BoardArrow{makeSquare(4, 0), makeSquare(6, 0), "#5dade2", 1},
                                     BoardArrow{makeSquare(3, 1), makeSquare(3, 3), "#5dade2", 2}});
            model.setEvaluation(35);
            ok &= save(&frame, out + "/" + tag + "_3_arrows_eval.png");

            // The dialog fetches its piece images through the board widget, so it appears in the
            // theme and set of this pass. Being declared later than the frame, it is destroyed
            // before the board it points to.
            PromotionDialog promotion(zel::WHITE, [board](QChar c) { return board->pieceImage(c); });
            ok &= save(&promotion, out + "/" + tag + "_4_promotion.png");
            promotion.hide();

            GameResultView result;
            result.title = "Checkmate";
            result.message = "You win by checkmate!";
            result.summary = "White: Ada — CSR 1500\nBlack: Viktor — CSR 2100";
            result.ratingLine = "CSR 1500 → 1531 (+31)";
            result.mood = GameResultView::Win;
            GameResultDialog dialog(result, "Game result", "OK", nullptr);
            ok &= save(&dialog, out + "/" + tag + "_5_result.png");
            dialog.hide();

            SetupPositionContext ctx;
            ctx.pieceImage = [board](QChar c) { return board->pieceImage(c); };
            ctx.mainSquareSize = board->geometryInfo().square;
            // Captures the model by reference, so the editor gets the position as it stands when
            // it asks, here the one after the eight moves.
            ctx.mainBoardFen = [&model] { return model.board().fen(); };
            SetupPositionDialog setup(ctx);
            setup.selectSymbol('Q');
            ok &= save(&setup, out + "/" + tag + "_6_setup_editor.png");
            setup.hide();
        }
    }
    return ok ? 0 : 1;
}
