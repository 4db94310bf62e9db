/*
 * Builds picture and video files for tests: a JPEG encoded in memory with the program's own
 * writer, plain byte and text files, a one-colour TGA through TgaFixture, and AVI files made by
 * running gst-launch-1.0 pipelines through runHelper, which records a test failure when a pipeline
 * exits non-zero. decodeVideoRgb goes the other way: a separate pipeline decodes an AVI's video to
 * raw RGB, and its rows are then reordered bottom first.
 */
#include "support/ImageFixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "image/JpegWriter.h"

#include "support/Process.h"
#include "support/TgaFixture.h"

std::vector<uint8_t> encodeJpeg(int width, int height, int components, const std::vector<uint8_t>& rgb,
                                int quality) {
    JpegOptions options;
    options.quality = quality;
    return writeJpegToMemory(width, height, components, rgb, options);
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // An empty vector skips fwrite and counts as written, which leaves an empty file.
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is checked as well, because bytes still buffered are written out there and can fail
    // then; the file is closed even when fwrite fell short.
    return std::fclose(f) == 0 && ok;
}

bool writeText(const std::string& path, const std::string& text) {
    return writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string writeSolidTga(const std::string& path, int width, int height, uint8_t r, uint8_t g, uint8_t b,
                          int depth, uint8_t a) {
    TgaFixture t;
    t.width = width;
    t.height = height;
    t.depth = depth;
    // Each pixel is stored B, G, R, with alpha only at depth 32; e.g. 2 x 2 at depth 32 gives 16
    // bytes, and at depth 24 gives 12.
    for (int i = 0; i < width * height; ++i) {
        t.pixels.push_back(b);
        t.pixels.push_back(g);
        t.pixels.push_back(r);
        if (depth == 32) t.pixels.push_back(a);
    }
    return t.writeTo(path);
}

bool makeTestAvi(const std::string& path, AviCodec codec, int width, int height, int frames, int fps,
                 int speed) {
    // The common head: frames of scrolling SMPTE bars, pinned by caps to the given size and a
    // whole frame rate, then converted for the encoder that follows. Each "!" is its own argument
    // because no shell splits the line.
    std::vector<std::string> argv = {"gst-launch-1.0",
                                     "-q",
                                     "videotestsrc",
                                     "num-buffers=" + std::to_string(frames),
                                     "pattern=smpte",
                                     "horizontal-speed=" + std::to_string(speed),
                                     "!",
                                     "video/x-raw,width=" + std::to_string(width) + ",height=" +
                                         std::to_string(height) + ",framerate=" + std::to_string(fps) + "/1",
                                     "!",
                                     "videoconvert",
                                     "!"};
    switch (codec) {
    case AviCodec::Raw:
        // For raw frames the caps alone make videoconvert hand avimux uncompressed BGR.
        argv.insert(argv.end(), {"video/x-raw,format=BGR", "!"});
        break;
    case AviCodec::Mjpeg:
        argv.insert(argv.end(), {"jpegenc", "quality=95", "!"});
        break;
    case AviCodec::Mpeg4:
        // A key frame every fifth frame: reading a frame in between needs the
        // decoder to start at the key frame before it.
        argv.insert(argv.end(), {"avenc_mpeg4", "bitrate=4000000", "gop-size=5", "!"});
        break;
    }
    // Each codec branch ends in "!", so the muxer and the file sink complete the chain.
    argv.insert(argv.end(), {"avimux", "!", "filesink", "location=" + path});
    ProcessResult r = runHelper(argv);
    return r.exitCode == 0;
}

bool makeAviWithSound(const std::string& path) {
    // Two chains in one pipeline: video into the muxer named m, then an audio chain whose final
    // "m." links it to another pad of that muxer.
    ProcessResult r = runHelper({"gst-launch-1.0",
                                 "-q",
                                 "videotestsrc",
                                 "num-buffers=10",
                                 "pattern=smpte",
                                 "horizontal-speed=4",
                                 "!",
                                 "video/x-raw,width=32,height=24,framerate=5/1",
                                 "!",
                                 "jpegenc",
                                 "!",
                                 "avimux",
                                 "name=m",
                                 "!",
                                 "filesink",
                                 "location=" + path,
                                 "audiotestsrc",
                                 "num-buffers=20",
                                 "!",
                                 "audioconvert",
                                 "!",
                                 "audio/x-raw,format=S16LE,rate=8000",
                                 "!",
                                 "m."},
                                60000);
    return r.exitCode == 0;
}

bool makeAudioOnlyAvi(const std::string& path) {
    ProcessResult r =
        runHelper({"gst-launch-1.0", "-q", "audiotestsrc", "num-buffers=10", "!", "audioconvert", "!",
                   "audio/x-raw,format=S16LE", "!", "avimux", "!", "filesink", "location=" + path},
                  60000);
    return r.exitCode == 0;
}

std::vector<uint8_t> decodeVideoRgb(const std::string& path, int width, int height, int frames) {
    std::string out = path + ".rgb";
    ProcessResult r =
        // The AVI's video stream alone: decodebin would also expose a sound
        // stream that nothing takes, and now and then the pipeline then
        // waits for ever on its full queue.
        runHelper({"gst-launch-1.0", "-q", "filesrc", "location=" + path, "!", "avidemux", "name=d",
                   "d.video_0", "!", "decodebin", "!", "videoconvert", "!", "video/x-raw,format=RGB", "!",
                   "filesink", "location=" + out},
                  60000);
    std::vector<uint8_t> result;
    if (r.exitCode != 0) return result;
    std::FILE* f = std::fopen(out.c_str(), "rb");
    if (!f) return result;
    // Rows in the raw file are read with a stride rounded up to 4 bytes; e.g. width 5 gives 15
    // pixel bytes in a 16-byte row.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    std::vector<uint8_t> raw(stride * height * frames);
    size_t got = std::fread(raw.data(), 1, raw.size(), f);
    std::fclose(f);
    std::remove(out.c_str());
    // A short file gives an empty result; bytes beyond frames * height rows are not read.
    if (got != raw.size()) return result;
    result.resize(rowBytes * height * frames);
    for (int n = 0; n < frames; ++n)
        for (int y = 0; y < height; ++y) {
            // Top row first in the stream; bottom row first in the result.
            const uint8_t* src = raw.data() + (static_cast<size_t>(n) * height + y) * stride;
            // E.g. with height 24, stream row 0 of frame n lands at row 23 of frame n in the
            // result.
            uint8_t* dst = result.data() + (static_cast<size_t>(n) * height + (height - 1 - y)) * rowBytes;
            std::copy(src, src + rowBytes, dst);
        }
    return result;
}
