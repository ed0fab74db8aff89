/*
 * Turns a mapped tablebase file and a position into one stored value, in two stages. On loading,
 * the table's name gives its material, and the headers are read strictly in file order into
 * subtables whose pointers lead into the mapping. On probing, the position is turned to the
 * table's colours, its pieces are put in header order, their squares are combined into one
 * mixed-radix index, and the compressed block holding that index is decoded. The group lengths and
 * weights fixed on loading are the ones the index is built from, so both stages must number
 * squares alike. A lookup changes nothing in the table.
 */
#include "tb_format.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace zel::Tablebases {

namespace {

// ---------------------------------------------------------------------------
// Fixed tables of the format, computed from their defining rules at compile time.

constexpr bool is_adjacent_or_same(int a, int b) {
    // Compares files and ranks apart, since square numbers alone would make h1 (7) and a2 (8)
    // neighbours.
    const int df = (a & 7) - (b & 7), dr = (a >> 3) - (b >> 3);
    return df >= -1 && df <= 1 && dr >= -1 && dr <= 1;
}

// Indexed with k first: Binomial[k][n] is n over k, and 0 when k exceeds n.
constexpr auto Binomial = [] {
    std::array<std::array<uint64_t, 64>, 7> c{};
    for (int n = 0; n < 64; ++n)
        for (int k = 0; k <= 6; ++k) {
            // Multiplying before dividing keeps every step whole, as v is n over i + 1 after step
            // i. For n = 5, k = 2: 1 * 5 / 1 = 5, then 5 * 4 / 2 = 10.
            uint64_t v = 1;
            if (k > n)
                v = 0;
            else
                for (int i = 0; i < k; ++i) v = v * uint64_t(n - i) / uint64_t(i + 1);
            c[size_t(k)][size_t(n)] = v;
        }
    return c;
}();

// The a1-d1-d4 triangle in index order: six squares below the diagonal, then a1, b2, c3 and d4 on
// it. KKIndex and pawnless_index rely on this split at 6.
constexpr std::array<int, 10> InvTriangle = {1, 2, 3, 10, 11, 19, 0, 9, 18, 27};

// Index of the triangle square that each board square folds onto. For g8 (62), file 6 becomes 1
// and rank 7 becomes 0, so it lands on b1 with index 0.
constexpr auto Triangle = [] {
    std::array<int, 64> t{};
    for (int s = 0; s < 64; ++s) {
        int f = s & 7, r = s >> 3;
        if (f >= 4) f = 7 - f;
        if (r >= 4) r = 7 - r;
        if (r > f) std::swap(f, r);
        const int sq = r * 8 + f;
        for (int i = 0; i < 10; ++i)
            if (InvTriangle[size_t(i)] == sq) t[size_t(s)] = i;
    }
    return t;
}();

// Numbers the squares below the a1-h8 diagonal 0 to 27 in board order, and the diagonal itself 28
// to 35.
constexpr auto Lower = [] {
    std::array<int, 64> t{};
    int n = 0;
    for (int s = 0; s < 64; ++s)
        if ((s & 7) > (s >> 3)) t[size_t(s)] = n++;
    // A square above the diagonal copies its mirror image's number, which the first pass has
    // already set.
    for (int s = 0; s < 64; ++s) {
        const int f = s & 7, r = s >> 3;
        if (f == r) t[size_t(s)] = 28 + f;
        if (r > f) t[size_t(s)] = t[size_t(f * 8 + r)];
    }
    return t;
}();

// Places along the long diagonals: 0 to 7 from a1 to h8, 8 to 15 on the other. Squares elsewhere
// read 0 like a1, so the reader must already know the square is on a diagonal.
constexpr auto Diag = [] {
    std::array<int, 64> t{};
    for (int s = 0; s < 64; ++s) {
        const int f = s & 7, r = s >> 3;
        if (f == r) t[size_t(s)] = f;
        else if (f + r == 7) t[size_t(s)] = 8 + r;
    }
    return t;
}();

// Numbers the 462 placements of two kings that do not touch, the first one in the triangle. The
// order of the passes is the numbering: first king off the diagonal, then on it with the second
// below, then both on it. Squares no pass reaches keep -1: touching kings and, for a first king on
// the diagonal, the squares above it.
constexpr auto KKIndex = [] {
    std::array<std::array<int, 64>, 10> t{};
    for (auto& row : t) row.fill(-1);
    int idx = 0;
    for (int i = 0; i < 6; ++i)
        for (int s = 0; s < 64; ++s)
            if (!is_adjacent_or_same(InvTriangle[size_t(i)], s)) t[size_t(i)][size_t(s)] = idx++;
    for (int i = 6; i < 10; ++i)
        for (int s = 0; s < 64; ++s)
            if ((s & 7) > (s >> 3) && !is_adjacent_or_same(InvTriangle[size_t(i)], s)) t[size_t(i)][size_t(s)] = idx++;
    for (int i = 6; i < 10; ++i)
        for (int s = 0; s < 64; ++s)
            if ((s & 7) == (s >> 3) && !is_adjacent_or_same(InvTriangle[size_t(i)], s)) t[size_t(i)][size_t(s)] = idx++;
    return t;
}();

constexpr int edge_distance(int f) { return f < 7 - f ? f : 7 - f; }

// Orders the squares of a leading pawn file by file from the edge, upwards on each: a2 and h2 are
// 0, a7 is 5, b2 is 6, d7 is 23.
constexpr auto Flap = [] {
    std::array<int, 64> t{};
    for (int s = 8; s < 56; ++s) t[size_t(s)] = 6 * edge_distance(s & 7) + (s >> 3) - 1;
    return t;
}();

// Equals 47 - 2 * Flap, less 1 on files e to h, so each pawn square has its own number, from a2
// (47) and h2 (46) down to e7 (0). The pawn of lowest Flap therefore has the highest number once
// it stands on files a to d.
constexpr auto PTwist = [] {
    std::array<int, 64> t{};
    for (int s = 8; s < 56; ++s)
        t[size_t(s)] = 47 - (12 * edge_distance(s & 7) + 2 * ((s >> 3) - 1) + ((s & 7) >= 4 ? 1 : 0));
    return t;
}();

// Row t serves t + 1 leading pawns.
struct PawnTables {
    // Placements counted before the leading pawn's square, within its own file.
    std::array<std::array<uint64_t, 24>, 5> idx{};
    // All placements with the leading pawn on a given file, which is the radix of the leading
    // group.
    std::array<std::array<uint64_t, 4>, 5> factor{};
};

constexpr PawnTables Pawn = [] {
    PawnTables p{};
    for (int t = 0; t < 5; ++t)
        for (int f = 0; f < 4; ++f) {
            // Restarts with each file because each file has a subtable of its own.
            uint64_t sum = 0;
            for (int j = 6 * f; j < 6 * f + 6; ++j) {
                p.idx[size_t(t)][size_t(j)] = sum;
                const int sq = (j % 6 + 1) * 8 + j / 6;  // the square with this FLAP number
                // With the leader here, the other t pawns choose among the squares of lower
                // PTwist. For t = 1 on file a the sum is 47 + 45 + 43 + 41 + 39 + 37 = 252.
                sum += Binomial[size_t(t)][size_t(PTwist[size_t(sq)])];
            }
            p.factor[size_t(t)][size_t(f)] = sum;
        }
    return p;
}();

// Folds files e to h onto d to a, matching the mirror in pawn_index.
constexpr int FileToFile[8] = {0, 1, 2, 3, 3, 2, 1, 0};

// Gives 0 outside the table, and set_groups refuses a radix of 0, so a group too large to count is
// turned down there.
uint64_t C(int n, int k) { return (n < 0 || n > 63 || k < 0 || k > 6) ? 0 : Binomial[size_t(k)][size_t(n)]; }

// Swaps file and rank: b1 (1) becomes a2 (8).
constexpr int flip_diagonal(int s) { return ((s & 7) << 3) | (s >> 3); }
constexpr bool off_diagonal(int s) { return (s & 7) != (s >> 3); }
constexpr bool above_diagonal(int s) { return (s >> 3) > (s & 7); }

// ---------------------------------------------------------------------------
// Bounded reading of a mapped file.

struct Reader {
    const uint8_t* base;
    size_t size;
    size_t pos = 0;
    // Once false it stays false and further reads give 0 or null, so a run of reads can be checked
    // once at its end.
    bool ok = true;

    // Tests pos against size first, because aligning can step past the end and size - pos would
    // then wrap. Comparing n with the remainder avoids a sum that could overflow.
    bool has(uint64_t n) const { return ok && pos <= size && n <= size - pos; }
    uint8_t u8() {
        if (!has(1)) return ok = false, 0;
        return base[pos++];
    }
    uint16_t u16() {
        if (!has(2)) return ok = false, 0;
        const uint16_t v = uint16_t(base[pos] | (base[pos + 1] << 8));
        pos += 2;
        return v;
    }
    uint32_t u32() {
        if (!has(4)) return ok = false, 0;
        const uint32_t v = uint32_t(base[pos]) | uint32_t(base[pos + 1]) << 8 | uint32_t(base[pos + 2]) << 16 |
                           uint32_t(base[pos + 3]) << 24;
        pos += 4;
        return v;
    }
    // Reserves `n` bytes and returns where they start, or null past the end.
    const uint8_t* skip(uint64_t n) {
        if (!has(n)) return ok = false, nullptr;
        const uint8_t* p = base + pos;
        pos += size_t(n);
        return p;
    }
    // Alignment is counted from the start of the file. Nothing is checked here; the next read does
    // that.
    void align_even() { pos += pos & 1; }
    void align64() { pos = (pos + 63) & ~size_t(63); }
};

constexpr uint8_t WdlMagic[4] = {0x71, 0xE8, 0x23, 0x5D};
constexpr uint8_t DtzMagic[4] = {0xD7, 0x66, 0x0C, 0xA5};

// Bit 3 of a piece code is the side, the low three bits the type. Side 0 is the one written first
// in the table's name.
int code_side(uint8_t code) { return code >> 3; }
int code_type(uint8_t code) { return code & 7; }
bool valid_code(uint8_t code) { return code_type(code) >= PAWN && code_type(code) <= KING; }

// Fills groups and digit weights from the header order; false when the order cannot
// describe this material.
bool set_groups(Subtable& s, const TableMaterial& m, int file) {
    const int n = m.num;
    // The header must list exactly the table's pieces, like pieces adjacent.
    int seen[COLOR_NB][PIECE_TYPE_NB] = {};
    // Counts the pieces and checks the runs together: a code that opens a new run must not have
    // appeared earlier, so each group can be described by a start and a length.
    for (int i = 0; i < n; ++i) {
        if (!valid_code(s.pieces[i])) return false;
        ++seen[code_side(s.pieces[i])][code_type(s.pieces[i])];
        if (i > 0 && s.pieces[i] != s.pieces[i - 1])
            for (int j = 0; j < i - 1; ++j)
                if (s.pieces[j] == s.pieces[i]) return false;
    }
    for (int c = 0; c < 2; ++c)
        for (int pt = PAWN; pt <= KING; ++pt)
            if (seen[c][pt] != m.count[c][pt]) return false;

    // norm holds a group's length at its first position and 0 elsewhere, so adding norm[i] to i
    // steps from group to group.
    std::fill(std::begin(s.norm), std::end(s.norm), 0);
    int first;
    if (!m.hasPawns) {
        if (m.enc == 0) {
            // Three unique pieces lead.
            for (int i = 0; i < 3; ++i)
                if (seen[code_side(s.pieces[i])][code_type(s.pieces[i])] != 1) return false;
            s.norm[0] = 3;
        } else {
            // The two kings lead as a pair, numbered by KKIndex.
            if (code_type(s.pieces[0]) != KING || code_type(s.pieces[1]) != KING) return false;
            s.norm[0] = 2;
        }
        first = s.norm[0];
    } else {
        // Leading pawns must come first in every subtable, since lookup_raw takes their code from
        // the first one before it knows the pawn file.
        for (int i = 0; i < m.lead; ++i)
            if (s.pieces[i] != make_piece(Color(m.leadSide), PAWN)) return false;
        for (int i = m.lead; i < m.lead + m.other; ++i)
            if (s.pieces[i] != make_piece(Color(m.leadSide ^ 1), PAWN)) return false;
        s.norm[0] = m.lead;
        if (m.other) s.norm[m.lead] = m.other;
        first = m.lead + m.other;
    }
    for (int i = first; i < n;) {
        int j = i + 1;
        while (j < n && s.pieces[j] == s.pieces[i]) ++j;
        s.norm[i] = j - i;
        i = j;
    }

    // Radix of each group, then weights by slot.
    std::vector<int> ordinary;
    // Start positions of the groups after the leading ones, in the order in which they fill the
    // free slots.
    for (int i = (m.hasPawns && m.other) ? m.lead + m.other : s.norm[0]; i < n; i += s.norm[i]) ordinary.push_back(i);
    const int groups = 1 + (m.hasPawns && m.other ? 1 : 0) + int(ordinary.size());
    const bool second = m.hasPawns && m.other;
    // order and order2 are the slots of the leading group and the second pawn group, so they must
    // differ; 15 marks the absence of the latter.
    if (s.order >= groups || (second && (s.order2 >= groups || s.order2 == s.order)) || (!second && s.order2 != 15))
        return false;
    // Ways to place the leading group. For three unique pieces the four cases of pawnless_index
    // add up: 23436 + 6944 + 784 + 168 = 31332.
    uint64_t leadRadix;
    if (!m.hasPawns)
        leadRadix = m.enc == 0 ? 31332 : 462;
    else {
        if (m.lead < 1 || m.lead > 5) return false;
        leadRadix = Pawn.factor[size_t(m.lead - 1)][size_t(file)];
    }
    // The group in slot k weighs the product of the radices before it. For KPvK with order 1,
    // position 1 has weight 1 and radix 63, the pawn weight 63 and radix 6, position 2 weight 378
    // and radix 62, so the size is 23436.
    uint64_t w = 1;
    size_t next = 0;
    for (int k = 0; k < groups; ++k) {
        int at;
        uint64_t radix;
        if (k == s.order)
            at = 0, radix = leadRadix;
        else if (second && k == s.order2)
            at = m.lead, radix = C(48 - m.lead, m.other);
        else {
            if (next >= ordinary.size()) return false;
            at = ordinary[next++];
            // Squares left once the pieces ahead in the header are placed.
            radix = C(64 - at, s.norm[at]);
        }
        s.factor[at] = w;
        // Divides instead of multiplying, so the test itself cannot overflow; the size stays
        // within 2^48.
        if (radix == 0 || w > (uint64_t(1) << 48) / radix) return false;
        w *= radix;
    }
    s.size = w;
    return true;
}

// Symbol counts, refusing references out of range and cycles.
bool set_symbol_counts(Subtable& s) {
    const size_t n = s.symbols.size();
    std::vector<uint8_t> state(n, 0);  // 0 new, 1 on the stack, 2 done
    // An explicit stack instead of recursion, so a long chain of pairs cannot exhaust the thread's
    // own stack.
    std::vector<uint32_t> stack;
    for (size_t root = 0; root < n; ++root) {
        if (state[root] == 2) continue;
        stack.push_back(uint32_t(root));
        while (!stack.empty()) {
            const uint32_t v = stack.back();
            Subtable::Symbol& sym = s.symbols[v];
            // A leaf: right is 0xFFF, and left holds the value itself instead of a symbol number.
            if (sym.right == 0xFFF) {
                sym.count = 1;
                state[v] = 2;
                stack.pop_back();
                continue;
            }
            if (sym.left >= n || sym.right >= n) return false;
            if (state[v] == 0) {
                state[v] = 1;
                // A new child may be pushed twice, by two parents or as both halves of one pair;
                // the later pop finds it done and drops it.
                for (uint32_t child : {uint32_t(sym.left), uint32_t(sym.right)}) {
                    if (state[child] == 1) return false;
                    if (state[child] == 0) stack.push_back(child);
                }
                continue;
            }
            if (state[v] == 2) {
                stack.pop_back();
                continue;
            }
            // Both children are done now (a child still on the stack would be a cycle).
            if (state[sym.left] != 2 || state[sym.right] != 2) return false;
            // How many values the symbol expands to, which lets decompress pass over a symbol
            // without unfolding it.
            sym.count = s.symbols[sym.left].count + s.symbols[sym.right].count;
            if (sym.count > (uint64_t(1) << 40)) return false;
            state[v] = 2;
            stack.pop_back();
        }
    }
    return true;
}

// Leaves the reader where the next header begins, so calls must follow the order of the file.
bool read_pairs_header(Reader& r, Subtable& s, bool wdl) {
    s.flags = r.u8();
    if (!r.ok) return false;
    // One value covers the whole subtable, and no sizes, code or data follow. In a DTZ table the
    // byte is read to keep the place and the value is taken as 0.
    if (s.flags & 0x80) {
        s.singleValued = true;
        const uint8_t v = r.u8();
        s.singleValue = wdl ? v : 0;
        return r.ok && (!wdl || v <= 4);
    }
    s.blockSizeLog = r.u8();
    s.idxBits = r.u8();
    const int extra = r.u8();
    s.realNumBlocks = r.u32();
    s.maxLen = r.u8();
    s.minLen = r.u8();
    // The decoder's shifts rest on these limits: idxBits of at least 1 for the half-span, and
    // codes of at most 32 bits for a window that is refilled to 57 or more.
    if (!r.ok || s.blockSizeLog > 31 || s.idxBits < 1 || s.idxBits > 62 || s.minLen < 1 || s.maxLen > 32 ||
        s.minLen > s.maxLen)
        return false;
    // The extra blocks have entries in the size table but no data.
    s.numBlocks = uint64_t(s.realNumBlocks) + uint64_t(extra);
    for (int l = s.minLen; l <= s.maxLen; ++l) s.firstSym[l] = r.u16();
    const uint32_t numSyms = r.u16();
    const uint8_t* symData = r.skip(3ull * numSyms);
    if (!r.ok || numSyms == 0) return false;
    r.align_even();

    // Canonical code: longer codes are numerically smaller.
    int64_t code = 0;
    s.firstCode[s.maxLen] = 0;
    // Codes of length l start just after the shortened prefixes of the longer ones. With firstSym
    // 0 at length 2 and 2 at length 1, symbols 0 and 1 get 00 and 01, and (0 + 2 - 0) / 2 = 1 is
    // the 1-bit code of symbol 2.
    for (int l = s.maxLen - 1; l >= s.minLen; --l) {
        if (s.firstSym[l] < s.firstSym[l + 1]) return false;
        code = (code + int64_t(s.firstSym[l]) - int64_t(s.firstSym[l + 1])) / 2;
        // Exactly 2^l is allowed: no l-bit pattern reaches it, so decompress goes on to longer
        // codes.
        if (code > (int64_t(1) << l)) return false;
        s.firstCode[l] = uint64_t(code);
    }
    s.symbols.resize(numSyms);
    for (uint32_t i = 0; i < numSyms; ++i) {
        // Three little-endian bytes pack two 12-bit numbers: 0x34, 0x12, 0xAB make 0xAB1234, so
        // left is 0x234 and right 0xAB1.
        const uint32_t w = uint32_t(symData[3 * i]) | uint32_t(symData[3 * i + 1]) << 8 |
                           uint32_t(symData[3 * i + 2]) << 16;
        s.symbols[i].left = uint16_t(w & 0xFFF);
        s.symbols[i].right = uint16_t(w >> 12);
    }
    return set_symbol_counts(s);
}

// Reads the order bytes and piece codes of one record nibble.
void read_record(const uint8_t* rec, int nOrder, int num, int nibble, Subtable& s) {
    // Both sides share the record's bytes, side 0 in the low nibble and side 1 in the high one.
    const int shift = nibble ? 4 : 0;
    s.order = (rec[0] >> shift) & 0xF;
    s.order2 = nOrder == 2 ? (rec[1] >> shift) & 0xF : 15;
    for (int i = 0; i < num; ++i) s.pieces[i] = uint8_t((rec[nOrder + i] >> shift) & 0xF);
}

// The block holding value number `index` of a subtable, and the value's place in it.
bool locate_block(const Subtable& s, uint64_t index, uint32_t& block, uint64_t& inBlock) {
    // One index entry serves a span of 2^idxBits values and points at the middle of the span.
    const uint64_t e = index >> s.idxBits;
    if (e >= s.numIndices) return false;
    const uint8_t* entry = s.indexTable + 6 * e;
    uint64_t b = uint32_t(entry[0]) | uint32_t(entry[1]) << 8 | uint32_t(entry[2]) << 16 | uint32_t(entry[3]) << 24;
    const int64_t offset = entry[4] | (entry[5] << 8);
    // Distance from the start of block b, negative when the value lies in an earlier block. With
    // idxBits 4 and offset 6, index 35 gives 6 + 3 - 8 = 1, place 1 from b's start; index 33 gives
    // -1, the last value of the block before.
    int64_t lit = offset + int64_t(index & ((uint64_t(1) << s.idxBits) - 1)) - (int64_t(1) << (s.idxBits - 1));
    if (b >= s.numBlocks) return false;
    // The size table stores each block's number of values less one.
    const auto blockValues = [&](uint64_t i) { return int64_t(s.sizeTable[2 * i] | (s.sizeTable[2 * i + 1] << 8)) + 1; };
    while (lit < 0) {
        if (b == 0) return false;
        --b;
        lit += blockValues(b);
    }
    while (lit >= blockValues(b)) {
        lit -= blockValues(b);
        if (++b >= s.numBlocks) return false;
    }
    // An extra block may be walked through but not decoded.
    if (b >= s.realNumBlocks) return false;
    block = uint32_t(b);
    inBlock = uint64_t(lit);
    return true;
}

// Decodes the value at `index`; false on data that a sound file cannot hold.
bool decompress(const Subtable& s, uint64_t index, int& value) {
    // Must come first, as such a subtable has no index, size table or data to read.
    if (s.singleValued) return value = s.singleValue, true;
    uint32_t block;
    uint64_t lit;
    if (!locate_block(s, index, block, lit)) return false;

    // The block is read as a big-endian bit stream through a 64-bit window that is
    // topped up byte by byte and never reads past the block.
    const size_t blockBytes = size_t(1) << s.blockSizeLog;
    const uint8_t* p = s.data + size_t(block) * blockBytes;
    const uint64_t blockBits = uint64_t(blockBytes) * 8;
    // window keeps the unread bits at its top, avail is how many are loaded, and used is how many
    // the codes have taken.
    uint64_t window = 0, used = 0;
    size_t next = 0;
    int avail = 0;
    const auto refill = [&] {
        while (avail <= 56) {
            // Zeros stand in past the end so that a code near it can still be compared; the check
            // on used refuses a code that really takes them.
            const uint64_t byte = next < blockBytes ? p[next] : 0;
            ++next;
            window |= byte << (56 - avail);
            avail += 8;
        }
    };
    refill();
    uint32_t sym;
    for (;;) {
        // Since longer codes are smaller, the first length whose leading bits reach firstCode is
        // the right one.
        int l = s.minLen;
        while (l <= s.maxLen && (window >> (64 - l)) < s.firstCode[l]) ++l;
        if (l > s.maxLen) return false;
        const uint64_t symbol = s.firstSym[l] + ((window >> (64 - l)) - s.firstCode[l]);
        if (symbol >= s.symbols.size()) return false;
        used += uint64_t(l);
        if (used > blockBits) return false;
        sym = uint32_t(symbol);
        if (lit < s.symbols[sym].count) break;
        lit -= s.symbols[sym].count;
        window <<= l;
        avail -= l;
        refill();
    }
    // Walks down the pairs, left half first. With lit 2 and a left count of 2, the value is the
    // first of the right half, and lit becomes 0.
    while (s.symbols[sym].right != 0xFFF) {
        const Subtable::Symbol& node = s.symbols[sym];
        if (lit < s.symbols[node.left].count)
            sym = node.left;
        else {
            lit -= s.symbols[node.left].count;
            sym = node.right;
        }
    }
    value = s.symbols[sym].left;
    return true;
}

// Sorts a handful of squares in place (groups have at most six members).
template <typename Less>
void sort_squares(Square* first, int n, Less less) {
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && less(first[j], first[j - 1]); --j) std::swap(first[j], first[j - 1]);
}

// Squares of every piece with table code `code`, in the table's orientation.
int collect(const Position& pos, uint8_t code, bool swap, Square* out) {
    // A swapped position has its colours exchanged and its ranks mirrored, so the table's first
    // side still moves its pawns up the board.
    const Color c = Color(code_side(code) ^ int(swap));
    const PieceType pt = PieceType(code_type(code));
    const int n = pos.count(c, pt);
    const Square* sq = pos.squares(c, pt);
    for (int i = 0; i < n; ++i) out[i] = sq[i] ^ (swap ? 56 : 0);
    return n;
}

// Digits of the ordinary groups from header position `i` on.
uint64_t ordinary_groups(const Subtable& s, int num, int i, Square* p) {
    uint64_t idx = 0;
    for (; i < num; i += s.norm[i]) {
        const int t = s.norm[i];
        // Like pieces are interchangeable, so sorting gives all their arrangements one digit.
        sort_squares(p + i, t, std::less<Square>());
        uint64_t digit = 0;
        for (int m = 0; m < t; ++m) {
            // Squares taken by earlier groups are closed up before the group is ranked as a
            // combination. Rooks on 5 and 20 with kings on 2 and 10: 5 - 1 = 4 and 20 - 2 = 18, so
            // the digit is 4 + 153 = 157.
            int below = 0;
            for (int j = 0; j < i; ++j) below += p[j] < p[i + m];
            digit += C(p[i + m] - below, m + 1);
        }
        idx += digit * s.factor[i];
    }
    return idx;
}

// Expects p in header order and rewrites it. Without pawns the board may be mirrored both ways and
// along the diagonal, and all pieces must move together to keep the position equivalent.
bool pawnless_index(const Subtable& s, const TableMaterial& m, Square* p, uint64_t& index) {
    const int n = m.num;
    if ((p[0] & 7) >= 4)
        for (int i = 0; i < n; ++i) p[i] ^= 7;
    if ((p[0] >> 3) >= 4)
        for (int i = 0; i < n; ++i) p[i] ^= 56;
    const int leaders = m.enc == 0 ? 3 : 2;
    // The first leader off the diagonal decides the flip, and the loop stops there because a
    // second flip would undo it.
    for (int i = 0; i < leaders; ++i)
        if (off_diagonal(p[i])) {
            if (above_diagonal(p[i]))
                for (int j = 0; j < n; ++j) p[j] = flip_diagonal(p[j]);
            break;
        }

    // Each case starts where the one before ends, and b and c are lowered for squares already
    // taken. With a, b, c on 0, 1, 2, a is on the diagonal and b is not: 23436 + 0 + 0 + (2 - 1 -
    // 1) = 23436, the first index of the second case.
    uint64_t digit;
    if (m.enc == 0) {
        const int a = p[0], b = p[1], c = p[2];
        const auto D = [](int sq) { return uint64_t(Diag[size_t(sq)]); };
        const auto L = [](int sq) { return uint64_t(Lower[size_t(sq)]); };
        if (off_diagonal(a))
            digit = uint64_t(Triangle[size_t(a)]) * 63 * 62 + uint64_t(b - (b > a)) * 62 + uint64_t(c - (c > a) - (c > b));
        else if (off_diagonal(b))
            digit = 6 * 63 * 62 + D(a) * 28 * 62 + L(b) * 62 + uint64_t(c - (c > a) - (c > b));
        else if (off_diagonal(c))
            digit = 6 * 63 * 62 + 4 * 28 * 62 + D(a) * 7 * 28 + (D(b) - (b > a)) * 28 + L(c);
        else
            digit = 6 * 63 * 62 + 4 * 28 * 62 + 4 * 7 * 28 + D(a) * 7 * 6 + (D(b) - (b > a)) * 6 +
                    (D(c) - (c > a) - (c > b));
    } else {
        const int kk = KKIndex[size_t(Triangle[size_t(p[0])])][size_t(p[1])];
        if (kk < 0) return false;  // touching kings: no such entry
        digit = uint64_t(kk);
    }
    index = digit * s.factor[0] + ordinary_groups(s, n, m.enc == 0 ? 3 : 2, p);
    return true;
}

// Expects the pawn of lowest Flap in p[0], where lookup_raw puts it. Pawns allow only the
// left-right mirror.
bool pawn_index(const Subtable& s, const TableMaterial& m, Square* p, uint64_t& index) {
    const int n = m.num;
    for (int i = 0; i < m.lead + m.other; ++i)
        if ((p[i] >> 3) == 0 || (p[i] >> 3) == 7) return false;
    if ((p[0] & 7) >= 4)
        for (int i = 0; i < n; ++i) p[i] ^= 7;
    // Descending order, because the highest number goes with the largest k in the sum below.
    sort_squares(p + 1, m.lead - 1, [](Square a, Square b) { return PTwist[size_t(a)] > PTwist[size_t(b)]; });
    const int t = m.lead - 1;
    // Placements with an earlier leader, then the rank of the other pawns. Two leading pawns on a2
    // and h2 give 0 + 46 = 46, and 47 is the first number with the leader on a3.
    uint64_t digit = Pawn.idx[size_t(t)][size_t(Flap[size_t(p[0])])];
    for (int i = 1; i <= t; ++i) digit += C(PTwist[size_t(p[i])], t - i + 1);
    index = digit * s.factor[0];

    int i = m.lead;
    if (m.other) {
        sort_squares(p + i, m.other, std::less<Square>());
        uint64_t d2 = 0;
        for (int k = 0; k < m.other; ++k) {
            int below = 0;
            for (int j = 0; j < m.lead; ++j) below += p[j] < p[i + k];
            // Takes off the eight squares of the first rank as well as the leading pawns below.
            // With one leading pawn on 8, a pawn on 28 gives 28 - 1 - 8 = 19.
            d2 += C(p[i + k] - below - 8, k + 1);
        }
        index += d2 * s.factor[i];
        i += m.other;
    }
    index += ordinary_groups(s, n, i, p);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------

std::optional<TableMaterial> parse_table_name(std::string_view name) {
    TableMaterial m;
    m.name = std::string(name);
    // -1 before the first king, 0 up to the v, 1 after it.
    int side = -1;
    for (char ch : name) {
        PieceType pt;
        switch (ch) {
        case 'K': pt = KING; break;
        case 'Q': pt = QUEEN; break;
        case 'R': pt = ROOK; break;
        case 'B': pt = BISHOP; break;
        case 'N': pt = KNIGHT; break;
        case 'P': pt = PAWN; break;
        case 'v':
            if (side != 0) return std::nullopt;
            side = 1;
            continue;
        default: return std::nullopt;
        }
        // The king must open each side: KQvK parses, QKvK does not.
        if (pt == KING) {
            if (side == -1)
                side = 0;
            else if (m.count[side][KING])
                return std::nullopt;
        } else if (side == -1 || !m.count[side][KING])
            return std::nullopt;
        ++m.count[side][pt];
        ++m.num;
    }
    // Catches a name without the v or the second king, and bare KvK with its two pieces.
    if (side != 1 || m.count[0][KING] != 1 || m.count[1][KING] != 1 || m.num < 3 || m.num > TB_PIECES)
        return std::nullopt;

    m.symmetric = true;
    for (int pt = PAWN; pt <= KING; ++pt) m.symmetric &= m.count[0][pt] == m.count[1][pt];
    const int wp = m.count[0][PAWN], bp = m.count[1][PAWN];
    m.hasPawns = wp + bp > 0;
    if (m.hasPawns) {
        // The side with fewer pawns leads, side 0 on a tie. In KPPvKP side 1 leads, with lead 1
        // and other 2.
        m.leadSide = (bp > 0 && (wp == 0 || bp < wp)) ? 1 : 0;
        m.lead = m.count[m.leadSide][PAWN];
        m.other = m.count[m.leadSide ^ 1][PAWN];
    } else {
        int unique = 0, smallest = 0;
        for (int c = 0; c < 2; ++c)
            for (int pt = KNIGHT; pt <= KING; ++pt) {
                if (m.count[c][pt] == 1) ++unique;
                if (m.count[c][pt] > 1 && (!smallest || m.count[c][pt] < smallest)) smallest = m.count[c][pt];
            }
        // unique includes both kings, so KQvK has 3 and gets 0, while KRRvK has 2 and gets 2.
        m.enc = unique >= 3 ? 0 : unique == 2 ? 2 : smallest + 1;
    }
    return m;
}

// The i-th piece of a kind uses i in place of a square, so the key depends on the counts alone;
// swapped gives the key with colours reversed.
ZobristKey table_material_key(const TableMaterial& m, bool swapped) {
    ZobristKey key = 0;
    for (int side = 0; side < 2; ++side)
        for (int pt = PAWN; pt <= KING; ++pt)
            for (int i = 0; i < m.count[side][pt]; ++i) key ^= Zobrist::psq[side ^ int(swapped)][pt][i];
    return key;
}

bool parse_table_file(platform::MappedFile&& file, const TableMaterial& m, bool wdl, TableFile& out) {
    // Takes the mapping first, because the table pointers set below lead into it. A false return
    // can leave out partly filled.
    out.file = std::move(file);
    out.wdl = wdl;
    Reader r{out.file.data(), out.file.size()};
    const uint8_t* magic = r.skip(4);
    if (!magic || !std::equal(magic, magic + 4, wdl ? WdlMagic : DtzMagic)) return false;
    const uint8_t flags = r.u8();
    if (!r.ok || bool(flags & 2) != m.hasPawns) return false;
    // Only checked for chess's encodings: other values of enc belong to variants.
    if (!m.hasPawns && m.enc != 0 && m.enc != 2) return false;
    out.twoSides = wdl && (flags & 1);
    if (wdl && !m.symmetric && !out.twoSides) return false;  // both sides must be there
    out.numFiles = m.hasPawns ? 4 : 1;
    const int sides = out.twoSides ? 2 : 1;
    const int nOrder = (m.hasPawns && m.other) ? 2 : 1;

    for (int f = 0; f < out.numFiles; ++f) {
        const uint8_t* rec = r.skip(uint64_t(nOrder + m.num));
        if (!rec) return false;
        for (int s = 0; s < sides; ++s) {
            Subtable& st = out.sub[f][s];
            read_record(rec, nOrder, m.num, s, st);
            if (!set_groups(st, m, f)) return false;
        }
    }
    r.align_even();

    for (int f = 0; f < out.numFiles; ++f)
        for (int s = 0; s < sides; ++s)
            if (!read_pairs_header(r, out.sub[f][s], wdl)) return false;

    if (!wdl) {
        for (int f = 0; f < out.numFiles; ++f) {
            Subtable& st = out.sub[f][0];
            if (!(st.flags & 2)) continue;
            st.wideMap = st.flags & 0x10;
            // Wide lengths and entries take two bytes and start at an even offset; narrow ones
            // follow without padding.
            if (st.wideMap) r.align_even();
            for (int g = 0; g < 4; ++g) {
                st.mapLen[g] = st.wideMap ? r.u16() : r.u8();
                st.map[g] = r.skip(uint64_t(st.mapLen[g]) * (st.wideMap ? 2 : 1));
                if (!r.ok) return false;
            }
        }
        r.align_even();
    }

    // Index tables of all subtables come first, then all size tables, then all data, so these
    // loops cannot be merged.
    for (int f = 0; f < out.numFiles; ++f)
        for (int s = 0; s < sides; ++s) {
            Subtable& st = out.sub[f][s];
            if (st.singleValued) continue;
            // Rounds up so that a last partial span has its entry: size 23436 with idxBits 10
            // gives 22 full spans and 23 entries.
            st.numIndices = (st.size >> st.idxBits) + ((st.size & ((uint64_t(1) << st.idxBits) - 1)) != 0);
            if (!(st.indexTable = r.skip(6 * st.numIndices))) return false;
        }
    for (int f = 0; f < out.numFiles; ++f)
        for (int s = 0; s < sides; ++s) {
            Subtable& st = out.sub[f][s];
            if (st.singleValued) continue;
            if (!(st.sizeTable = r.skip(2 * st.numBlocks))) return false;
        }
    for (int f = 0; f < out.numFiles; ++f)
        for (int s = 0; s < sides; ++s) {
            Subtable& st = out.sub[f][s];
            if (st.singleValued) continue;
            // Each subtable's data starts on a 64-byte boundary, so this is repeated for every
            // one.
            r.align64();
            if (uint64_t(st.realNumBlocks) > (uint64_t(r.size) >> st.blockSizeLog)) return false;
            if (!(st.data = r.skip(uint64_t(st.realNumBlocks) << st.blockSizeLog))) return false;
        }
    return r.ok;
}

RawLookup lookup_raw(const TableFile& t, const TableMaterial& m, ZobristKey key0, const Position& pos) {
    RawLookup res;
    const Color stm = pos.side_to_move();
    // With equal material the mover is simply made side 0. Otherwise a key other than key0 means
    // reversed colours: for KQvK with a black queen and Black to move, swap is 1 and side is 1 ^ 1
    // = 0.
    const bool swap = m.symmetric ? stm == BLACK : pos.material_key() != key0;
    res.side = m.symmetric ? 0 : int(stm) ^ int(swap);

    Square p[TB_PIECES] = {};
    int n = 0, file = 0;
    const Subtable* s;
    if (m.hasPawns) {
        // The leading pawn picks the pawn file and so the subtable and its header order.
        const uint8_t leadCode = t.sub[0][0].pieces[0];
        n = collect(pos, leadCode, swap, p);
        if (n != m.lead) return res;
        // Flap is equal on mirrored squares, so the leader can be chosen before pawn_index mirrors
        // the board.
        for (int i = 1; i < n; ++i)
            if (Flap[size_t(p[i])] < Flap[size_t(p[0])]) std::swap(p[0], p[i]);
        file = FileToFile[p[0] & 7];
        res.pawnFile = file;
    }
    if (t.wdl)
        s = &t.sub[file][t.twoSides ? res.side : 0];
    else {
        s = &t.sub[file][0];
        // A DTZ subtable holds one side to move, given by flag bit 0; for the other, no value is
        // decoded.
        if ((s->flags & 1) != res.side) {
            res.status = LookupStatus::NotStored;
            res.subtable = s;
            return res;
        }
    }
    // Starts after the leading pawns, whose chosen first one must stay in front. Each collect call
    // fills a whole run of like codes.
    for (int i = n; i < m.num;) {
        const uint8_t code = s->pieces[i];
        const int got = collect(pos, code, swap, p + i);
        int run = 1;
        while (i + run < m.num && s->pieces[i + run] == code) ++run;
        if (got != run) return res;  // the position does not have this material
        i += run;
    }
    uint64_t index;
    if (!(m.hasPawns ? pawn_index(*s, m, p, index) : pawnless_index(*s, m, p, index)) || index >= s->size)
        return res;
    // Set before decoding, so a Corrupt result still names its entry.
    res.index = index;
    res.subtable = s;
    if (!decompress(*s, index, res.raw)) {
        res.status = LookupStatus::Corrupt;
        return res;
    }
    res.status = LookupStatus::Ok;
    return res;
}

std::optional<int> dtz_stored_distance(const Subtable& s, int wdl, int raw) {
    if (s.flags & 2) {
        // The maps go by result: win, loss, cursed win, then the rest. A raw number beyond the map
        // gives no answer.
        const int group = wdl == 2 ? 0 : wdl == -2 ? 1 : wdl == 1 ? 2 : 3;
        if (raw < 0 || raw >= s.mapLen[group]) return std::nullopt;
        const uint8_t* e = s.map[group] + (s.wideMap ? 2 * raw : raw);
        raw = s.wideMap ? (e[0] | (e[1] << 8)) : e[0];
    }
    // Wins and losses count plies when their flag is set. Otherwise, and always for cursed wins
    // and blessed losses, the unit is two plies: 7 gives 14.
    const bool plies = (wdl == 2 && (s.flags & 4)) || (wdl == -2 && (s.flags & 8));
    return plies ? raw : 2 * raw;
}

namespace format_tables {
// Apart from binomial, these index the tables directly, so arguments must be in range: row 0 to 9,
// t 0 to 4, j 0 to 23, f 0 to 3.
uint64_t binomial(int n, int k) { return C(n, k); }
int triangle(Square s) { return Triangle[size_t(s)]; }
int lower(Square s) { return Lower[size_t(s)]; }
int diag(Square s) { return Diag[size_t(s)]; }
int kk_index(int row, Square s) { return KKIndex[size_t(row)][size_t(s)]; }
int flap(Square s) { return Flap[size_t(s)]; }
int ptwist(Square s) { return PTwist[size_t(s)]; }
int pawn_index(int t, int j) { return int(Pawn.idx[size_t(t)][size_t(j)]); }
int pawn_factor(int t, int f) { return int(Pawn.factor[size_t(t)][size_t(f)]); }
}  // namespace format_tables

}  // namespace zel::Tablebases
