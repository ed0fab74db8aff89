/*
 * Holds what the board widget paints and tells listeners when it changes. Controllers and the
 * gesture code write through the setters, which store the value and emit changed(); setFlipped and
 * updateCaptured stay silent when nothing differs. setBoard also emits positionChanged() and ties
 * the hand-drawn annotations to one position by its FEN. The evaluation and square helpers are
 * plain conversions that touch no state.
 */
#include "boardmodel.h"

#include <algorithm>

BoardModel::BoardModel(QObject *parent) : QObject(parent)
{
    // Starts from the default board's FEN, so a first setBoard with that same position counts as
    // unchanged.
    m_annotationFen = m_board.fen();
}

void BoardModel::setBoard(const ChessBoard &board)
{
    m_board = board;
    const QString fen = m_board.fen();
    // Showing the same position again keeps marks and arrows; a different FEN drops them.
    // Selection, premove and last move are not touched here, so callers reset those themselves.
    if (fen != m_annotationFen) {
        m_annotationFen = fen;
        m_marks.clear();
        m_manualArrows.clear();
        m_preview.reset();
    }
    // Sent on every call, even for an equal FEN, and after the clearing, so that listeners already
    // see the new annotations.
    emit positionChanged();
    _changed();
}

void BoardModel::setFlipped(bool flipped)
{
    if (m_flipped == flipped)
        return;
    m_flipped = flipped;
    _changed();
}

void BoardModel::setLastMove(std::optional<int> from, std::optional<int> to)
{
    m_lastFrom = from;
    m_lastTo = to;
    _changed();
}

void BoardModel::setSelection(std::optional<int> square, QSet<int> targets)
{
    m_selected = square;
    // Targets without a selected square are dropped, so legalTargets() is empty whenever nothing
    // is selected.
    m_legalTargets = square ? std::move(targets) : QSet<int>();
    _changed();
}

void BoardModel::setPremoveSource(std::optional<int> square, QSet<int> targets)
{
    m_premoveSource = square;
    m_premoveTargets = square ? std::move(targets) : QSet<int>();
    _changed();
}

void BoardModel::setPremove(std::optional<ChessMove> move)
{
    m_premove = move;
    // A queued move replaces the chosen source. Passing nullopt leaves the source standing;
    // clearPremove() removes both.
    if (move) {
        m_premoveSource.reset();
        m_premoveTargets.clear();
    }
    _changed();
}

void BoardModel::clearPremove()
{
    m_premove.reset();
    m_premoveSource.reset();
    m_premoveTargets.clear();
    _changed();
}

void BoardModel::toggleMark(int square)
{
    if (!m_marks.remove(square))
        m_marks.insert(square);
    _changed();
}

void BoardModel::toggleArrow(int from, int to)
{
    // Direction counts: 12 to 28 and 28 to 12 are two different arrows, and only an exact repeat
    // removes one.
    const QPair<int, int> a(from, to);
    if (!m_manualArrows.removeOne(a))
        m_manualArrows.append(a);
    _changed();
}

void BoardModel::setArrowPreview(std::optional<QPair<int, int>> arrow)
{
    m_preview = arrow;
    _changed();
}

void BoardModel::clearManualAnnotations()
{
    m_marks.clear();
    m_manualArrows.clear();
    m_preview.reset();
    _changed();
}

void BoardModel::setStudyArrows(QList<BoardArrow> arrows)
{
    m_studyArrows = std::move(arrows);
    _changed();
}

void BoardModel::setAnalysisArrows(QList<BoardArrow> arrows)
{
    m_analysisArrows = std::move(arrows);
    _changed();
}

void BoardModel::setReviewArrows(QList<BoardArrow> arrows)
{
    m_reviewArrows = std::move(arrows);
    _changed();
}

void BoardModel::setBadge(std::optional<BoardBadge> badge)
{
    m_badge = std::move(badge);
    _changed();
}

void BoardModel::setEvaluationAllowed(bool allowed)
{
    m_evalAllowed = allowed;
    _changed();
}

void BoardModel::setEvaluation(std::optional<int> whiteCp, const QString &text)
{
    m_eval = whiteCp;
    m_evalText = text;
    _changed();
}

QString BoardModel::evaluationLabel(std::optional<int> whiteCp, const QString &text)
{
    if (!text.isEmpty())
        return text;
    if (!whiteCp)
        return QStringLiteral("—");
    // Scores this large in either direction are shown as mate, without sign or distance; a caller
    // who wants those passes a text.
    if (std::abs(*whiteCp) >= 90000)
        return QStringLiteral("#");
    // 35 becomes "+0.35", 0 becomes "+0.00" and -120 becomes "-1.20"; the minus comes from the
    // number itself.
    const double pawns = *whiteCp / 100.0;
    return (pawns >= 0 ? QStringLiteral("+") : QString()) + QString::number(pawns, 'f', 2);
}

double BoardModel::evaluationShare(int whiteCp)
{
    const int v = std::clamp(whiteCp, -1000, 1000);
    // Linear up to ten pawns: 200 gives 0.5 + 0.2 * 0.45 = 0.59, and 1000 or more gives 0.95, so
    // the losing side keeps a visible strip.
    return 0.5 + v / 1000.0 * 0.45;
}

void BoardModel::setShowThreats(bool on)
{
    m_showThreats = on;
    _changed();
}

void BoardModel::updateCaptured(const ChessBoard &start, const QStringList &uciMoves)
{
    // Indexed by piece type, pawn 1 to queen 5; the question mark only fills index 0.
    static const QString whiteSymbols = QStringLiteral("?♙♘♗♖♕");
    static const QString blackSymbols = QStringLiteral("?♟♞♝♜♛");
    QString byWhite, byBlack;
    ChessBoard b = start;
    for (const QString &text : uciMoves) {
        const auto m = b.parseUci(text);
        // Each text is read against the position reached so far, so the list must be in playing
        // order. Captures found before a bad move are kept.
        if (!m || !b.isLegal(*m))
            break;
        if (b.isCapture(*m)) {
            const zel::Position &pos = b.position();
            int target = int(zel::to_sq(*m));
            // The pawn taken en passant is not on the target square: White playing e5 to d6 has
            // target 43, while the black pawn stands on 35 (d5).
            if (zel::kind_of(*m) == zel::EN_PASSANT)
                target = b.turn() == zel::WHITE ? target - 8 : target + 8;
            const zel::Piece captured = pos.piece_on(zel::Square(target));
            const int type = int(zel::type_of(captured));
            if (type >= 1 && type <= 5) {
                if (zel::color_of(captured) == zel::WHITE)
                    byBlack += whiteSymbols.at(type);
                else
                    byWhite += blackSymbols.at(type);
            }
        }
        // Must follow the capture lookup, which needs the captured piece still on the board.
        b.push(*m);
    }
    if (byWhite != m_capturedByWhite || byBlack != m_capturedByBlack) {
        m_capturedByWhite = byWhite;
        m_capturedByBlack = byBlack;
        _changed();
    }
}

QString squareName(int sq)
{
    if (sq < 0 || sq > 63)
        return QStringLiteral("-");
    return QString(QChar('a' + squareFile(sq))) + QChar('1' + squareRank(sq));
}
