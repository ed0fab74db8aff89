#pragma once
// A game list over an index: the rows are the games that match the filter, in the chosen
// order; a row's texts are fetched from the index in pages when the view asks for them,
// so the model holds little more than the ids of the matching games (none for the whole
// collection in its own order). Lives on the thread that opened the index.

#include "gamefilter.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>
#include <vector>

namespace gamedb {

class GameTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Number, White, WhiteElo, Black, BlackElo, Result, Date, Event, Site, Round, Eco, Moves,
                  Termination, TimeControl, ColumnCount };

    explicit GameTableModel(QObject *parent = nullptr);

    // The index's connection (GameIndex::connectionName), or empty for none.
    void setConnection(const QString &connectionName);
    void setFilter(const GameFilter &filter);
    GameFilter filter() const { return m_filter; }
    // Only these games (the explorer's list of a move), still filtered and sorted; none:
    // every game.
    void setGameIds(const std::vector<qint64> &ids);
    void clearGameIds();
    bool hasGameIds() const { return m_only; }
    // Reads the rows again (more games were indexed meanwhile): new games of the
    // collection's order are appended, a sorted or filtered list is read again.
    void refresh();
    // The game's id (its number in the collection) of row, or 0.
    qint64 gameId(int row) const;
    // The ids of every row, in the list's order.
    std::vector<qint64> gameIds() const;
    // The row of a game, or -1 when it is not in the list.
    int rowOf(qint64 gameId) const;
    QString lastError() const { return m_error; }
    // How the Date column's texts are shown (none: as stored).
    void setDateFormatter(std::function<QString(const QString &)> formatter);
    // Column headers (English; the window may set its own).
    void setHeaders(const QStringList &headers);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    static constexpr int kPageRows = 128;
    static constexpr int kPagesKept = 24;
    struct Row {
        QStringList texts;  // one per column
    };
    bool _identity() const;
    void _reload();
    qint64 _count() const;
    const Row *_row(int row) const;
    void _fetchPage(int page) const;

    QString m_connection;
    GameFilter m_filter;
    int m_sortColumn = Number;
    Qt::SortOrder m_order = Qt::AscendingOrder;
    bool m_only = false;
    std::vector<qint64> m_onlyIds;
    std::vector<qint32> m_ids;  // the rows' ids, unless the list is the collection's order
    qint64 m_rows = 0;
    QStringList m_headers;
    std::function<QString(const QString &)> m_dateFormatter;
    QString m_error;
    mutable QHash<int, QList<Row>> m_pages;
    mutable QList<int> m_pageOrder;  // oldest first
};

}  // namespace gamedb
