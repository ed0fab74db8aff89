#include "tt.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/large_memory.h"
#include "core/output.h"

namespace zel {

TranspositionTable TT;

void HashEntry::save(ZobristKey k, Value v, Bound b, int d, Move m, Value ev, uint8_t gen) {
    const uint16_t k16 = uint16_t(k >> 48);
    const bool other = load(key16) != k16;

    // Keep the move of this position when the new result has none.
    if (m || other) store(move16, m);

    // A shallower non-exact result of the same position must not wipe a deeper one.
    if (other || d >= depth() - 1 || b == BOUND_EXACT) {
        store(key16, k16);
        store(value16, uint16_t(int16_t(v)));
        store(eval16, uint16_t(int16_t(ev)));
        store(genBound8, uint8_t(gen | b));
        store(depth8, uint8_t(int8_t(d)));
    }
}

void TranspositionTable::resize(size_t mb) {
    size_t wanted = 1;
    while (wanted < mb * 1048576 / sizeof(HashCluster)) wanted <<= 1;
    if (wanted == clusterCount) return;

    table = nullptr;
    clusterCount = 0;
    if (!memory.allocate(wanted * sizeof(HashCluster))) {
        write_error_line("Failed to allocate " + std::to_string(mb) + "MB for transposition table.");
        std::exit(1);
    }
    table = static_cast<HashCluster*>(memory.data());
    clusterCount = wanted;
    written.store(false, std::memory_order_relaxed);  // fresh memory is zero
}

void TranspositionTable::clear() {
    if (!table || !written.load(std::memory_order_relaxed)) return;
    written.store(false, std::memory_order_relaxed);
    const size_t bytes = clusterCount * sizeof(HashCluster);
    // A large table gives its pages back at once: writing zeros would take a second
    // for a gigabyte, most of it faulting in pages no search ever touched.
    constexpr size_t LargeTable = size_t(64) << 20;
    if (bytes >= LargeTable && memory.discard()) return;
    std::memset(static_cast<void*>(table), 0, bytes);
}

HashEntry* TranspositionTable::probe(ZobristKey key, bool& found) const {
    if (!written.load(std::memory_order_relaxed)) written.store(true, std::memory_order_relaxed);
    HashEntry* const tte = first_entry(key)->entry;
    const uint16_t k16 = uint16_t(key >> 48);

    const uint8_t gen = generation();

    for (int i = 0; i < 3; ++i) {
        const uint16_t k = HashEntry::load(tte[i].key16);
        if (!k) return found = false, &tte[i];
        if (k == k16) {
            const uint8_t gb = HashEntry::load(tte[i].genBound8);
            if ((gb & 0xFC) != gen) HashEntry::store(tte[i].genBound8, uint8_t(gen | (gb & 0x3)));
            return found = true, &tte[i];
        }
    }

    // All three hold other positions: replace the least worth (shallow and old).
    auto worth = [gen](const HashEntry& e) {
        return e.depth() - 2 * ((259 + gen - HashEntry::load(e.genBound8)) & 0xFC);
    };
    HashEntry* replace = tte;
    for (int i = 1; i < 3; ++i)
        if (worth(tte[i]) < worth(*replace)) replace = &tte[i];
    return found = false, replace;
}

int TranspositionTable::hashfull() const {
    const uint8_t gen = generation();
    int count = 0;
    for (size_t i = 0; i < 333 && i < clusterCount; ++i)
        // An empty slot is no entry, whatever its zero generation says.
        for (const HashEntry& e : table[i].entry)
            count += HashEntry::load(e.key16) != 0 && e.generation() == gen;
    return count;
}

}  // namespace zel
