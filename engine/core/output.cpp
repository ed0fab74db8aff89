/*
 * Funnels both output streams through put, whose single mutex covers write, newline and flush
 * together.
 */
#include "output.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace zel {

namespace {

std::mutex& output_lock() {
    static std::mutex lock;
    return lock;
}

void put(std::FILE* stream, std::string_view text, bool newline) {
    std::lock_guard<std::mutex> guard(output_lock());
    std::fwrite(text.data(), 1, text.size(), stream);
    if (newline) std::fputc('\n', stream);
    std::fflush(stream);
}

}  // namespace

void write_line(std::string_view text) { put(stdout, text, true); }
void write_raw(std::string_view text) { put(stdout, text, false); }
void write_error_line(std::string_view text) { put(stderr, text, true); }
void write_error(std::string_view text) { put(stderr, text, false); }

// Mate scores count plies, UCI counts moves: 31997 (mate in 3 plies) gives "mate 2", -31998 gives
// "mate -1". Otherwise 135, the endgame pawn, prints as "cp 100".
std::string score_to_uci(Value v) {
    if (std::abs(v) > 31946) return "mate " + std::to_string(v > 0 ? (32001 - v) / 2 : (-32000 - v) / 2);
    return "cp " + std::to_string(v * 100 / 135);
}

}  // namespace zel
