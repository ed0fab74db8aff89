// Damaged tables: every sample file truncated at many lengths and with bytes changed
// is parsed and probed; nothing may read outside the file (run under ASan to see it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "board/board.h"
#include "tablebases/syzygy.h"
#include "tablebases/tb_format.h"
#include "test_util.h"
#include "tb_test_util.h"

namespace zel {
namespace {

namespace fs = std::filesystem;
using namespace Tablebases;

const std::string TableDir = ZEL_TEST_DATA "/syzygy";

// Rounds of damage per file; ZEL_TB_FUZZ_ROUNDS raises it for a longer run.
int rounds() {
    const char* env = std::getenv("ZEL_TB_FUZZ_ROUNDS");
    return env ? std::max(1, std::atoi(env)) : 24;
}

std::vector<uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Random legal positions of a table's material, in both colour orientations.
std::vector<std::string> random_fens(const TableMaterial& m, int n, Xorshift64Star& rng) {
    static const char Letters[] = " pnbrqk";
    std::vector<std::string> fens;
    for (int tries = 0; int(fens.size()) < n && tries < 100000; ++tries) {
        char board[64];
        std::fill(std::begin(board), std::end(board), '.');
        const int swap = int(rng.next() & 1);
        for (int side = 0; side < 2; ++side)
            for (int pt = PAWN; pt <= KING; ++pt)
                for (int i = 0; i < m.count[side][pt]; ++i) {
                    int s;
                    do s = int(rng.next() % 64);
                    while (board[s] != '.' || (pt == PAWN && (s < 8 || s >= 56)));
                    const char c = Letters[pt];
                    board[s] = (side ^ swap) == 0 ? char(std::toupper(c)) : c;
                }
        std::string fen;
        for (int r = 7; r >= 0; --r) {
            int empty = 0;
            for (int f = 0; f < 8; ++f) {
                const char c = board[r * 8 + f];
                if (c == '.') {
                    ++empty;
                    continue;
                }
                if (empty) fen += char('0' + empty), empty = 0;
                fen += c;
            }
            if (empty) fen += char('0' + empty);
            if (r) fen += '/';
        }
        fen += (rng.next() & 1) ? " w - - 0 1" : " b - - 0 1";
        if (!validate_fen(fen, false)) fens.push_back(fen);
    }
    return fens;
}

struct SampleFile {
    fs::path path;
    TableMaterial material;
    bool wdl;
};

std::vector<SampleFile> sample_files() {
    std::vector<SampleFile> files;
    for (const auto& e : fs::directory_iterator(TableDir)) {
        const std::string ext = e.path().extension();
        if (ext != ".rtbw" && ext != ".rtbz") continue;
        files.push_back({e.path(), *parse_table_name(e.path().stem().string()), ext == ".rtbw"});
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return files;
}

// The lengths a file is cut to: every short length through the headers, then spread
// over the rest, and just short of the end.
std::vector<size_t> cut_lengths(size_t size, int n) {
    std::vector<size_t> lengths;
    for (size_t l = 0; l < std::min<size_t>(size, 160); l += 3) lengths.push_back(l);
    for (int i = 1; i <= n; ++i) lengths.push_back(size * size_t(i) / size_t(n + 1));
    for (size_t back : {1, 15, 16, 17, 64, 80})
        if (back < size) lengths.push_back(size - back);
    return lengths;
}

// Parses the damaged bytes as a table and looks every position up. The buffer has
// exactly the damaged length, so any read past it is a heap overflow under ASan.
int probe_buffer(const std::vector<uint8_t>& bytes, const SampleFile& f, const std::vector<std::string>& fens) {
    const std::unique_ptr<uint8_t[]> exact(new uint8_t[std::max<size_t>(bytes.size(), 1)]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    TableFile t;
    if (!parse_table_file(platform::MappedFile::borrow(exact.get(), bytes.size()), f.material, f.wdl, t)) return 0;
    int answered = 0;
    const ZobristKey key0 = table_material_key(f.material, false);
    for (const std::string& fen : fens) {
        test::TestPosition tp(fen);
        const RawLookup r = lookup_raw(t, f.material, key0, tp.pos);
        answered += r.status == LookupStatus::Ok || r.status == LookupStatus::NotStored;
        if (r.status != LookupStatus::Ok) continue;
        if (!f.wdl)
            for (int wdl : {-2, -1, 1, 2}) (void)dtz_stored_distance(*r.subtable, wdl, r.raw);
    }
    return answered;
}

TEST(TbCorruption, TruncatedAndAlteredFilesAreRefusedOrReadInBounds) {
    init_board_tables();
    Xorshift64Star rng(20260705);
    const int n = rounds();
    for (const SampleFile& f : sample_files()) {
        SCOPED_TRACE(f.path.filename().string());
        const std::vector<uint8_t> good = read_bytes(f.path);
        const auto fens = random_fens(f.material, 24, rng);
        ASSERT_FALSE(fens.empty());
        EXPECT_EQ(probe_buffer(good, f, fens), int(fens.size()));  // the sound file answers all

        for (size_t len : cut_lengths(good.size(), n)) {
            const std::vector<uint8_t> cut(good.begin(), good.begin() + ptrdiff_t(len));
            probe_buffer(cut, f, fens);
        }
        for (int round = 0; round < 3 * n; ++round) {
            std::vector<uint8_t> bad = good;
            // Damage concentrated in the headers half of the time, anywhere otherwise.
            const size_t span = (round & 1) ? std::min<size_t>(bad.size(), 256) : bad.size();
            for (int k = 1 + int(rng.next() % 4); k > 0; --k) bad[rng.next() % span] ^= uint8_t(1 + rng.next() % 255);
            probe_buffer(bad, f, fens);
        }
    }
}

// The same damage through the registry: the table is reported, dropped, and the
// probes fail or answer, without stopping the program.
TEST(TbCorruption, DamagedFilesInAFolderNeverStopTheProbes) {
    init_board_tables();
    Xorshift64Star rng(77);
    const fs::path dir = fs::temp_directory_path() / ("zel_tb_damaged_" + std::to_string(::getpid()));
    for (const SampleFile& f : sample_files()) {
        SCOPED_TRACE(f.path.filename().string());
        const std::vector<uint8_t> good = read_bytes(f.path);
        const auto fens = random_fens(f.material, 8, rng);
        const size_t cuts[] = {good.size() / 2, good.size() > 17 ? good.size() - 17 : 0, 6};
        for (int variant = 0; variant < 4; ++variant) {
            fs::remove_all(dir);
            fs::create_directories(dir);
            for (const SampleFile& other : sample_files())
                if (other.path != f.path) fs::create_symlink(other.path, dir / other.path.filename());
            std::vector<uint8_t> bad = good;
            if (variant < 3)
                bad.resize(std::min(bad.size(), cuts[variant]));
            else
                for (int k = 0; k < 8; ++k) bad[rng.next() % std::min<size_t>(bad.size(), 200)] ^= 0x5A;
            test::write_file(dir / f.path.filename(), std::string(bad.begin(), bad.end()));
            ASSERT_EQ(init(dir.string()), 35);
            for (const std::string& fen : fens) {
                test::TestPosition tp(fen);
                bool ok;
                probe_wdl(tp.pos, ok);
                probe_dtz(tp.pos, ok);
                EXPECT_EQ(tp.pos.fen(), test::TestPosition(fen).pos.fen());
            }
        }
    }
    init("<empty>");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace zel
