/*
 * Runs the tvf-info tool as a separate process on scene files built with TvfWriter, and checks the
 * JSON or text it prints and its exit status. Each test gets a fresh temporary folder from the
 * TvfInfo fixture, and save writes a scene into it. runTool builds a shell command, throws
 * standard error away and collects standard output through a pipe. The JSON tests parse that
 * output whole with nlohmann::json and find objects by name with objectNamed. They therefore rely
 * on the tool printing exactly one JSON document on standard output, even when the file fails to
 * load.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "scene/CameraObj.h"
#include "support/ImageFixtures.h"
#include "support/TvfTestSupport.h"
#include "tvf/TvfSamples.h"

using nlohmann::json;

namespace {

// status stays -1 in two cases: the pipe could not be opened, or the tool did not end with a
// normal exit, such as when a signal killed it. Either way any status check fails.
struct RunResult {
    int status = -1;
    std::string out;
};

// args is joined into the command as it stands, with no quoting, so each path passed in must be a
// single shell word.
RunResult runTool(const std::string& args) {
    RunResult r;
    // Standard error goes to /dev/null, so out holds only standard output, which the JSON tests
    // must be able to parse whole.
    const std::string cmd = std::string(TOVREL_BIN_DIR) + "/tvf-info " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    // Reads in 4096-byte chunks until fread returns zero; a short read does not end the loop.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    // pclose waits for the tool and returns its wait status, which WIFEXITED and WEXITSTATUS turn
    // into the exit code; a usage error thus gives 64.
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

class TvfInfo : public ::testing::Test {
  protected:
    // A separate folder per test keeps log files and textures from one test out of another;
    // TearDown removes it and everything in it.
    void SetUp() override { dir = makeTempDir("tvfinfo"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // A failed save is recorded as a non-fatal expectation and the path is still returned, so the
    // tool then runs on whatever was written.
    std::string save(const TvfWriter& w, const char* name) {
        const std::string path = dir + "/" + name;
        EXPECT_EQ(w.save(path), 0);
        return path;
    }
    std::string dir;
};

// Linear search that returns the first object with the name, or nullptr when none has it. The
// pointer refers into doc, so it is valid only while doc lives.
const json* objectNamed(const json& doc, const std::string& name) {
    for (const json& o : doc["objects"])
        if (o["name"] == name) return &o;
    return nullptr;
}

} // namespace

TEST_F(TvfInfo, JsonForEveryBlockKind) {
    const std::string path = save(sampleEveryBlockKind(), "every.tvf");
    // --log adds the loader's log lines to the JSON under "log".
    RunResult r = runTool("--json --log " + path);
    ASSERT_EQ(r.status, 0) << r.out;
    const json doc = json::parse(r.out);
    EXPECT_EQ(doc["file"], path);
    EXPECT_EQ(doc["error"], 0);

    const json& objects = doc["objects"];
    // Only a lower bound: the first four objects are checked by position and the rest by name.
    ASSERT_GE(objects.size(), 12u);
    EXPECT_EQ(objects[0]["name"], "every.tvf");
    EXPECT_EQ(objects[0]["depth"], 0);
    // The file itself is the root, at depth 0 with a null parent.
    EXPECT_TRUE(objects[0]["parent"].is_null());
    // Parents come before their children, depth first.
    EXPECT_EQ(objects[1]["name"], "world");
    EXPECT_EQ(objects[2]["name"], "rig");
    // rig is below world, which is below the root, so its depth is 2.
    EXPECT_EQ(objects[2]["depth"], 2);
    EXPECT_EQ(objects[3]["name"], "head");
    EXPECT_EQ(objects[3]["parent"], "rig");

    const json* head = objectNamed(doc, "head");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ((*head)["type"], 20);
    EXPECT_EQ((*head)["wireColour"], 255);
    EXPECT_EQ((*head)["offsetScale"], json::array({1, 1, 1.5}));
    const json& mesh = (*head)["mesh"];
    EXPECT_EQ(mesh["vertices"], 8);
    EXPECT_EQ(mesh["uvs"], 8);
    EXPECT_EQ(mesh["faces"], 12);
    EXPECT_EQ(mesh["textureFaces"], 12);
    EXPECT_EQ(mesh["faceRecords"], 12);
    EXPECT_EQ(mesh["material"], "skinTone");
    ASSERT_EQ(mesh["morphs"].size(), 2u);
    EXPECT_EQ(mesh["morphs"][0], json({{"name", "smile"}, {"moved", 2}, {"weightKeys", 2}}));
    EXPECT_EQ(mesh["morphs"][1]["weightKeys"], 3);
    EXPECT_TRUE(mesh["skin"].is_null());

    const json* rig = objectNamed(doc, "rig");
    EXPECT_EQ((*rig)["type"], 10);
    EXPECT_EQ((*rig)["keys"], json({{"position", 2}, {"rotation", 3}, {"scale", 1}}));
    EXPECT_EQ((*rig)["rotation"], json::array({0, 0, 45}));

    const json* arm = objectNamed(doc, "arm");
    EXPECT_EQ((*arm)["visible"], 0);
    const json& skin = (*arm)["mesh"]["skin"];
    EXPECT_EQ(skin["bones"], 2);
    EXPECT_EQ(skin["boneNames"], json::array({"boneUpper", "boneLower"}));
    EXPECT_EQ(skin["resolved"], 2);
    EXPECT_EQ(skin["vertices"], 3);

    const json* cam = objectNamed(doc, "camera01");
    EXPECT_EQ((*cam)["type"], 60);
    EXPECT_EQ((*cam)["camera"],
              json({{"fov", 50}, {"fovType", kFovVertical}, {"target", "camera01.target"}}));
    EXPECT_EQ((*objectNamed(doc, "camera01.target"))["type"], 10);

    const json* sun = objectNamed(doc, "sun");
    EXPECT_EQ((*sun)["light"]["on"], 1);
    // 0.95f prints so that it reads back as the same float.
    EXPECT_EQ((*sun)["light"]["colour"][1].get<float>(), 0.95f);
    EXPECT_EQ((*objectNamed(doc, "ground"))["terrain"], json({{"rows", 2}, {"points", 5}}));
    EXPECT_EQ((*objectNamed(doc, "ground"))["type"], 110);

    ASSERT_EQ(doc["materials"].size(), 2u);
    const json& tone = doc["materials"][0];
    EXPECT_EQ(tone["name"], "skinTone");
    EXPECT_EQ(tone["diffuse"][3], 1);
    EXPECT_EQ(tone["diffuse"][1].get<float>(), 0.7f);
    EXPECT_EQ(tone["flags"], 1);
    EXPECT_EQ(tone["hasTexture"], 0);
    EXPECT_EQ(tone["textureTiling"], json::array({2, 2, 1}));
    EXPECT_EQ(doc["materials"][1]["name"], "cloth");
    EXPECT_EQ(doc["materials"][1]["textureOffset"][0], 0.25);

    ASSERT_TRUE(doc["log"].is_array());
    EXPECT_EQ(doc["log"][0], "Loading every.tvf");
    // Log lines are compared as exact strings, spacing included, so any change in the loader's
    // wording breaks this check.
    EXPECT_EQ(doc["log"][1], "Read Block OBJ  4609620 ((null)), len=4");
    // The morph line may appear anywhere in the log, so the loop ORs a match over every line
    // instead of indexing one.
    bool sawMorph = false;
    for (const json& line : doc["log"])
        sawMorph |= line == "   MorphObject smile, nPts=8,nmPts=2";
    EXPECT_TRUE(sawMorph);
}

// Without --log the JSON has no "log" key, and no tvLog.txt appears beside the scene.
TEST_F(TvfInfo, LogOnlyWhenAskedAndNoLogFileWritten) {
    const std::string path = save(sampleEveryBlockKind(), "scene.tvf");
    RunResult r = runTool("--json " + path);
    ASSERT_EQ(r.status, 0);
    EXPECT_FALSE(json::parse(r.out).contains("log"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/tvLog.txt"));
}

TEST_F(TvfInfo, ErrorsAndExitCodes) {
    // Twelve bytes of text that the tool can open but not parse as a scene.
    std::ofstream(dir + "/bad.tvf", std::ios::binary) << "BAD!xxxxxxxx";
    const struct {
        std::string file;
        int status, error;
    } cases[] = {{dir + "/missing.tvf", 1, -1}, {dir + "/bad.tvf", 2, -2}};
    for (const auto& c : cases) {
        RunResult r = runTool("--json " + c.file);
        EXPECT_EQ(r.status, c.status) << c.file;
        const json doc = json::parse(r.out);
        EXPECT_EQ(doc["error"], c.error);
        EXPECT_EQ(doc["file"], c.file);
        EXPECT_TRUE(doc["objects"].empty());
        EXPECT_TRUE(doc["materials"].empty());
    }
    // No arguments, or an unknown option, ends with status 64.
    EXPECT_EQ(runTool("").status, 64);
    EXPECT_EQ(runTool("--bogus " + dir + "/bad.tvf").status, 64);
}

// Without --json the tool prints an indented tree. The rig line is matched together with its
// leading spaces and both newlines, so its indent is checked as well as its text.
TEST_F(TvfInfo, TextTreeForPeople) {
    const std::string path = save(sampleEveryBlockKind(), "scene.tvf");
    RunResult r = runTool(path);
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\n      rig [type 10]\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("morph smile: 2 moved, 2 weight keys"), std::string::npos);
    EXPECT_NE(r.out.find("skinTone: ambient"), std::string::npos);
    // The log section is printed only when asked for.
    EXPECT_EQ(r.out.find("log:"), std::string::npos);
}

// A scene built to strain the reader: a name with raw high bytes, a face that indexes past the
// single vertex, and a property block with a negative length. The tool must still exit 0 and print
// JSON that parses.
TEST_F(TvfInfo, HostileFileStillPrintsValidJson) {
    TvfWriter w;
    w.object(kTypeGeom, std::string("bin\xff\xfe name"));
    w.vertices({{0, 0, 0}});
    w.faces({{0, 0, 5}});
    w.blockWithLength(kTvfProperty | 12345, -8, nullptr, 0);
    const std::string path = save(w, "hostile.tvf");
    RunResult r = runTool("--json --log " + path);
    ASSERT_EQ(r.status, 0);
    const json doc = json::parse(r.out);
    // Two objects, the root and the one geometry object; the face with index 5 into a one-vertex
    // list is not counted.
    ASSERT_EQ(doc["objects"].size(), 2u);
    EXPECT_EQ(doc["objects"][1]["mesh"]["faces"], 0);
    // The skip error, then the header read that finds no more blocks.
    const json& log = doc["log"];
    ASSERT_GE(log.size(), 2u);
    // The error is found by counting back from the end of the log, since the lines before it
    // depend on how the earlier blocks were read.
    EXPECT_EQ(log[log.size() - 2], "ERROR: SkipBlock < 0  (-8)");
}

TEST_F(TvfInfo, TexturesLoadAsInTheProgramAndProblemsAreListed) {
    // Textures named the way a desktop scene names them: "\" between folders
    // and any case. One is there, one is missing, one is not a picture.
    TvfWriter w;
    // Each material gets its own one-triangle box named after it, plus a material record whose
    // texture path is written the desktop way.
    const struct {
        const char* material;
        const char* texture;
    } materials[] = {{"painted", "Maps\\TEX24.TGA"}, {"lost", "maps\\nosuch.tga"}, {"broken", "notes.jpg"}};
    for (const auto& m : materials) {
        w.object(kTypeGeom, std::string(m.material) + "Box");
        w.mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
        w.meshMaterial(m.material);
        TvfMaterialDesc d;
        d.name = m.material;
        d.texture = m.texture;
        w.material(d);
    }
    // Only maps/tex24.tga exists, in lower case. For "Maps\\TEX24.TGA" to load, the tool must read
    // the backslash as a folder separator and match names without regard to case.
    std::filesystem::create_directories(dir + "/maps");
    ASSERT_FALSE(writeSolidTga(dir + "/maps/tex24.tga", 4, 4, 10, 20, 30).empty());
    // notes.jpg exists but holds text, so it must be reported as unreadable, not missing.
    std::ofstream(dir + "/notes.jpg") << "not a picture at all";
    const std::string path = save(w, "scene.tvf");

    RunResult r = runTool("--json " + path);
    ASSERT_EQ(r.status, 0) << r.out;
    const json doc = json::parse(r.out);
    ASSERT_EQ(doc["materials"].size(), 3u);
    EXPECT_EQ(doc["materials"][0]["hasTexture"], 1);
    // The texture is reported by the name written in the scene, not by the path that was found on
    // disk.
    EXPECT_EQ(doc["materials"][0]["texture"], "Maps\\TEX24.TGA");
    EXPECT_EQ(doc["materials"][1]["hasTexture"], 0);
    EXPECT_EQ(doc["materials"][2]["hasTexture"], 0);
    // Problems are listed in material order with the file name as written; the texture that loaded
    // is not listed.
    EXPECT_EQ(doc["textureProblems"],
              json::parse(R"([{"material": "lost", "file": "maps\\nosuch.tga", "problem": "missing"},
                              {"material": "broken", "file": "notes.jpg", "problem": "unreadable"}])"));

    // The text form for people says the same.
    r = runTool(path);
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("painted: ambient"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("texture loaded"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("textures not loaded:\n"
                         "  maps\\nosuch.tga: missing (material lost)\n"
                         "  notes.jpg: unreadable (material broken)\n"),
              std::string::npos)
        << r.out;
}

// Writing face.tga beside the scene lets the sample's first material load its texture. Then no
// texture problems remain, and textureProblems is an empty array rather than absent.
TEST_F(TvfInfo, SceneWithoutTextureProblemsListsNone) {
    const std::string path = save(sampleEveryBlockKind(), "scene.tvf");
    ASSERT_FALSE(writeSolidTga(dir + "/face.tga", 2, 2, 1, 2, 3).empty());
    RunResult r = runTool("--json " + path);
    ASSERT_EQ(r.status, 0);
    const json doc = json::parse(r.out);
    EXPECT_EQ(doc["materials"][0]["hasTexture"], 1);
    EXPECT_EQ(doc["textureProblems"], json::array());
    // The text form prints the "textures not loaded" heading only when there is at least one
    // problem.
    EXPECT_EQ(runTool(path).out.find("textures not loaded"), std::string::npos);
}
