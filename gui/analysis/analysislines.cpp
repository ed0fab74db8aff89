/*
 * Keeps what the analysis panel shows for one position. A position must be set first; each
 * snapshot then updates the search figures and replaces the lines it names, with moves replayed on
 * a copy of the base board to get legal UCI and SAN texts. The lines stay sorted by their MultiPV
 * number, on which both insertion and trimming rely. Update calls report whether something
 * changed.
 */
#include "analysislines.h"

#include "reviewlogic.h"

#include <algorithm>

// With number 12 and Black first, Nc6 and Bb5 become "12... Nc6" and "13. Bb5": the number rises
// after each Black move, and a Black move carries it only at the start of the list. A start number
// below 1 counts as 1.
QStringList numbered_san(const QStringList &san, int moveNumber, zel::Color firstMover)
{
    QStringList out;
    int number = std::max(1, moveNumber);
    zel::Color mover = firstMover;
    for (int i = 0; i < san.size(); ++i) {
        if (mover == zel::WHITE)
            out << QString::number(number) + QStringLiteral(". ") + san[i];
        else if (i == 0)
            out << QString::number(number) + QStringLiteral("... ") + san[i];
        else
            out << san[i];
        if (mover == zel::BLACK)
            ++number;
        mover = ~mover;
    }
    return out;
}

QString analysis_score_text(int whiteCp)
{
    if (is_mate_score(whiteCp))
        return QStringLiteral("#") + QString::number(mate_distance(whiteCp));
    return format_pawns(whiteCp);
}

QStringList AnalysisLine::numberedMoves() const
{
    return numbered_san(san, move_number, first_mover);
}

bool AnalysisLines::setPosition(const QString &fen, bool chess960)
{
    // Clearing first means a FEN that fails leaves no board, which is what makes later updates do
    // nothing. The line limit survives.
    clear();
    m_board = ChessBoard::fromFen(fen, chess960);
    if (!m_board)
        return false;
    m_fen = fen;
    return true;
}

void AnalysisLines::clear()
{
    m_board.reset();
    m_fen.clear();
    m_lines.clear();
    m_depth.clear();
    m_seldepth.clear();
    m_nodes.clear();
    m_nps.clear();
    m_tbhits.clear();
}

void AnalysisLines::setMaxLines(int n)
{
    m_maxLines = std::clamp(n, 1, MAX_ANALYSIS_LINES);
    // The highest numbers are at the back, so removing from there until one fits is enough.
    while (!m_lines.isEmpty() && m_lines.back().multipv > m_maxLines)
        m_lines.removeLast();
}

int AnalysisLines::startMoveNumber() const
{
    return m_board ? m_board->fullmoveNumber() : 1;
}

zel::Color AnalysisLines::sideToMove() const
{
    return m_board ? m_board->turn() : zel::WHITE;
}

bool AnalysisLines::update(const AnalysisInfo &snapshot)
{
    if (!m_board || snapshot.isEmpty())
        return false;
    bool changed = false;
    // The plain keys: the search's figures and its first line (or the line a single
    // unmerged info line names); "<key>@k" keys: line k of a merged MultiPV snapshot.
    const AnalysisInfo plain = multipvLine(snapshot, 1);
    // A figure missing from this snapshot keeps its former value, so a sparse info line does not
    // blank the panel.
    auto figure = [&](const char *key, QString &into) {
        const QString v = plain.value(QString::fromLatin1(key)).trimmed();
        if (!v.isEmpty() && v != into) {
            into = v;
            changed = true;
        }
    };
    bool ok = false;
    int first = plain.value(QStringLiteral("multipv"), QStringLiteral("1")).toInt(&ok);
    if (!ok || first < 1)
        first = 1;
    if (first == 1) {
        figure("depth", m_depth);
        figure("seldepth", m_seldepth);
    }
    figure("nodes", m_nodes);
    figure("nps", m_nps);
    figure("tbhits", m_tbhits);
    // The call stands left of the || so that it runs even when something has already changed; the
    // other way round the line would be skipped.
    changed = _updateLine(plain, first) || changed;
    for (int k = 2; k <= m_maxLines; ++k) {
        const AnalysisInfo line = multipvLine(snapshot, k);
        if (!line.isEmpty())
            changed = _updateLine(line, k) || changed;
    }
    return changed;
}

bool AnalysisLines::_updateLine(const AnalysisInfo &info, int multipv)
{
    if (multipv > m_maxLines)
        return false;
    const EngineInfo typed = EngineInfo::fromText(info);
    const QString pv = typed.pv.simplified();
    const std::optional<int> score = review_score_to_white_cp(typed.score, m_board->turn());
    // Without this return, a line with neither moves nor score would overwrite the stored one with
    // an empty entry.
    if (pv.isEmpty() && !score)
        return false;  // figures only (a "currmove" or "nps" line)

    AnalysisLine line;
    line.multipv = multipv;
    line.white_cp = score;
    line.score_text = score ? analysis_score_text(*score) : QStringLiteral("-");
    const EngineScore::Bound bound = typed.score ? typed.score->bound : EngineScore::Bound::Exact;
    line.bound = bound == EngineScore::Bound::Lower   ? QStringLiteral("lower")
                 : bound == EngineScore::Bound::Upper ? QStringLiteral("upper")
                                                      : QString();
    line.depth = typed.depth.value_or(0);
    line.move_number = m_board->fullmoveNumber();
    line.first_mover = m_board->turn();
    ChessBoard b = *m_board;
    // Each move is parsed on the board left by the previous ones, so after one failure the rest
    // has no position to be read in. The moves before it are kept.
    for (const QString &text : pv.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const std::optional<ChessMove> m = b.parseUci(text);
        if (!m)
            break;  // the rest of the line is not legal here
        line.uci << b.uci(*m);
        line.san << b.san(*m);
        b.push(*m);
    }
    auto it = std::lower_bound(m_lines.begin(), m_lines.end(), multipv,
                               [](const AnalysisLine &l, int k) { return l.multipv < k; });
    if (it != m_lines.end() && it->multipv == multipv) {
        // An equal line is left alone and reported as unchanged.
        if (it->uci == line.uci && it->score_text == line.score_text && it->depth == line.depth
            && it->bound == line.bound)
            return false;
        *it = line;
    } else {
        m_lines.insert(it, line);
    }
    return true;
}

QString AnalysisLines::depth() const
{
    if (m_depth.isEmpty())
        return QStringLiteral("-");
    return m_seldepth.isEmpty() ? m_depth : m_depth + QLatin1Char('/') + m_seldepth;
}

std::optional<QString> AnalysisLines::fenAfter(int index, int count) const
{
    if (!m_board || index < 0 || index >= m_lines.size())
        return std::nullopt;
    const AnalysisLine &line = m_lines[index];
    // A count of 0 gives the base position itself, and a count equal to the number of moves gives
    // the end of the line.
    if (count < 0 || count > line.uci.size())
        return std::nullopt;
    ChessBoard b = *m_board;
    for (int i = 0; i < count; ++i) {
        const std::optional<ChessMove> m = b.parseUci(line.uci[i]);
        if (!m)
            return std::nullopt;
        b.push(*m);
    }
    return b.fen();
}

QString AnalysisLines::lineText(int index) const
{
    if (index < 0 || index >= m_lines.size())
        return {};
    const AnalysisLine &line = m_lines[index];
    // Trimming drops the space left behind the score when the line has no moves.
    return (line.score_text + QLatin1Char(' ') + line.movesText()).trimmed();
}
