// Read-only memory mapping of whole files, for data the engine reads in place
// (the endgame tables).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zel::platform {

// A read-only view of a whole file. Moves, never copies; unmaps itself when destroyed.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() { unmap(); }
    MappedFile(MappedFile&& other) noexcept { *this = std::move(other); }
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // A view of memory that the caller owns and keeps alive; never unmapped. Lets the
    // table reader be run over plain buffers (tests, fuzzing).
    static MappedFile borrow(const uint8_t* data, size_t size) {
        MappedFile f;
        f.view = data;
        f.length = size;
        f.owned = false;
        return f;
    }

    const uint8_t* data() const { return view; }
    size_t size() const { return length; }
    bool mapped() const { return view != nullptr; }
    void unmap();

private:
    friend struct MapResult map_file(const std::string& path);
    const uint8_t* view = nullptr;
    size_t length = 0;
    bool owned = true;
};

enum class MapStatus { Ok, NotFound, Empty, Failed };

struct MapResult {
    MapStatus status = MapStatus::NotFound;
    MappedFile file;
    int error = 0;  // the system's error number when status is Failed
};

// True when `path` names an existing regular file that this process may read.
bool readable_file_exists(const std::string& path);

// Maps the file read-only. A file that does not exist or cannot be opened is NotFound,
// a zero-length file Empty (it cannot be mapped), any other failure Failed.
MapResult map_file(const std::string& path);

}  // namespace zel::platform
