#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/MessageLoop.h"

using namespace platform;

namespace {
// A scripted host: each pass takes the next batch of messages; minimize and
// restore are messages of their own so the loop sees them the way it would.
class FakeHost : public LoopHost {
  public:
    std::deque<std::vector<Msg>> passes;
    std::vector<Msg> current;
    bool isMinimized = false;
    std::string log;

    bool minimized() override { return isMinimized; }
    void waitForEvent() override { log += "W"; }
    void beginPass() override {
        current.clear();
        if (!passes.empty()) {
            current = passes.front();
            passes.pop_front();
        }
    }
    bool peekMessage(Msg* m) override {
        if (current.empty()) return false;
        *m = current.front();
        current.erase(current.begin());
        return true;
    }
    void dispatchMessage(const Msg& m) override {
        if (m.message == WM_SIZE) isMinimized = m.wParam == SIZE_MINIMIZED;
        log += "D";
    }
    void idle() override { log += "P"; }
    void endPass() override { log += "|"; }
};

Msg msg(unsigned message, WPARAM w = 0) {
    return Msg{nullptr, message, w, 0};
}
} // namespace

TEST(MessageLoop, EngineRunsOnlyWhenTheQueueIsEmpty) {
    FakeHost h;
    h.passes = {{}, {msg(WM_KEYDOWN), msg(WM_CHAR)}, {}, {msg(WM_QUIT, 7)}};
    EXPECT_EQ(runMessageLoop(h), 7);
    EXPECT_EQ(h.log, "P|DD|P||");
}

TEST(MessageLoop, MinimizedWindowWaitsAndRestoringResumesWithoutABurst) {
    FakeHost h;
    h.passes = {
        {}, {msg(WM_SIZE, SIZE_MINIMIZED)}, {}, {}, {msg(WM_SIZE, SIZE_RESTORED)}, {}, {msg(WM_QUIT, 0)}};
    EXPECT_EQ(runMessageLoop(h), 0);
    // While minimized every pass first waits and no pass processes; after the
    // restore exactly one process per pass follows, with no catch-up frames.
    EXPECT_EQ(h.log, "P|D|W|W|WD|P||");
}

TEST(MessageLoop, QuitEndsTheLoopBeforeLaterMessages) {
    FakeHost h;
    h.passes = {{msg(WM_QUIT, 3), msg(WM_KEYDOWN)}};
    EXPECT_EQ(runMessageLoop(h), 3);
    EXPECT_EQ(h.log, "|");
}

TEST(MessageLoop, APassThatRestsIsLeftOut) {
    // A host at rest: its rest() answers false (nothing came while it waited)
    // for the passes marked 'r', and those passes neither process nor draw.
    class RestingHost : public FakeHost {
      public:
        std::string rests;
        bool rest() override {
            if (rests.empty()) return true;
            const char r = rests.front();
            rests.erase(rests.begin());
            log += r == 'r' ? "R" : "";
            return r != 'r';
        }
    };
    RestingHost h;
    h.rests = "-rr-";
    h.passes = {{}, {}, {msg(WM_QUIT, 0)}};
    EXPECT_EQ(runMessageLoop(h), 0);
    EXPECT_EQ(h.log, "P|RRP||");
}
