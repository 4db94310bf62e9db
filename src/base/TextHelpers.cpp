/*
 * Null-tolerant C-string helpers. The lookups return pointers into the caller's text rather than
 * copies, trimming and copying edit a caller's buffer in place, and readTextLine reads byte by
 * byte so it can turn CR LF into LF itself.
 */
#include "base/TextHelpers.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

const char* fileExtension(const char* name) {
    if (!name) return nullptr;
    const char* dot = std::strrchr(name, '.');
    // A name ending in "." gives an empty extension, not null.
    return dot ? dot + 1 : nullptr;
}

const char* filePart(const char* path) {
    if (!path) return nullptr;
    const char* part = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':') part = p + 1;
    }
    // For "C:\a/b.x" this is "b.x"; a path that ends in a separator gives "".
    return part;
}

void trimTrailing(char* text) {
    if (!text) return;
    size_t n = std::strlen(text);
    while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= 32)
        text[--n] = '\0';
}

float randomUpTo(float n) {
    // Scripts expect the 15-bit generator of the desktop the format comes from:
    // draws of 0 to 32767, so n itself comes out only for the top draw.
    return n * static_cast<float>(std::rand() & 0x7FFF) / 32767.0f;
}

void copyText(char* dst, size_t size, const char* src) {
    if (!dst || size == 0) return;
    if (!src) src = "";
    size_t n = std::strlen(src);
    // With size 4, "hello" becomes "hel".
    if (n >= size) n = size - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

int compareNoCase(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    for (;; ++a, ++b) {
        int ca = std::tolower(static_cast<unsigned char>(*a));
        int cb = std::tolower(static_cast<unsigned char>(*b));
        // The result is the difference of the lowered codes, so a shorter prefix sorts first.
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
}

char* readTextLine(char* buf, int size, std::FILE* file) {
    if (!buf || size <= 0 || !file) return nullptr;
    if (size == 1) {
        buf[0] = '\0';
        return buf;
    }
    int n = 0;
    // A line longer than size - 1 is split over several calls. A CR that is not followed by LF, or
    // a CR at end of file, is kept.
    while (n < size - 1) {
        int c = std::fgetc(file);
        if (c == EOF) break;
        if (c == '\r') {
            int next = std::fgetc(file);
            if (next == '\n') {
                c = '\n';
            } else if (next != EOF) {
                std::ungetc(next, file);
            }
        }
        buf[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buf[n] = '\0';
    // Null only when nothing at all was read.
    return n == 0 ? nullptr : buf;
}
