// `tovrel --batch --start-frame N --frames M`: a take rendered in chunks gives
// the same frames and the same per-frame dump as one whole run, and the
// chunks' videos join into one with GStreamer as docs/render-farm.md shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/MediaReport.h"
#include "support/Process.h"
#include "support/PuppetShow.h"
#include "support/TgaFixture.h"

namespace {
const std::string kTovrel = std::string(TOVREL_BIN_DIR) + "/tovrel";

// The demo puppet: space raises an arm and hides the floor, the mouse turns
// the head, and a counter runs every frame, so a chunk that did not replay
// what came before it starts from a different state.
struct ChunkShow : PuppetShow {
    // The script is the puppet loader, an OnProcess sub that raises ticks by one each frame, and
    // the space-bar pose. The take holds four events on code 32, the space bar, at 0.50, 0.70,
    // 1.20 and 1.40 seconds. At 30 frames a second (60 frames last 2 s in the GStreamer test)
    // these fall on frames 15, 21, 36 and 42, one in each of the three chunks.
    ChunkShow()
        : PuppetShow("show.pde",
                     std::string(kLoadPuppet) + "sub OnProcess\n  ticks = ticks + 1;\nendsub\n" +
                         kSpaceBarPose,
                     "    0    0.50  KBD  0 1 32 0\n    1    0.70  KBD  0 2 32 0\n"
                     "    2    1.20  KBD  0 1 32 0\n    3    1.40  KBD  0 2 32 0\n") {}
};

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
// which videoFrames then reports as not a readable AVI file.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A trailing newline adds no empty entry, and a last line without one is still counted, so a dump
// of 60 lines gives 60 entries.
std::vector<std::string> lines(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

// Reads a little-endian 32-bit value; the caller keeps at + 4 within b. Each byte goes through
// uint8_t first so a byte of 0x80 or more does not sign-extend, e.g. bytes 10 00 00 00 give 16.
uint32_t le32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// The video frames of an AVI file's movie list, each as its chunk's bytes.
// False when a chunk runs past its list.
bool collectFrames(const std::string& b, size_t begin, size_t end, bool inMovie,
                   std::vector<std::string>* frames) {
    size_t at = begin;
    // Each chunk is a 4-byte id and a 4-byte size followed by its data. Fewer than 8 bytes left
    // before end ends the walk without failing.
    while (at + 8 <= end) {
        const std::string id = b.substr(at, 4);
        const size_t size = le32(b, at + 4);
        const size_t data = at + 8;
        // Compared against end - data rather than data + size > end, so a huge size cannot wrap
        // the sum around.
        if (size > end - data) return false;
        if (id == "RIFF" || id == "LIST") {
            if (size < 4) return false;
            // The flag is passed down, so frames in lists nested inside "movi" still count; lists
            // outside it, such as the header list, are walked but give no frames.
            const bool movie = inMovie || b.compare(data, 4, "movi") == 0;
            if (!collectFrames(b, data + 4, data + size, movie, frames)) return false;
        } else if (inMovie && (id.compare(2, 2, "dc") == 0 || id.compare(2, 2, "db") == 0)) {
            frames->push_back(b.substr(data, size));
        }
        // Chunk data is padded to an even length, e.g. a size of 5 moves at to data + 6.
        at = data + size + (size & 1);
    }
    return true;
}

std::vector<std::string> videoFrames(const std::string& path) {
    const std::string b = readAll(path);
    std::vector<std::string> frames;
    // The whole file is walked from 0 so the top-level RIFF chunk is itself recursed into; the
    // header check comes first so a short file never reaches le32.
    const bool ok = b.size() >= 12 && b.compare(0, 4, "RIFF") == 0 && b.compare(8, 4, "AVI ") == 0 &&
                    collectFrames(b, 0, b.size(), false, &frames);
    // EXPECT rather than ASSERT, so the caller's size checks still run and report the frame count.
    EXPECT_TRUE(ok) << path << " is not a readable AVI file";
    return frames;
}

struct Chunk {
    int start, count;
};
// The chunks cover frames 0 to 59 with no gap or overlap: 0 + 20 = 20, 20 + 17 = 37, 37 + 23 = 60
// = kWhole. Their uneven sizes keep the edges off round numbers.
const Chunk kChunks[] = {{0, 20}, {20, 17}, {37, 23}};
constexpr int kWhole = 60;

// The AVI and dump are named by stem, so the whole run and each chunk write their own files in the
// show's folder; 120000 is handed to runProcess with the SDL_VIDEODRIVER= and DISPLAY= entries.
ProcessResult render(const ChunkShow& show, const std::string& stem, const std::string& codec, int start,
                     int count) {
    return runProcess({kTovrel, "--batch", show.file("show.pde"), "--take", show.file("take.txt"),
                       "--start-frame", std::to_string(start), "--frames", std::to_string(count), "--size",
                       "96x72", "--codec", codec, "--avi", show.file(stem + ".avi"), "--dump",
                       show.file(stem + ".jsonl")},
                      120000, {"SDL_VIDEODRIVER=", "DISPLAY="});
}
} // namespace

TEST(RenderChunks, ThreeChunksEqualTheWholeRunFrameForFrameAndLineForLine) {
    ChunkShow show;
    ProcessResult whole = render(show, "whole", "raw", 0, kWhole);
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const std::vector<std::string> wholeDump = lines(show.file("whole.jsonl"));
    const std::vector<std::string> wholeFrames = videoFrames(show.file("whole.avi"));
    // One dump line and one video frame per rendered frame.
    ASSERT_EQ(wholeDump.size(), static_cast<size_t>(kWhole));
    ASSERT_EQ(wholeFrames.size(), static_cast<size_t>(kWhole));
    // The take acts inside the second chunk and the script counts every
    // frame, so equal lines there are not just an unchanging performance.
    EXPECT_NE(wholeDump[20], wholeDump[36]);

    std::vector<std::string> joinedDump, joinedFrames;
    // Chunks are rendered in order and appended, so entry n of the joined lists belongs to frame n
    // of the whole run.
    for (const Chunk& c : kChunks) {
        const std::string stem = "chunk" + std::to_string(c.start);
        ProcessResult r = render(show, stem, "raw", c.start, c.count);
        ASSERT_EQ(r.exitCode, 0) << stem << ": " << r.err;
        // The progress counts the chunk's own frames.
        EXPECT_NE(r.err.find("frame " + std::to_string(c.count) + " of " + std::to_string(c.count)),
                  std::string::npos)
            << r.err;
        const std::vector<std::string> dump = lines(show.file(stem + ".jsonl"));
        const std::vector<std::string> frames = videoFrames(show.file(stem + ".avi"));
        EXPECT_EQ(dump.size(), static_cast<size_t>(c.count)) << stem;
        EXPECT_EQ(frames.size(), static_cast<size_t>(c.count)) << stem;
        joinedDump.insert(joinedDump.end(), dump.begin(), dump.end());
        joinedFrames.insert(joinedFrames.end(), frames.begin(), frames.end());
    }
    ASSERT_EQ(joinedDump.size(), wholeDump.size());
    for (size_t n = 0; n < wholeDump.size(); ++n)
        EXPECT_EQ(joinedDump[n], wholeDump[n]) << "dump line of frame " << n;
    ASSERT_EQ(joinedFrames.size(), wholeFrames.size());
    // == inside EXPECT_TRUE, so a mismatch names the frame without printing the picture's bytes.
    for (size_t n = 0; n < wholeFrames.size(); ++n)
        EXPECT_TRUE(joinedFrames[n] == wholeFrames[n]) << "picture of frame " << n;
}

TEST(RenderChunks, ChunkVideosJoinWithGStreamerIntoTheWholeTake) {
    ASSERT_TRUE(haveProgram("gst-launch-1.0")) << "gst-launch-1.0 is needed to join the chunks";
    ChunkShow show;
    // Both runs use mjpeg so the compressed frame bytes of the whole run and of the remuxed chunks
    // can be compared.
    ProcessResult whole = render(show, "whole", "mjpeg", 0, kWhole);
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    // The joined file's muxer takes the frames on its video pad.
    std::vector<std::string> argv = {"gst-launch-1.0",
                                     "-q",
                                     "-e",
                                     "avimux",
                                     "name=mux",
                                     "!",
                                     "filesink",
                                     "location=" + show.file("joined.avi"),
                                     "concat",
                                     "name=c",
                                     "!",
                                     "queue",
                                     "!",
                                     "mux.video_0"};
    // Each chunk adds a "filesrc location=... ! avidemux ! queue ! c." branch to the concat
    // element, in kChunks order, which is the order concat plays them.
    for (const Chunk& c : kChunks) {
        const std::string stem = "chunk" + std::to_string(c.start);
        ProcessResult r = render(show, stem, "mjpeg", c.start, c.count);
        ASSERT_EQ(r.exitCode, 0) << stem << ": " << r.err;
        // The empty word is where this chunk's location= argument goes.
        for (const char* word : {"filesrc", "", "!", "avidemux", "!", "queue", "!", "c."})
            argv.push_back(*word ? word : "location=" + show.file(stem + ".avi"));
    }
    // -e makes gst-launch-1.0 send end-of-stream on shutdown, so avimux gets to finish the file.
    ProcessResult join = runProcess(argv, 120000);
    ASSERT_EQ(join.exitCode, 0) << join.out << join.err;

    const std::vector<std::string> wholeFrames = videoFrames(show.file("whole.avi"));
    const std::vector<std::string> joinedFrames = videoFrames(show.file("joined.avi"));
    ASSERT_EQ(joinedFrames.size(), wholeFrames.size());
    // Byte-equal frames show the join only remuxed the chunks and decoded or re-encoded nothing.
    for (size_t n = 0; n < wholeFrames.size(); ++n)
        EXPECT_TRUE(joinedFrames[n] == wholeFrames[n]) << "picture of frame " << n;
    MediaReport d = discoverMedia(show.file("joined.avi"));
    ASSERT_TRUE(d.ran) << d.text;
    // 60 frames at 30 a second give 2 seconds.
    EXPECT_EQ(d.field("Duration"), "0:00:02.000000000") << d.text;
}

// Frame 500 lies past the take, whose last event is at 1.40 s; with no --frames there is nothing
// to render, and the refusal must name the option.
TEST(RenderChunks, AStartPastTheTakeWithoutAFrameCountIsRefused) {
    ChunkShow show;
    ProcessResult r = runProcess(
        {kTovrel, "--batch", show.file("show.pde"), "--take", show.file("take.txt"), "--start-frame", "500"},
        60000, {"SDL_VIDEODRIVER=", "DISPLAY="});
    EXPECT_EQ(r.exitCode, 64) << r.err;
    EXPECT_NE(r.err.find("--start-frame"), std::string::npos) << r.err;
    // A negative start is refused as well, here with no take given.
    ProcessResult bad = runProcess({kTovrel, "--batch", show.file("show.pde"), "--start-frame", "-1"}, 60000,
                                   {"SDL_VIDEODRIVER=", "DISPLAY="});
    EXPECT_EQ(bad.exitCode, 64) << bad.err;
}
