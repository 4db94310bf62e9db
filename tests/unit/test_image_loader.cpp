/*
 * Checks that ImageLoader::read picks a reader from the text after the last dot of the name,
 * ignoring case: tga and jpg are read, while jpeg, bmp, png and names with no extension are not.
 * Single images come back as kind 0. A list file gives a kind 2 image whose frames stay in
 * loader.imageList. Null, empty and missing names give null.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/Clock.h"
#include "image/ImageLoader.h"
#include "support/ImageFixtures.h"
#include "support/TgaFixture.h"

TEST(ImageLoader, PicksTheReaderByExtensionIgnoringCase) {
    TempDir dir;
    // An 8 by 8, 3-channel JPEG with every byte 100.
    std::vector<uint8_t> jpeg = encodeJpeg(8, 8, 3, std::vector<uint8_t>(8 * 8 * 3, 100));
    std::string tgaPath = writeSolidTga(dir.file("seed.tga"), 2, 2, 1, 2, 3);
    struct Case {
        const char* name;
        bool jpegBytes; // else TGA bytes
        bool read;
    } cases[] = {
        {"Photo.Tga", false, true},
        {"photo.TGA", false, true},
        {"photo.JPG", true, true},
        {"photo.jpg", true, true},
        {"photo.jpeg", true, false},
        {"photo.bmp", false, false},
        {"photo.png", true, false},
        {"noextension", false, false},
        {"tga", false, false},
        // The extension is what follows the last dot only.
        {"photo.tga.jpg", true, true},
        {"photo.jpg.tga", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file(c.name);
        // Each file holds the bytes its extension suggests, except where the case says otherwise.
        // photo.png with JPEG bytes is still refused, and photo.jpg.tga fails because the TGA
        // reader gets JPEG bytes.
        if (c.jpegBytes)
            ASSERT_TRUE(writeFile(path, jpeg));
        else
            ASSERT_EQ(std::system(("cp " + tgaPath + " " + path).c_str()), 0);
        ImageLoader loader;
        std::unique_ptr<Image> img(loader.read(path.c_str()));
        EXPECT_EQ(img != nullptr, c.read);
        if (img) {
            EXPECT_EQ(img->kind, 0);
        }
    }
    ImageLoader loader;
    EXPECT_EQ(loader.read(nullptr), nullptr);
    EXPECT_EQ(loader.read(""), nullptr);
    EXPECT_EQ(loader.read(dir.file("missing.tga").c_str()), nullptr);
}

TEST(ImageLoader, ImageListsAreKindTwoAndOwnedByTheCaller) {
    TempDir dir;
    writeSolidTga(dir.file("a.tga"), 2, 2, 1, 2, 3);
    writeText(dir.file("seq.PLI"), "imgfile \"" + dir.file("a.tga") + "\"\n");
    ImageLoader loader;
    std::unique_ptr<Image> img(loader.read(dir.file("seq.PLI").c_str()));
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->kind, 2);
    // The list's frames stay in the loader while the caller owns the image.
    EXPECT_EQ(loader.imageList.count, 1);
}
