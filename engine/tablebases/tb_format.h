// Reader of the Syzygy table files: the material a table name stands for, the
// parsing of a mapped ".rtbw"/".rtbz" file into its subtables, the index of a
// position inside a subtable and the decompression of the stored value.
//
// Every offset taken from a file is checked against the file's size while parsing
// or before use, so a truncated or damaged file fails cleanly instead of making the
// engine read outside its mapping.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/position.h"
#include "platform/file_mapping.h"

namespace zel::Tablebases {

constexpr int TB_PIECES = 6;  // kings included

// What a table name says: the pieces of both sides, the first-named side being the
// table's "white" side 0.
struct TableMaterial {
    std::string name;
    int count[COLOR_NB][PIECE_TYPE_NB] = {};  // by table side and piece type, kings included
    int num = 0;
    bool symmetric = false;
    bool hasPawns = false;
    int enc = 0;        // pawnless: 0 (three unique leading pieces) or 2 (the two kings lead)
    int leadSide = 0;   // with pawns: table side whose pawns lead
    int lead = 0;       // its number of pawns
    int other = 0;      // pawns of the other side
};

// Reads a name such as "KRPvKR"; nothing when it is not a name of 3 to 6 pieces.
std::optional<TableMaterial> parse_table_name(std::string_view name);

// Material key of the table's material as a position has it: side 0 white, or
// (swapped) side 0 black. Needs the hash keys of the position initialised.
ZobristKey table_material_key(const TableMaterial& m, bool swapped);

// One independently compressed array of values.
struct Subtable {
    // Index computation: table piece codes in header order, group sizes at the
    // first header position of every group, and each group's digit weight.
    uint8_t pieces[TB_PIECES] = {};
    int norm[TB_PIECES] = {};
    uint64_t factor[TB_PIECES] = {};
    int order = 0, order2 = 15;
    uint64_t size = 0;  // number of entries

    // Compression.
    uint8_t flags = 0;
    bool singleValued = false;
    uint16_t singleValue = 0;
    int blockSizeLog = 0;
    int idxBits = 0;
    uint32_t realNumBlocks = 0;
    uint64_t numBlocks = 0;
    uint64_t numIndices = 0;
    int minLen = 0, maxLen = 0;
    uint64_t firstCode[33] = {};  // by code length
    uint32_t firstSym[33] = {};
    struct Symbol {
        uint16_t left = 0, right = 0;  // right == 0xFFF: a leaf standing for the value `left`
        uint64_t count = 0;            // number of values the symbol expands to
    };
    std::vector<Symbol> symbols;
    const uint8_t* indexTable = nullptr;
    const uint8_t* sizeTable = nullptr;
    const uint8_t* data = nullptr;

    // DTZ value maps by result class (win, loss, cursed win, blessed loss).
    const uint8_t* map[4] = {};
    uint16_t mapLen[4] = {};
    bool wideMap = false;
};

// A parsed table file. Owns its mapping.
struct TableFile {
    platform::MappedFile file;
    bool wdl = true;
    bool twoSides = false;
    int numFiles = 1;      // leading-pawn files a-d for pawn tables, else 1
    Subtable sub[4][2];    // [pawn file][side]; DTZ files and one-sided files use side 0
};

// Checks and parses a mapped file for the given material. False when anything in
// it is inconsistent or points outside the file.
bool parse_table_file(platform::MappedFile&& file, const TableMaterial& m, bool wdl, TableFile& out);

// NotStored: a DTZ file without this side to move. BadPosition: the position cannot be
// indexed (touching kings, a pawn on the first or last rank). Corrupt: the data is unsound.
enum class LookupStatus { Ok, NotStored, BadPosition, Corrupt };

struct RawLookup {
    LookupStatus status = LookupStatus::BadPosition;
    int side = 0;        // side to move in table terms (0: the table's white side)
    int pawnFile = -1;   // 0..3 for pawn tables
    uint64_t index = 0;
    int raw = 0;         // stored value before any mapping
    const Subtable* subtable = nullptr;
};

// Looks the position up in a parsed file. `key0` is the material key with the
// table's side 0 as white. DTZ files answer NotStored for the side they do not hold.
RawLookup lookup_raw(const TableFile& t, const TableMaterial& m, ZobristKey key0, const Position& pos);

// Distance in plies before the final "+1" (see probe_dtz): the raw DTZ value passed
// through the subtable's value map and unit rule for the result class `wdl`.
// Nothing when the raw value has no entry in the map.
std::optional<int> dtz_stored_distance(const Subtable& s, int wdl, int raw);

// The fixed tables of the format, exposed for tests.
namespace format_tables {
uint64_t binomial(int n, int k);  // n < 64, k <= 6
int triangle(Square s);
int lower(Square s);
int diag(Square s);
int kk_index(int triangleRow, Square s);
int flap(Square s);
int ptwist(Square s);
int pawn_index(int t, int j);
int pawn_factor(int t, int f);
}  // namespace format_tables

}  // namespace zel::Tablebases
