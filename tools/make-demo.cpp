// Writes the bundled demo scene and its textures: make-demo FOLDER
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>
#include <filesystem>
#include <string>

#include "base/CommandLine.h"
#include "platform/VideoWriter.h"

#include "tvf/DemoMedia.h"
#include "tvf/DemoScene.h"

namespace {
// A short looping clip for the demo: a ball bouncing across sliding colour
// bars, 2 s at 15 frames per second. Frames are B, G, R, bottom row first.
int writeDemoClip(const std::string& path) {
    // The clip is 30 frames at 15 frames per second, so 2 s, and each frame is 160 x 120 pixels of
    // 3 bytes.
    const int w = 160, h = 120, fps = 15, frames = 30;
    platform::VideoWriter writer;
    if (writer.open(path.c_str(), w, h, fps, platform::VideoCodec::Mjpeg) != 0) {
        std::fprintf(stderr, "make-demo: cannot write %s: %s\n", path.c_str(), writer.error().c_str());
        return -1;
    }
    const uint8_t bars[6][3] = {{60, 60, 220},  {60, 200, 230}, {80, 200, 80},
                                {220, 200, 60}, {200, 80, 200}, {230, 120, 60}};
    std::vector<uint8_t> frame(static_cast<size_t>(w) * h * 3);
    for (int f = 0; f < frames; ++f) {
        const float t = static_cast<float>(f) / frames;
        // t runs from 0 to 29/30, so the ball's centre moves right from x = 20 to about 136. Its
        // height follows |sin(2πt)| and so makes two bounces per loop between y = 30 and y = 90;
        // at t = 0.25, by = 90.
        const float bx = 20 + (w - 40) * t, by = 30 + 60 * std::fabs(std::sin(t * 6.2831853f));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &frame[(static_cast<size_t>(y) * w + x) * 3];
                // Bars are 27 pixels wide and slide 4 pixels per frame: at x = 0 and f = 7, (0 +
                // 28) / 27 = 1 picks the second colour.
                const uint8_t* c = bars[((x + f * 4) / 27) % 6];
                const float dx = x - bx, dy = y - by;
                // 144 is 12 squared, so the ball is a disc of radius 12 pixels drawn over the
                // bars.
                const bool ball = dx * dx + dy * dy < 144;
                p[0] = ball ? 250 : c[0];
                p[1] = ball ? 250 : c[1];
                p[2] = ball ? 250 : c[2];
            }
        if (writer.write(f, frame.data(), frame.size()) != 0) {
            std::fprintf(stderr, "make-demo: cannot write %s: %s\n", path.c_str(), writer.error().c_str());
            return -1;
        }
    }
    // The caller ignores this status, so a failed close does not change the exit status.
    return writer.close();
}
} // namespace

int main(int argc, char** argv) {
    const CommandLine cli{"make-demo", "make-demo FOLDER",
                          "Writes the bundled demo scene, its textures and the demo performance's pictures\n"
                          "and sound into FOLDER (made when missing).\n"
                          "Exit status: 0 written, 1 cannot write, 64 usage error."};
    int answered = cli.standardOptions(argc, argv);
    if (answered >= 0) return answered;
    if (argc != 2) return cli.usageError(argc < 2 ? "no folder given" : "only one folder at a time");
    if (argv[1][0] == '-' && argv[1][1])
        return cli.usageError((std::string("unknown option ") + argv[1]).c_str());
    std::error_code ec;
    // A failure here is not reported on its own; it shows up as a failed write just below.
    std::filesystem::create_directories(argv[1], ec);
    if (writeDemoScene(argv[1]) != 0 || writeDemoMedia(argv[1]) != 0) {
        std::fprintf(stderr, "make-demo: cannot write the demo into %s\n", argv[1]);
        return 1;
    }
    // The clip needs the video encoders; without them the demo plays on
    // without its clip.
    writeDemoClip(std::string(argv[1]) + "/clip.avi");
    return 0;
}
