/*
 * Drives the script virtual machine through ScriptManager: sources are compiled with compileText
 * or built instruction by instruction with Script::append, then run with runSub, startThread and
 * process. The fixture registers a recording provider whose builtins f, g2 and s1 log every call
 * and return 42, and a modal capture that records the texts, captions and scripted answers of
 * run-time error boxes. Results are read back from the shared variable table, and live threads are
 * counted in the manager's thread table. The tests cover arithmetic and conditions, subs across
 * scripts, select statements, error messages and their suppression, and the limits on stack depth,
 * steps, threads, scripts and variables.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "support/ScriptTestSupport.h"
#include "platform/Modal.h"
#include "scripting/Script.h"
#include "scripting/ScriptManager.h"

using scripttest::compileText;
using scripttest::logText;

namespace {

class MachineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each signature has one letter per argument: f and s1 are called with one, g2 with two,
        // and s1 receives a string.
        provider.add("f", "I");
        provider.add("g2", "II");
        provider.add("s1", "S");
        provider.result.setInt(42);
        manager.addProvider(&provider);
    }
    // Records a failure, with the log text, when compiling gives no script or any error.
    Script* compile(const std::string& text) {
        Script* s = compileText(manager, text);
        EXPECT_NE(s, nullptr);
        EXPECT_EQ(manager.errorCount(), 0) << logText(manager);
        return s;
    }
    const ScriptValue& var(const char* name) {
        // Returned for a missing variable after the failure is recorded, so callers can still read
        // its fields.
        static ScriptValue missing;
        ScriptVariable* v = manager.findVariable(name);
        EXPECT_NE(v, nullptr) << name;
        return v ? v->value : missing;
    }
    // Counts occupied slots; a thread that has finished leaves its slot null.
    int liveThreads() {
        int n = 0;
        for (int i = 0; i < ScriptManager::kMaxThreads; ++i)
            n += manager.threadAt(i) ? 1 : 0;
        return n;
    }

    scripttest::ModalCapture modal;
    ScriptManager manager;
    scripttest::RecordingProvider provider;
};

// kind, floatValue, intValue and text are what x must hold after x = expression runs.
struct ValueCase {
    const char* name;
    std::string expression;
    int kind;
    float floatValue;
    int intValue;
    const char* text;
};

// Shown by name in test listings and failures.
void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.name;
}

class ArithmeticCases : public MachineTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ArithmeticCases, AssignsValue) {
    const ValueCase& c = GetParam();
    Script* s = compile("sub OnLoad\nx = " + c.expression + ";\nendsub\n");
    manager.runSub(s, "OnLoad", nullptr);
    const ScriptValue& x = var("x");
    EXPECT_EQ(x.kind, c.kind) << c.name;
    EXPECT_FLOAT_EQ(x.floatValue, c.floatValue) << c.name;
    EXPECT_EQ(x.intValue, c.intValue) << c.name;
    EXPECT_STREQ(x.textOf(), c.text) << c.name;
    EXPECT_TRUE(modal.texts.empty()) << c.name;
    EXPECT_EQ(liveThreads(), 0);
}

// Binary operators group to the right, so 2 * 3 + 1 is 2 * (3 + 1) = 8 and 10 - 4 - 3 is 10 - (4 -
// 3) = 9; arithmetic gives FLOAT and comparisons INT 1 or 0. Two strings compare equal whatever
// their text, the left operand's text stays in the result, NODE + BRANCH gives 1, and f returns
// 42, so f(4) + 1 is 43.
INSTANTIATE_TEST_SUITE_P(
    Values, ArithmeticCases,
    ::testing::Values(ValueCase{"integer constant", "5", SV_INT, 5.0f, 5, ""},
                      ValueCase{"right grouping of * and +", "2 * 3 + 1", SV_FLOAT, 8.0f, 8, ""},
                      ValueCase{"right grouping of -", "10 - 4 - 3", SV_FLOAT, 9.0f, 9, ""},
                      ValueCase{"division gives a float", "7 / 2", SV_FLOAT, 3.5f, 3, ""},
                      ValueCase{"unary minus", "-3", SV_FLOAT, -3.0f, -3, ""},
                      ValueCase{"float constant", "2.25", SV_FLOAT, 2.25f, 2, ""},
                      ValueCase{"comparison true", "3 > 2", SV_INT, 1.0f, 1, ""},
                      ValueCase{"comparison false", "2 >= 3", SV_INT, 0.0f, 0, ""},
                      ValueCase{"comparison of int and float", "2 == 2.0", SV_INT, 1.0f, 1, ""},
                      ValueCase{"strings compare equal", "'a' == 'b'", SV_INT, 1.0f, 1, "a"},
                      ValueCase{"string constant", "'hello there'", SV_STRING, 0.0f, 0, "hello there"},
                      ValueCase{"left operand keeps its text", "'abc' + 1", SV_FLOAT, 1.0f, 1, "abc"},
                      ValueCase{"predefined variable", "NODE + BRANCH", SV_FLOAT, 1.0f, 1, ""},
                      ValueCase{"call result", "f(4) + 1", SV_FLOAT, 43.0f, 43, ""}),
    [](const auto& info) { return scripttest::caseName(info.param.name, info.index); });

TEST_F(MachineTest, ConditionsTestTheIntegerPart) {
    provider.result.setInt(42);
    // x is 3.5, whose integer part 3 counts as true; 0.5 has integer part 0, so b takes the else
    // branch.
    Script* s =
        compile("sub OnLoad\nx = 7 / 2;\nif (x)\na = 1;\nendif\nif (0.5)\nb = 1;\nelse\nb = 2;\nendif\n"
                "endsub\n");
    manager.runSub(s, "OnLoad", nullptr);
    EXPECT_EQ(var("a").intValue, 1);
    EXPECT_EQ(var("b").intValue, 2);
}

TEST_F(MachineTest, ElseifChainTakesTheFirstTrueBranch) {
    Script* s =
        compile("sub T\nif (v == 1)\nr = 10;\nelseif (v == 2)\nr = 20;\nelse\nr = 30;\nendif\nendsub\n");
    // For v from 0 to 3: 1 and 2 match their branches, every other value falls to else.
    const int expected[] = {30, 10, 20, 30};
    for (int v = 0; v < 4; ++v) {
        manager.createVariable("v", 0, 0)->value.setInt(v);
        manager.runSub(s, "T", nullptr);
        EXPECT_EQ(var("r").intValue, expected[v]) << v;
    }
}

TEST_F(MachineTest, BuiltinsReadArgumentsInOrderAndLeaveTheirResult) {
    provider.result.setInt(42);
    Script* s = compile("sub OnLoad\ng2(1, 2 + 3);\ns1('walk.tga');\ny = f(7);\nendsub\n");
    manager.runSub(s, "OnLoad", nullptr);
    // Arguments are evaluated before the call, so g2 sees 5 for 2 + 3, and the calls are logged in
    // program order.
    EXPECT_EQ(provider.calls, (std::vector<std::string>{"g2(1,5)", "s1(walk.tga)", "f(7)"}));
    EXPECT_EQ(var("y").intValue, 42);
}

TEST_F(MachineTest, CallsubReturnsToTheCaller) {
    Script* s =
        compile("sub OnLoad\na = 1;\ncallsub Inner\nc = b + 1;\nendsub\nsub Inner\nb = a + 1;\nendsub\n");
    manager.runSub(s, "OnLoad", nullptr);
    // Inner sees a = 1 and sets b = 2; control comes back to the line after callsub, so c = 3.
    EXPECT_EQ(var("c").intValue, 3);
    EXPECT_EQ(liveThreads(), 0);
}

TEST_F(MachineTest, SubsAreFoundInOtherScripts) {
    Script* first = compile("sub Helper\nh = 5;\nendsub\n");
    Script* second = compile("sub OnLoad\ncallsub Helper\nendsub\n");
    ASSERT_NE(first, second);
    manager.runSub(second, "OnLoad", nullptr);
    EXPECT_EQ(var("h").intValue, 5);
    // The lower-case name finds Helper without raising an error box.
    manager.runSub(second, "helper", nullptr);
    EXPECT_TRUE(modal.texts.empty());
}

TEST_F(MachineTest, OwnerObjectIsGivenToTheThread) {
    struct Probe : FunctionProvider {
        int tryCommand(ScriptThread* t, char* text, int signatureOnly, ScriptLog*) override {
            if (std::string(text) != "who") return 0;
            // Asked only for its signature, the probe claims the name and answers with an empty
            // one.
            if (signatureOnly) {
                text[0] = '\0';
                return 1;
            }
            seen = t->ownerObject;
            return 1;
        }
        SceneObject* seen = nullptr;
    } probe;
    manager.addProvider(&probe);
    Script* s = compile("sub OnLoad\nwho();\nendsub\n");
    // The probe's own address is cast to SceneObject* only to give the test a distinct pointer to
    // compare.
    SceneObject* owner = reinterpret_cast<SceneObject*>(&probe);
    manager.runSub(s, "OnLoad", owner);
    EXPECT_EQ(probe.seen, owner);
}

// ---------------------------------------------------------------- selects

TEST_F(MachineTest, SequenceSelectTakesOptionsInTurnAndRestartsPerPerformance) {
    Script* s =
        compile("sub Step\nselect seq\noption\nr = 0;\noption\nr = 1;\noption\nr = 2;\nendselect\nendsub\n");
    std::vector<int> got;
    for (int i = 0; i < 4; ++i) {
        manager.runSub(s, "Step", nullptr);
        got.push_back(var("r").intValue);
    }
    // prepareForPerformance restarts the sequence, so the fifth run takes option 0 again.
    manager.prepareForPerformance();
    manager.runSub(s, "Step", nullptr);
    got.push_back(var("r").intValue);
    // After three options the fourth run wraps to option 0.
    EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 0, 0}));
}

// value chooses an option by its zero-based position; the optional default catches every other
// value.
struct ValueSelectCase {
    int value;
    bool withDefault;
    int result; // -1: no option ran
};

// Shown by its fields in test listings and failures.
void PrintTo(const ValueSelectCase& c, std::ostream* os) {
    *os << "value " << c.value << (c.withDefault ? " with default" : "") << " runs option " << c.result;
}

class ValueSelectCases : public MachineTest, public ::testing::WithParamInterface<ValueSelectCase> {};

TEST_P(ValueSelectCases, Chooses) {
    const ValueSelectCase& c = GetParam();
    std::string src = "sub Pick\nr = -1;\nselect value (v)\noption\nr = 0;\noption\nr = 1;\noption\nr = 2;\n";
    if (c.withDefault) src += "option default\nr = 9;\n";
    src += "endselect\nendsub\n";
    Script* s = compile(src);
    manager.createVariable("v", 0, 0)->value.setInt(c.value);
    manager.runSub(s, "Pick", nullptr);
    EXPECT_EQ(var("r").intValue, c.result) << c.value;
}

// Values 0, 1 and 2 pick those options; 5 and -1 match none, so r keeps -1 unless a default
// exists.
INSTANTIATE_TEST_SUITE_P(Values, ValueSelectCases,
                         ::testing::Values(ValueSelectCase{0, false, 0}, ValueSelectCase{2, false, 2},
                                           ValueSelectCase{5, false, -1}, ValueSelectCase{5, true, 9},
                                           ValueSelectCase{-1, true, 9}, ValueSelectCase{1, true, 1}),
                         [](const auto& info) {
                             const ValueSelectCase& c = info.param;
                             // Test names may hold only letters, digits and underscores, so a
                             // negative value is spelled with minus_.
                             std::string v =
                                 c.value < 0 ? "minus_" + std::to_string(-c.value) : std::to_string(c.value);
                             return "value_" + v + (c.withDefault ? "_with_default" : "");
                         });

TEST_F(MachineTest, RandomSelectComparesTheDrawWithCumulativeProbabilities) {
    Script* s = compile("sub Pick\nselect random\noption 1\nr = 0;\noption 3\nr = 1;\nendselect\nendsub\n");
    struct Draw {
        int n;
        int option;
    };
    // Probabilities 0.25 and 1.0: u = n / 32767.
    const Draw draws[] = {{0, 0}, {8191, 0}, {8192, 1}, {32767, 1}};
    for (const Draw& d : draws) {
        // The random source returns the draw itself, which makes each choice deterministic.
        manager.setRandomSource([&d] { return d.n; });
        manager.runSub(s, "Pick", nullptr);
        EXPECT_EQ(var("r").intValue, d.option) << d.n;
    }
}

// ---------------------------------------------------------------- run-time errors

TEST_F(MachineTest, MessagesUseTheRunTimeErrorBoxWithOkAndCancel) {
    Script* s = compile("sub OnLoad\nx = nope + 1;\nendsub\n");
    manager.runSub(s, "OnLoad", nullptr);
    ASSERT_EQ(modal.texts.size(), 1u);
    // The message names the identifier, the script and the source line; a script compiled from
    // text is named mainScript.
    EXPECT_EQ(modal.texts[0], "Unknown identifier (nope) in script (mainScript) line 2");
    EXPECT_EQ(modal.captions[0], "RunTimeError");
    EXPECT_EQ(var("x").intValue, 1); // the unknown name read as INT 0
}

TEST_F(MachineTest, DivisionByZeroStopsTheHandlerUntilTheNextFrame) {
    Script* s = compile("sub OnLoad\na = 1;\nb = 5 / 0;\nc = 3;\nendsub\n");
    int slot = manager.runSub(s, "OnLoad", nullptr);
    ASSERT_EQ(modal.texts.size(), 1u);
    // The message quotes the failing instruction, the binary STACKOP2 with /.
    EXPECT_EQ(modal.texts[0], "Division by 0 in line 3:STACKOP2 /");
    // c is never assigned: the thread stops at the division.
    EXPECT_EQ(manager.findVariable("c"), nullptr);
    ScriptThread* t = manager.threadAt(slot);
    ASSERT_NE(t, nullptr);
    // The stopped thread keeps its slot with an emptied stack.
    EXPECT_EQ(t->top, -1);
    // process resumes the waiting thread after the failed step.
    manager.process();
    // POPACC on the empty stack keeps the accumulator (a's 1), then the rest runs.
    EXPECT_EQ(var("b").intValue, 1);
    EXPECT_EQ(var("c").intValue, 3);
    EXPECT_EQ(manager.threadAt(slot), nullptr);
}

TEST_F(MachineTest, SelfCallIsAnEndlessLoopUntilCancel) {
    Script* s = compile("sub Loop\ncallsub Loop\nendsub\n");
    // Each OK lets the loop run on to its next report; the third answer, Cancel, turns error
    // suppression on.
    modal.answers = {platform::IDOK, platform::IDOK, platform::IDCANCEL};
    int slot = manager.runSub(s, "Loop", nullptr);
    ASSERT_EQ(modal.texts.size(), 3u);
    EXPECT_EQ(modal.texts[0], "Endless Loop in Line 2 CodeAddress 1 (CALLSUB Loop)");
    EXPECT_EQ(manager.suppressErrors(), 1);
    // The thread stays at its loop with a cleared stack.
    ASSERT_NE(manager.threadAt(slot), nullptr);
    EXPECT_EQ(manager.threadAt(slot)->top, -1);
}

TEST_F(MachineTest, CancelSilencesMessagesUntilTheNextRunSub) {
    Script* s = compile("sub A\nx = nope;\nendsub\nonevent KBD 0 press KEY_A\ny = nope2;\nendonevent\n");
    modal.answers = {platform::IDCANCEL};
    manager.runSub(s, "A", nullptr);
    // Cancel on the first message also silences the event's nope2.
    EXPECT_EQ(modal.texts.size(), 1u);
    EXPECT_EQ(manager.suppressErrors(), 1);
    manager.startThread(s, 7); // an event does not clear the flag
    EXPECT_EQ(modal.texts.size(), 1u);
    // A new runSub clears suppression, so the same error is shown again.
    manager.runSub(s, "A", nullptr);
    EXPECT_EQ(modal.texts.size(), 2u);
}

TEST_F(MachineTest, MissingSubAndFunctionMessages) {
    Script* s = compile("sub OnLoad\nf(1);\nendsub\n");
    // -1 for a sub no script has; this is the only box, since f(1) then runs normally.
    EXPECT_EQ(manager.runSub(s, "Missing", nullptr), -1);
    manager.runSub(s, "OnLoad", nullptr);
    EXPECT_EQ(modal.texts, (std::vector<std::string>{"Can't find SUB named (Missing)"}));
    // Stack underflow: a call whose arguments are not on the stack.
    Script hand(&manager, "hand");
    // CALLFUNC g2 on an empty stack underflows; the next instruction still runs and names a
    // function no provider has.
    hand.append(1, "CALLFUNC g2");
    hand.append(1, "CALLFUNC nosuch");
    manager.startThread(&hand, 0);
    EXPECT_EQ(modal.texts,
              (std::vector<std::string>{"Can't find SUB named (Missing)", "Stack UnderFlow in call to g2",
                                        "Function nosuch not found"}));
}

struct CodeErrorCase {
    const char* instruction;
    const char* message;
};

// Shown by name in test listings and failures.
void PrintTo(const CodeErrorCase& c, std::ostream* os) {
    *os << c.instruction;
}

class CodeErrorCases : public MachineTest, public ::testing::WithParamInterface<CodeErrorCase> {};

TEST_P(CodeErrorCases, ReportAndGoOnUnlessSuppressed) {
    const CodeErrorCase& c = GetParam();
    Script hand(&manager, "hand");
    hand.append(4, c.instruction);
    hand.append(5, "PUSHVAL INT 1");
    hand.append(5, "POPACC");
    hand.append(5, "ACCTO after");
    manager.startThread(&hand, 0);
    ASSERT_EQ(modal.texts.size(), 1u);
    EXPECT_EQ(modal.texts[0], c.message);
    // Not suppressed: the thread went on to the end.
    EXPECT_NE(manager.findVariable("after"), nullptr);
}

// SUB Reached is reported as an unknown command, like BOGUS; PUSHVAL with no kind has its own
// message.
INSTANTIATE_TEST_SUITE_P(
    Messages, CodeErrorCases,
    ::testing::Values(CodeErrorCase{"PUSHVAL", "Code Error: PUSHVAL has no value"},
                      CodeErrorCase{"BOGUS 1 2", "Unknown CMD: (BOGUS 1 2)"},
                      CodeErrorCase{"SUB Reached", "Unknown CMD: (SUB Reached)"},
                      CodeErrorCase{"PUSHVAL IDENT ghost",
                                    "Unknown identifier (ghost) in script (hand) line 4"}),
    [](const auto& info) { return scripttest::caseName(info.param.instruction, info.index); });

TEST_F(MachineTest, SelectWithTooFewWordsFailsTheStep) {
    Script hand(&manager, "hand");
    hand.append(1, "SELECT 1 2 3");
    hand.append(1, "ACCTO after");
    int slot = manager.startThread(&hand, 0);
    // With only three words SELECT fails the step, and ACCTO does not run in this call.
    EXPECT_EQ(modal.texts, (std::vector<std::string>{"CODEGEN: Select params error (SELECT 1 2 3)"}));
    EXPECT_EQ(manager.findVariable("after"), nullptr);
    ASSERT_NE(manager.threadAt(slot), nullptr);
    // The thread keeps its slot with pc at 1, past the SELECT.
    EXPECT_EQ(manager.threadAt(slot)->pc, 1);
    manager.unloadScript(&hand); // not in the table: nothing happens
    manager.process();
    // process continues the thread from pc 1, so after is now assigned.
    EXPECT_NE(manager.findVariable("after"), nullptr);
}

TEST_F(MachineTest, SuppressedCodeErrorsStopTheThread) {
    Script hand(&manager, "hand");
    hand.append(1, "PUSHVAL INT 3");
    hand.append(1, "BOGUS");
    hand.append(1, "ACCTO after");
    // With suppression on, a code error stops the thread without a message instead of reporting
    // and going on.
    manager.setSuppressErrors(1);
    int slot = manager.startThread(&hand, 0);
    EXPECT_TRUE(modal.texts.empty());
    EXPECT_EQ(manager.findVariable("after"), nullptr);
    ASSERT_NE(manager.threadAt(slot), nullptr);
    EXPECT_EQ(manager.threadAt(slot)->top, -1);
    // pc 2 points past BOGUS, and the stack that held 3 has been cleared.
    EXPECT_EQ(manager.threadAt(slot)->pc, 2);
    manager.process();
    // The next process runs the thread to its end and frees the slot.
    EXPECT_EQ(manager.threadAt(slot), nullptr);
}

// ---------------------------------------------------------------- limits

TEST_F(MachineTest, RecursionEndsTheThreadWhenTheStackIsFull) {
    // R and S call each other forever; once the call stack is full the thread ends without a
    // message, and done is never set.
    Script* s = compile(
        "sub R\ncallsub S\nendsub\nsub S\ncallsub R\nendsub\nsub OnLoad\ncallsub R\ndone = 1;\nendsub\n");
    int slot = manager.runSub(s, "OnLoad", nullptr);
    // runSub still returns the slot it used, though that slot is already free.
    EXPECT_GE(slot, 0);
    EXPECT_EQ(manager.findVariable("done"), nullptr);
    EXPECT_EQ(manager.threadAt(slot), nullptr);
    EXPECT_TRUE(modal.texts.empty());
}

TEST_F(MachineTest, RecursionThatEvaluatesAtTheBrimIsStoppedByTheStepLimit) {
    // At a full stack the value pushes do nothing and POPACC takes a call frame
    // instead, so the depth never grows past the brim: only the step limit ends it.
    Script* s = compile("sub R\nn = n + 1;\ncallsub R\nendsub\nsub OnLoad\nn = 0;\ncallsub R\nendsub\n");
    // A lowered step limit; going beyond it is reported as an endless loop and frees the slot.
    manager.setStepLimit(200000);
    int slot = manager.runSub(s, "OnLoad", nullptr);
    ASSERT_EQ(modal.texts.size(), 1u);
    // rfind at position 0 checks that the message starts with this prefix.
    EXPECT_EQ(modal.texts[0].rfind("Endless Loop in Line", 0), 0u) << modal.texts[0];
    EXPECT_EQ(manager.threadAt(slot), nullptr);
}

TEST_F(MachineTest, ARunawayHandlerIsReportedOnceAndLaterRunsStopSoon) {
    // OnProcess runs every frame; one that runs away must not bring a message
    // and the whole step limit every frame. The calls of f count its rounds.
    const std::string runaway = "sub OnProcess\nf(1);\nn = n + 1;\ncallsub OnProcess\nendsub\n";
    Script* s = compile(runaway + "sub Other\nf(2);\nn = n + 1;\ncallsub Other\nendsub\n");
    manager.createVariable("n", 0, 0);
    manager.setStepLimit(200000);
    manager.runSub(s, "OnProcess", nullptr);
    ASSERT_EQ(modal.texts.size(), 1u);
    EXPECT_EQ(modal.texts[0].rfind("Endless Loop in Line", 0), 0u) << modal.texts[0];
    // Calls of f made in the first frame, which ran up to the step limit.
    const size_t firstFrame = provider.calls.size();
    ASSERT_GT(firstFrame, 0u);
    for (int frame = 0; frame < 5; ++frame)
        manager.runSub(s, "OnProcess", nullptr);
    EXPECT_EQ(modal.texts.size(), 1u);
    // Each later run stops after its small share of the limit.
    const size_t laterFrames = provider.calls.size() - firstFrame;
    EXPECT_GT(laterFrames, 0u);
    // The five later frames together make fewer than a tenth of the first frame's rounds.
    EXPECT_LT(laterFrames, firstFrame / 10);
    EXPECT_EQ(liveThreads(), 0);
    // Another handler that runs away is reported on its own.
    manager.runSub(s, "Other", nullptr);
    EXPECT_EQ(modal.texts.size(), 2u);
    // A script loaded again starts with a clean record.
    manager.unloadScript(s);
    Script* again = compile(runaway);
    manager.createVariable("n", 0, 0);
    manager.runSub(again, "OnProcess", nullptr);
    EXPECT_EQ(modal.texts.size(), 3u);
}

TEST_F(MachineTest, PushesOnAFullStackDoNothing) {
    Script hand(&manager, "hand");
    // 501 pushes overfill the stack; the extra push is ignored, and + still adds the top two 7s
    // into 14.
    for (int i = 0; i < 501; ++i)
        hand.append(1, "PUSHVAL INT 7");
    hand.append(1, "STACKOP2 +");
    hand.append(1, "POPACC");
    hand.append(1, "ACCTO x");
    manager.setSuppressErrors(0);
    manager.startThread(&hand, 0);
    EXPECT_EQ(var("x").floatValue, 14.0f);
}

TEST_F(MachineTest, ThreadTableHoldsOneHundredThreads) {
    Script* s = compile("onevent KBD 0 press KEY_A\nx = 1 / 0;\nendonevent\n");
    manager.setSuppressErrors(1);
    for (int i = 0; i < ScriptManager::kMaxThreads; ++i)
        EXPECT_EQ(manager.startThread(s, 1), i);
    // With the table full both startThread and runSub give -1, with no message while suppressed.
    EXPECT_EQ(manager.startThread(s, 1), -1);
    EXPECT_EQ(manager.runSub(s, "nothing", nullptr), -1);
    EXPECT_TRUE(modal.texts.empty());
    manager.process(); // every stopped handler finishes
    EXPECT_EQ(liveThreads(), 0);
    // The emptied table hands out slot 0 again.
    EXPECT_EQ(manager.startThread(s, 1), 0);
}

TEST_F(MachineTest, UnpatchedJumpLoopIsStoppedByTheStepLimit) {
    // An if left open jumps back to index 0, an ONEVENT marker: a silent loop.
    Script* s = compile("onevent KBD 0 press KEY_A\nif (0)\n");
    manager.setStepLimit(1000);
    // The second argument is the code index the thread starts at, here just past the onevent
    // marker at 0.
    int slot = manager.startThread(s, 1);
    EXPECT_EQ(modal.texts.size(), 1u);
    EXPECT_EQ(modal.texts[0].rfind("Endless Loop in Line", 0), 0u) << modal.texts[0];
    EXPECT_EQ(manager.threadAt(slot), nullptr);
}

TEST_F(MachineTest, UnloadingAScriptRemovesItsWaitingThreads) {
    Script* s = compile("sub OnLoad\nx = 1 / 0;\nendsub\n");
    manager.setSuppressErrors(1);
    int slot = manager.startThread(s, 1);
    ASSERT_NE(manager.threadAt(slot), nullptr);
    // Unloading removes the script from its slot and ends every thread still running it.
    manager.unloadScript(s);
    EXPECT_EQ(manager.threadAt(slot), nullptr);
    EXPECT_EQ(manager.scriptAt(0), nullptr);
    manager.process();
}

TEST_F(MachineTest, ScriptTableRefusesThe101stLoad) {
    // Each load takes a new slot even though the previous script was unloaded, so after
    // kMaxScripts loads the next one is refused.
    for (int i = 0; i < ScriptManager::kMaxScripts; ++i) {
        Script* s = compileText(manager, "x = 1;\n");
        ASSERT_NE(s, nullptr);
        manager.unloadScript(s);
    }
    EXPECT_EQ(compileText(manager, "x = 1;\n"), nullptr);
}

TEST_F(MachineTest, VariableTableIsLimited) {
    std::string src = "sub OnLoad\n";
    for (int i = 0; i < 300; ++i)
        src += "v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    src += "endsub\n";
    Script* s = compile(src);
    manager.runSub(s, "OnLoad", nullptr);
    // With NODE and BRANCH already present, v0 through v253 fill the table and later assignments
    // create nothing.
    EXPECT_EQ(manager.variableCount(), ScriptManager::kMaxVariables);
    EXPECT_EQ(var("v253").intValue, 253);
    EXPECT_EQ(manager.findVariable("v254"), nullptr);
}

TEST_F(MachineTest, LongVariableNamesMeanTheirFirst79Characters) {
    const std::string name(100, 'q');
    Script* s = compile("sub OnLoad\n" + name + " = 4;\n" + name + " = " + name + " + 1;\nendsub\n");
    manager.runSub(s, "OnLoad", nullptr);
    EXPECT_TRUE(modal.texts.empty());
    // var looks up the full 100-character name, which is cut in the same way.
    EXPECT_EQ(var(name.c_str()).intValue, 5);
    // NODE, BRANCH and one q variable: both 100-character spellings reach the same entry.
    EXPECT_EQ(manager.variableCount(), 3);
}

} // namespace

namespace {

struct HandCodeCase {
    const char* name;
    std::vector<std::string> code; // runs from index 0; ends with the result in r
    int kind;
    int intValue;
};

// Shown by name in test listings and failures.
void PrintTo(const HandCodeCase& c, std::ostream* os) {
    *os << c.name;
}

class HandCodeCases : public MachineTest, public ::testing::WithParamInterface<HandCodeCase> {};

TEST_P(HandCodeCases, LeavesInR) {
    const HandCodeCase& c = GetParam();
    Script hand(&manager, "hand");
    for (const std::string& ins : c.code) {
        int index = hand.append(1, ins.c_str());
        // A SUB line registers its name with the next index, where the sub's code begins.
        if (ins.rfind("SUB ", 0) == 0) hand.addSub(ins.c_str() + 4, index + 1);
    }
    manager.startThread(&hand, 0);
    EXPECT_TRUE(modal.texts.empty()) << c.name << ": " << (modal.texts.empty() ? "" : modal.texts[0]);
    const ScriptValue& r = var("r");
    EXPECT_EQ(r.kind, c.kind) << c.name;
    EXPECT_EQ(r.intValue, c.intValue) << c.name;
    EXPECT_EQ(liveThreads(), 0) << c.name;
}

// STACKOP2 % drops the top and leaves 1; POP with no count removes one value, a count beyond the
// stack stops at empty, a negative count does nothing; GOENDIF 3 skips to index 3, so only 9
// reaches r; RETURN drops the 7 pushed above its frame and keeps the accumulator 5.
INSTANTIATE_TEST_SUITE_P(
    Instructions, HandCodeCases,
    ::testing::Values(
        HandCodeCase{"unknown operator drops the top",
                     {"PUSHVAL INT 1", "PUSHVAL INT 2", "STACKOP2 %", "POPACC", "ACCTO r"},
                     SV_INT,
                     1},
        HandCodeCase{"POP without a count pops one",
                     {"PUSHVAL INT 1", "PUSHVAL INT 2", "POP", "POPACC", "ACCTO r"},
                     SV_INT,
                     1},
        HandCodeCase{
            "POP stops at the empty stack", {"PUSHVAL INT 1", "POP 5", "POPACC", "ACCTO r"}, SV_NULL, 0},
        HandCodeCase{"POP of a negative count does nothing",
                     {"PUSHVAL INT 8", "POP -3", "POPACC", "ACCTO r"},
                     SV_INT,
                     8},
        HandCodeCase{"unknown push kind gives NULL", {"PUSHVAL WEIRD x", "POPACC", "ACCTO r"}, SV_NULL, 0},
        HandCodeCase{"push kind without text gives NULL",
                     {"PUSHVAL INT 3", "POPACC", "PUSHVAL INT", "POPACC", "ACCTO r"},
                     SV_NULL,
                     0},
        HandCodeCase{"binary operator needs two values",
                     {"PUSHVAL INT 4", "STACKOP2 +", "POPACC", "ACCTO r"},
                     SV_INT,
                     4},
        HandCodeCase{
            "unary minus on an empty stack", {"STACKOP1 -", "PUSHVAL INT 2", "POPACC", "ACCTO r"}, SV_INT, 2},
        HandCodeCase{"GOENDIF jumps",
                     {"GOENDIF 3", "PUSHVAL INT 1", "POPACC", "PUSHVAL INT 9", "POPACC", "ACCTO r"},
                     SV_INT,
                     9},
        HandCodeCase{"operation words ignore case", {"pushval int 6", "popacc", "accto r"}, SV_INT, 6},
        HandCodeCase{"empty instruction is skipped", {"", "PUSHVAL INT 2", "POPACC", "ACCTO r"}, SV_INT, 2},
        HandCodeCase{
            "RETURN drops values left above the frame",
            {"CALLSUB S", "ACCTO r", "RETURN", "SUB S", "PUSHVAL INT 5", "POPACC", "PUSHVAL INT 7", "RETURN"},
            SV_INT,
            5},
        HandCodeCase{"OPTION reached in sequence jumps to the end",
                     {"PUSHVAL INT 1", "POPACC", "OPTION OPT 4 5 0", "PUSHVAL INT 2", "ENDSELECT", "ACCTO r"},
                     SV_INT,
                     1}),
    [](const auto& info) { return scripttest::caseName(info.param.name, info.index); });

TEST_F(MachineTest, SequenceSelectWithUnknownVariableFailsTheStep) {
    Script hand(&manager, "hand");
    hand.append(6, "SELECT 1 2 3 SEQ ghost");
    hand.append(6, "OPTION OPT 3 3 0");
    hand.append(6, "ENDSELECT");
    int slot = manager.startThread(&hand, 0);
    EXPECT_EQ(modal.texts, (std::vector<std::string>{"Unknown identifier (ghost) in script (hand) line 6"}));
    ASSERT_NE(manager.threadAt(slot), nullptr);
    // pc 1 is past the SELECT; the next process runs the rest and ends the thread.
    EXPECT_EQ(manager.threadAt(slot)->pc, 1);
    manager.process();
    EXPECT_EQ(manager.threadAt(slot), nullptr);
}

TEST_F(MachineTest, MessagesAreCutTo250Characters) {
    Script hand(&manager, "hand");
    hand.append(1, ("BOGUS " + std::string(240, 'z')).c_str());
    manager.startThread(&hand, 0);
    ASSERT_EQ(modal.texts.size(), 1u);
    // "Unknown CMD: (" with the 246-character instruction and ")" comes to 261 characters, cut
    // here to 250.
    EXPECT_EQ(modal.texts[0].size(), 250u);
    EXPECT_EQ(modal.texts[0].rfind("Unknown CMD: (BOGUS zzz", 0), 0u);
}

} // namespace
