#pragma once
// Writes a whole buffer to a descriptor (a pipe to a parent, say), going on
// after short writes and interrupted calls. false when the descriptor fails.
#include <cerrno>
#include <cstddef>
#include <unistd.h>

inline bool writeAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
