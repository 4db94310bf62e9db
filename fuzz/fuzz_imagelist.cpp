// Image lists (".pli") of arbitrary text: reading, timing and showing frames.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "image/ImageList.h"

namespace {
const std::string& listPath() {
    // The process id keeps parallel fuzz jobs from writing the same list file.
    static std::string path = "/tmp/fuzz_imagelist_" + std::to_string(getpid()) + ".pli";
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(listPath().c_str(), "wb");
    if (!f) return 0;
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
    ImageList list;
    Image* img = list.read(listPath().c_str());
    if (img) {
        int changed = 0;
        // Indices include -1, count and 5000, outside the list; with an empty list count - 1 is -1
        // as well.
        for (int i : {-1, 0, 1, list.count - 1, list.count, 5000})
            list.showFrame(i, img, &changed);
        for (float t : {-1.0f, 0.0f, 0.5f, list.totalTime, list.totalTime + 1.0f})
            for (int dir : {1, -1}) {
                int frame = list.frameAtTime(t, dir);
                // Any frame outside -1 to count traps, so the fuzzer records the input as a crash.
                if (frame < -1 || frame > list.count) __builtin_trap();
            }
        delete img;
    }
    // The list file is removed after every input, whether or not it was read.
    std::remove(listPath().c_str());
    return 0;
}
