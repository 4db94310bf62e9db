/*
 * Starts GStreamer at most once per process with std::call_once. The result is cached, so every
 * later call reports it without trying again.
 */
#include "platform/GStreamer.h"

#include <gst/gst.h>

#include <cstdio>
#include <mutex>

namespace platform {

bool startGStreamer() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        GError* error = nullptr;
        // On failure the error is printed and freed here, and ready stays false for the rest of
        // the process.
        ready = gst_init_check(nullptr, nullptr, &error) != FALSE;
        if (!ready) {
            std::fprintf(stderr, "Tovrel: GStreamer cannot start: %s\n", error ? error->message : "unknown");
            if (error) g_error_free(error);
        }
    });
    return ready;
}

} // namespace platform
