// Media command strings of arbitrary bytes: the parser either refuses them or
// gives a command whose texts are terminated, bounded and free of quotes; the
// interpreter answers every refused or unknown-device command without acting.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <strings.h>

#include "media/MciCommand.h"
#include "media/MciInterpreter.h"

namespace {
void check(bool ok) {
    if (!ok) __builtin_trap();
}

bool terminatedWithin(const char* text, size_t size) {
    return std::memchr(text, '\0', size) != nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Up to a little more than the longest command, so "too long" is reached.
    const size_t n = size < 1100 ? size : 1100;
    std::string text(reinterpret_cast<const char*>(data), n);
    MciCommand c;
    const int rc = parseMciCommand(text.c_str(), &c);
    check(rc >= kMciOk && rc <= kMciBadTimeFormat);
    check(mciErrorText(rc) != nullptr);
    check(terminatedWithin(c.device, sizeof c.device));
    check(terminatedWithin(c.file, sizeof c.file));
    check(terminatedWithin(c.type, sizeof c.type));
    if (rc != kMciOk) {
        check(c.verb == MciVerb::None);
        return 0;
    }
    check(c.verb != MciVerb::None);
    check(c.device[0] != '\0');
    check(std::strchr(c.device, '"') == nullptr && std::strchr(c.file, '"') == nullptr);
    check(c.from >= 0 && c.from <= 999999999 && c.to >= 0 && c.to <= 999999999);
    check(c.seekTo >= 0 && c.seekTo <= 999999999);
    if (c.verb == MciVerb::Open) {
        check(c.file[0] != '\0');
        return 0; // opening is for the tests with real files
    }
    // No device is open here: every other command names an unknown device,
    // except "close all".
    MciInterpreter mci;
    char reply[16];
    const int sent = mci.send(text.c_str(), reply, sizeof reply);
    check(terminatedWithin(reply, sizeof reply));
    const bool closeAll = c.verb == MciVerb::Close && strcasecmp(c.device, "all") == 0;
    check(closeAll ? sent == kMciOk : sent == kMciUnknownDevice);
    return 0;
}
