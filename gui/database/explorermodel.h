#pragma once
// The opening explorer's table: for the shown position, every move played in it with its
// games, the White / draw / Black shares and the mean rating, most played first. The
// position is a board of the rules layer; playing a row's move or taking one back moves
// it and reads the position index again.

#include "positionindex.h"

#include <QAbstractTableModel>

namespace gamedb {

class ExplorerModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Move, Games, WhiteWins, Draws, BlackWins, Rating, ColumnCount };

    explicit ExplorerModel(QObject *parent = nullptr);

    // The position index (owned by the caller, may be null) and the position to show.
    void setIndex(const PositionIndex *index);
    void setBoard(const ChessBoard &board);
    const ChessBoard &board() const { return m_board; }
    // Plays the move of row; false when there is none.
    bool play(int row);
    // Takes the last move back; false at the position it was set to.
    bool back();
    // The moves from the position it was set to, as SAN.
    QStringList line() const;
    ExplorerMove moveAt(int row) const;
    std::vector<qint64> gamesAt(int row) const;
    qint64 totalGames() const;
    void setHeaders(const QStringList &headers);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void positionChanged();

private:
    void _read();
    const PositionIndex *m_index = nullptr;
    ChessBoard m_board;
    size_t m_setAt = 0;  // moves of the board when it was set
    std::vector<ExplorerMove> m_moves;
    QStringList m_headers;
};

}  // namespace gamedb
