/*
 * Answers endgame tablebase probes. init() registers the table files found in the given folders
 * under their material keys; a probe looks its position up by material key and maps the file on
 * first use. The WDL value comes from a small capture search on top of the table value, the
 * distance (DTZ) probe builds on the WDL probe, and the root functions use both to rank and drop
 * root moves. The probes share the registry, which stays fixed while a search runs, and a DTZ
 * cache guarded by a mutex. init() has to run before probing, with no search active.
 */
#include "syzygy.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <memory>
#include <mutex>

#include "board/movegen.h"
#include "platform/file_mapping.h"
#include "core/output.h"
#include "tb_format.h"

namespace zel::Tablebases {

// Piece count of the largest registered table, zero when there is none. search_settings() caps the
// probe limit with it.
int MaxCardinality = 0;

namespace {

// The two limits match candidate_table_names() exactly: of its 510 names, 254 have no pawn and 256
// have one. Longer name lists need larger limits.
constexpr int MaxPieceTables = 254;  // without pawns
constexpr int MaxPawnTables = 256;
// The top 10 bits of a key choose one of 1024 buckets with five slots; a sixth key in one bucket
// is fatal.
constexpr int HashBits = 10;
constexpr int HashBucketSize = 5;
constexpr int DtzCacheSize = 64;

// An entry leaves Unloaded once, for Ready or Failed. Ready can still turn into Failed when a
// probe finds bad data; only a new registration leads back to Unloaded.
enum TableState : int { Unloaded, Ready, Failed };

// wdl is set under TbMutex before state becomes Ready, and is not replaced until the next init().
// Readers must therefore see Ready before they touch wdl.
struct TableEntry {
    TableMaterial material;
    ZobristKey key[2] = {};  // side 0 white, side 0 black
    std::atomic<int> state{Unloaded};
    std::unique_ptr<TableFile> wdl;
};

// A null entry marks a free slot.
struct HashSlot {
    ZobristKey key;
    TableEntry* entry;
};

// A failed open is cached too, with ok false, so the same file is not tried and reported again
// while its entry stays in the cache.
struct DtzCacheEntry {
    const TableEntry* owner;
    TableFile file;
    bool ok;
};

// The registry. Written only by init() (no search running); read by every probe.
std::array<TableEntry, MaxPieceTables> PieceEntries;
// Fixed arrays keep the entries at stable addresses, which the hash slots and the owner field of
// the DTZ cache rely on.
std::array<TableEntry, MaxPawnTables> PawnEntries;
int NumPieceEntries = 0, NumPawnEntries = 0;
HashSlot Hash[1 << HashBits][HashBucketSize];
std::vector<std::string> Folders;
ZobristKey BareKingsKey = 0;

// Serialises the lazy opening of tables and every use of the DTZ cache.
std::mutex TbMutex;
std::list<DtzCacheEntry> DtzCache;  // most recently used first

// Does not return. register_table() depends on that, since it would otherwise index past its
// arrays.
void fatal(const char* message) {
    write_raw(message);
    std::exit(1);
}

// Null means that no table is registered for this material.
TableEntry* find_entry(ZobristKey key) {
    for (HashSlot& slot : Hash[key >> (64 - HashBits)])
        if (slot.entry && slot.key == key) return slot.entry;
    return nullptr;
}

void add_to_hash(ZobristKey key, TableEntry* e) {
    for (HashSlot& slot : Hash[key >> (64 - HashBits)])
        if (!slot.entry) {
            slot = {key, e};
            return;
        }
    fatal("HSHMAX too low!\n");
}

void register_table(const std::string& name) {
    const auto m = parse_table_name(name);
    if (!m) return;
    TableEntry* e;
    if (m->hasPawns) {
        if (NumPawnEntries == MaxPawnTables) fatal("TBMAX_PAWN limit too low!\n");
        e = &PawnEntries[size_t(NumPawnEntries++)];
    } else {
        if (NumPieceEntries == MaxPieceTables) fatal("TBMAX_PIECE limit too low!\n");
        e = &PieceEntries[size_t(NumPieceEntries++)];
    }
    // The array element may have served another table before the last init(), so state and wdl are
    // reset along with the material.
    e->material = *m;
    e->key[0] = table_material_key(*m, false);
    e->key[1] = table_material_key(*m, true);
    e->state.store(Unloaded);
    e->wdl.reset();
    MaxCardinality = std::max(MaxCardinality, m->num);
    add_to_hash(e->key[0], e);
    // With equal material on both sides, as in KRvKR, the two keys coincide and a second insertion
    // would waste a slot.
    if (e->key[1] != e->key[0]) add_to_hash(e->key[1], e);
}

// The caller holds TbMutex. Resetting wdl releases tables that a running probe could still be
// reading, hence no search may be active.
void clear_registry() {
    // Cache entries know their table by address, and those addresses are handed out again for
    // other material.
    DtzCache.clear();
    for (int i = 0; i < NumPieceEntries; ++i) PieceEntries[size_t(i)].wdl.reset();
    for (int i = 0; i < NumPawnEntries; ++i) PawnEntries[size_t(i)].wdl.reset();
    NumPieceEntries = NumPawnEntries = 0;
    for (auto& bucket : Hash)
        for (HashSlot& slot : bucket) slot = {0, nullptr};
    Folders.clear();
    MaxCardinality = 0;
}

// Maps the first "<folder>/<name><ext>" that exists, in folder order.
platform::MapResult map_in_folders(const std::string& fileName) {
    platform::MapResult r;
    for (const std::string& folder : Folders) {
        r = platform::map_file(folder + "/" + fileName);
        // Only an absent file moves on to the next folder. One that exists but cannot be mapped
        // ends the search with its error.
        if (r.status != platform::MapStatus::NotFound) return r;
    }
    return r;
}

// Missing also covers a failed mapping; Bad means empty or unparsable content. Both callers treat
// the two alike, as a failure.
enum class OpenResult { Ok, Missing, Bad };

// Maps and parses one table file, reporting why it cannot be used. Under TbMutex.
OpenResult open_table(const TableEntry& e, bool wdl, TableFile& out) {
    const std::string fileName = e.material.name + (wdl ? ".rtbw" : ".rtbz");
    platform::MapResult r = map_in_folders(fileName);
    switch (r.status) {
    case platform::MapStatus::NotFound:
        // A missing WDL file is reported because init() saw it earlier. DTZ files are not checked
        // there, so their absence passes silently.
        if (wdl) write_line("Could not find " + fileName);
        return OpenResult::Missing;
    case platform::MapStatus::Failed: {
        char text[160];
        std::snprintf(text, sizeof text, "mmap() failed, name = %s, error = %d.", fileName.c_str(), r.error);
        write_line(text);
        return OpenResult::Missing;
    }
    case platform::MapStatus::Empty: write_line("Corrupted table."); return OpenResult::Bad;
    case platform::MapStatus::Ok: break;
    }
    if (!parse_table_file(std::move(r.file), e.material, wdl, out)) {
        // Drops whatever a failed parse left behind in the output.
        out = TableFile();
        write_line("Corrupted table.");
        return OpenResult::Bad;
    }
    return OpenResult::Ok;
}

// Opens the table on first use with double-checked locking: once the state is settled, probes pass
// without taking the mutex. A failure is remembered, so the file is not tried again until the next
// init().
bool ensure_wdl_loaded(TableEntry& e) {
    const int s = e.state.load(std::memory_order_acquire);
    if (s != Unloaded) return s == Ready;
    std::lock_guard<std::mutex> lock(TbMutex);
    // Another thread may have settled the state while this one waited for the lock.
    if (e.state.load(std::memory_order_relaxed) != Unloaded) return e.state.load() == Ready;
    auto file = std::make_unique<TableFile>();
    if (open_table(e, true, *file) != OpenResult::Ok) {
        e.state.store(Failed, std::memory_order_release);
        return false;
    }
    e.wdl = std::move(file);
    // The release store comes after wdl is set and pairs with the acquire load above, so a thread
    // that sees Ready also sees the complete table.
    e.state.store(Ready, std::memory_order_release);
    return true;
}

// A table found unsound while probing stays mapped (other threads may be reading it)
// but is not used again until the next init().
void drop_corrupted(TableEntry& e) {
    // The exchange succeeds for one thread only, so the message appears once even if several
    // threads hit the bad data together.
    int expected = Ready;
    if (e.state.compare_exchange_strong(expected, Failed)) write_line("Corrupted table.");
}

// Success codes of the WDL probes: 0 failed, 1 found, 2 found and decided by a capture.
int probe_wdl_table(Position& pos, int& success) {
    const ZobristKey key = pos.material_key();
    // Two bare kings are a draw and need no table. success keeps the nonzero value set by the
    // caller.
    if (key == BareKingsKey) return 0;
    TableEntry* e = find_entry(key);
    if (!e || !ensure_wdl_loaded(*e)) return success = 0, 0;
    const RawLookup r = lookup_raw(*e->wdl, e->material, e->key[0], pos);
    // Raw values 0 to 4 become -2 to 2: loss, loss saved by the 50-move rule, draw, win spoilt by
    // that rule, win.
    if (r.status == LookupStatus::Ok && r.raw <= 4) return r.raw - 2;
    // BadPosition concerns the position and not the file, so the table stays in use.
    if (r.status != LookupStatus::BadPosition) drop_corrupted(*e);
    return success = 0, 0;
}

// NotStored means that the file lacks this side to move; probe_dtz_code() then searches one ply
// instead.
enum class DtzStatus { Ok, NotStored, Failed };

// The stored distance d of the position for result class `wdl` (under TbMutex).
int probe_dtz_table(const Position& pos, int wdl, DtzStatus& status) {
    // Set first, so that the early returns below report failure. The lock is held through the
    // lookup because another thread could otherwise evict the entry being read.
    status = DtzStatus::Failed;
    std::lock_guard<std::mutex> lock(TbMutex);
    const TableEntry* e = find_entry(pos.material_key());
    if (!e) return 0;
    auto it = std::find_if(DtzCache.begin(), DtzCache.end(), [e](const DtzCacheEntry& c) { return c.owner == e; });
    if (it != DtzCache.end())
        DtzCache.splice(DtzCache.begin(), DtzCache, it);
    else {
        // A new entry goes to the front and the least recently used one leaves from the back once
        // there are more than 64. The front is therefore the wanted entry in both branches.
        DtzCache.push_front({e, TableFile(), false});
        DtzCache.front().ok = open_table(*e, false, DtzCache.front().file) == OpenResult::Ok;
        if (DtzCache.size() > size_t(DtzCacheSize)) DtzCache.pop_back();
    }
    DtzCacheEntry& c = DtzCache.front();
    if (!c.ok) return 0;
    const RawLookup r = lookup_raw(c.file, e->material, e->key[0], pos);
    if (r.status == LookupStatus::NotStored) return status = DtzStatus::NotStored, 0;
    std::optional<int> d;
    if (r.status == LookupStatus::Ok) d = dtz_stored_distance(*r.subtable, wdl, r.raw);
    if (!d) {
        if (r.status != LookupStatus::BadPosition) {
            // The entry stays cached but unusable, so later probes fail quickly without repeating
            // the message.
            c.ok = false;
            write_line("Corrupted table.");
        }
        return 0;
    }
    status = DtzStatus::Ok;
    return *d;
}

// WDL with captures resolved inside the window (alpha, beta).
int probe_ab(Position& pos, int alpha, int beta, int& success) {
    PositionState st;
    for (const ScoredMove& sm : MoveList<LEGAL>(pos)) {
        const Move m = sm;
        // En passant is left to best_en_passant(), which the callers combine with this result.
        if (!pos.capture(m) || kind_of(m) == EN_PASSANT) continue;
        pos.do_move(m, st);
        const int v = -probe_ab(pos, -beta, -alpha, success);
        pos.undo_move(m);
        // Checked after undo_move(), so the position is restored on failure too.
        if (success == 0) return 0;
        if (v > alpha) {
            if (v >= beta) return success = 2, v;
            alpha = v;
        }
    }
    const int v = probe_wdl_table(pos, success);
    if (success == 0) return 0;
    // The best capture is at least as good as the table value. With window (-2, 2), a capture
    // worth 1 against a table value of 0 returns 1 with code 2; if alpha is not positive the code
    // is 1.
    if (alpha >= v) return success = 1 + (alpha > 0), alpha;
    return success = 1, v;
}

// Best WDL over the legal en passant captures, or -3 when there is none.
int best_en_passant(Position& pos, int& success, bool& otherMoves) {
    // -3 lies below every WDL value, so it can stand for "no en passant".
    int best = -3;
    otherMoves = false;
    PositionState st;
    for (const ScoredMove& sm : MoveList<LEGAL>(pos)) {
        const Move m = sm;
        if (kind_of(m) != EN_PASSANT) {
            otherMoves = true;
            continue;
        }
        pos.do_move(m, st);
        const int v = -probe_ab(pos, -2, 2, success);
        pos.undo_move(m);
        if (success == 0) return 0;
        best = std::max(best, v);
    }
    return best;
}

int probe_wdl_code(Position& pos, int& success) {
    success = 1;
    int v = probe_ab(pos, -2, 2, success);
    if (pos.ep_square() == SQ_NONE || success == 0) return v;
    // best_en_passant() overwrites success, so the code of the main probe is saved and put back.
    const int code = success;
    bool otherMoves;
    const int e = best_en_passant(pos, success, otherMoves);
    if (success == 0) return 0;
    success = code;
    if (e > -3) {
        // En passant counts when it is at least as good. If it is the only legal move, it also
        // replaces a table draw, because the table sees a stalemate there: v = 0 and e = -2 give
        // -2.
        if (e >= v)
            v = e;
        else if (v == 0 && !otherMoves)
            v = e;
    }
    return v;
}

// Distance for a move that resets the 50-move counter, indexed by WDL value + 2. Beyond 100 in
// size, the 50-move rule turns the result into a draw.
constexpr int WdlToDtz[] = {-1, -101, 0, 101, 1};

// The sign of the result tells who wins and its size is the number of plies to the next capture or
// pawn move, plus 100 where the 50-move rule spoils the win. Zero is a draw, or a failure when
// success is 0.
int probe_dtz_code(Position& pos, int& success) {
    const int wdl = probe_wdl_code(pos, success);
    if (success == 0) return 0;
    if (wdl == 0) return 0;
    // Code 2 means a winning capture, which resets the counter at once, so no DTZ file is needed.
    if (success == 2) return wdl == 2 ? 1 : 101;

    PositionState st;
    const MoveList<LEGAL> moves(pos);
    if (wdl > 0) {
        // A quiet pawn move that keeps the result also resets the counter at once. After it only
        // the WDL value matters.
        for (const ScoredMove& sm : moves) {
            const Move m = sm;
            if (type_of(pos.moved_piece(m)) != PAWN || pos.capture(m)) continue;
            pos.do_move(m, st);
            const int v = -probe_wdl_code(pos, success);
            pos.undo_move(m);
            if (success == 0) return 0;
            if (v == wdl) return wdl == 2 ? 1 : 101;
        }
    }

    DtzStatus status;
    const int d = probe_dtz_table(pos, wdl, status);
    if (status == DtzStatus::Failed) return success = 0, 0;
    int v;
    if (status == DtzStatus::Ok) {
        // A stored distance of 11 gives 12 for a win and -112 for a loss saved by the 50-move
        // rule.
        const int dtz = 1 + d + ((wdl == 1 || wdl == -1) ? 100 : 0);
        v = wdl > 0 ? dtz : -dtz;
    } else if (wdl > 0) {
        // The file holds the other side to move: one ply of search.
        int best = 0xFFFF;
        for (const ScoredMove& sm : moves) {
            const Move m = sm;
            if (pos.capture(m) || type_of(pos.moved_piece(m)) == PAWN) continue;
            pos.do_move(m, st);
            const int c = -probe_dtz_code(pos, success);
            // One ply is added to the child's distance: if the opponent is at -8, c is 8 and this
            // move counts 9. The smallest count wins fastest.
            pos.undo_move(m);
            if (success == 0) return 0;
            if (c > 0 && c + 1 < best) best = c + 1;
        }
        v = best;
    } else {
        // Also the result when there is no legal move. Otherwise the loser takes the most negative
        // value, the longest resistance.
        int best = -1;
        for (const ScoredMove& sm : moves) {
            const Move m = sm;
            // Read before do_move(), while the move can still be judged against the board it is
            // played on.
            const bool zeroing = pos.capture(m) || type_of(pos.moved_piece(m)) == PAWN;
            pos.do_move(m, st);
            int c;
            if (zeroing) {
                if (wdl == -2)
                    c = -1;
                else {
                    // Asks just whether the opponent has a full win after the move. If so, c
                    // becomes 0, which cannot lower best, so the move is passed over in favour of
                    // those that keep the 50-move draw.
                    c = probe_ab(pos, 1, 2, success);
                    c = c == 2 ? 0 : -101;
                }
            } else
                c = -probe_dtz_code(pos, success) - 1;
            pos.undo_move(m);
            if (success == 0) return 0;
            best = std::min(best, c);
        }
        v = best;
    }

    if (pos.ep_square() != SQ_NONE) {
        bool otherMoves;
        const int code = success;
        const int e = best_en_passant(pos, success, otherMoves);
        if (success == 0) return 0;
        success = code;
        if (e > -3) {
            const int ed = WdlToDtz[e + 2];
            if ((v < -100 && ed >= 0) || (v >= -100 && v < 0 && (ed >= 0 || ed < -100)) || (v > 100 && ed > 0) ||
                (v > 0 && v <= 100 && ed == 1) || (v == 0 && ed >= 0) || (v == 0 && ed < 0 && !otherMoves))
                v = ed;
        }
    }
    return v;
}

// The position occurred before since the last capture or pawn move.
bool repeated_since_zeroing(const Position& pos) {
    const PositionState* st = pos.state();
    // A repetition cannot reach back across a capture, a pawn move or a null move.
    const int end = std::min(st->rule50, st->pliesFromNull);
    const PositionState* p = st;
    // Steps of two plies compare positions with the same side to move.
    for (int i = 2; i <= end; i += 2) {
        if (!p->previous || !p->previous->previous) break;
        p = p->previous->previous;
        if (p->key == st->key) return true;
    }
    return false;
}

// The order of the remaining moves is kept. The callers' conditions read tbRank, so the ranks must
// be stored first.
void keep_moves(RootMoves& rootMoves, const auto& keep) {
    rootMoves.erase(std::remove_if(rootMoves.begin(), rootMoves.end(), [&](const RootMove& rm) { return !keep(rm); }),
                    rootMoves.end());
}

// The numbers index Letters: {0, 1} against {4} gives KQRvKP.
void append_name(std::vector<std::string>& out, std::initializer_list<int> white, std::initializer_list<int> black) {
    static const char Letters[] = "QRBNP";
    std::string name = "K";
    for (int i : white) name += Letters[i];
    name += "vK";
    for (int i : black) name += Letters[i];
    out.push_back(name);
}

}  // namespace

// Names for three to six pieces, kings included. Ascending indices within a side avoid listing the
// same material twice.
std::vector<std::string> candidate_table_names() {
    std::vector<std::string> n;
    for (int i = 0; i < 5; ++i) append_name(n, {i}, {});
    for (int i = 0; i < 5; ++i)
        for (int j = i; j < 5; ++j) append_name(n, {i}, {j});
    for (int i = 0; i < 5; ++i)
        for (int j = i; j < 5; ++j) append_name(n, {i, j}, {});
    for (int i = 0; i < 5; ++i)
        for (int j = i; j < 5; ++j)
            for (int k = 0; k < 5; ++k) append_name(n, {i, j}, {k});
    for (int i = 0; i < 5; ++i)
        for (int j = i; j < 5; ++j)
            for (int k = j; k < 5; ++k) append_name(n, {i, j, k}, {});
    // The second pair starts no earlier than the first, so mirrored names appear once: KQQvKQR is
    // listed and KQRvKQQ is not. The second key of an entry covers swapped colours.
    for (int i = 0; i < 5; ++i)
        for (int j = i; j < 5; ++j)
            for (int k = i; k < 5; ++k)
                for (int l = (i == k) ? j : k; l < 5; ++l) append_name(n, {i, j}, {k, l});
    for (int i = 0; i < 5; ++i)
        for (int j = i; j < 5; ++j)
            for (int k = j; k < 5; ++k)
                for (int l = 0; l < 5; ++l) append_name(n, {i, j, k}, {l});
    for (int i = 0; i < 5; ++i)
        for (int j = i; j < 5; ++j)
            for (int k = j; k < 5; ++k)
                for (int l = k; l < 5; ++l) append_name(n, {i, j, k, l}, {});
    return n;
}

int init(const std::string& paths) {
    std::lock_guard<std::mutex> lock(TbMutex);
    clear_registry();
    // Set before the early return, so bare kings are answered as a draw even without tables.
    BareKingsKey = Zobrist::psq[WHITE][KING][0] ^ Zobrist::psq[BLACK][KING][0];
    if (paths.empty() || paths == "<empty>") return 0;

    // Folders are separated by semicolons and empty parts are skipped: "a;;b" gives two folders.
    for (size_t start = 0; start <= paths.size();) {
        size_t end = paths.find(';', start);
        if (end == std::string::npos) end = paths.size();
        if (end > start) Folders.push_back(paths.substr(start, end - start));
        start = end + 1;
    }
    for (const std::string& name : candidate_table_names())
        for (const std::string& folder : Folders)
            if (platform::readable_file_exists(folder + "/" + name + ".rtbw")) {
                register_table(name);
                // A table present in several folders is registered once.
                break;
            }
    const int found = NumPieceEntries + NumPawnEntries;
    write_line("info string Found " + std::to_string(found) + " tablebases.");
    return found;
}

// A failed probe returns 0, the same as a draw, so success must be read first.
int probe_wdl(Position& pos, bool& success) {
    int code = 1;
    const int v = probe_wdl_code(pos, code);
    success = code != 0;
    return success ? v : 0;
}

int probe_dtz(Position& pos, bool& success) {
    int code = 1;
    const int v = probe_dtz_code(pos, code);
    success = code != 0;
    return success ? v : 0;
}

// A win that fits the 50-move counter gets the full score. One that does not, but has a distance
// up to 100, gets a small score that shrinks as the counter runs: dtz 20 at rule50 90 gives 90 *
// 135 / 200 = 60.
Value dtz_root_score(int dtz, int rule50) {
    if (dtz > 0) {
        if (dtz + rule50 <= 100) return 31946;
        if (dtz > 100) return 2;
        return (200 - dtz - rule50) * 135 / 200;
    }
    if (dtz < 0) {
        if (-dtz + rule50 <= 100) return -31946;
        if (dtz < -100) return -2;
        return -((200 + dtz - rule50) * 135 / 200);
    }
    return 0;
}

Value wdl_root_score(int wdl) {
    static constexpr Value Scores[] = {-31946, -2, 0, 2, 31946};
    return Scores[std::clamp(wdl, -2, 2) + 2];
}

bool root_probe(Position& pos, RootMoves& rootMoves, Value& score) {
    int success = 1;
    const int dtz = probe_dtz_code(pos, success);
    if (success == 0) return false;

    // Ranks are collected aside, so a failure halfway leaves rootMoves and score untouched.
    std::vector<int> ranks;
    ranks.reserve(rootMoves.size());
    PositionState st;
    for (const RootMove& rm : rootMoves) {
        const Move m = rm.pv[0];
        pos.do_move(m, st);
        int v = 0;
        if (pos.checkers() && dtz > 0 && MoveList<LEGAL>(pos).size() == 0)
            v = 1;  // mate
        else if (pos.rule50_count() != 0) {
            // The move did not reset the counter, so its distance is the child's plus one ply,
            // away from zero: 8 becomes 9 and -8 becomes -9.
            v = -probe_dtz_code(pos, success);
            v = v > 0 ? v + 1 : v < 0 ? v - 1 : 0;
        } else
            v = WdlToDtz[-probe_wdl_code(pos, success) + 2];
        pos.undo_move(m);
        if (success == 0) return false;
        ranks.push_back(v);
    }
    for (size_t i = 0; i < rootMoves.size(); ++i) rootMoves[i].tbRank = ranks[i];

    const int cnt50 = pos.rule50_count();
    score = dtz_root_score(dtz, cnt50);

    if (dtz > 0) {
        int best = 0xFFFF;
        for (int r : ranks)
            if (r > 0) best = std::min(best, r);
        int max = best;
        // Without a repetition, wins that fit the counter stay for the search to choose from: at
        // cnt50 30 and best 9, ranks up to 69 remain. After a repetition only the fastest wins
        // stay, which forces progress.
        if (!repeated_since_zeroing(pos) && best + cnt50 <= 99) max = 99 - cnt50;
        keep_moves(rootMoves, [max](const RootMove& rm) { return rm.tbRank > 0 && rm.tbRank <= max; });
    } else if (dtz < 0 && !ranks.empty()) {
        const int best = *std::min_element(ranks.begin(), ranks.end());
        // The longest resistance is forced only when a 50-move draw comes near: best -40 at cnt50
        // 20 gives 100 and filters, while cnt50 10 keeps all moves.
        if (-2 * best + cnt50 >= 100)
            keep_moves(rootMoves, [best](const RootMove& rm) { return rm.tbRank == best; });
    } else
        keep_moves(rootMoves, [](const RootMove& rm) { return rm.tbRank == 0; });
    for (RootMove& rm : rootMoves) rm.tbScore = score;
    return true;
}

// Ranks by WDL value alone, without DTZ files, and keeps the moves of the best class. These ranks
// say nothing about progress towards the win.
bool root_probe_wdl(Position& pos, RootMoves& rootMoves, Value& score) {
    int success = 1;
    const int wdl = probe_wdl_code(pos, success);
    if (success == 0) return false;

    std::vector<int> ranks;
    ranks.reserve(rootMoves.size());
    PositionState st;
    for (const RootMove& rm : rootMoves) {
        pos.do_move(rm.pv[0], st);
        const int v = -probe_wdl_code(pos, success);
        pos.undo_move(rm.pv[0]);
        if (success == 0) return false;
        ranks.push_back(v);
    }
    for (size_t i = 0; i < rootMoves.size(); ++i) rootMoves[i].tbRank = ranks[i];
    score = wdl_root_score(wdl);
    if (!ranks.empty()) {
        const int best = *std::max_element(ranks.begin(), ranks.end());
        keep_moves(rootMoves, [best](const RootMove& rm) { return rm.tbRank == best; });
    }
    for (RootMove& rm : rootMoves) rm.tbScore = score;
    return true;
}

SearchSettings search_settings(int probeLimit, int probeDepth, bool useRule50) {
    SearchSettings s{probeLimit, probeDepth, useRule50};
    // With a limit of 7 and tables up to 5 pieces, cardinality becomes 5 and the depth condition
    // falls away.
    if (s.cardinality > MaxCardinality) {
        s.cardinality = MaxCardinality;
        s.probeDepth = 0;
    }
    return s;
}

// The depth condition applies only at the full piece count; smaller positions are probed at any
// depth. rule50 must be 0 because a WDL value assumes a fresh counter.
bool probe_in_tree(const SearchSettings& s, int pieceCount, Depth depth, int rule50) {
    return s.cardinality != 0 && pieceCount <= s.cardinality && (pieceCount < s.cardinality || depth >= s.probeDepth) &&
           rule50 == 0;
}

// With the 50-move rule, values of 1 and -1 score 2 and -2, next to a draw; without it they count
// as full wins and losses. The ply term prefers wins nearer the root.
Value tree_value(int wdl, int ply, bool useRule50) {
    const int drawValue = useRule50 ? 1 : 0;
    if (wdl < -drawValue) return -VALUE_MATE_SHOWN + ply;
    if (wdl > drawValue) return VALUE_MATE_SHOWN - ply;
    return 2 * wdl * drawValue;
}

int tables_found() { return NumPieceEntries + NumPawnEntries; }

// Takes the lock because probes open tables and change the DTZ cache while they run.
int tables_mapped() {
    std::lock_guard<std::mutex> lock(TbMutex);
    int n = 0;
    for (int i = 0; i < NumPieceEntries; ++i) n += PieceEntries[size_t(i)].wdl != nullptr;
    for (int i = 0; i < NumPawnEntries; ++i) n += PawnEntries[size_t(i)].wdl != nullptr;
    for (const DtzCacheEntry& c : DtzCache) n += c.file.file.mapped();
    return n;
}

}  // namespace zel::Tablebases
