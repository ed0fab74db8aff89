/*
 * Maps whole files read-only and manages the lifetime of the view, which owns its mapping unless
 * it was borrowed.
 */
#include "file_mapping.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel::platform {

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        // Releases the current view first, as its address is overwritten next.
        unmap();
        view = other.view;
        length = other.length;
        // Ownership moves along with the view, so a borrowed buffer is still not unmapped by its
        // new holder.
        owned = other.owned;
        other.view = nullptr;
        other.length = 0;
    }
    return *this;
}

void MappedFile::unmap() {
    if (view && owned) ::munmap(const_cast<uint8_t*>(view), length);
    view = nullptr;
    length = 0;
    owned = true;
}

bool readable_file_exists(const std::string& path) {
    struct stat sb;
    return ::stat(path.c_str(), &sb) == 0 && S_ISREG(sb.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

MapResult map_file(const std::string& path) {
    MapResult r;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return r;  // NotFound
    struct stat sb;
    if (::fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
        r.status = MapStatus::Failed;
        r.error = errno;
        ::close(fd);
        return r;
    }
    if (sb.st_size == 0) {
        r.status = MapStatus::Empty;
        ::close(fd);
        return r;
    }
    void* p = ::mmap(nullptr, size_t(sb.st_size), PROT_READ, MAP_SHARED, fd, 0);
    // Saved at once, because close may overwrite errno.
    const int mapError = errno;
    ::close(fd);  // the mapping keeps its own reference to the file
    if (p == MAP_FAILED) {
        r.status = MapStatus::Failed;
        r.error = mapError;
        return r;
    }
    r.status = MapStatus::Ok;
    // The owned flag keeps its default of true, so the MappedFile unmaps this memory when
    // destroyed.
    r.file.view = static_cast<const uint8_t*>(p);
    r.file.length = size_t(sb.st_size);
    return r;
}

}  // namespace zel::platform
