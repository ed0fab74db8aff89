// The board without a mouse, headless: typed moves read by the board core (SAN, coordinates,
// what people type instead), the message of every refusal, the keys and their commands,
// cursor and Space/Enter through BoardInput's own path, and the spoken texts of squares,
// position, last move and clocks in English and Italian.
#include "boardtesthost.h"

#include "game/boardkeyboard.h"
#include "persistence/languagecatalog.h"

#include <QtTest>

using namespace zel;

// Checks the keyboard side of the board in two layers. The parser, the key map and the spoken
// texts are called directly with a position and compared row by row, with no state between calls.
// The rest goes through a Fixture, where typed characters and key presses enter BoardKeyboard,
// pass to BoardInput and reach the test host, which records the move and writes the new position
// back to the model. Because the model is what the next key acts on, the order of presses within a
// test matters. Separate fixtures share nothing but the language catalogues.
class TestBoardKeyboard : public QObject {
    Q_OBJECT

    struct Fixture {
        // The order of these members matters: host, input and keys take the addresses of members
        // declared above them, so they are built after those and destroyed before them.
        BoardModel model;
        BoardTestHost host{&model};
        BoardInput input{&model, &host};
        BoardKeyboard keys{&model, &input};
        // boardFromFen falls back to a default ChessBoard when the text cannot be read, so a
        // mistyped FEN does not fail here but runs the test on another position. The host's person
        // stays White whatever side the FEN puts to move.
        explicit Fixture(const QString &fen = ChessBoard::StartFen) { model.setBoard(boardFromFen(fen)); }
        // Sends one key call per character with key code 0 and no modifiers, so the text alone has
        // to identify the character. The outcomes are dropped; a test that needs the announcement
        // uses press or playText.
        void type(const QString &text)
        {
            for (QChar c : text)
                keys.key(0, {}, QString(c));
        }
        // Passes no text, so the command must be recognised from the key code and modifiers alone.
        BoardKeyboard::Outcome press(int key, Qt::KeyboardModifiers mods = {}) { return keys.key(key, mods, {}); }
    };

private slots:
    // Qt Test calls this once before the first test, so the catalogues are in place before a text
    // is compared. ZEL_SOURCE_DIR is joined to the path at compile time and must therefore expand
    // to a string literal.
    void initTestCase() { LanguageCatalog::instance().load_external_language_catalogues(ZEL_SOURCE_DIR "/data/assets/languages"); }

    // Supplies the rows for the test of the same name without _data. The problem travels as an
    // int, which Qt's metatype system already knows, so the enum needs no registration.
    void typedMovesAreReadByTheBoardCore_data()
    {
        QTest::addColumn<QString>("fen");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("problem");
        QTest::addColumn<QString>("uci");  // the move played, or the choices for an ambiguous text
        const QString start = ChessBoard::StartFen;
        // White pawns stand on d4 and e4 against a black pawn on e5: the e-pawn is blocked, the
        // d-pawn can capture, and neither white bishop reaches e5.
        const QString knights = QStringLiteral("r1bqkb1r/pppp1ppp/2n2n2/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R w KQkq - 0 1");
        // The knights on b1 and f1 both reach d2, so Nd2 needs a file letter to settle it.
        const QString twoKnights = QStringLiteral("4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1");
        const QString castle = QStringLiteral("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
        const QString promote = QStringLiteral("4k3/P7/8/8/8/8/8/4K3 w - - 0 1");
        const QString capture = QStringLiteral("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
        using P = TypedMove::Problem;
        QTest::newRow("Nf3") << start << "Nf3" << int(P::None) << "g1f3";
        QTest::newRow("nf3 lower case") << start << "nf3" << int(P::None) << "g1f3";
        QTest::newRow("e2e4 coordinates") << start << "e2e4" << int(P::None) << "e2e4";
        QTest::newRow("g1f3 coordinates") << start << "g1f3" << int(P::None) << "g1f3";
        QTest::newRow("e2-e4 with a dash") << start << "e2-e4" << int(P::None) << "e2e4";
        // A lower-case b counts as the file here, whereas the n of nf3 above is taken as the
        // knight, there being no n-file.
        QTest::newRow("b4 pawn, not bishop") << start << "b4" << int(P::None) << "b2b4";
        // Blanks inside and around the text are ignored, and so is the check mark, although e4
        // gives no check.
        QTest::newRow("blanks and check mark") << start << " e 4+ " << int(P::None) << "e2e4";
        QTest::newRow("exd5") << capture << "exd5" << int(P::None) << "e4d5";
        QTest::newRow("ed5 without x") << capture << "ed5" << int(P::None) << "e4d5";
        QTest::newRow("O-O") << castle << "O-O" << int(P::None) << "e1g1";
        QTest::newRow("0-0-0 zeros") << castle << "0-0-0" << int(P::None) << "e1c1";
        QTest::newRow("o-o lower case") << castle << "o-o" << int(P::None) << "e1g1";
        QTest::newRow("e1g1 castling by coordinates") << castle << "e1g1" << int(P::None) << "e1g1";
        QTest::newRow("a8=Q") << promote << "a8=Q" << int(P::None) << "a7a8q";
        QTest::newRow("a8N") << promote << "a8N" << int(P::None) << "a7a8n";
        QTest::newRow("a7a8r coordinates") << promote << "a7a8r" << int(P::None) << "a7a8r";
        // A pawn move to the last rank without a piece yields no move but a suggestion. It carries
        // a plus because a queen on a8 checks the king on e8 along the rank.
        QTest::newRow("a8 needs the piece") << promote << "a8" << int(P::NeedsPromotion) << "a8=Q+";
        QTest::newRow("Nd2 ambiguous") << twoKnights << "Nd2" << int(P::Ambiguous) << "Nbd2,Nfd2";
        QTest::newRow("Nbd2 resolves it") << twoKnights << "Nbd2" << int(P::None) << "b1d2";
        QTest::newRow("Bxe5 illegal") << knights << "Bxe5" << int(P::Illegal) << "";
        // The e4 pawn cannot advance and d4 could take on e5, yet a bare target square is not
        // stretched into a capture. Naming the file, as de5 does below, is enough.
        QTest::newRow("e5 blocked, never dxe5") << knights << "e5" << int(P::Illegal) << "";
        QTest::newRow("dxe5") << knights << "dxe5" << int(P::None) << "d4e5";
        QTest::newRow("de5") << knights << "de5" << int(P::None) << "d4e5";
        QTest::newRow("Ke2 illegal, king blocked") << start << "Ke2" << int(P::Illegal) << "";
        // Well-formed coordinates that do not fit the position are Illegal, which is kept apart
        // from Unreadable because the two are announced with different sentences.
        QTest::newRow("e2e5 coordinates illegal") << start << "e2e5" << int(P::Illegal) << "";
        QTest::newRow("nonsense") << start << "hello" << int(P::Unreadable) << "";
        QTest::newRow("z9") << start << "z9" << int(P::Unreadable) << "";
        // Fifteen characters, one fewer than the keyboard's buffer holds in the typing test below,
        // so a text of this length can really arrive from the keys.
        QTest::newRow("far too long") << start << "Nf3Nf3Nf3Nf3Nf3" << int(P::Unreadable) << "";
        QTest::newRow("empty") << start << "  " << int(P::Empty) << "";
    }

    // Runs once per row. The names given to QFETCH must match the column names above, since Qt
    // looks the values up by name.
    void typedMovesAreReadByTheBoardCore()
    {
        QFETCH(QString, fen);
        QFETCH(QString, typed);
        QFETCH(int, problem);
        QFETCH(QString, uci);
        const ChessBoard board = boardFromFen(fen);
        const TypedMove t = BoardKeys::parse(board, typed);
        QCOMPARE(int(t.problem), problem);
        // A move is present exactly when the problem is None. Its UCI text is taken on the
        // position before the move, the one it was parsed for.
        if (t.problem == TypedMove::Problem::None) {
            QVERIFY(t.move);
            QCOMPARE(board.uci(*t.move), uci);
        } else {
            // For a refused text the uci column holds the choices joined by commas, so an empty
            // column matches an empty list of choices.
            QVERIFY(!t.move);
            QCOMPARE(t.choices.join(QLatin1Char(',')), uci);
        }
    }

    // Italian piece letters in the Italian interface, English ones when those do not play.
    void italianPieceLetters()
    {
        const ChessBoard start;
        const ChessBoard promote = boardFromFen("4k3/P7/8/8/8/8/8/4K2R w K - 0 1");
        // Each case refers to one of the two boards above, which must outlive the table. Rf1 shows
        // why the language matters: with a king on e1 and a rook on h1, the Italian R is the king
        // and gives e1f1, the English R is the rook and gives h1f1. Nf3 has no Italian reading and
        // falls back to English, but Cf3 in English plays nothing.
        const struct {
            const ChessBoard &board;
            const char *typed, *language, *uci;
        } cases[] = {
            {start, "Cf3", "it", "g1f3"},   {start, "Nf3", "it", "g1f3"},   {promote, "Rf1", "it", "e1f1"},
            {promote, "Rf1", "en", "h1f1"}, {promote, "Tf1", "it", "h1f1"}, {promote, "a8=D", "it", "a7a8q"},
            {promote, "a8T", "it", "a7a8r"}, {promote, "a8=C", "it", "a7a8n"}, {start, "Cf3", "en", ""},
        };
        for (const auto &c : cases) {
            const TypedMove t = BoardKeys::parse(c.board, QString::fromUtf8(c.typed), QString::fromLatin1(c.language));
            // A missing move is compared as an empty string, which is what the last case expects.
            QCOMPARE(t.move ? c.board.uci(*t.move) : QString(), QString::fromLatin1(c.uci));
        }
        const ChessBoard twoKnights = boardFromFen("4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1");
        const TypedMove ambiguous = BoardKeys::parse(twoKnights, "Cd2", "it");
        QCOMPARE(int(ambiguous.problem), int(TypedMove::Problem::Ambiguous));
    }

    void refusalsSayWhyInBothLanguages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString twoKnights = QStringLiteral("4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1");
        // The trailing x leaves a text that cannot be read as a move, so this row expects the
        // sentence with the typing examples. Qh5 below is readable, but White has no queen, and
        // gets the other wording.
        QTest::newRow("en illegal") << "en" << "Ke3x" << "\"Ke3x\" is not a move. Type for example Nf3, exd5, O-O, e8=Q or e2e4.";
        QTest::newRow("en ambiguous") << "en" << "Nd2" << "Nd2 is ambiguous: Nbd2, Nfd2.";
        QTest::newRow("en not legal") << "en" << "Qh5" << "Qh5 is not a legal move here.";
        // Inside the Italian sentence the choices keep the English piece letter N.
        QTest::newRow("it ambiguous") << "it" << "Nd2" << "Nd2 è ambigua: Nbd2, Nfd2.";
        QTest::newRow("it not legal") << "it" << "Qh5" << "Qh5 non è una mossa legale in questa posizione.";
    }

    void refusalsSayWhyInBothLanguages()
    {
        QFETCH(QString, language);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Fixture f(QStringLiteral("4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1"));
        // The language belongs to this BoardKeyboard, so it must be set before the text is played
        // for the announcement to come out in it.
        f.keys.setLanguage(language);
        const auto out = f.keys.playText(typed);
        QCOMPARE(out.announce, message);
        // A refusal must leave no trace: no commit recorded, and the same FEN afterwards, counters
        // and side to move included.
        QVERIFY(f.host.commits.isEmpty());
        QCOMPARE(f.model.board().fen(), QStringLiteral("4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1"));
    }

    void keysMapToCommands()
    {
        using C = BoardCommand;
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        // The typing flag says whether a text has been begun, and it changes what a key means:
        // Space and Enter pick up or drop without it and play the text with it, and Backspace does
        // nothing when there is no text. Control combinations are matched by key code, as Ctrl+D
        // shows, whose text is a control character. Alt combinations give no command, even for a
        // letter that could begin a move.
        const struct {
            int key;
            Qt::KeyboardModifiers mods;
            const char *text;
            bool typing;
            C command;
        } cases[] = {
            {Qt::Key_Left, {}, "", false, C::CursorLeft},      {Qt::Key_Up, {}, "", false, C::CursorUp},
            {Qt::Key_Space, {}, " ", false, C::PickDrop},     {Qt::Key_Return, {}, "\r", false, C::PickDrop},
            {Qt::Key_Enter, {}, "\r", true, C::PlayTyped},    {Qt::Key_Space, {}, " ", true, C::PlayTyped},
            {Qt::Key_Backspace, {}, "", true, C::Erase},      {Qt::Key_Backspace, {}, "", false, C::None},
            {Qt::Key_Escape, {}, "", false, C::Cancel},       {Qt::Key_N, Qt::ShiftModifier, "N", false, C::TypeChar},
            {Qt::Key_E, {}, "e", false, C::TypeChar},         {Qt::Key_4, {}, "4", true, C::TypeChar},
            {Qt::Key_Equal, {}, "=", true, C::TypeChar},      {Qt::Key_Z, {}, "z", false, C::None},
            {Qt::Key_D, ctrl, "\x04", false, C::OfferDraw},  {Qt::Key_H, ctrl, "", false, C::Hint},
            {Qt::Key_Z, ctrl, "", false, C::TakeBack},        {Qt::Key_F, ctrl, "", false, C::Flip},
            {Qt::Key_A, ctrl, "", false, C::Analysis},        {Qt::Key_R, ctrl, "", false, C::ReadBoard},
            {Qt::Key_T, ctrl, "", false, C::ReadClock},       {Qt::Key_R, ctrlShift, "", false, C::ReadPosition},
            {Qt::Key_N, ctrlShift, "", false, C::PlayFromHere}, {Qt::Key_Left, Qt::AltModifier, "", false, C::None},
            {Qt::Key_E, Qt::AltModifier, "e", false, C::None},
        };
        // All cases share one check, so the message carries the key and text that tell which one
        // failed.
        for (const auto &c : cases)
            QVERIFY2(BoardKeys::command(c.key, c.mods, QString::fromLatin1(c.text), c.typing) == c.command,
                     qPrintable(QStringLiteral("key %1 text '%2'").arg(c.key).arg(c.text)));
    }

    // Typing and Enter play through BoardInput to its host, as a click's move does.
    void typingAndEnterPlaysTheMove()
    {
        Fixture f;
        f.type("Nf");
        QCOMPARE(f.keys.typed(), QStringLiteral("Nf"));
        // Erases the f, so that the buffer goes from Nf to N and then to Nc3.
        f.press(Qt::Key_Backspace);
        f.type("c3");
        f.press(Qt::Key_Return);
        QCOMPARE(f.host.lastUci(), QStringLiteral("b1c3"));
        // The second value is the animate flag: a typed move slides like a clicked one.
        QCOMPARE(f.host.commits.last().second, true);
        QVERIFY(f.keys.typed().isEmpty());
        // The cursor follows to the target square, so the next arrow key starts from the piece
        // just moved.
        QCOMPARE(f.keys.cursor(), sq("c3"));
        // A held key stops at 16 characters, and the text is refused, nothing played.
        f.type(QString(40, QLatin1Char('a')));
        QCOMPARE(f.keys.typed().size(), 16);
        // Black is to move now and the person is White, yet the answer is about the text and not
        // the turn, so reading comes before the turn check.
        QVERIFY(f.press(Qt::Key_Return).announce.contains(QLatin1String("is not a move")));
        QCOMPARE(f.host.commits.size(), 1);
        // Escape forgets what was typed.
        f.host.opponentPlays("e7e5");
        // The reply above went through opponentPlays, which does not add to commits. White is to
        // move again and e4 would be playable, so the count of one below shows that Escape played
        // nothing.
        f.type("e4");
        f.press(Qt::Key_Escape);
        QVERIFY(f.keys.typed().isEmpty());
        QCOMPARE(f.host.commits.size(), 1);
    }

    // The host's refusals: a locked board, the engine's turn (premoves) or its search.
    void typedMovesRespectTheHost()
    {
        Fixture f;
        f.host.locked = true;
        QCOMPARE(f.keys.playText("e4").announce, QStringLiteral("No move can be played on this board now."));
        f.host.locked = false;
        f.host.engineThinking = true;
        QCOMPARE(f.keys.playText("e4").announce, QStringLiteral("It is not your turn."));
        f.host.engineThinking = false;
        // With Black as the person, White to move and premoves on, the host's premove_allowed
        // returns true. The typed move is still refused, so typing does not queue a premove.
        f.host.person = BLACK;
        f.host.premoves = true;
        QCOMPARE(f.keys.playText("e4").announce, QStringLiteral("It is not your turn."));
        QVERIFY(f.host.commits.isEmpty());
    }

    // Arrows move in screen directions (flipped too) and stop at the edge; Space picks up
    // and drops, a pawn's drop on the last rank asks for the piece as a click does.
    void cursorAndSpacePickUpAndDrop()
    {
        Fixture f;
        QCOMPARE(f.keys.cursor(), sq("e2"));
        const auto up = f.press(Qt::Key_Up);
        QCOMPARE(up.announce, QStringLiteral("e3, empty"));
        // The outcome reports the cursor's step separately from the announcement.
        QVERIFY(up.cursorMoved);
        f.press(Qt::Key_Down);
        QCOMPARE(f.press(Qt::Key_Space).announce, QStringLiteral("Picked up: e2, white pawn."));
        // The pick-up sets the same selection in the model that a click does, which lets keyboard
        // and mouse share the rest of the path.
        QCOMPARE(f.model.selected(), std::optional<int>(sq("e2")));
        f.press(Qt::Key_Up);
        f.press(Qt::Key_Up);
        f.press(Qt::Key_Space);
        QCOMPARE(f.host.lastUci(), QStringLiteral("e2e4"));
        QCOMPARE(f.host.commits.last().second, true);
        // Flipped, Up goes towards White's side; the edge holds the cursor.
        f.model.setFlipped(true);
        // Seen from Black's side a1 is the top right corner. Up from a2 therefore reaches a1 and
        // stays there, and Left leads to b1.
        f.keys.setCursor(sq("a2"));
        f.press(Qt::Key_Up);
        QCOMPARE(f.keys.cursor(), sq("a1"));
        f.press(Qt::Key_Up);
        QCOMPARE(f.keys.cursor(), sq("a1"));
        f.press(Qt::Key_Left);
        QCOMPARE(f.keys.cursor(), sq("b1"));
        // Picking up then pressing Space again on the same square puts it back.
        Fixture g;
        // pressSquare acts on a named square directly, without moving the cursor there by keys
        // first.
        g.keys.pressSquare(sq("g1"));
        QCOMPARE(g.keys.pressSquare(sq("g1")).announce, QStringLiteral("Nothing picked up."));
        // A promotion square opens the choice of the piece.
        Fixture p(QStringLiteral("4k3/P7/8/8/8/8/8/4K3 w - - 0 1"));
        p.keys.pressSquare(sq("a7"));
        p.keys.pressSquare(sq("a8"));
        // The request is only recorded here, because this fixture sets no onPromotion callback;
        // the pawn stays on a7 until choose_promotion supplies the piece and the move is
        // committed.
        QCOMPARE(p.host.promotions.size(), 1);
        QVERIFY(p.input.choose_promotion(KNIGHT));
        QCOMPARE(p.host.lastUci(), QStringLiteral("a7a8n"));
    }

    void textsInBothLanguages()
    {
        const ChessBoard start;
        ChessBoard afterNf3 = start;
        QVERIFY(afterNf3.pushSan("Nf3"));
        // Two bare kings keep the full position text short enough to write out. The checkmate
        // wording is covered by the next board.
        const ChessBoard mate = boardFromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
        ChessBoard fool;
        for (const char *m : {"f3", "e5", "g4", "Qh4#"})
            QVERIFY(fool.pushSan(m));
        // The texts are produced while the table is built. Clock values are milliseconds and
        // fractions of a second are dropped: 301500 gives 301 seconds, shown as 5:01. From an hour
        // on, hours appear, so 3725000 gives 1:02:05, and a negative value such as -5 is shown as
        // 0:00.
        const struct {
            const char *language;
            QString got, expected;
        } cases[] = {
            {"en", BoardText::squareDescription("en", start, sq("e2")), "e2, white pawn"},
            {"en", BoardText::squareDescription("en", start, sq("e4")), "e4, empty"},
            {"en", BoardText::squareDescription("en", start, sq("d8")), "d8, black queen"},
            {"it", BoardText::squareDescription("it", start, sq("e2")), "e2, pedone bianco"},
            {"it", BoardText::squareDescription("it", start, sq("e4")), "e4, vuota"},
            {"it", BoardText::squareDescription("it", start, sq("d8")), "d8, donna nera"},
            {"en", BoardText::lastMoveDescription("en", start), "No move played yet. White to move."},
            {"en", BoardText::lastMoveDescription("en", afterNf3), "Last move: White Knight f3. Black to move."},
            {"it", BoardText::lastMoveDescription("it", afterNf3), "Ultima mossa: Bianco Cavallo f3. Muove il Nero."},
            {"en", BoardText::lastMoveDescription("en", fool), "Last move: Black Queen h4. Checkmate."},
            {"en", BoardText::positionDescription("en", mate), "White: king e1. Black: king e8. White to move."},
            {"it", BoardText::positionDescription("it", mate), "Bianco: re e1. Nero: re e8. Muove il Bianco."},
            {"en", BoardText::clockDescription("en", 272000, 301500, BLACK), "White 4:32, Black 5:01. Black to move."},
            {"it", BoardText::clockDescription("it", 3725000, -5, WHITE), "Bianco 1:02:05, Nero 0:00. Muove il Bianco."},
        };
        for (const auto &c : cases)
            QCOMPARE(c.got, c.expected);
        // Every square of a full position has a name, and none is a bare key.
        for (int s = 0; s < 64; ++s)
            QVERIFY(!BoardText::squareDescription("it", start, s).contains(QLatin1String("piece_")));
    }
};

// The guiless main creates a QCoreApplication, so this program needs no display. The moc include
// has to follow because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestBoardKeyboard)
#include "tst_boardkeyboard.moc"
