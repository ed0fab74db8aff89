/*
 * Loads a whole regular file into a string, or says why it could not. The path's type and size are
 * checked before the file is opened, so a refused path is never read from; each failure returns an
 * empty text with a reason, and only a path with nothing to be found also sets the missing flag.
 */
#include "text_file.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace zel {

TextFile read_text_file(const std::string& path, size_t limit) {
    TextFile f;
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(st)) {
        f.error = "not found";
        f.missing = true;
        return f;
    }
    if (!std::filesystem::is_regular_file(st)) {
        f.error = std::filesystem::is_directory(st) ? "a folder, not a file" : "not a regular file";
        return f;
    }
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > limit) {
        f.error = ec ? "size unknown" : "larger than " + std::to_string(limit / 1024) + " KiB";
        return f;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        f.error = "cannot be opened";
        return f;
    }
    // The file may have grown since its size was read: never take more than the limit.
    f.text.resize(size_t(size));
    in.read(f.text.data(), std::streamsize(size));
    // A file that shrank after its size was taken gives fewer bytes than asked; the text is cut to
    // what really arrived.
    f.text.resize(size_t(in.gcount()));
    if (in.bad()) {
        f.text.clear();
        f.error = "read error";
        return f;
    }
    // A short read has already put the stream in a failed state and skips this test.
    if (in && in.peek() != std::ifstream::traits_type::eof()) {
        f.text.clear();
        f.error = "larger than " + std::to_string(limit / 1024) + " KiB";
    }
    return f;
}

}  // namespace zel
