// The demo performance's pictures, image list and sound read back through the
// program's own readers with the sizes and transparency the show relies on.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "image/ImageLoader.h"
#include "support/TgaFixture.h"
#include "tvf/DemoMedia.h"

namespace {
uint8_t alphaAt(const Image& img, int x, int y) {
    return static_cast<uint8_t>(img.readPixel(x, y) >> 24);
}

std::vector<uint8_t> pixelsOf(const Image& img) {
    return std::vector<uint8_t>(img.pixels, img.pixels + img.byteSize());
}
} // namespace

TEST(DemoMedia, PicturesListAndSoundReadBack) {
    TempDir dir;
    ASSERT_EQ(writeDemoMedia(dir.path), 0);

    const struct {
        const char* file;
        int width, height, channels;
    } pictures[] = {
        {"sky.tga", 256, 256, 3},
        {"curtain.tga", 256, 256, 4},
        {"lights.pli", 128, 32, 3},
    };
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.file);
        ImageLoader loader;
        std::unique_ptr<Image> img(loader.read(dir.file(p.file).c_str()));
        ASSERT_TRUE(img);
        EXPECT_EQ(img->width, p.width);
        EXPECT_EQ(img->height, p.height);
        EXPECT_EQ(img->channels, p.channels);
    }

    // The curtain frames the stage: opaque at the sides, clear in the middle.
    ImageLoader loader;
    std::unique_ptr<Image> curtain(loader.read(dir.file("curtain.tga").c_str()));
    ASSERT_TRUE(curtain);
    EXPECT_EQ(alphaAt(*curtain, 2, 100), 255);
    EXPECT_EQ(alphaAt(*curtain, 253, 100), 255);
    EXPECT_EQ(alphaAt(*curtain, 128, 100), 0);

    // Eight frames of chasing lights, each a different picture. The list
    // names its frames relative to the performance's folder, the current
    // directory while a performance runs.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    ImageLoader lights;
    std::unique_ptr<Image> first(lights.read(dir.file("lights.pli").c_str()));
    ASSERT_TRUE(first);
    EXPECT_EQ(lights.imageList.count, 8);
    std::vector<uint8_t> frame0 = pixelsOf(*first);
    int changed = 0;
    ASSERT_EQ(lights.imageList.showFrame(3, first.get(), &changed), 0);
    EXPECT_NE(pixelsOf(*first), frame0);
    std::filesystem::current_path(before);

    // A RIFF WAVE file of 16-bit mono PCM that is not silent.
    std::ifstream in(dir.file("chime.wav"), std::ios::binary);
    std::vector<uint8_t> wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
    EXPECT_EQ(wav[22], 1);  // mono
    EXPECT_EQ(wav[34], 16); // bits per sample
    const uint32_t dataSize =
        wav[40] | (wav[41] << 8) | (wav[42] << 16) | (static_cast<uint32_t>(wav[43]) << 24);
    EXPECT_EQ(dataSize + 44, wav.size());
    int loud = 0;
    for (size_t i = 44; i + 1 < wav.size(); i += 2)
        if (std::abs(static_cast<int16_t>(wav[i] | (wav[i + 1] << 8))) > 3000) ++loud;
    EXPECT_GT(loud, 1000);
}
