#pragma once
// Reading one block of a collection into index rows, on several threads: the block is cut
// at lines that look like the start of a game, each piece is read on its own thread, and
// a piece counts only when its first game starts where the reading of the piece before
// it found the next game (the same place a reading of the whole block reaches); a piece
// that does not meet it is read again from there. The rows are what a reading of the
// block from its first byte gives, in order.

#include "persistence/pgnreader.h"
#include "positionindex.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <vector>

namespace gamedb {

struct IndexRow {
    qint64 offset = 0, length = 0;  // in the block
    QString tags[6];                // Event, Site, Date, Round, White, Black
    QString result, eco, termination, timeControl;
    QVariant whiteElo, blackElo;    // null when missing
    int plies = 0;
    qint64 hash = 0;
    bool kept = false;
    bool damaged = false;
    PgnReadError error;
    std::vector<PositionRecord> positions;  // of a kept game, its number not yet set
};

struct BlockScan {
    std::vector<IndexRow> rows;
    qsizetype consumed = 0;  // where the next block's reading begins
};

// The row of one game read by a scanner from bytes.
IndexRow indexRow(const PgnCollectionScanner::Item &item, const QByteArray &bytes);

// Reads block (games ending at or beyond block.size() - margin are left for the next
// block unless atEnd) on up to threads threads, pieces of at least segmentBytes.
BlockScan scanBlock(const QByteArray &block, bool atEnd, qsizetype margin, int threads, qsizetype segmentBytes);

}  // namespace gamedb
