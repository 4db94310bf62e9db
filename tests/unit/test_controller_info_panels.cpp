// The Controllers page's "MIDI" and "OSC" entries and their "Display Info"
// windows: the OSC window's port and network choice decide where the source
// listens; the MIDI window says what the MIDI system answered.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/Clock.h"
#include "engine/Engine.h"
#include "panels/ControllerInfoPanels.h"
#include "panels/ControllerPanel.h"
#include "platform/Modal.h"
#include "platform/Window.h"
#include "resources/AppResources.h"
#include "resources/ControllerDialogs.h"
#include "panels/PanelSet.h"

using namespace platform;

namespace {

LRESULT plainProc(WindowHandle w, unsigned m, WPARAM wp, LPARAM lp) {
    return defWindowProc(w, m, wp, lp);
}

// Sets up an Engine with its panels on a desk window for one test and tears it down afterwards.
// From here on, time comes from the test's ManualClock, and any modal request is answered IDOK by
// the responder. The six sources are registered with the dispatcher only after createPanels has
// run.
struct Page {
    ManualClock clock;
    Engine e;
    WindowHandle main = nullptr;
    Page() {
        clockSetManual(&clock);
        setModalResponder([](const ModalRequest&) { return IDOK; });
        main = createChildWindow(nullptr, "desk", plainProc, 0, 0, 800, 581, false);
        e.mainWindow = main;
        e.createPanels();
        for (EventSource* s :
             std::initializer_list<EventSource*>{&e.keyboardSource, &e.mouseSource, &e.micSource,
                                                 &e.timerSource, &e.midiSource, &e.oscSource})
            e.eventDispatcher.registerSource(s, 1);
    }
    // Undoes the setup in reverse order: the Engine shuts down before its window is destroyed, and
    // the responder and manual clock are cleared so that a later test sees neither.
    ~Page() {
        e.shutDown();
        destroyWindow(main);
        setModalResponder(nullptr);
        clockSetManual(nullptr);
    }
    Dialog* controllers() const { return panelsOf(e).controllerPanel.dialog; }
    // Searches the Controllers list for an entry whose text equals name, reading at most 32 bytes
    // per entry. Pending messages are dispatched so the page has reacted to the selection before
    // this returns. If no entry matches, a non-fatal failure is recorded and the test goes on.
    void select(const char* name) {
        Dialog* c = controllers();
        for (int i = 0; i < listCount(c, IDC_CTL_LIST); ++i) {
            char text[32];
            listGetText(c, IDC_CTL_LIST, i, text, sizeof text);
            if (std::string(text) == name) {
                selectListItem(c, IDC_CTL_LIST, i);
                dispatchPendingMessages();
                return;
            }
        }
        ADD_FAILURE() << name << " is not on the page";
    }
    // Dispatching after the press means the control's handlers have run by the time this returns.
    void press(Dialog* d, int id) {
        pressControl(d, id);
        dispatchPendingMessages();
    }
    // Sends the dialog the same BN_CLICKED command from IDC_CTL_INFO that a click on its Display
    // Info button would.
    void showInfo() {
        sendMessage(controllers()->window, WM_COMMAND, makeWParam(IDC_CTL_INFO, BN_CLICKED), 0);
        dispatchPendingMessages();
    }
};

// Reads the control's text into a 256-byte buffer, so longer text comes back cut short.
std::string text(const Dialog* d, int id) {
    char buf[256];
    getDlgItemText(d, id, buf, sizeof buf);
    return buf;
}

// Binds a UDP socket to loopback with port 0, because the value-initialised address leaves
// sin_port at zero, so the system picks a free port. getsockname reads that port back and ntohs
// returns it in host order.
int freePort() {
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

// Sends one datagram to the loopback port and returns true only when sendto reports every byte
// sent.
bool sendTo(int port, const char* data, size_t size) {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::sendto(fd, data, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
                    static_cast<ssize_t>(size);
    ::close(fd);
    return ok;
}

} // namespace

TEST(OscPanel, ThePortChosenInTheWindowIsWhereTheEnabledSourceListens) {
    Page p;
    p.select("OSC");
    Dialog* c = p.controllers();
    EXPECT_EQ(isDlgButtonChecked(c, IDC_CTL_ENABLE), 0) << "off at start";
    EXPECT_TRUE(c->control(IDC_CTL_INFO)->visible);
    p.showInfo();
    ASSERT_TRUE(panelsOf(p.e).oscPanel);
    Dialog* o = static_cast<OscPanel*>(panelsOf(p.e).oscPanel.get())->dialog;
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(text(o, IDC_OSC_PORT), "9000");
    EXPECT_EQ(isDlgButtonChecked(o, IDC_OSC_ALL_NETWORKS), 0);
    EXPECT_EQ(text(o, IDC_OSC_STATUS), "Enable \"OSC\" to listen.");

    // Typing the port and pressing Apply while the source is off stores the port; listening starts
    // only when Enable is pressed.
    const int port = freePort();
    typeIntoControl(o, IDC_OSC_PORT, std::to_string(port).c_str());
    p.press(o, IDC_OSC_APPLY);
    EXPECT_FALSE(p.e.oscSource.listening()) << "a new port waits for Enable";
    p.press(c, IDC_CTL_ENABLE);
    ASSERT_TRUE(p.e.oscSource.listening()) << p.e.oscSource.listenError();
    EXPECT_EQ(p.e.oscSource.listeningPort(), port);
    EXPECT_EQ(text(o, IDC_OSC_STATUS), "Listening on this machine only, port " + std::to_string(port) + ".");
    // A message to that port arrives.
    const char message[] = {'/', 'x', 0, 0, ',', 0, 0, 0};
    ASSERT_TRUE(sendTo(port, message, sizeof message));
    // Polls every 5 ms, up to 2000 times (about ten seconds), and stops as soon as the source has
    // counted a message.
    for (int i = 0; i < 2000 && p.e.oscSource.received() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(p.e.oscSource.received(), 1);

    // Ticking All Networks while the source listens updates allNetworks and the status line, and
    // the port stays the same.
    p.press(o, IDC_OSC_ALL_NETWORKS);
    EXPECT_TRUE(p.e.oscSource.allNetworks);
    EXPECT_EQ(text(o, IDC_OSC_STATUS), "Listening on every network, port " + std::to_string(port) + ".");

    // 70000 is above 65535, so Apply refuses it, shows the range, and the listening port is
    // unchanged.
    typeIntoControl(o, IDC_OSC_PORT, "70000");
    p.press(o, IDC_OSC_APPLY);
    EXPECT_EQ(text(o, IDC_OSC_STATUS), "The port is a number from 1 to 65535.");
    EXPECT_EQ(p.e.oscSource.listeningPort(), port) << "a refused port changes nothing";

    p.press(c, IDC_CTL_ENABLE);
    EXPECT_FALSE(p.e.oscSource.listening());
}

// Another receiver already holds the chosen port, so enabling the source cannot open it.
TEST(OscPanel, APortInUseIsSaidInTheWindow) {
    Page p;
    const int port = freePort();
    platform::OscReceiver other;
    ASSERT_TRUE(other.open(port, false, nullptr, nullptr)) << other.error();
    p.select("OSC");
    p.showInfo();
    Dialog* o = static_cast<OscPanel*>(panelsOf(p.e).oscPanel.get())->dialog;
    ASSERT_NE(o, nullptr);
    typeIntoControl(o, IDC_OSC_PORT, std::to_string(port).c_str());
    p.press(o, IDC_OSC_APPLY);
    p.press(p.controllers(), IDC_CTL_ENABLE);
    EXPECT_FALSE(p.e.oscSource.listening());
    // rfind with position 0 matches only at the start, so this checks that the status begins with
    // the port and a colon, whatever error text follows.
    EXPECT_EQ(text(o, IDC_OSC_STATUS).rfind("Cannot listen on port " + std::to_string(port) + ": ", 0), 0u)
        << text(o, IDC_OSC_STATUS);
}

TEST(MidiPanel, TheWindowListsThePortsOrSaysThatThereIsNoMidiSystem) {
    Page p;
    p.select("MIDI");
    EXPECT_TRUE(p.controllers()->control(IDC_CTL_INFO)->visible);
    p.showInfo();
    ASSERT_TRUE(panelsOf(p.e).midiPanel);
    Dialog* m = static_cast<MidiPanel*>(panelsOf(p.e).midiPanel.get())->dialog;
    ASSERT_NE(m, nullptr);
    const std::string status = text(m, IDC_MIDI_STATUS);
    // These machines may or may not have an ALSA sequencer: either the
    // ports are listed, or the window says why there are none.
    if (p.e.midiSource.port.ports().empty())
        EXPECT_TRUE(status.rfind("no MIDI system: ", 0) == 0 || status == "No MIDI input ports.") << status;
    else
        EXPECT_EQ(listCount(m, IDC_MIDI_PORTS), static_cast<int>(p.e.midiSource.port.ports().size()));
    // Enabling without a port to open leaves the source silent, not broken.
    p.press(p.controllers(), IDC_CTL_ENABLE);
    // Enable sets the source enabled even when no port is listed, and in that case openPort
    // reports -1.
    EXPECT_EQ(p.e.midiSource.isEnabled(), 1);
    if (p.e.midiSource.port.ports().empty()) {
        EXPECT_EQ(p.e.midiSource.port.openPort(), -1);
    }
    EXPECT_FALSE(text(m, IDC_MIDI_STATUS).empty());
}
