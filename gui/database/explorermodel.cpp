/*
 * Shows as a table the moves an index holds for the board's current position. setIndex, setBoard,
 * play and back change the index or the board and then call _read, which refills m_moves, so the
 * rows belong to the board as it stands. Row numbers are therefore good only until the next such
 * call.
 */
#include "explorermodel.h"

namespace gamedb {

namespace {
QString percent(qint64 part, qint64 whole)
{
    // An empty text for a whole of 0 avoids the division; 1 of 3 gives 33.3%.
    return whole > 0 ? QStringLiteral("%1%").arg(100.0 * double(part) / double(whole), 0, 'f', 1) : QString();
}
}  // namespace

ExplorerModel::ExplorerModel(QObject *parent) : QAbstractTableModel(parent)
{
    m_headers = {QStringLiteral("Move"), QStringLiteral("Games"), QStringLiteral("White"),
                 QStringLiteral("Draw"), QStringLiteral("Black"), QStringLiteral("Elo")};
}

void ExplorerModel::setIndex(const PositionIndex *index)
{
    // Only the pointer is kept, so the index has to outlive its use here; nullptr empties the
    // table.
    m_index = index;
    _read();
}

void ExplorerModel::setBoard(const ChessBoard &board)
{
    m_board = board;
    // Marks how many moves the board arrived with; back and line stop there, so earlier moves are
    // neither taken back nor listed.
    m_setAt = board.moveStack().size();
    _read();
}

bool ExplorerModel::play(int row)
{
    // The row is checked before push runs, and push itself already moves the board.
    if (row < 0 || row >= int(m_moves.size()) || !m_board.push(m_moves[size_t(row)].move))
        return false;
    _read();
    return true;
}

bool ExplorerModel::back()
{
    if (m_board.moveStack().size() <= m_setAt || !m_board.pop())
        return false;
    _read();
    return true;
}

QStringList ExplorerModel::line() const
{
    QStringList sans;
    // A move's SAN depends on the position before it, so a copy is wound back to the set position
    // and played forward again.
    ChessBoard replay = m_board;
    std::vector<ChessMove> moves;
    while (replay.moveStack().size() > m_setAt) {
        moves.insert(moves.begin(), replay.moveStack().back());
        replay.pop();
    }
    for (ChessMove m : moves) {
        sans << replay.san(m);
        replay.push(m);
    }
    return sans;
}

ExplorerMove ExplorerModel::moveAt(int row) const
{
    return row >= 0 && row < int(m_moves.size()) ? m_moves[size_t(row)] : ExplorerMove();
}

std::vector<qint64> ExplorerModel::gamesAt(int row) const
{
    if (!m_index || row < 0 || row >= int(m_moves.size()))
        return {};
    return m_index->games(m_board.position().key(), m_moves[size_t(row)].move);
}

qint64 ExplorerModel::totalGames() const
{
    qint64 n = 0;
    for (const ExplorerMove &m : m_moves)
        n += m.games;
    return n;
}

void ExplorerModel::setHeaders(const QStringList &headers)
{
    if (headers.size() != ColumnCount)
        return;
    m_headers = headers;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void ExplorerModel::_read()
{
    // Views must not read rows while m_moves is replaced, hence the reset around both the fill and
    // the filter; positionChanged follows once the model is consistent again.
    beginResetModel();
    m_moves = m_index ? m_index->moves(m_board.position().key()) : std::vector<ExplorerMove>();
    // Moves of the index that are not legal here (a key shared by two positions) are left out.
    std::erase_if(m_moves, [this](const ExplorerMove &m) { return !m_board.isLegal(m.move); });
    endResetModel();
    emit positionChanged();
}

int ExplorerModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_moves.size());
}

int ExplorerModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ExplorerModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_moves.size()))
        return {};
    const ExplorerMove &m = m_moves[size_t(index.row())];
    if (role == Qt::TextAlignmentRole)
        return index.column() == Move ? QVariant() : QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    // san needs the board as it is before the move, which holds because the row was read for this
    // very position.
    case Move: return m_board.san(m.move);
    case Games: return QString::number(m.games);
    case WhiteWins: return percent(m.whiteWins, m.games);
    case Draws: return percent(m.draws, m.games);
    case BlackWins: return percent(m.blackWins, m.games);
    case Rating: return m.ratedGames > 0 ? QString::number(qRound(m.averageRating)) : QString();
    default: return {};
    }
}

QVariant ExplorerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    return m_headers.value(section);
}

}  // namespace gamedb
