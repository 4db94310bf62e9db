// The machine runs most instructions from their compact form and hands the
// rest to its general step. Every case here runs once each way, in managers
// of its own, and compares everything a script or its host can see: every
// field of every variable (text beside numbers, kind, position), the
// messages, the built-in calls, and the threads still waiting with their
// place, stack and accumulator.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/ScriptTestSupport.h"
#include "platform/Modal.h"
#include "scripting/Script.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptThread.h"
#include "scripting/ScriptValue.h"

using scripttest::compileText;
using scripttest::logText;

namespace {

// Prints every field of a value on one line; the float is shown as its raw bits, so 0 and -0, or
// two different NaNs, compare unequal where their printed numbers would match, and text appears
// only when hasText() is true.
std::string describe(const ScriptValue& v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v.floatValue, sizeof bits);
    char buf[160];
    std::snprintf(buf, sizeof buf, "kind %d int %d float %08x at %d/%d/%d ", v.kind, v.intValue,
                  static_cast<unsigned>(bits), v.index, v.line, v.column);
    return buf + (v.hasText() ? "text [" + std::string(v.textOf()) + "]" : std::string("no text"));
}

// All that one way of running left behind, as lines of text.
std::vector<std::string> observe(ScriptManager& manager, const scripttest::ModalCapture& modal,
                                 const scripttest::RecordingProvider& provider) {
    // Variables are listed in table order, so the two runs must also create them in the same
    // order.
    std::vector<std::string> out;
    for (int i = 0; i < manager.variableCount(); ++i) {
        const ScriptVariable* v = manager.variableAt(i);
        out.push_back(std::string("variable ") + v->name + ": " + describe(v->value));
    }
    // captions and texts are read at the same index, one pair per message box shown.
    for (size_t i = 0; i < modal.texts.size(); ++i)
        out.push_back("message " + modal.captions[i] + ": " + modal.texts[i]);
    for (const std::string& call : provider.calls)
        out.push_back("call " + call);
    // The log and the error-suppression state come next; these two lines are present in every
    // observation.
    out.push_back("log:\n" + logText(manager));
    out.push_back("errors suppressed: " + std::to_string(manager.suppressErrors()));
    // Every thread slot is tried and empty ones are skipped; each live thread shows its position,
    // script, stack top and accumulator.
    for (int slot = 0; slot < ScriptManager::kMaxThreads; ++slot) {
        const ScriptThread* t = manager.threadAt(slot);
        if (!t) continue;
        out.push_back("thread " + std::to_string(slot) + " at " + std::to_string(t->pc) + " in " +
                      (t->script ? t->script->name() : "(none)") + ", top " + std::to_string(t->top) +
                      ", accumulator " + describe(t->accumulator));
        // top is the index of the highest entry, so the loop includes it; frames print where they
        // return to, other entries their value.
        for (int k = 0; k <= t->top; ++k) {
            const ScriptThread::Entry& e = t->stack[k];
            out.push_back("  entry " + std::to_string(k) +
                          (e.isFrame ? " frame back to " + std::to_string(e.returnIndex) : " value ") +
                          describe(e.value));
        }
    }
    return out;
}

// What the test does with a manager of its own: load, run, run again...
using Scenario = std::function<void(ScriptManager&, scripttest::ModalCapture&)>;

// Each run builds a fresh capture, manager and provider, so nothing carries over from the general
// run into the compact one.
std::vector<std::string> runWith(bool compact, const Scenario& scenario) {
    scripttest::ModalCapture modal;
    ScriptManager manager;
    scripttest::RecordingProvider provider;
    // Registers f, g2 and s1, the built-ins the sources call, and sets the result the provider
    // holds for them.
    provider.add("f", "I");
    provider.add("g2", "FF");
    provider.add("s1", "S");
    provider.result.setText("from f");
    provider.result.setFloat(2.75f);
    manager.addProvider(&provider);
    // The only setting that differs between the two runs.
    manager.setCompactSteps(compact);
    scenario(manager, modal);
    return observe(manager, modal, provider);
}

void expectSameBothWays(const char* name, const Scenario& scenario) {
    // The general run goes first; the lists are compared whole, so a failure prints every line on
    // both sides.
    const std::vector<std::string> general = runWith(false, scenario);
    // observe always adds the log and suppression lines, so the size check below needs at least
    // three more lines of variables, messages, calls or threads.
    const std::vector<std::string> compact = runWith(true, scenario);
    EXPECT_EQ(compact, general) << name;
    // A scenario whose runs leave nothing behind would compare nothing.
    EXPECT_GT(general.size(), 4u) << name;
}

// One compiled-source case: the sub Run is started once, then the manager gets a number of further
// process() calls.
struct SourceCase {
    const char* name;
    std::string source;       // the sub "Run", compiled
    long stepLimit;           // 0: the machine's own
    int frames;               // runs of process() after runSub
    std::vector<int> answers; // to the message boxes, in turn (then OK)
};

// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const SourceCase& c, std::ostream* os) {
    *os << c.name;
}

class CompactScriptSteps : public ::testing::TestWithParam<SourceCase> {};

TEST_P(CompactScriptSteps, MatchTheGeneralStep) {
    // An ASSERT inside the lambda returns from the lambda only, so a failed compile stops that run
    // early and still fails the test.
    const SourceCase& c = GetParam();
    expectSameBothWays(c.name, [&c](ScriptManager& manager, scripttest::ModalCapture& modal) {
        // The answers are set before compiling, so each run meets the same answers for its message
        // boxes.
        modal.answers = c.answers;
        Script* s = compileText(manager, c.source);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(manager.errorCount(), 0) << logText(manager);
        // A stepLimit of 0 leaves the manager's own limit in place.
        if (c.stepLimit > 0) manager.setStepLimit(c.stepLimit);
        manager.runSub(s, "Run", nullptr);
        // Each extra frame calls process() once more, as a host would on later frames.
        for (int i = 0; i < c.frames; ++i)
            manager.process();
    });
}

// Mixes text with numbers in arithmetic, comparison and negation, turns variables from text to
// number and back, and passes text to the built-ins f, g2 and s1.
const char kMixed[] = "sub Run\n"
                      "s = 'abc'; n = 5; f = 2.5; z = 0;\n"
                      "a = s + n; b = n + s; c = s * f; d = -s; e = s == 'abc';\n"
                      "g = n > f; h = f <= n; i = f < n; j = n >= 5; k = n == 5.0;\n"
                      "t = s; t = t - 1; u = n; u = 'x'; v = u + 0; w = 'x' + 'y';\n"
                      "m = -n; p = -2.5; q = 7 / 2; r = -7 / 2; x = f(n) + s1('q' + 1);\n"
                      "y = g2(s, 1.5) * 'z'; s = n; s = 'again'; a = s;\n"
                      "endsub\n";

// Float results at and beyond the ends of the int range, infinities, NaN, a negative fraction and
// negative zero, each stored so both ways must agree on every field.
const char kEdges[] = "sub Run\n"
                      "big = 65536 * 65536; small = -65536 * 65536; edge = 2147483520.0 + 0;\n"
                      "over = 2147483648.0 + 0; under = -2147483648.0 - 0; below = 0 - 2147483904.0;\n"
                      "inf = 10000000000.0 * 10000000000.0 * 10000000000.0 * 10000000000.0;\n"
                      "ninf = -inf; nan = inf - inf; nanEq = nan == nan; nanLt = nan < 1; half = -0.5 * 1;\n"
                      "tiny = 0.0000001 / 1000000.0; zero = 0 * -1; nz = -zero;\n"
                      "endsub\n";

// Nested if and elseif with text and fractional conditions, a select whose option is picked by v,
// and a sub called twice that adds 0.25 * v each time.
const char kBranches[] = "sub Run\n"
                         "v = 2; r = 0;\n"
                         "if (v == 1)\nr = 10;\nelseif (v == 2)\nr = 20;\nif ('text')\nr = r + 1;\nendif\n"
                         "else\nr = 30;\nendif\n"
                         "if (0.5)\nr = r + 100;\nelse\nr = r + 200;\nendif\n"
                         "select value (v)\noption\nr = r * 2;\noption\nr = r * 3;\noption\nr = r * 4;\n"
                         "option default\nr = 0;\nendselect\n"
                         "callsub Add\ncallsub Add\nq = r - 1;\n"
                         "endsub\n"
                         "sub Add\nr = r + 0.25 * v;\nendsub\n";

// Straight code without branches or calls, so each step limit below stops it at a different
// instruction.
const char kStraight[] = "sub Run\n"
                         "a = 1; b = 2.5; c = 'c';\n"
                         "a = a + b * 2 - c / 4;\nb = a * 0.5 - c + 1;\nc = (a + b) / 3 + 1;\n"
                         "d = a - b - c;\ne = d * 0.25 + a > b;\n"
                         "endsub\n";

// In each case the third field is the step limit and the fourth the extra frames; the last lambda
// names each case from its name and index.
INSTANTIATE_TEST_SUITE_P(
    Sources, CompactScriptSteps,
    ::testing::Values(
        SourceCase{"numbers and text mixed", kMixed, 0, 0, {}},
        SourceCase{"float edges of the integer part", kEdges, 0, 0, {}},
        SourceCase{"branches selects and subs", kBranches, 0, 0, {}},
        SourceCase{"unknown name and division by 0",
                   "sub Run\na = 1;\nb = nope + 1;\nc = 5 / (a - 1);\nd = 3;\nendsub\n",
                   0,
                   2,
                   {}},
        SourceCase{"variables made while running are read back",
                   "sub Run\nlater = 3;\nx = later * 2;\ncallsub More\ny = fresh + x;\nendsub\n"
                   "sub More\nfresh = 'f' + 1;\nendsub\n",
                   0,
                   0,
                   {}},
        SourceCase{"self call is an endless loop until cancel",
                   "sub Run\nx = 1 + 2;\ncallsub Run\nendsub\n",
                   0,
                   1,
                   {platform::IDOK, platform::IDOK, platform::IDCANCEL}},
        // The step limit falls on every instruction of the straight code in
        // turn, in the middle of expressions, at a call and at the return.
        SourceCase{"step limit 1", kStraight, 1, 1, {}}, SourceCase{"step limit 2", kStraight, 2, 1, {}},
        SourceCase{"step limit 3", kStraight, 3, 0, {}}, SourceCase{"step limit 7", kStraight, 7, 0, {}},
        SourceCase{"step limit 11", kStraight, 11, 0, {}}, SourceCase{"step limit 12", kStraight, 12, 0, {}},
        SourceCase{"step limit 13", kStraight, 13, 0, {}}, SourceCase{"step limit 29", kStraight, 29, 0, {}},
        SourceCase{"step limit 50", kStraight, 50, 0, {}}, SourceCase{"step limit 64", kStraight, 64, 0, {}},
        SourceCase{"step limit 65", kStraight, 65, 0, {}}, SourceCase{"step limit 66", kStraight, 66, 0, {}},
        SourceCase{"step limit at a call", "sub Run\na = 1;\nb = f(a) + 1;\nendsub\n", 6, 0, {}},
        SourceCase{"runaway handler runs again shorter",
                   "sub Run\nx = 1; x = x + 1; x = x * 3; y = x - 1;\nendsub\n",
                   1000,
                   0,
                   {}}),
    [](const auto& info) { return scripttest::caseName(info.param.name, info.index); });

// Step limits on every instruction of a longer handler, one manager pair each.
TEST(CompactScriptStepLimits, MatchTheGeneralStepAtEveryInstruction) {
    // Each limit from 1 to 72 gets its own pair of managers, and the name carries the limit so a
    // failure shows which one.
    for (long limit = 1; limit <= 72; ++limit) {
        const std::string name = "limit " + std::to_string(limit);
        expectSameBothWays(name.c_str(), [limit](ScriptManager& manager, scripttest::ModalCapture&) {
            // The load comes before the limit is set, so only running is limited.
            Script* s = compileText(manager, kBranches);
            ASSERT_NE(s, nullptr);
            manager.setStepLimit(limit);
            manager.runSub(s, "Run", nullptr);
            // The same handler again: now a runaway, it gets a hundredth of the limit.
            manager.setStepLimit(limit * 100);
            manager.runSub(s, "Run", nullptr);
        });
    }
}

// Jumps out of the code, backwards and forwards, with the step limit on each
// instruction and on the jump itself.
TEST(CompactScriptStepLimits, MatchTheGeneralStepAtJumpsOutOfTheCode) {
    // IF -4 and GOENDIF 99 leave the four-instruction code backwards and forwards, IF 4 lands just
    // past its last index, and limits 1 to 5 fall on each instruction and on the step after the
    // jump.
    for (const char* jump : {"IF -4", "GOENDIF 99", "OPTION X 0 5", "IF 4"}) {
        for (long limit = 1; limit <= 5; ++limit) {
            const std::string name = std::string(jump) + " limit " + std::to_string(limit);
            // Keeps the hand-built scripts alive past the run, since observe reads each thread's
            // script name.
            std::vector<std::unique_ptr<Script>> scripts;
            expectSameBothWays(name.c_str(),
                               [jump, limit, &scripts](ScriptManager& manager, scripttest::ModalCapture&) {
                                   scripts.push_back(std::make_unique<Script>(&manager, "jumps"));
                                   Script* s = scripts.back().get();
                                   // Pushes 0, moves it to the accumulator and stores it to r
                                   // before the jump, so r exists in both runs.
                                   for (const char* ins : {"PUSHVAL INT 0", "POPACC", "ACCTO r", jump})
                                       s->append(3, ins);
                                   manager.setStepLimit(limit);
                                   manager.startThread(s, 0);
                                   // One process() lets a thread that is still waiting carry on.
                                   manager.process();
                               });
        }
    }
}

struct HandCase {
    const char* name;
    std::vector<std::string> code; // runs from index 0
    std::vector<int> answers;
};

void PrintTo(const HandCase& c, std::ostream* os) {
    *os << c.name;
}

class CompactHandScriptSteps : public ::testing::TestWithParam<HandCase> {};

TEST_P(CompactHandScriptSteps, MatchTheGeneralStep) {
    const HandCase& c = GetParam();
    // Outlives both managers: the observation reads the threads' script names.
    std::vector<std::unique_ptr<Script>> scripts;
    expectSameBothWays(c.name, [&c, &scripts](ScriptManager& manager, scripttest::ModalCapture& modal) {
        modal.answers = c.answers;
        // Each run starts with a variable named known holding the text "kept", for the pushes and
        // stores that name it.
        manager.createVariable("known", 0, 0)->value.setText("kept");
        scripts.push_back(std::make_unique<Script>(&manager, "hand"));
        Script* hand = scripts.back().get();
        for (const std::string& ins : c.code) {
            // A SUB line registers the sub as starting at the next index: in "return from a sub",
            // SUB S is index 4, so S starts at 5.
            int index = hand->append(7, ins.c_str());
            if (ins.rfind("SUB ", 0) == 0) hand->addSub(ins.c_str() + 4, index + 1);
        }
        // A fixed limit of 5000 ends the cases that loop, such as the backward jump.
        manager.setStepLimit(5000);
        manager.startThread(hand, 0);
        manager.process();
    });
}

// Pushes kStackSize + 3 values, cycling through an int, the variable known and the accumulator (i
// = 0, 1, 2 give one of each), so the last three pushes meet a full stack; the tail then works on
// what the stack kept.
std::vector<std::string> manyPushes() {
    std::vector<std::string> code;
    for (int i = 0; i < ScriptThread::kStackSize + 3; ++i)
        code.push_back(i % 3 == 0 ? "PUSHVAL INT " + std::to_string(i)
                                  : (i % 3 == 1 ? "PUSHVAL IDENT known" : "PUSHACC"));
    code.insert(code.end(), {"STACKOP2 +", "POPACC", "ACCTO r", "POP 2", "POPACC", "ACCTO s"});
    return code;
}

// Each case is a list of raw instructions run from index 0, with the answers for the message boxes
// it raises, in turn.
INSTANTIATE_TEST_SUITE_P(
    Instructions, CompactHandScriptSteps,
    ::testing::Values(
        HandCase{"pushes of every kind onto slots that held text",
                 {"PUSHVAL STRING 'one'", "PUSHVAL STRING two", "POP 2", "PUSHVAL INT 3", "PUSHVAL FLOAT 1.5",
                  "STACKOP2 *", "POPACC", "ACCTO r", "PUSHVAL IDENT known", "PUSHVAL INT -4", "STACKOP2 -",
                  "POPACC", "ACCTO known", "PUSHVAL IDENT known", "POPACC", "ACCTO k2", "PUSHVAL FLOAT x",
                  "POPACC", "ACCTO nf"},
                 {}},
        HandCase{"jump to itself while the accumulator is 0",
                 {"PUSHVAL INT 0", "POPACC", "IF 2", "ACCTO r"},
                 {platform::IDOK, platform::IDCANCEL}},
        HandCase{"IF to itself with a true accumulator moves on",
                 {"PUSHVAL INT 1", "POPACC", "IF 2", "ACCTO r"},
                 {}},
        HandCase{
            "GOENDIF to itself", {"PUSHVAL INT 1", "POPACC", "GOENDIF 2", "ACCTO r"}, {platform::IDCANCEL}},
        HandCase{"jumps backwards until the step limit",
                 {"PUSHVAL IDENT known", "POPACC", "GOENDIF 0", "ACCTO r"},
                 {}},
        HandCase{
            "jumps out of the code", {"PUSHVAL INT 5", "POPACC", "ACCTO r", "GOENDIF 99", "ACCTO s"}, {}},
        HandCase{"negative jump", {"PUSHVAL INT 0", "POPACC", "ACCTO r", "IF -4", "ACCTO s"}, {}},
        HandCase{"operators on too short a stack",
                 {"STACKOP2 +", "STACKOP2 /", "STACKOP2 %", "STACKOP1 -", "STACKOP1 +", "PUSHVAL INT 4",
                  "STACKOP2 *", "STACKOP2 /", "STACKOP1 -", "STACKOP1 !", "POPACC", "ACCTO r"},
                 {}},
        HandCase{"unknown operator and unknown instruction",
                 {"PUSHVAL INT 1", "PUSHVAL INT 2", "STACKOP2 %", "FROB", "POPACC", "ACCTO r"},
                 {}},
        HandCase{
            "unknown instruction with errors suppressed",
            {"PUSHVAL INT 1", "POPACC", "ACCTO r", "PUSHVAL IDENT nope", "PUSHVAL INT 1", "FROB", "ACCTO s"},
            {platform::IDCANCEL}},
        HandCase{"PUSHVAL without a value", {"PUSHVAL INT 3", "PUSHVAL", "POPACC", "ACCTO r"}, {}},
        HandCase{"ACCTO without a name",
                 {"PUSHVAL INT 3", "POPACC", "ACCTO", "PUSHVAL INT 4", "POPACC", "ACCTO"},
                 {}},
        HandCase{"division by 0 with a text operand",
                 {"PUSHVAL STRING 'a'", "PUSHVAL STRING 'b'", "STACKOP2 /", "POPACC", "ACCTO r"},
                 {}},
        HandCase{"return from a sub",
                 {"CALLSUB S", "ACCTO r", "PUSHVAL INT 2", "RETURN", "SUB S", "PUSHVAL INT 5", "POPACC",
                  "PUSHVAL INT 7", "RETURN"},
                 {}},
        HandCase{"a full stack drops pushes", manyPushes(), {}}),
    [](const auto& info) { return scripttest::caseName(info.param.name, info.index); });

// The compact code follows the variable table when it is made anew (another
// script's load) and the code itself when an instruction is replaced.
TEST(CompactScriptCode, FollowsNewVariableTablesAndReplacedInstructions) {
    // Runs Run, loads another script, adds a variable and runs Run again, so the second run must
    // find its variables in the table made anew.
    expectSameBothWays("new table", [](ScriptManager& manager, scripttest::ModalCapture&) {
        Script* s = compileText(manager, "sub Run\nx = 1;\ny = x + 1;\nendsub\n");
        ASSERT_NE(s, nullptr);
        manager.runSub(s, "Run", nullptr);
        // A second load resets the variables; the first script's remembered ones are gone.
        compileText(manager, "sub Other\nz = 3;\nendsub\n");
        manager.createVariable("pad", 0, 0);
        manager.runSub(s, "Run", nullptr);
    });
    expectSameBothWays("replaced instruction", [](ScriptManager& manager, scripttest::ModalCapture&) {
        Script* s = compileText(manager, "sub Run\nx = 1;\ny = x + 2;\nendsub\n");
        ASSERT_NE(s, nullptr);
        manager.runSub(s, "Run", nullptr);
        // Every instruction changes its meaning in turn: pushes, operators, the variable stored to.
        for (int i = 0; i < s->codeSize(); ++i) {
            const std::string text = s->text(i);
            if (text.rfind("PUSHVAL INT", 0) == 0)
                s->replace(i, "PUSHVAL FLOAT 0.5");
            else if (text.rfind("PUSHVAL IDENT", 0) == 0)
                s->replace(i, "PUSHVAL STRING 'w'");
            else if (text.rfind("STACKOP2", 0) == 0)
                s->replace(i, "STACKOP2 >");
            else if (text.rfind("ACCTO", 0) == 0)
                s->replace(i, ("ACCTO " + text.substr(6) + "2").c_str());
            manager.runSub(s, "Run", nullptr);
        }
        // An instruction appended after the runs, started directly at the last index.
        s->append(9, "PUSHVAL INT 1");
        manager.startThread(s, s->codeSize() - 1);
    });
}

// Two managers hold their own variables of the same names; a script that ran
// with one and then with the other reads the second's, however often each
// table was made anew.
TEST(CompactScriptCode, RemembersVariablesOfOneManagerOnly) {
    // One Script object runs under two managers that each hold their own x.
    scripttest::ModalCapture modal;
    ScriptManager first;
    ScriptManager second;
    Script* s = compileText(first, "sub Run\ny = x + 1;\nendsub\n");
    ASSERT_NE(s, nullptr);
    // The same load in both, so both tables are as often made anew.
    ASSERT_NE(compileText(second, "sub Run\ny = x + 1;\nendsub\n"), nullptr);
    first.createVariable("x", 0, 0)->value.setInt(10);
    second.createVariable("x", 0, 0)->value.setInt(20);
    // The assertions right after show that each run has stored y by the time startThread returns.
    first.startThread(s, s->findSub("Run"));
    second.startThread(s, s->findSub("Run"));
    ASSERT_NE(first.findVariable("y"), nullptr);
    ASSERT_NE(second.findVariable("y"), nullptr);
    // x + 1 with each manager's own x: 10 + 1 and 20 + 1.
    EXPECT_EQ(first.findVariable("y")->value.intValue, 11);
    EXPECT_EQ(second.findVariable("y")->value.intValue, 21);
    // Neither run raised a message box.
    EXPECT_TRUE(modal.texts.empty());
}

// The float form of the truncation gives what the double form gives.
TEST(ScriptValueNumbers, FloatTruncationMatchesTheDoubleForm) {
    // The cases cover both zeros, fractions toward zero, the largest floats inside and the first
    // ones outside the int range, the float extremes, the infinities and NaN.
    const float inf = std::numeric_limits<float>::infinity();
    const float cases[] = {0.0f,          -0.0f,          0.5f,          -0.5f,          0.99999994f,
                           -1.5f,         7.9f,           -7.9f,         1e9f,           -1e9f,
                           2147483520.0f, -2147483520.0f, 2147483648.0f, -2147483648.0f, -2147483904.0f,
                           2147483904.0f, 3e9f,           -3e9f,         FLT_MAX,        -FLT_MAX,
                           FLT_MIN,       -FLT_MIN,       inf,           -inf,           std::nanf("")};
    for (float f : cases)
        EXPECT_EQ(truncateFloatToInt(f), truncateToInt(static_cast<double>(f))) << f;
    // Every float around the ends of the int range, one step at a time.
    for (float start : {2147483648.0f, -2147483648.0f}) {
        float f = start;
        for (int i = 0; i < 300; ++i)
            f = std::nextafter(f, 0.0f);
        for (int i = 0; i < 600; ++i, f = std::nextafter(f, start * 2.0f))
            EXPECT_EQ(truncateFloatToInt(f), truncateToInt(static_cast<double>(f))) << f;
    }
}

// setNumbers is copyTo from a value with numbers alone, onto any target.
TEST(ScriptValueNumbers, SetNumbersIsACopyOfANumberWithoutText) {
    // Three targets: untouched, holding text, and holding text, a float and a position.
    struct Target {
        const char* name;
        std::function<void(ScriptValue&)> make;
    };
    const Target targets[] = {{"new", [](ScriptValue&) {}},
                              {"string", [](ScriptValue& v) { v.setText("old text"); }},
                              {"number with text", [](ScriptValue& v) {
                                   v.setText("12");
                                   v.setFloat(12.5f);
                                   v.index = 3;
                                   v.line = 4;
                                   v.column = 5;
                               }}};
    struct Source {
        int kind;
        int i;
        float f;
    };
    // Each kind with its own int and float; the string kind carries no text here, so only numbers
    // are copied.
    const Source sources[] = {
        {SV_INT, 7, 7.0f}, {SV_FLOAT, -2, -2.5f}, {SV_NULL, 0, 0.0f}, {SV_STRING, 1, 9.0f}};
    for (const Target& target : targets) {
        for (const Source& source : sources) {
            ScriptValue from;
            from.kind = source.kind;
            from.intValue = source.i;
            from.floatValue = source.f;
            ScriptValue copied;
            target.make(copied);
            // copyTo returns 0 on success; the copy is the reference that the setNumbers result
            // must match.
            ASSERT_EQ(from.copyTo(&copied), 0);
            ScriptValue set;
            target.make(set);
            set.setNumbers(source.kind, source.i, source.f);
            // describe covers text and position as well, so any field setNumbers leaves behind
            // shows up in the comparison.
            EXPECT_EQ(describe(set), describe(copied)) << target.name << " kind " << source.kind;
        }
    }
}

} // namespace
