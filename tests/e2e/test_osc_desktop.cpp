// A face-tracking app or a phone on the desk sends OSC to the program a
// performer has open: the source is enabled and its port chosen in the
// program's own windows, and oscsend (liblo-tools) stands in for the app.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/DesktopSession.h"
#include "tvf/DemoScene.h"

namespace {
// Places in the 800 x 600 window (client coordinates).
constexpr int kControllersTabX = 87, kTabsY = 33;
constexpr int kOscRowX = 18, kOscRowY = 145;     // "OSC" in the sources' list
constexpr int kEnableX = 13, kEnableY = 166;     // its "Enable" box
constexpr int kInfoX = 175, kInfoY = 166;        // "Display Info"
constexpr int kPortEditX = 384, kPortEditY = 55; // "UDP Port" in the OSC window
constexpr int kListenX = 523, kListenY = 56;     // "Listen"
constexpr int kHatX = 554, kHatY = 243;          // a pixel of the puppet's hat

int freeUdpPort() {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Whether some process has a UDP socket bound to the port on 127.0.0.1.
bool listeningOn(int port) {
    std::ifstream udp("/proc/net/udp");
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    std::string line;
    while (std::getline(udp, line))
        if (line.find(wanted) != std::string::npos) return true;
    return false;
}

class OscDesktop : public DesktopSession {};
} // namespace

TEST_F(OscDesktop, OscsendReachesThePerformanceOnThePortChosenInItsWindow) {
    ASSERT_TRUE(haveProgram("oscsend")) << "oscsend (liblo-tools) is needed: scripts/install-deps.sh";
    TempDir work;
    ASSERT_EQ(writeDemoScene(work.path), 0);
    std::ofstream(work.file("live.pde"))
        << "sub OnLoad\nloadtvf('" << work.file("puppet.tvf")
        << "');\nendsub\n"
           "onevent OSC 0 \"/hat\"\nshowobject('hat', 0, osc(0, \"/hat\"));\n"
           "endonevent\n";
    BackgroundProcess app;
    ASSERT_TRUE(startApp(app, {work.file("live.pde")}));
    Geometry g;
    ASSERT_TRUE(findWindow(&g)) << appLog() << " running=" << app.running();
    const std::string found = xdo({"search", "--name", "^Tovrel$"});
    const std::string window = found.substr(0, found.find('\n'));
    int rgb[3];
    auto grey = [](int* c) { return isBackgroundGrey(c); };
    auto notGrey = [](int* c) { return !isBackgroundGrey(c); };
    ASSERT_TRUE(waitForPixel(g.x + kHatX, g.y + kHatY, rgb, notGrey)) << "the hat is not drawn";

    // Controllers page, the OSC source, its window: a port of the test's own
    // (two runs of the suite on one machine must not meet on port 9000).
    const int port = freeUdpPort();
    click(g, kControllersTabX, kTabsY);
    click(g, kOscRowX, kOscRowY);
    click(g, kOscRowX, kOscRowY);
    click(g, kInfoX, kInfoY);
    click(g, kInfoX, kInfoY);
    replaceText(g, kPortEditX, kPortEditY, std::to_string(port));
    click(g, kListenX, kListenY);
    EXPECT_FALSE(listeningOn(port)) << "listening before the source is enabled";
    // Off at start: "Enable" turns it on, and it listens on the port chosen.
    // A click that only tells the UI where the pointer is does not tick the
    // box: tick again until the socket is there.
    bool listening = false;
    for (int attempt = 0; attempt < 3 && !listening; ++attempt) {
        click(g, kEnableX, kEnableY);
        listening = waitUntil([&] { return listeningOn(port); }, 5000);
    }
    ASSERT_TRUE(listening) << "the OSC source does not listen on " << port << "\n" << appLog();

    xdo({"key", "--window", window, "ctrl+g"});
    // Sent until the hat goes: the performance may take a while to start on a
    // loaded machine, and messages before it starts reach no handler.
    const bool hidden = waitUntil(
        [&] {
            runProcess({"oscsend", "127.0.0.1", std::to_string(port), "/hat", "i", "0"});
            return waitForPixel(g.x + kHatX, g.y + kHatY, rgb, grey, 500);
        },
        30000);
    EXPECT_TRUE(hidden) << "oscsend /hat 0 did not hide the hat\n" << appLog();
    // The message's argument is read: 1 shows it again.
    const bool shown = waitUntil(
        [&] {
            runProcess({"oscsend", "127.0.0.1", std::to_string(port), "/hat", "i", "1"});
            return waitForPixel(g.x + kHatX, g.y + kHatY, rgb, notGrey, 500);
        },
        30000);
    EXPECT_TRUE(shown) << "oscsend /hat 1 did not show the hat\n" << appLog();
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10000), 0) << appLog();
}
