#include "platform/Menu.h"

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

} // namespace platform
