/*
 * Shows the games table as rows without loading it. A new connection, filter, order or choice of
 * games goes through _reload, which works in one of two ways: the collection's own order needs
 * just a row count, as ids run from 1 without gaps and follow from the row number, while any other
 * list keeps its ids in m_ids. Texts come later: data() asks _row, which looks in the cached pages
 * and has _fetchPage query the missing one. Whatever changes the rows or their texts must
 * therefore drop the pages concerned.
 */
#include "gametablemodel.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace gamedb {

namespace {

// The columns of the games table behind the model's columns, in the model's order.
const char *const kColumns[GameTableModel::ColumnCount] = {
    "id", "white", "white_elo", "black", "black_elo", "result", "date", "event", "site", "round", "eco", "plies",
    "termination", "time_control"};

QString selectList()
{
    QStringList names;
    for (const char *c : kColumns)
        names << QString::fromLatin1(c);
    return names.join(QLatin1Char(','));
}

}  // namespace

GameTableModel::GameTableModel(QObject *parent) : QAbstractTableModel(parent)
{
    m_headers = {QStringLiteral("#"),      QStringLiteral("White"), QStringLiteral("Elo"),   QStringLiteral("Black"),
                 QStringLiteral("Elo"),    QStringLiteral("Result"), QStringLiteral("Date"), QStringLiteral("Event"),
                 QStringLiteral("Site"),   QStringLiteral("Round"), QStringLiteral("ECO"),   QStringLiteral("Moves"),
                 QStringLiteral("Termination"), QStringLiteral("Time control")};
}

void GameTableModel::setConnection(const QString &connectionName)
{
    m_connection = connectionName;
    _reload();
}

void GameTableModel::setFilter(const GameFilter &filter)
{
    m_filter = filter;
    _reload();
}

void GameTableModel::sort(int column, Qt::SortOrder order)
{
    // m_sortColumn indexes kColumns in _reload, so a column outside the table, such as the -1
    // views use for no sorting, must not get through.
    if (column < 0 || column >= ColumnCount)
        return;
    m_sortColumn = column;
    m_order = order;
    _reload();
}

void GameTableModel::setDateFormatter(std::function<QString(const QString &)> formatter)
{
    // The formatter is applied while a page is fetched, so cached pages still hold the old texts.
    // The ids and the row count stay valid.
    beginResetModel();
    m_dateFormatter = std::move(formatter);
    m_pages.clear();
    m_pageOrder.clear();
    endResetModel();
}

void GameTableModel::setHeaders(const QStringList &headers)
{
    if (headers.size() != ColumnCount)
        return;
    m_headers = headers;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void GameTableModel::setGameIds(const std::vector<qint64> &ids)
{
    m_only = true;
    m_onlyIds = ids;
    if (!m_connection.isEmpty()) {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        QSqlQuery q(db);
        // A temporary table is private to this connection and leaves the index file alone. Joining
        // through it also avoids a query text that grows with the number of ids.
        q.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS chosen(id INTEGER PRIMARY KEY)"));
        q.exec(QStringLiteral("DELETE FROM chosen"));
        // One transaction for all inserts spares a commit per id; OR IGNORE lets an id occur twice
        // in the list.
        db.transaction();
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT OR IGNORE INTO chosen(id) VALUES(?)"));
        for (qint64 id : ids) {
            insert.addBindValue(id);
            insert.exec();
        }
        db.commit();
    }
    _reload();
}

void GameTableModel::clearGameIds()
{
    m_only = false;
    m_onlyIds.clear();
    _reload();
}

bool GameTableModel::_identity() const
{
    // The sort direction is not tested: gameId and rowOf work out both directions from the row
    // count.
    return m_filter.isEmpty() && m_sortColumn == Number && !m_only;
}

qint64 GameTableModel::_count() const
{
    if (m_connection.isEmpty())
        return 0;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM games")) || !q.next())
        return 0;
    return q.value(0).toLongLong();
}

void GameTableModel::_reload()
{
    beginResetModel();
    m_pages.clear();
    m_pageOrder.clear();
    m_ids.clear();
    // clear() keeps the capacity, which after a large filtered list would stay allocated for
    // nothing.
    m_ids.shrink_to_fit();
    m_rows = 0;
    m_error.clear();
    if (m_connection.isEmpty()) {
        endResetModel();
        return;
    }
    if (_identity()) {
        m_rows = _count();
        endResetModel();
        return;
    }
    QVariantList values;
    const QString where = whereClause(m_filter, &values);
    const QString direction = m_order == Qt::AscendingOrder ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    QString sql = QStringLiteral("SELECT id FROM games");
    QString condition = where;
    if (m_only)
        condition = (where.isEmpty() ? QString() : where + QStringLiteral(" AND "))
                  + QStringLiteral("id IN (SELECT id FROM temp.chosen)");
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    // The column name comes from the fixed kColumns table, so it can be joined into the text; the
    // filter's values are bound below, in the order whereClause listed them.
    sql += QStringLiteral(" ORDER BY ") + QString::fromLatin1(kColumns[m_sortColumn]) + direction;
    // Equal values are ordered by id in the same direction, which makes the order repeatable and
    // the descending list the exact reverse of the ascending one.
    if (m_sortColumn != Number)
        sql += QStringLiteral(", id") + direction;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    // A failed query leaves an empty list, with its reason in lastError().
    if (!q.exec()) {
        m_error = q.lastError().text();
    } else {
        while (q.next())
            m_ids.push_back(q.value(0).toInt());
    }
    m_rows = qint64(m_ids.size());
    endResetModel();
}

void GameTableModel::refresh()
{
    if (m_connection.isEmpty())
        return;
    if (!_identity()) {
        _reload();
        return;
    }
    const qint64 count = _count();
    if (count == m_rows)
        return;
    // Fewer games mean the known rows no longer hold. In descending order new games come in at the
    // top and shift every row, so appending would be wrong there too.
    if (count < m_rows || m_order == Qt::DescendingOrder) {
        _reload();
        return;
    }
    // The last page may have been fetched short.
    m_pages.remove(int((m_rows - 1) / kPageRows));
    // With 300 rows growing to 500, page 2 (rows 256 to 299 so far) has been dropped and rows 300
    // to 499 are announced; earlier pages stay cached.
    beginInsertRows({}, int(m_rows), int(count - 1));
    m_rows = count;
    endInsertRows();
}

qint64 GameTableModel::gameId(int row) const
{
    if (row < 0 || row >= m_rows)
        return 0;
    // Of 300 games in descending order, row 0 is game 300 and row 299 is game 1. rowOf does the
    // reverse.
    if (_identity())
        return m_order == Qt::AscendingOrder ? row + 1 : m_rows - row;
    return m_ids[size_t(row)];
}

std::vector<qint64> GameTableModel::gameIds() const
{
    std::vector<qint64> ids;
    ids.reserve(size_t(m_rows));
    for (int r = 0; r < m_rows; ++r)
        ids.push_back(gameId(r));
    return ids;
}

int GameTableModel::rowOf(qint64 id) const
{
    if (_identity()) {
        if (id < 1 || id > m_rows)
            return -1;
        return int(m_order == Qt::AscendingOrder ? id - 1 : m_rows - id);
    }
    // A linear search, because m_ids follows the list's order and is not sorted by id in general.
    const auto it = std::find(m_ids.begin(), m_ids.end(), qint32(id));
    return it == m_ids.end() ? -1 : int(it - m_ids.begin());
}

int GameTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows);
}

int GameTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant GameTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    return m_headers.value(section);
}

QVariant GameTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    if (role == Qt::TextAlignmentRole) {
        const int c = index.column();
        if (c == Number || c == WhiteElo || c == BlackElo || c == Moves)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (c == Result)
            return QVariant::fromValue(Qt::AlignCenter);
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const Row *row = _row(index.row());
    return row ? row->texts.value(index.column()) : QString();
}

// The pointer leads into a cached page and holds only until the cache changes, so use it before
// asking for another row. Row 300 is entry 44 of page 2. Null means the page could not be fetched.
const GameTableModel::Row *GameTableModel::_row(int row) const
{
    const int page = row / kPageRows;
    auto it = m_pages.find(page);
    if (it == m_pages.end()) {
        _fetchPage(page);
        it = m_pages.find(page);
        if (it == m_pages.end())
            return nullptr;
    }
    const int at = row % kPageRows;
    return at < it->size() ? &(*it)[at] : nullptr;
}

void GameTableModel::_fetchPage(int page) const
{
    const int first = page * kPageRows;
    // The last page may be short: with 300 rows, page 2 ends at row 299.
    const int last = int(std::min<qint64>(m_rows, qint64(first) + kPageRows)) - 1;
    if (first > last || m_connection.isEmpty())
        return;
    std::vector<qint64> ids;
    for (int r = first; r <= last; ++r)
        ids.push_back(gameId(r));
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    const auto [lo, hi] = std::minmax_element(ids.begin(), ids.end());
    // Ids in the collection's order are consecutive, so a range finds exactly this page: page 0 of
    // 300 games in descending order is ids 173 to 300.
    if (_identity()) {
        q.prepare(QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM games WHERE id BETWEEN ? AND ?"));
        q.addBindValue(*lo);
        q.addBindValue(*hi);
    } else {
        QStringList list;
        for (qint64 id : ids)
            list << QString::number(id);
        q.prepare(QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM games WHERE id IN (")
                  + list.join(QLatin1Char(',')) + QLatin1Char(')'));
    }
    // Nothing is cached on failure, so the next request for a row of this page tries again.
    if (!q.exec())
        return;
    QHash<qint64, Row> byId;
    while (q.next()) {
        Row r;
        r.texts.reserve(ColumnCount);
        for (int c = 0; c < ColumnCount; ++c)
            r.texts << q.value(c).toString();
        if (m_dateFormatter)
            r.texts[Date] = m_dateFormatter(r.texts[Date]);
        // The table stores half-moves and the column shows full moves, rounded up: 81 plies become
        // 41. An unknown count stays blank.
        if (!r.texts[Moves].isEmpty())
            r.texts[Moves] = QString::number((r.texts[Moves].toInt() + 1) / 2);
        byId.insert(q.value(0).toLongLong(), std::move(r));
    }
    QList<Row> rows;
    rows.reserve(qsizetype(ids.size()));
    // The query returns rows in no promised order, so they are put back in the list's order by id.
    // An id without a result gets an empty row, which keeps the later rows in place.
    for (qint64 id : ids)
        rows << byId.value(id);
    m_pages.insert(page, std::move(rows));
    m_pageOrder << page;
    // Pages leave in the order they were fetched, however recently they were used.
    while (m_pageOrder.size() > kPagesKept)
        m_pages.remove(m_pageOrder.takeFirst());
}

}  // namespace gamedb
