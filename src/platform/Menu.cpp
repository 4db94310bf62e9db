/*
 * Handles the "&" mnemonic markers of menu text: one helper copies the text without them, the
 * other finds the key a marker names.
 */
#include "platform/Menu.h"

#include <cctype>

namespace platform {

void stripMnemonic(const char* text, char* out, int size) {
    if (!out || size <= 0) return;
    int n = 0;
    for (const char* p = text ? text : ""; *p && n < size - 1; ++p) {
        if (*p == '&') {
            if (p[1] == '&') {
                out[n++] = '&';
                ++p;
            }
            continue;
        }
        out[n++] = *p;
    }
    out[n] = '\0';
}

char mnemonicOf(const char* text) {
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p != '&') continue;
        if (p[1] == '&') {
            ++p;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(p[1]);
        // Only the first single "&" decides: "&&Go &X" gives 'x', but "&-x" gives 0 without
        // looking further.
        return std::isalnum(c) ? static_cast<char>(std::tolower(c)) : 0;
    }
    return 0;
}

} // namespace platform
