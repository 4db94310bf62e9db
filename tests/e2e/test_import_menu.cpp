// File > Import > 3D Scene in the real program on a private X server: the
// menu, the real file dialog typed into, the load warnings, and the imported
// glTF cube drawn with its texture.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/GltfFixtures.h"
#include "support/Process.h"
#include "support/TvfTestSupport.h"

namespace {

const std::string kTovrel = std::string(TOVREL_BIN_DIR) + "/tovrel";

class ImportMenu : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            ASSERT_TRUE(haveProgram(tool))
                << tool << " is not installed; scripts/install-deps.sh installs it";
        ASSERT_TRUE(x.start()) << "the X server (Xvfb) did not start: " << x.error;
        env = {"DISPLAY=" + x.display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"};
        dir = makeTempDir("importmenu");
    }
    void TearDown() override { runProcess({"rm", "-rf", dir}); }

    std::string xdo(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        return runProcess(argv, 5000, env).out;
    }
    void click(int x, int y) {
        xdo({"mousemove", std::to_string(wx + x), std::to_string(wy + y)});
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        xdo({"click", "1"});
        // A loaded machine may take a while to draw the next frame.
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    }
    bool findWindow() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        while (std::chrono::steady_clock::now() < deadline) {
            std::string id = xdo({"search", "--name", "^Tovrel$"});
            if (!id.empty()) {
                std::istringstream shell(xdo({"getwindowgeometry", "--shell", id.substr(0, id.find('\n'))}));
                std::string line;
                while (std::getline(shell, line)) {
                    if (line.rfind("X=", 0) == 0) wx = std::stoi(line.substr(2));
                    if (line.rfind("Y=", 0) == 0) wy = std::stoi(line.substr(2));
                    if (line.rfind("WIDTH=", 0) == 0) ww = std::stoi(line.substr(6));
                    if (line.rfind("HEIGHT=", 0) == 0) wh = std::stoi(line.substr(7));
                }
                if (ww > 0 && wh > 0) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // The window's pixels, RGB, top row first.
    std::string capture() {
        ProcessResult r = runProcess({"import", "-window", "root", "-crop",
                                      std::to_string(ww) + "x" + std::to_string(wh) + "+" +
                                          std::to_string(wx) + "+" + std::to_string(wy),
                                      "-depth", "8", "rgb:-"},
                                     20000, env);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }
    // Pixels of the window that are the cube's red.
    int redPixels() {
        const std::string rgb = capture();
        int red = 0;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
            const auto p = reinterpret_cast<const unsigned char*>(rgb.data() + i);
            if (p[0] > 120 && p[1] < 60 && p[2] < 60) ++red;
        }
        return red;
    }
    // Waits until the window pixel (x, y) is near white: a menu or dialog has
    // opened over the grey view. Clicks (cx, cy) again now and then (unless
    // cx is negative), as a click can be lost while a loaded machine draws slowly.
    bool waitForLight(int x, int y, int cx, int cy) {
        for (int i = 0; i < 40; ++i) {
            const std::string rgb = capture();
            const size_t at = (static_cast<size_t>(y) * ww + x) * 3;
            if (at + 2 < rgb.size() && static_cast<unsigned char>(rgb[at]) > 225 &&
                static_cast<unsigned char>(rgb[at + 1]) > 225 &&
                static_cast<unsigned char>(rgb[at + 2]) > 225)
                return true;
            if (i % 8 == 7 && cx >= 0) click(cx, cy);
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        return false;
    }

    // Types a name into the open file dialog's name field (which has the
    // keyboard) and answers with Return. A loaded machine takes a key a
    // frame, so Return is pressed again while the dialog still shows (its
    // file list, white, at (620, 150) over the grey view).
    void answerFileDialog(const std::string& name) {
        xdo({"type", "--delay", "60", name});
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        for (int i = 0; i < 6; ++i) {
            xdo({"key", "Return"});
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            if (!isLight(620, 150)) return;
        }
    }
    bool isLight(int x, int y) {
        const std::string rgb = capture();
        const size_t at = (static_cast<size_t>(y) * ww + x) * 3;
        return at + 2 < rgb.size() && static_cast<unsigned char>(rgb[at]) > 225 &&
               static_cast<unsigned char>(rgb[at + 1]) > 225 && static_cast<unsigned char>(rgb[at + 2]) > 225;
    }

    XServer x;
    std::vector<std::string> env;
    std::string dir;
    int wx = 0, wy = 0, ww = 0, wh = 0;
};

TEST_F(ImportMenu, GltfCubeImportedThroughTheFileMenuIsDrawnTextured) {
    ASSERT_TRUE(std::filesystem::exists(writeTexturedCubeGltf(dir)));
    BackgroundProcess app;
    // Started in the scene's folder, where the file dialog opens, so that only
    // the file's short name is typed.
    ASSERT_TRUE(
        app.start({"/bin/sh", "-c", "cd '" + dir + "' && exec '" + kTovrel + "'"}, env, dir + "/tovrel.log"))
        << "the program did not start";
    ASSERT_TRUE(findWindow()) << "no window appeared; log: " << runProcess({"cat", dir + "/tovrel.log"}).out;
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(redPixels(), 0);

    click(25, 9); // File
    ASSERT_TRUE(waitForLight(150, 60, 25, 9)) << "the File menu did not open";
    click(30, 50); // Import
    ASSERT_TRUE(waitForLight(400, 58, 30, 50)) << "the Import submenu did not open";
    click(300, 68); // 3D Scene (glTF, FBX, COLLADA, OBJ)
    ASSERT_TRUE(waitForLight(400, 300, 300, 68)) << "the file dialog did not open";
    // The file dialog lists the folder: "../", then the scene; a double
    // click on it opens it.
    xdo({"mousemove", std::to_string(wx + 170), std::to_string(wy + 173)});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    xdo({"click", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    xdo({"click", "--repeat", "2", "--delay", "60", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // The load warnings name the material that was approximated; OK closes
    // them. Until they show, the click lands on the empty view.
    int red = 0;
    for (int i = 0; i < 30 && red < 500; ++i) {
        click(399, 432);
        red = redPixels();
    }
    if (red < 500) {
        // Kept where a failing run can be looked at.
        const std::string rgb = capture();
        if (std::FILE* f = std::fopen((std::string(TOVREL_BINARY_DIR) + "/import_menu.ppm").c_str(), "wb")) {
            std::fprintf(f, "P6\n%d %d\n255\n", ww, wh);
            std::fwrite(rgb.data(), 1, rgb.size(), f);
            std::fclose(f);
        }
    }
    EXPECT_GE(red, 500) << "the checker texture's red does not show (build/import_menu.ppm); log: "
                        << runProcess({"cat", dir + "/tovrel.log"}).out;
    // The converted texture is kept in a folder of the program's own while it
    // runs, and goes with it.
    const std::filesystem::path textures =
        std::filesystem::temp_directory_path() / ("tovrel-import-" + std::to_string(app.pid));
    EXPECT_TRUE(std::filesystem::exists(textures) && !std::filesystem::is_empty(textures)) << textures;
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10000), 0);
    EXPECT_FALSE(std::filesystem::exists(textures)) << textures << " was left behind";
}

// A file made to exhaust memory: a PLY scene whose header promises 200
// million vertices, which the reader sets up (some 5 GB) before it reads one.
// Without a limit it grows for minutes on a machine that has the memory.
std::string writeMemoryEater(const std::string& dir) {
    const std::string path = dir + "/hungry.ply";
    std::ofstream(path) << "ply\nformat ascii 1.0\nelement vertex 200000000\nproperty float x\n"
                           "property float y\nproperty float z\nend_header\n0 0 0\n1 0 0\n0 1 0\n";
    return path;
}

// Files that crash the scene reader or exhaust its memory, imported through
// the menu: each ends in a message naming the file, and the program keeps
// running with the scene it had.
TEST_F(ImportMenu, FilesThatCrashOrExhaustTheReaderLeaveTheProgramRunning) {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(TOVREL_FIXTURES_DIR) + "/import-crashers")) {
        std::filesystem::copy_file(entry.path(), dir + "/" + entry.path().filename().string());
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    // One crash of each format is enough for the window; tvf-import takes them all.
    names.erase(std::unique(names.begin(), names.end(),
                            [](const std::string& a, const std::string& b) {
                                return std::filesystem::path(a).extension() ==
                                       std::filesystem::path(b).extension();
                            }),
                names.end());
    names.push_back(std::filesystem::path(writeMemoryEater(dir)).filename().string());
    ASSERT_TRUE(std::filesystem::exists(writeTexturedCubeGltf(dir)));

    BackgroundProcess app;
    ASSERT_TRUE(
        app.start({"/bin/sh", "-c", "cd '" + dir + "' && exec '" + kTovrel + "'"}, env, dir + "/tovrel.log"))
        << "the program did not start";
    ASSERT_TRUE(findWindow()) << "no window appeared; log: " << runProcess({"cat", dir + "/tovrel.log"}).out;
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    auto log = [&]() { return runProcess({"cat", dir + "/tovrel.log"}).out; };
    auto importByName = [&](const std::string& name) {
        click(25, 9); // File
        if (!waitForLight(150, 60, 25, 9)) return false;
        click(30, 50); // Import
        if (!waitForLight(400, 58, 30, 50)) return false;
        click(300, 68); // 3D Scene (glTF, FBX, COLLADA, OBJ)
        if (!waitForLight(400, 300, 300, 68)) return false;
        answerFileDialog(name);
        return true;
    };
    auto waitForLog = [&](const std::string& text) {
        for (int i = 0; i < 600; ++i) {
            if (log().find(text) != std::string::npos) return true;
            if (!app.running()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };

    // A scene first, which the failed imports must leave in place.
    ASSERT_TRUE(importByName("cube.gltf")) << "File > Import > 3D Scene did not open the file dialog";
    int red = 0;
    for (int i = 0; i < 30 && red < 500; ++i) {
        click(399, 432); // OK of the load warnings
        red = redPixels();
    }
    ASSERT_GE(red, 500) << "the cube was not imported; log: " << log();

    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(importByName(name)) << "File > Import > 3D Scene did not open the file dialog";
        EXPECT_TRUE(waitForLog("could not import " + name + ": "))
            << "no message for " << name << "; log: " << log();
        ASSERT_TRUE(app.running()) << "the program ended importing " << name << "; log: " << log();
        // OK closes the message; the scene is still drawn.
        xdo({"key", "Return"});
        red = 0;
        for (int i = 0; i < 20 && red < 500; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            red = redPixels();
            if (red < 500 && i % 4 == 3) xdo({"key", "Return"});
        }
        EXPECT_GE(red, 500) << "the scene did not stay after " << name;
    }
    const std::string text = log();
    EXPECT_NE(text.find("could not import crash-14853e97.dae: the converter crashed"), std::string::npos)
        << text;
    EXPECT_NE(text.find("could not import hungry.ply: it needs more than 2048 MB of memory"),
              std::string::npos)
        << text;
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(20000), 0) << "the program did not end cleanly; log: " << log();
}

// A long import shows how long it has been going with a Cancel button;
// Escape cancels it: the child is stopped, nothing is said, the program goes on.
TEST_F(ImportMenu, ALongImportShowsItsProgressAndCancelStopsIt) {
    // 50 million vertices set up and then read for minutes, within the
    // memory limit.
    std::ofstream(dir + "/slow.ply")
        << "ply\nformat ascii 1.0\nelement vertex 50000000\nproperty float x\n"
           "property float y\nproperty float z\nend_header\n0 0 0\n1 0 0\n0 1 0\n";
    BackgroundProcess app;
    ASSERT_TRUE(
        app.start({"/bin/sh", "-c", "cd '" + dir + "' && exec '" + kTovrel + "'"}, env, dir + "/tovrel.log"))
        << "the program did not start";
    ASSERT_TRUE(findWindow()) << "no window appeared; log: " << runProcess({"cat", dir + "/tovrel.log"}).out;
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    auto importers = [&]() {
        return runProcess({"pgrep", "-P", std::to_string(app.pid), "-f", "--", "--import-child"}).out;
    };
    click(25, 9); // File
    ASSERT_TRUE(waitForLight(150, 60, 25, 9)) << "the File menu did not open";
    click(30, 50); // Import
    ASSERT_TRUE(waitForLight(400, 58, 30, 50)) << "the Import submenu did not open";
    click(300, 68); // 3D Scene (glTF, FBX, COLLADA, OBJ)
    ASSERT_TRUE(waitForLight(400, 300, 300, 68)) << "the file dialog did not open";
    answerFileDialog("slow.ply");
    // The child converts while the progress box is up.
    bool converting = false;
    for (int i = 0; i < 200 && !converting; ++i) {
        converting = !importers().empty();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(converting) << "no import child started; log: "
                            << runProcess({"cat", dir + "/tovrel.log"}).out;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // Right of the progress line, inside the box.
    ASSERT_TRUE(waitForLight(560, 300, -1, -1)) << "no progress box over the view";
    // Escape until the child is gone (a key can be missed while a loaded
    // machine draws slowly).
    bool stopped = false;
    for (int i = 0; i < 60 && !stopped; ++i) {
        if (i % 10 == 0) xdo({"key", "Escape"});
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        stopped = importers().empty();
    }
    EXPECT_TRUE(stopped) << "the import child still runs after Cancel";
    ASSERT_TRUE(app.running());
    const std::string log = runProcess({"cat", dir + "/tovrel.log"}).out;
    EXPECT_EQ(log.find("could not import"), std::string::npos) << log;
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(20000), 0) << "the program did not end cleanly";
}

} // namespace
