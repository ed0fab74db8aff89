// The shared transposition table: 32-byte clusters of three 10-byte entries, read
// and written by every search thread without locks.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "board/types.h"
#include "platform/large_memory.h"
#include "relaxed.h"

namespace zel {

enum Bound : uint8_t { BOUND_NONE = 0, BOUND_UPPER = 1, BOUND_LOWER = 2, BOUND_EXACT = 3 };

// Depth stored for an entry that only caches a static evaluation.
constexpr int DEPTH_NONE = -6;

// One slot. Threads race on entries by design: every field is read and written on
// its own with a relaxed atomic access, so a torn entry is possible (and caught by
// the key check and the move's pseudo-legality test) but no access is undefined.
struct HashEntry {
    Move move() const { return load(move16); }
    Value value() const { return int16_t(load(value16)); }
    Value eval() const { return int16_t(load(eval16)); }
    int depth() const { return int8_t(load(depth8)); }
    Bound bound() const { return Bound(load(genBound8) & 0x3); }
    uint8_t generation() const { return load(genBound8) & 0xFC; }

    // Stores a search result with the keep-the-deeper-result rule; the move of the
    // same position survives when no new move is given.
    void save(ZobristKey k, Value v, Bound b, int d, Move m, Value ev, uint8_t gen);

private:
    friend class TranspositionTable;
    template <typename T>
    static T load(const T& field) { return relaxed_load(field); }
    template <typename T>
    static void store(T& field, T v) { relaxed_store(field, v); }

    uint16_t key16;
    uint16_t move16;
    uint16_t value16;
    uint16_t eval16;
    uint8_t genBound8;
    uint8_t depth8;
};
static_assert(sizeof(HashEntry) == 10, "three entries must fit half a cache line");

struct HashCluster {
    HashEntry entry[3];
    char padding[2];
};
static_assert(sizeof(HashCluster) == 32, "two clusters per cache line");

class TranspositionTable {
public:
    TranspositionTable() = default;
    TranspositionTable(const TranspositionTable&) = delete;
    TranspositionTable& operator=(const TranspositionTable&) = delete;

    // Sets the size to the power of two of clusters not below mb MB; a new size
    // empties the table. On allocation failure prints the fatal message and exits 1.
    void resize(size_t mb);
    // Zeroes every cluster. A table that handed out no slot since it was allocated or
    // cleared is already zero and is left alone; a large one returns its pages to the
    // system (they read as zero again). Only while no search runs.
    void clear();
    // Start of a search: older entries lose worth.
    // Helper threads may already be saving while the main thread advances it.
    void new_search() { generation8.store(uint8_t(generation() + 4), std::memory_order_relaxed); }
    uint8_t generation() const { return generation8.load(std::memory_order_relaxed); }

    // The cluster of a key (for prefetching).
    HashCluster* first_entry(ZobristKey key) const { return &table[size_t(key) & (clusterCount - 1)]; }
    // The entry of the key (found = true) or the slot to overwrite (found = false).
    // Every entry is written through a slot it returned.
    HashEntry* probe(ZobristKey key, bool& found) const;
    // Per-mille of the first 999 entries written in the current search.
    int hashfull() const;

    size_t cluster_count() const { return clusterCount; }

private:
    size_t clusterCount = 0;
    HashCluster* table = nullptr;
    platform::LargeMemory memory;
    std::atomic<uint8_t> generation8{0};
    // A slot was handed out since the table was zeroed, so it may hold entries. Set
    // once by whichever thread probes first, read by others: relaxed, and read-mostly.
    mutable std::atomic<bool> written{false};
};

extern TranspositionTable TT;

// Warms the cache line of a key's cluster.
inline void prefetch_tt(ZobristKey key) { __builtin_prefetch(TT.first_entry(key)); }

}  // namespace zel
