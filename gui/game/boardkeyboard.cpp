/*
 * Lets the board be played and read out from the keyboard, answering with translated text.
 * BoardKeyboard::key turns a key into a command, then moves the cursor, presses the cursor's
 * square through BoardInput::left_press as a click would, or gathers typed characters in m_typed.
 * Once the text is entered, BoardKeys::parse makes it a legal move or names the problem, and
 * BoardInput::play_move decides whether it may be played now. BoardText words the descriptions,
 * and commands that belong to the window are handed back in the outcome.
 */
#include "boardkeyboard.h"

#include "persistence/languagecatalog.h"
#include "shell/moveannouncer.h"

#include <QRegularExpression>

using namespace zel;

namespace {

QString tr(const QString &language, const char *key, const TrValues &values = {})
{
    return LanguageCatalog::instance().tr(language, QString::fromLatin1(key), values);
}

// Indexed by colour (White first) and then by PieceType, whose pawn is 1 and king 6; slot 0 is no
// piece and holds a null pointer that must not reach tr.
const char *const kPieceKeys[2][7] = {
    {nullptr, "piece_white_pawn", "piece_white_knight", "piece_white_bishop", "piece_white_rook", "piece_white_queen",
     "piece_white_king"},
    {nullptr, "piece_black_pawn", "piece_black_knight", "piece_black_bishop", "piece_black_rook", "piece_black_queen",
     "piece_black_king"}};
const char *const kTypeKeys[7] = {nullptr, "piece_pawn", "piece_knight", "piece_bishop", "piece_rook", "piece_queen",
                                  "piece_king"};

QString sideWord(const QString &language, Color c)
{
    return tr(language, c == WHITE ? "white" : "black");
}

QString turnText(const QString &language, Color c)
{
    return tr(language, c == WHITE ? "board_white_to_move" : "board_black_to_move");
}

// The reading of a typed text as SAN fields: piece, origin hints, target, promotion.
struct SanFields {
    bool castling = false, kingSide = false;
    PieceType piece = PAWN;
    // In the origin and target fields -1 means "not given".
    int fromFile = -1, fromRank = -1;
    int target = -1;
    PieceType promotion = NO_PIECE_TYPE;
};

// Judges the form only and asks no board, so a text that reads well may still match no legal move.
std::optional<SanFields> sanFields(const QString &text)
{
    SanFields f;
    static const QRegularExpression castle(QStringLiteral("^[O0](-[O0]){1,2}$"));
    if (castle.match(text).hasMatch()) {
        f.castling = true;
        // "O-O" has one hyphen and "O-O-O" two.
        f.kingSide = text.count(QLatin1Char('-')) == 1;
        return f;
    }
    // The optional origin groups give way to the target: in "Nbd7" the b is the origin file and d7
    // the target, while in "e4" both origin groups stay empty. The leading piece letter must be a
    // capital, so the b of "bxc3" remains a file.
    static const QRegularExpression san(
        QStringLiteral("^([NBRQK])?([a-h])?([1-8])?[x:-]?([a-h][1-8])(?:=?([NBRQnbrq]))?$"));
    const auto m = san.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The leading space shifts the letters so that their index equals the PieceType: P is 1, N is
    // 2, K is 6.
    if (!m.captured(1).isEmpty())
        f.piece = PieceType(QStringLiteral(" PNBRQK").indexOf(m.captured(1)));
    if (!m.captured(2).isEmpty())
        f.fromFile = m.captured(2).at(0).unicode() - 'a';
    if (!m.captured(3).isEmpty())
        f.fromRank = m.captured(3).at(0).unicode() - '1';
    // For "e4" this is file 4 and rank 3, square 28.
    f.target = makeSquare(m.captured(4).at(0).unicode() - 'a', m.captured(4).at(1).unicode() - '1');
    if (!m.captured(5).isEmpty())
        f.promotion = PieceType(QStringLiteral(" PNBRQK").indexOf(m.captured(5).toUpper()));
    return f;
}

// The legal moves the fields could mean (castling by its side, others by piece, target
// and the origin hints given).
QList<ChessMove> candidates(const ChessBoard &board, const SanFields &f)
{
    QList<ChessMove> out;
    const Position &pos = board.position();
    for (ChessMove m : board.legalMoves()) {
        if (f.castling) {
            // Castling is stored as the king taking its rook, so a target above the origin (e1 = 4
            // to h1 = 7) is the king's side.
            if (kind_of(m) == CASTLING && (to_sq(m) > from_sq(m)) == f.kingSide)
                out.append(m);
            continue;
        }
        // The stored target of castling is the rook's square; without this skip a typed "Kh1"
        // could match it.
        if (kind_of(m) == CASTLING || int(to_sq(m)) != f.target)
            continue;
        if (type_of(pos.piece_on(from_sq(m))) != f.piece)
            continue;
        // A pawn's capture names its file ("dxe5"): a bare "e5" is the push only.
        if (f.piece == PAWN && f.fromFile < 0 && squareFile(int(from_sq(m))) != squareFile(f.target))
            continue;
        if ((f.fromFile >= 0 && squareFile(int(from_sq(m))) != f.fromFile)
            || (f.fromRank >= 0 && squareRank(int(from_sq(m))) != f.fromRank))
            continue;
        // When no piece was typed, all four promotions pass, and parse then asks for the piece.
        if (f.promotion != NO_PIECE_TYPE && (kind_of(m) != PROMOTION || promotion_type(m) != f.promotion))
            continue;
        out.append(m);
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------- texts

namespace BoardText {

QString squareLabel(int square)
{
    return square >= 0 && square < 64 ? squareName(square) : QString();
}

QString pieceName(const QString &language, Piece piece)
{
    const PieceType t = type_of(piece);
    // Keeps the index below inside the table and away from its null entry.
    if (piece == NO_PIECE || t < PAWN || t > KING)
        return {};
    return tr(language, kPieceKeys[color_of(piece) == WHITE ? 0 : 1][t]);
}

QString squareDescription(const QString &language, const ChessBoard &board, int square)
{
    if (square < 0 || square > 63)
        return {};
    const Piece pc = board.position().piece_on(Square(square));
    const QString name = squareLabel(square);
    if (pc == NO_PIECE)
        return tr(language, "board_square_empty", {{QStringLiteral("square"), name}});
    return tr(language, "board_square_piece", {{QStringLiteral("square"), name}, {QStringLiteral("piece"), pieceName(language, pc)}});
}

// Within one piece type the squares run from a1 to h8, so White's starting list begins with the
// king on e1, the queen on d1 and the rooks on a1 and h1.
QString positionDescription(const QString &language, const ChessBoard &board)
{
    QStringList parts;
    for (Color c : {WHITE, BLACK}) {
        QStringList pieces;
        // King first, pawns last: the order a player counts material in.
        for (int t = KING; t >= PAWN; --t)
            for (int sq = 0; sq < 64; ++sq) {
                const Piece pc = board.position().piece_on(Square(sq));
                if (pc != NO_PIECE && color_of(pc) == c && type_of(pc) == t)
                    pieces << tr(language, kTypeKeys[t]) + QLatin1Char(' ') + squareLabel(sq);
            }
        parts << tr(language, "board_pieces_of",
                    {{QStringLiteral("side"), sideWord(language, c)}, {QStringLiteral("pieces"), pieces.join(QStringLiteral(", "))}});
    }
    parts << turnText(language, board.turn());
    return parts.join(QLatin1Char(' '));
}

// The board must be the position the move is played from: the side named, the spoken words and the
// SAN are all worked out from it.
QString moveDescription(const QString &language, const ChessBoard &before, ChessMove move)
{
    const TtsVocabulary words = MoveAnnouncer::_tts_move_vocabulary(language);
    const QString spoken = MoveAnnouncer::toPlainText(MoveAnnouncer::english_move_announcement(before, move, words, 0));
    return tr(language, "board_move_by", {{QStringLiteral("side"), sideWord(language, before.turn())},
                                          {QStringLiteral("move"), spoken.trimmed()},
                                          {QStringLiteral("san"), before.san(move)}});
}

QString lastMoveDescription(const QString &language, const ChessBoard &board)
{
    QStringList parts;
    if (board.moveStack().empty()) {
        parts << tr(language, "board_no_move_yet");
    } else {
        // The move is taken back on a copy, so the caller's board keeps its history while the move
        // is described from the position before it.
        ChessBoard before = board;
        before.pop();
        parts << tr(language, "board_last_move",
                    {{QStringLiteral("move"), moveDescription(language, before, board.moveStack().back())}});
    }
    // Mate and stalemate leave out whose turn it is, as no move follows; a plain check is said
    // first and the turn after it.
    if (board.isCheckmate())
        parts << tr(language, "board_checkmate");
    else if (board.isStalemate())
        parts << tr(language, "board_stalemate");
    else {
        if (board.isCheck())
            parts << tr(language, "board_check");
        parts << turnText(language, board.turn());
    }
    return parts.join(QLatin1Char(' '));
}

QString clockDescription(const QString &language, qint64 whiteMs, qint64 blackMs, Color toMove)
{
    auto time = [](qint64 ms) {
        // A clock below zero reads as 0:00, and fractions are cut: 59,999 ms is 0:59.
        const qint64 s = std::max<qint64>(0, ms) / 1000;
        // Hours appear only when there are any: 3,725,000 ms is 3725 s, which gives 1:02:05.
        if (s >= 3600)
            return QStringLiteral("%1:%2:%3").arg(s / 3600).arg(s / 60 % 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
        return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    };
    return tr(language, "board_clock", {{QStringLiteral("white"), time(whiteMs)}, {QStringLiteral("black"), time(blackMs)}})
           + QLatin1Char(' ') + turnText(language, toMove);
}

QString typedMoveMessage(const QString &language, const QString &text, const TypedMove &typed)
{
    const TrValues move{{QStringLiteral("move"), text.trimmed()}};
    switch (typed.problem) {
    case TypedMove::Problem::None:
    case TypedMove::Problem::Empty:
        return {};
    case TypedMove::Problem::Unreadable:
        return tr(language, "keyboard_move_unreadable", move);
    case TypedMove::Problem::Illegal:
        return tr(language, "keyboard_move_illegal", move);
    case TypedMove::Problem::Ambiguous:
        return tr(language, "keyboard_move_ambiguous",
                  {{QStringLiteral("move"), text.trimmed()}, {QStringLiteral("choices"), typed.choices.join(QStringLiteral(", "))}});
    // The choices hold the queen promotion as a sample of how to type it; value(0) gives an empty
    // text should the list be empty.
    case TypedMove::Problem::NeedsPromotion:
        return tr(language, "keyboard_move_promotion",
                  {{QStringLiteral("move"), text.trimmed()}, {QStringLiteral("example"), typed.choices.value(0)}});
    }
    return {};
}

}  // namespace BoardText

// ---------------------------------------------------------------- keys and parsing

namespace BoardKeys {

// Decides which keys start or extend a typed move. The T is needed for the Italian rook; the other
// Italian piece letters are already among the files and English pieces.
bool isMoveChar(QChar c)
{
    return QStringLiteral("abcdefghABCDEFGH12345678NRQKnrqkOo0x:-=+#!?T").contains(c);
}

namespace {
// The Italian piece letters of a typed move in English ones: the first letter, and the
// promotion piece after the target square. Empty when the text has none.
QString fromItalianLetters(const QString &text)
{
    // The two strings run in parallel, so a letter's index in one finds its partner in the other:
    // "Cf3" becomes "Nf3" and "e8=D" becomes "e8=Q".
    static const QString italian = QStringLiteral("RDTAC"), english = QStringLiteral("KQRBN");
    QString t = text;
    bool changed = false;
    // Only capitals are converted, so a lower-case a, c or d stays a file.
    if (!t.isEmpty() && italian.contains(t.front())) {
        t[0] = english.at(italian.indexOf(t.front()));
        changed = true;
    }
    static const QRegularExpression promotion(QStringLiteral("[a-h][18]=?([DTAC])$"));
    if (const auto m = promotion.match(t); m.hasMatch()) {
        const qsizetype at = m.capturedStart(1);
        t[at] = english.at(italian.indexOf(t.at(at)));
        changed = true;
    }
    return changed ? t : QString();
}
}  // namespace

TypedMove parse(const ChessBoard &board, const QString &text, const QString &language)
{
    if (language == QLatin1String("it")) {
        if (const QString english = fromItalianLetters(text.trimmed()); !english.isEmpty()) {
            // In Italian the Italian reading comes first: "Rd1" is tried as the king's move Kd1,
            // and as a rook's move only when that does not play.
            const TypedMove italian = parse(board, english);
            if (italian.move)
                return italian;
            // Neither reading plays: the Italian one says why, unless only the English one reads.
            const TypedMove asEnglish = parse(board, text);
            return asEnglish.move || italian.problem == TypedMove::Problem::Unreadable ? asEnglish : italian;
        }
    }
    TypedMove out;
    QString t = text;
    // Spaces may stand anywhere: "N f 3" reads as "Nf3".
    t.remove(QRegularExpression(QStringLiteral("\\s")));
    // Suffixes say nothing the position does not: check, mate and annotation marks.
    while (!t.isEmpty() && QStringLiteral("+#!?").contains(t.back()))
        t.chop(1);
    if (t.isEmpty())
        return out;
    // Measured once spaces and suffixes are off, so they do not count towards the limit.
    if (t.size() > 12) {
        out.problem = TypedMove::Problem::Unreadable;
        return out;
    }
    // "o-o" and "0-0" both become "O-O". Only the first character is tested, so other moves keep
    // their case.
    if (t.startsWith(QLatin1Char('o')) || t.startsWith(QLatin1Char('0')))
        t = t.toUpper().replace(QLatin1Char('0'), QLatin1Char('O'));
    // Fills in the move and clears the problem together, so the two cannot disagree in what is
    // returned.
    auto found = [&](ChessMove m) {
        out.move = m;
        out.problem = TypedMove::Problem::None;
        return out;
    };
    // Coordinates first ("b1c3" would read as a pawn's SAN origin hints), then SAN as typed,
    // then with a lower-case piece letter raised.
    static const QRegularExpression coordinates(QStringLiteral("^[a-h][1-8][-x]?[a-h][1-8][nbrqNBRQ]?$"));
    if (coordinates.match(t).hasMatch()) {
        // "e2-e4" and "e2xe4" both become "e2e4", and "e7e8Q" becomes "e7e8q". A text that gives
        // no legal move here still goes on to the SAN readings.
        QString uci = t.toLower();
        uci.remove(QLatin1Char('-')).remove(QLatin1Char('x'));
        if (auto m = board.parseUci(uci); m && board.isLegal(*m))
            return found(*m);
    }
    QStringList readings{t};
    // The text as typed stays first: "bxc3" is the b-pawn's capture if that is legal, and only
    // otherwise the bishop's. "nf3" gets its second reading "Nf3" here.
    if (t.size() >= 2 && QStringLiteral("nrqkb").contains(t.front()))
        readings << t.front().toUpper() + t.mid(1);
    for (const QString &r : readings) {
        const auto m = board.parseSan(r);
        if (!m || !board.isLegal(*m))
            continue;
        // The core also reads "e5" as "dxe5"; typed on the board, a pawn's capture names its file.
        const auto f = sanFields(r);
        // Skipping only moves on: candidates applies the same rule, so "e5" with nothing but dxe5
        // available ends as illegal.
        if (f && f->piece == PAWN && f->fromFile < 0 && squareFile(int(from_sq(*m))) != squareFile(int(to_sq(*m))))
            continue;
        return found(*m);
    }
    // Not one move: say why, from the legal moves the text could mean.
    std::optional<SanFields> fields;
    // Stops at the first reading with a valid form: "nf3" has none as typed, so the raised "Nf3"
    // supplies the fields.
    for (const QString &r : readings)
        if ((fields = sanFields(r)))
            break;
    if (!fields) {
        out.problem = TypedMove::Problem::Unreadable;
        return out;
    }
    QList<ChessMove> moves = candidates(board, *fields);
    // "bc3" reads as a pawn move as typed. When no pawn can make it, the raised "Bc3" is looked up
    // too, so two bishops that could go there are reported as ambiguous rather than illegal.
    if (moves.isEmpty() && readings.size() > 1)
        if (auto raised = sanFields(readings.last()))
            moves = candidates(board, *raised);
    if (moves.isEmpty()) {
        out.problem = TypedMove::Problem::Illegal;
        return out;
    }
    // Fields that fit exactly one legal move are enough to play it, even though no reading was
    // accepted above.
    if (moves.size() == 1)
        return found(moves.first());
    // True when only the piece is open: "e8" with a pawn on e7 fits four moves that share one
    // origin.
    const bool allPromotions = std::all_of(moves.cbegin(), moves.cend(), [&](ChessMove m) {
        return kind_of(m) == PROMOTION && from_sq(m) == from_sq(moves.first());
    });
    if (allPromotions && fields->promotion == NO_PIECE_TYPE) {
        out.problem = TypedMove::Problem::NeedsPromotion;
        // Just the queen's move is listed, because typedMoveMessage shows a single example.
        for (ChessMove m : moves)
            if (promotion_type(m) == QUEEN)
                out.choices << board.san(m);
        return out;
    }
    out.problem = TypedMove::Problem::Ambiguous;
    // Written in SAN, the choices show how to tell the moves apart, such as Nbd2 and Nfd2.
    for (ChessMove m : moves)
        out.choices << board.san(m);
    return out;
}

// A plain mapping that keeps no state. The typing flag changes what Enter, Space and Backspace
// mean: with text entered they play or erase it, without it Enter and Space press the cursor's
// square.
BoardCommand command(int key, Qt::KeyboardModifiers modifiers, const QString &text, bool typing)
{
    // Other modifiers are masked out, above all the keypad flag, so Enter, arrows and digits from
    // the keypad work like the main keys.
    const Qt::KeyboardModifiers mods = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // The modifiers are compared exactly, so Ctrl+R (last move) and Ctrl+Shift+R (whole position)
    // stay apart.
    if (mods == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_D: return BoardCommand::OfferDraw;
        case Qt::Key_H: return BoardCommand::Hint;
        case Qt::Key_Z: return BoardCommand::TakeBack;
        case Qt::Key_F: return BoardCommand::Flip;
        case Qt::Key_A: return BoardCommand::Analysis;
        case Qt::Key_R: return BoardCommand::ReadBoard;
        case Qt::Key_T: return BoardCommand::ReadClock;
        case Qt::Key_Space: return BoardCommand::ReadSquare;
        default: return BoardCommand::None;
        }
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        switch (key) {
        case Qt::Key_R: return BoardCommand::ReadPosition;
        case Qt::Key_N: return BoardCommand::PlayFromHere;
        default: return BoardCommand::None;
        }
    }
    // Shift alone passes, since capitals and signs such as "+" may need it; combinations with Alt
    // or Meta are left alone.
    if (mods & ~Qt::ShiftModifier)
        return BoardCommand::None;
    switch (key) {
    case Qt::Key_Left: return BoardCommand::CursorLeft;
    case Qt::Key_Right: return BoardCommand::CursorRight;
    case Qt::Key_Up: return BoardCommand::CursorUp;
    case Qt::Key_Down: return BoardCommand::CursorDown;
    case Qt::Key_Return:
    case Qt::Key_Enter: return typing ? BoardCommand::PlayTyped : BoardCommand::PickDrop;
    case Qt::Key_Space: return typing ? BoardCommand::PlayTyped : BoardCommand::PickDrop;
    case Qt::Key_Backspace: return typing ? BoardCommand::Erase : BoardCommand::None;
    case Qt::Key_Escape: return BoardCommand::Cancel;
    default: break;
    }
    // Keys that give no text or several characters, and characters no move uses, end as None.
    if (text.size() == 1 && isMoveChar(text.front()))
        return BoardCommand::TypeChar;
    return BoardCommand::None;
}

}  // namespace BoardKeys

// ---------------------------------------------------------------- the board's keyboard

void BoardKeyboard::setCursor(int square)
{
    // A square off the board is ignored and the cursor stays where it was, so the code that looks
    // up its piece needs no check of its own.
    if (square >= 0 && square < 64)
        m_cursor = square;
}

BoardKeyboard::Outcome BoardKeyboard::_moveCursor(int dfile, int drank)
{
    // Screen directions: a flipped board has h1 at the top left.
    if (m_model->flipped()) {
        // Right from e4 leads to d4 on a flipped board, and up leads to e3.
        dfile = -dfile;
        drank = -drank;
    }
    // At the edge the cursor stays put, and its square is described again.
    const int file = std::clamp(squareFile(m_cursor) + dfile, 0, 7);
    const int rank = std::clamp(squareRank(m_cursor) + drank, 0, 7);
    m_cursor = makeSquare(file, rank);
    return {true, BoardCommand::None, BoardText::squareDescription(m_language, m_model->board(), m_cursor), true};
}

// left_press reports nothing back, so the result is found by comparing the selection, premove and
// position from before and after the press.
BoardKeyboard::Outcome BoardKeyboard::pressSquare(int square)
{
    setCursor(square);
    // A copy, because the press may play a move on the model's board; the descriptions below are
    // taken from it.
    const ChessBoard before = m_model->board();
    const auto selectedBefore = m_model->selected();
    const bool premoveBefore = m_model->premove().has_value();
    m_input->left_press(m_cursor);
    Outcome out{true, BoardCommand::None, {}};
    if (m_model->board().fen() != before.fen() || m_input->promotion_pending())
        return out;  // a move was played (the board announces it) or the piece is asked for
    // The order picks the most telling change: a new selection, a premove just queued, a chosen
    // premove source, then a dropped selection. When none applies, as on a locked board, the
    // cursor's square is simply described.
    if (const auto sel = m_model->selected(); sel && sel != selectedBefore)
        out.announce = tr(m_language, "board_selected",
                          {{QStringLiteral("square"), BoardText::squareDescription(m_language, before, *sel)}});
    else if (m_model->premove() && !premoveBefore)
        out.announce = tr(m_language, "board_premove_queued",
                          {{QStringLiteral("from"), squareName(int(from_sq(*m_model->premove())))},
                           {QStringLiteral("to"), squareName(int(to_sq(*m_model->premove())))}});
    else if (const auto src = m_model->premoveSource())
        out.announce = tr(m_language, "board_selected",
                          {{QStringLiteral("square"), BoardText::squareDescription(m_language, before, *src)}});
    else if (selectedBefore && !m_model->selected())
        out.announce = tr(m_language, "board_deselected");
    else
        out.announce = BoardText::squareDescription(m_language, before, m_cursor);
    return out;
}

// A text that gives no move only produces a message and leaves the selection and any premove
// untouched, since play_move is not called.
BoardKeyboard::Outcome BoardKeyboard::playText(const QString &text)
{
    const TypedMove typed = BoardKeys::parse(m_model->board(), text, m_language);
    if (!typed.move)
        return {true, BoardCommand::None, BoardText::typedMoveMessage(m_language, text, typed)};
    switch (m_input->play_move(*typed.move)) {
    case BoardInput::Entry::Played:
        // The cursor follows the move, so the next arrow key starts from its target square.
        setCursor(int(to_sq(*typed.move)));
        return {true, BoardCommand::None, {}};
    case BoardInput::Entry::Locked:
        return {true, BoardCommand::None, tr(m_language, "keyboard_board_locked")};
    case BoardInput::Entry::NotYourTurn:
        return {true, BoardCommand::None, tr(m_language, "keyboard_not_your_turn")};
    case BoardInput::Entry::Illegal:
        // Leaves the switch for the same message that an illegal text gets from typedMoveMessage.
        break;
    }
    return {true, BoardCommand::None, tr(m_language, "keyboard_move_illegal", {{QStringLiteral("move"), text.trimmed()}})};
}

BoardKeyboard::Outcome BoardKeyboard::key(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    // Typing is simply having characters in m_typed; no separate mode has to be kept in step with
    // it.
    const BoardCommand c = BoardKeys::command(key, modifiers, text, !m_typed.isEmpty());
    switch (c) {
    case BoardCommand::None:
        return {};
    case BoardCommand::CursorLeft: return _moveCursor(-1, 0);
    case BoardCommand::CursorRight: return _moveCursor(1, 0);
    case BoardCommand::CursorUp: return _moveCursor(0, 1);
    case BoardCommand::CursorDown: return _moveCursor(0, -1);
    case BoardCommand::PickDrop:
        return pressSquare(m_cursor);
    case BoardCommand::TypeChar:
        // No move is longer than this; a held key does not grow the text without end.
        if (m_typed.size() < 16)
            m_typed += text;
        return {true, BoardCommand::None, {}};
    case BoardCommand::Erase:
        // Once the last character is gone, Enter and Space press the cursor's square again.
        m_typed.chop(1);
        return {true, BoardCommand::None, {}};
    case BoardCommand::Cancel:
        // Escape works in two stages: the first press drops only the typed text, and the next one
        // clears the selection and premove.
        if (!m_typed.isEmpty()) {
            m_typed.clear();
            return {true, BoardCommand::None, {}};
        }
        m_input->clear_selection();
        m_input->clear_premove();
        return {true, BoardCommand::None, tr(m_language, "board_deselected")};
    case BoardCommand::PlayTyped: {
        // Emptied before playing, so a refused text is gone too and the next character starts a
        // new move.
        const QString t = m_typed;
        m_typed.clear();
        return playText(t);
    }
    case BoardCommand::ReadBoard:
        // The reading commands return both the command and the finished text, so the caller can
        // tell them from a cursor move, which returns None.
        return {true, c, BoardText::lastMoveDescription(m_language, m_model->board())};
    case BoardCommand::ReadPosition:
        return {true, c, BoardText::positionDescription(m_language, m_model->board())};
    case BoardCommand::ReadSquare:
        return {true, c, BoardText::squareDescription(m_language, m_model->board(), m_cursor)};
    default:
        // Draw offer, hint, take back, flip, analysis, play from here and the clock belong to the window.
        return {true, c, {}};
    }
}
