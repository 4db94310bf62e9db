/*
 * Checks that resolveFileName maps a name written with backslashes and in any letter case onto the
 * file that really exists, matching each path part without regard to case, and that openFileNamed
 * opens the file found that way. DesktopFolder builds a small mixed-case tree in a TempDir.
 * InFolder moves the current directory there so that relative names can be tested. Parts that
 * match nothing are kept as written, and an empty or null name gives an empty string.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "base/FileNames.h"
#include "support/ImageFixtures.h"
#include "support/TgaFixture.h"

namespace {
// A folder as a desktop scene would ship: mixed-case names.
struct DesktopFolder {
    TempDir dir;
    // The folders are created first so that the files written below have a place to go.
    DesktopFolder() {
        std::filesystem::create_directories(dir.file("Scenes/Maps"));
        writeText(dir.file("Scenes/Maps/Tex24.TGA"), "tex");
        writeText(dir.file("Scenes/puppet.tvf"), "tvf");
        writeText(dir.file("exact.txt"), "exact");
    }
};

// Runs the body with the folder as the current directory, and back.
struct InFolder {
    // The directory to return to; if the path does not fit in 4096 bytes, getcwd returns null and
    // the first EXPECT reports it.
    char saved[4096] = {};
    explicit InFolder(const std::string& path) {
        EXPECT_NE(getcwd(saved, sizeof saved), nullptr);
        EXPECT_EQ(chdir(path.c_str()), 0);
    }
    // The destructor restores the directory even when an ASSERT leaves the test body early.
    ~InFolder() { EXPECT_EQ(chdir(saved), 0); }
};
} // namespace

TEST(FileNames, BackslashesAndCaseFindTheFile) {
    DesktopFolder f;
    const std::string root = f.dir.path;
    const struct {
        std::string name, expected;
    } cases[] = {
        {root + "/exact.txt", root + "/exact.txt"},                            // exact names stay
        {root + "\\exact.txt", root + "/exact.txt"},                           // "\" separates folders
        {root + "\\scenes\\maps\\tex24.tga", root + "/Scenes/Maps/Tex24.TGA"}, // every part ignores case
        {root + "/SCENES/Puppet.TVF", root + "/Scenes/puppet.tvf"},            // either way round
        {root + "\\Scenes\\.\\maps\\..\\PUPPET.tvf", root + "/Scenes/./Maps/../puppet.tvf"},
        {root + "\\scenes\\nosuch\\tex24.tga", root + "/Scenes/nosuch/tex24.tga"}, // rest kept as written
        {root + "\\nothing.tga", root + "/nothing.tga"},
        {"", ""},
    };
    // Each input is printed on failure. The "." and ".." case shows that those parts stay as
    // written while the parts around them are still matched by case.
    for (const auto& c : cases)
        EXPECT_EQ(resolveFileName(c.name.c_str()), c.expected) << c.name;
    // A null name gives the same empty result as "".
    EXPECT_EQ(resolveFileName(nullptr), "");
}

TEST(FileNames, RelativeNamesResolveFromTheCurrentFolder) {
    DesktopFolder f;
    // Relative names resolve against the current folder and stay relative in the result.
    InFolder in(f.dir.path);
    EXPECT_EQ(resolveFileName("scenes\\MAPS\\tex24.tga"), "Scenes/Maps/Tex24.TGA");
    EXPECT_EQ(resolveFileName("Exact.TXT"), "exact.txt");
    // openFileNamed resolves the name in the same way before opening; reading the three bytes
    // proves it reached puppet.tvf.
    std::FILE* file = openFileNamed("SCENES\\puppet.TVF", "rb");
    ASSERT_NE(file, nullptr);
    // One byte more than is read, zeroed, so the text stays terminated for EXPECT_STREQ.
    char text[4] = {};
    EXPECT_EQ(std::fread(text, 1, 3, file), 3u);
    std::fclose(file);
    EXPECT_STREQ(text, "tvf");
    EXPECT_EQ(openFileNamed("scenes\\none.tvf", "rb"), nullptr);
}

// Three files differing only in case, so the folder must allow such names side by side.
TEST(FileNames, AmongSeveralSpellingsTheFirstInByteOrderWins) {
    TempDir dir;
    writeText(dir.file("pic.tga"), "lower");
    writeText(dir.file("Pic.tga"), "mixed");
    writeText(dir.file("PIC.TGA"), "upper");
    // "PIC.TGA" wins because 'I' (73) sorts before 'i' (105) in byte order.
    EXPECT_EQ(resolveFileName((dir.path + "/pIc.Tga").c_str()), dir.path + "/PIC.TGA");
    // An exact spelling is never traded for another one.
    EXPECT_EQ(resolveFileName((dir.path + "/Pic.tga").c_str()), dir.path + "/Pic.tga");
}
