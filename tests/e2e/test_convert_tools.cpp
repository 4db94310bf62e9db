/*
 * Runs the tvf-import and tvf-export tools as child processes on files written into a fresh
 * temporary folder per test, then checks their exit status, their messages and the files they
 * leave. The ConvertTools fixture makes that folder before each test and removes it after, and
 * reads written scenes back through tvf-info --json, whose objects objectNamed finds by name. The
 * cases cover a skinned glTF import, textures written beside the scene, refused input and option
 * errors, inputs that crash or exhaust the reader, and a round trip of the demo scene through .glb
 * and back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/GltfFixtures.h"
#include "support/Process.h"
#include "support/TvfTestSupport.h"
#include "tvf/DemoScene.h"

using nlohmann::json;

namespace {

// Full path of a tool in the build's binary folder.
std::string tool(const char* name) {
    return std::string(TOVREL_BIN_DIR) + "/" + name;
}

// Returns a pointer into doc to the first object whose "name" matches, or nullptr when none does;
// the pointer is only good while doc lives.
const json* objectNamed(const json& doc, const std::string& name) {
    for (const json& o : doc["objects"])
        if (o["name"] == name) return &o;
    return nullptr;
}

class ConvertTools : public ::testing::Test {
  protected:
    // Each test gets its own folder, so a file such as out.tvf left by one test cannot satisfy
    // another test's checks.
    void SetUp() override { dir = makeTempDir("convtools"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Runs tvf-info --json on a scene and parses its standard output; on a nonzero exit it records
    // a failure and returns a null json instead of parsing.
    json info(const std::string& path) {
        ProcessResult r = runProcess({tool("tvf-info"), "--json", path});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.exitCode == 0 ? json::parse(r.out) : json();
    }
    std::string dir;
};

// Importing the two-bone arm at 24 frames per second must report what it wrote, and tvf-info must
// then show both bone names resolved, the Bend morph with a moved count of 2 and the lower bone
// parented to the upper.
TEST_F(ConvertTools, ImportsASkinnedArmAndSaysWhatItWrote) {
    const std::string in = writeSkinnedArmGltf(dir);
    const std::string out = dir + "/arm.tvf";
    ProcessResult r = runProcess({tool("tvf-import"), in, "-o", out, "--fps", "24"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("wrote " + out), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 skins, 1 morph channels"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("animation \"Wave\": frames 0 to 24"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("added the point light"), std::string::npos) << r.out;

    const json doc = info(out);
    const json* arm = objectNamed(doc, "armMesh");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ((*arm)["mesh"]["skin"]["boneNames"], json::array({"upper", "lower"}));
    EXPECT_EQ((*arm)["mesh"]["skin"]["resolved"], 2);
    EXPECT_EQ((*arm)["mesh"]["morphs"][0]["name"], "Bend");
    EXPECT_EQ((*arm)["mesh"]["morphs"][0]["moved"], 2);
    const json* lower = objectNamed(doc, "lower");
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ((*lower)["parent"], "upper");
    EXPECT_EQ((*lower)["keys"]["rotation"], 25); // one second at 24 per second
}

TEST_F(ConvertTools, ImportWritesTexturesBesideTheScene) {
    const std::string in = writeTexturedCubeGltf(dir);
    ProcessResult r = runProcess({tool("tvf-import"), in});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Without -o the scene goes beside the input, its texture named after it.
    EXPECT_TRUE(std::filesystem::exists(dir + "/cube.tvf"));
    // The texture's file name starts with the scene's name, cube, and a hyphen.
    EXPECT_TRUE(std::filesystem::exists(dir + "/cube-cube-checker.tga"));
    // The physically based material cannot be carried over as it is, so the import still succeeds
    // but warns on standard error with a count.
    EXPECT_NE(r.err.find("warning: 1 physically based materials approximated"), std::string::npos) << r.err;
    ProcessResult i = runProcess({tool("tvf-info"), dir + "/cube.tvf"});
    EXPECT_EQ(i.exitCode, 0);
    // The program's own texture reader takes the picture.
    EXPECT_NE(i.out.find("texture loaded"), std::string::npos) << i.out;
    // Both checks are needed: the first shows a texture was read, the second that none was
    // reported as not loaded.
    EXPECT_EQ(i.out.find("textures not loaded"), std::string::npos) << i.out;
}

// Broken or unreadable input exits 1, while a missing input argument, a bad option value or a
// wrong output extension is a usage error, 64. After every case no broken.tvf may exist, so a
// refused import leaves no scene beside its input.
TEST_F(ConvertTools, RefusedInputAndUsageErrors) {
    const std::string bad = dir + "/broken.glb";
    // The file begins with the word glTF but holds nothing valid after it, so the importer refuses
    // it and tvf-export does not take it as a TVF file.
    std::ofstream(bad) << "glTF but not really";
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{tool("tvf-import"), bad}, 1, "tvf-import: "},
        {{tool("tvf-import"), dir + "/missing.gltf"}, 1, "cannot read"},
        {{tool("tvf-import")}, 64, "no input file"},
        {{tool("tvf-import"), bad, "--up", "x"}, 64, "--up takes y or z"},
        {{tool("tvf-import"), bad, "--fps", "-3"}, 64, "--fps"},
        {{tool("tvf-import"), bad, "--memory", "8"}, 64, "--memory"},
        {{tool("tvf-import"), bad, "--time", "0"}, 64, "--time"},
        {{tool("tvf-export"), bad, "-o", dir + "/x.gltf"}, 1, "is not a TVF file"},
        {{tool("tvf-export"), bad}, 64, "no output file"},
        {{tool("tvf-export"), bad, "-o", dir + "/x.obj"}, 64, ".gltf or .glb"},
    };
    for (const Case& c : cases) {
        ProcessResult r = runProcess(c.args);
        // The last argument is printed to tell the cases apart, since most of them share one
        // input.
        EXPECT_EQ(r.exitCode, c.status) << c.args.back() << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir + "/broken.tvf"));
    }
}

// Inputs that crashed the scene reader (found by fuzzing it, each named by
// the format the reader was told to expect): the conversion runs in a child,
// so the tool ends with a message and exit status 1, and writes nothing.
TEST_F(ConvertTools, InputsThatCrashTheReaderEndInAMessage) {
    // Counted so that an empty or missing fixture folder fails the test instead of passing with no
    // checks.
    int files = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(TOVREL_FIXTURES_DIR) + "/import-crashers")) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const std::string in = dir + "/" + name;
        // Copied into the test folder so the message, which names the input path, can be matched
        // exactly.
        std::filesystem::copy_file(entry.path(), in);
        ProcessResult r = runProcess({tool("tvf-import"), in, "-o", dir + "/out.tvf"}, 120000);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("tvf-import: could not import " + in + ": "), std::string::npos) << r.err;
        // A failed import must not leave a partial scene at the -o path.
        EXPECT_FALSE(std::filesystem::exists(dir + "/out.tvf"));
        ++files;
    }
    EXPECT_GT(files, 0) << "no crash inputs in " << TOVREL_FIXTURES_DIR;
}

// A file whose header makes the reader set up 50 million vertices (over a
// gigabyte) before it reads one: the child ends at the limit and the tool
// says so. Without the limit it grows for minutes.
TEST_F(ConvertTools, AFileThatExhaustsMemoryStopsAtTheLimit) {
    const std::string in = dir + "/hungry.ply";
    std::ofstream(in) << "ply\nformat ascii 1.0\nelement vertex 50000000\nproperty float x\n"
                         "property float y\nproperty float z\nend_header\n0 0 0\n1 0 0\n0 1 0\n";
    // The limit is in megabytes, as the expected message "more than 512 MB" shows; the usage cases
    // show that 8 is refused.
    ProcessResult r = runProcess({tool("tvf-import"), in, "--memory", "512"}, 120000);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("more than 512 MB of memory"), std::string::npos) << r.err;
    // Without -o the scene would go beside the input as hungry.tvf, as cube.tvf did, so its
    // absence shows nothing was written.
    EXPECT_FALSE(std::filesystem::exists(dir + "/hungry.tvf"));
}

// The demo scene written into the folder is exported to binary glTF, which must start with the
// four bytes "glTF" and have its face texture beside it; imported back, the head keeps its five
// morphs, the front camera its target and the key light stays on.
TEST_F(ConvertTools, ExportsTheDemoAsGlbThatImportsBack) {
    ASSERT_EQ(writeDemoScene(dir), 0);
    ProcessResult r = runProcess({tool("tvf-export"), dir + "/puppet.tvf", "-o", dir + "/puppet.glb"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("2 cameras, 2 lights"), std::string::npos) << r.out;
    std::ifstream glb(dir + "/puppet.glb", std::ios::binary);
    // Zero-filled, so a file shorter than four bytes compares unequal instead of leaving bytes
    // unset.
    char magic[4] = {};
    glb.read(magic, 4);
    EXPECT_EQ(std::string(magic, 4), "glTF");
    EXPECT_TRUE(std::filesystem::exists(dir + "/puppet-face.png"));

    ProcessResult back = runProcess({tool("tvf-import"), dir + "/puppet.glb", "-o", dir + "/back.tvf"});
    ASSERT_EQ(back.exitCode, 0) << back.err;
    const json doc = info(dir + "/back.tvf");
    const json* head = objectNamed(doc, "head");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ((*head)["mesh"]["morphs"].size(), 5u);
    EXPECT_EQ((*objectNamed(doc, "camFront"))["camera"]["target"], "camFront.target");
    EXPECT_EQ((*objectNamed(doc, "keyLight"))["light"]["on"], 1);

    // The scene imported back names its texture after itself
    // ("back-puppet-face"); exported again, the texture has one prefix, the
    // new file's.
    ProcessResult again = runProcess({tool("tvf-export"), dir + "/back.tvf", "-o", dir + "/exp_back.glb"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(std::filesystem::exists(dir + "/exp_back-puppet-face.png"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/exp_back-back-puppet-face.png"));
}

} // namespace
