/*
 * Sends all four writers through one helper that holds a single lock across the text, the optional
 * newline and the flush, for standard output and standard error alike.
 */
#include "output.h"

#include <cstdio>
#include <mutex>

namespace zel {

namespace {

// A function-local static, so the lock is ready even for output during static initialization.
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

}  // namespace zel
