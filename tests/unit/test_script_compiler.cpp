/*
 * Tests for the script compiler: each test compiles source text through a ScriptManager, then
 * checks the instruction listing, the sub table, source lines, event bindings, variables and the
 * error log. A fixture gives every test a manager with three known functions and a binder that
 * records each event binding. Table-driven cases cover expression and statement code, logged error
 * messages and very deep nesting. Assertions read results back through the manager and Script,
 * with the support helpers turning code and log into comparable text.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "support/ScriptTestSupport.h"
#include "scripting/EventBinder.h"
#include "scripting/Script.h"
#include "scripting/ScriptManager.h"

using scripttest::code;
using scripttest::compileText;
using scripttest::logText;

namespace {

// One recorded bind call, with the two text arguments held as owned strings.
struct Binding {
    std::string source;
    int number;
    std::string description;
    Script* script;
    int start;
};

// Event binder that keeps every bind call in order and reports success by returning 0.
class RecordingBinder : public EventBinder {
  public:
    int bind(const char* sourceName, int number, const char* description, Script* script,
             int startIndex) override {
        // The two C strings are copied into std::string here, so later checks do not depend on
        // those pointers staying valid after the call.
        bindings.push_back({sourceName, number, description, script, startIndex});
        return 0;
    }
    std::vector<Binding> bindings;
};

class CompilerTest : public ::testing::Test {
  protected:
    // The second string gives one letter per parameter, so its length is the argument count:
    // poseToFrame has "SIISF", hence the "takes 5 params" error below. Provider and binder must be
    // attached before any compile.
    void SetUp() override {
        provider.add("f", "I");
        provider.add("g2", "II");
        provider.add("poseToFrame", "SIISF");
        manager.addProvider(&provider);
        manager.setEventBinder(&binder);
    }
    // A null script only adds a failed expectation; the pointer is still returned to the test.
    Script* compile(const std::string& text) {
        Script* s = compileText(manager, text);
        EXPECT_NE(s, nullptr);
        return s;
    }

    // One manager per test; repeated compile calls in a test reuse it, its log and its variables.
    ScriptManager manager;
    scripttest::RecordingProvider provider;
    RecordingBinder binder;
};

// Jump numbers are instruction indices: IF at 11 names 17, the ENDIF. subStart is 1, the
// instruction after SUB at 0, and the binding starts at 7, just after ONEVENT at 6. findSub
// matches "onload" against "OnLoad" and returns that start. The description is the rest of the
// onevent line, line feed included.
TEST_F(CompilerTest, SubAndEventHandlerExample) {
    Script* s = compile("sub OnLoad\nx = 1;\nendsub\nonevent KBD 0 press KEY_SPACE\nif (x == 1)\n"
                        "x = x + 1;\nendif\nendonevent\n");
    const std::vector<std::string> expected = {
        "SUB OnLoad", "PUSHVAL INT 1", "POPACC",          "ACCTO x",       "RETURN",
        "ENDSUB",     "ONEVENT",       "PUSHVAL IDENT x", "PUSHVAL INT 1", "STACKOP2 '=='",
        "POPACC",     "IF 17",         "PUSHVAL IDENT x", "PUSHVAL INT 1", "STACKOP2 +",
        "POPACC",     "ACCTO x",       "ENDIF",           "RETURN",        "ENDONEVENT"};
    EXPECT_EQ(code(*s), expected);
    ASSERT_EQ(s->subCount(), 1);
    EXPECT_STREQ(s->subName(0), "OnLoad");
    EXPECT_EQ(s->subStart(0), 1);
    EXPECT_EQ(s->findSub("onload"), 1);
    ASSERT_EQ(binder.bindings.size(), 1u);
    EXPECT_EQ(binder.bindings[0].source, "KBD");
    EXPECT_EQ(binder.bindings[0].number, 0);
    EXPECT_EQ(binder.bindings[0].description, "press KEY_SPACE\n");
    EXPECT_EQ(binder.bindings[0].script, s);
    EXPECT_EQ(binder.bindings[0].start, 7);
    EXPECT_EQ(manager.errorCount(), 0);
    EXPECT_EQ(manager.logCount(), 0);
}

// Option weights become running fractions of their total: weights 1 and 3 give 1/4 = 0.25 and 4/4
// = 1.0. ENDSELECT sits at index 9, the SELECT's third number and each OPTION's last jump; the
// SELECT's 2 and the first OPTION's 6 are each one past the next OPTION (at 1 and 5).
TEST_F(CompilerTest, RandomSelectExample) {
    Script* s = compile("select random\noption 1\nx = 1;\noption 3\nx = 2;\nendselect\n");
    const std::vector<std::string> expected = {
        "SELECT 2 2 9 RANDOM 0",   "OPTION OPT 6 9 0.250000", "PUSHVAL INT 1", "POPACC",  "ACCTO x",
        "OPTION OPT 9 9 1.000000", "PUSHVAL INT 2",           "POPACC",        "ACCTO x", "ENDSELECT"};
    EXPECT_EQ(code(*s), expected);
    EXPECT_EQ(manager.errorCount(), 0);
}

TEST_F(CompilerTest, SourceLinesOfInstructions) {
    Script* s = compile("sub A\nif (1)\nx = 2;\nelse\ny = 3;\nendif\nendsub\n");
    // SUB 1; PUSHVAL/POPACC/IF 2; x = 2 on 3; GOENDIF and ELSE line 0; y = 3 on 5; ENDIF 0; RETURN/ENDSUB 7.
    const int lines[] = {1, 2, 2, 2, 3, 3, 3, 0, 0, 5, 5, 5, 0, 7, 7};
    // The expected array has one entry per instruction, so the size check guards the indexed loop.
    ASSERT_EQ(s->codeSize(), 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(s->lineOf(i), lines[i]) << i << " " << s->text(i);
}

// Source text and its expected listing; name also becomes the test name.
struct CodeCase {
    const char* name;
    std::string source;
    std::vector<std::string> code;
};

// Shown by name in test listings and failures.
void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << c.name;
}

// Runs the shared fixture once per CodeCase.
class CompilerCodeCases : public CompilerTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(CompilerCodeCases, CompilesTo) {
    const CodeCase& c = GetParam();
    Script* s = compile(c.source);
    EXPECT_EQ(code(*s), c.code) << c.name;
    // The log text is printed only when errors occurred, to show why.
    EXPECT_EQ(manager.errorCount(), 0) << logText(manager);
}

// Binary operators take no precedence and group to the right: 2 * 3 + 1 means 2 * (3 + 1), so only
// parentheses group left. A call used as an operand adds POP n and PUSHACC, while a call statement
// ends at POP. In the if chain, IF 7 names the elseif condition, ELSEIF 14 the ELSE and GOENDIF 18
// the ENDIF; an unclosed if keeps IF 0. Each seq select gets the next _SELECTn variable. Floats
// print six decimals, so 0.0000004 lists as 0.000000.
INSTANTIATE_TEST_SUITE_P(
    Expressions, CompilerCodeCases,
    ::testing::Values(
        CodeCase{"operators group to the right",
                 "x = 2 * 3 + 1;\n",
                 {"PUSHVAL INT 2", "PUSHVAL INT 3", "PUSHVAL INT 1", "STACKOP2 +", "STACKOP2 *", "POPACC",
                  "ACCTO x"}},
        CodeCase{"comparison binds to the right",
                 "if (a + 1 > 2)\nendif\n",
                 {"PUSHVAL IDENT a", "PUSHVAL INT 1", "PUSHVAL INT 2", "STACKOP2 '>'", "STACKOP2 +", "POPACC",
                  "IF 7", "ENDIF"}},
        CodeCase{"parentheses group",
                 "x = (10 - 4) - 3;\n",
                 {"PUSHVAL INT 10", "PUSHVAL INT 4", "STACKOP2 -", "PUSHVAL INT 3", "STACKOP2 -", "POPACC",
                  "ACCTO x"}},
        CodeCase{"call result is an operand",
                 "x = f(1) * 2;\n",
                 {"PUSHVAL INT 1", "CALLFUNC f", "POP 1", "PUSHACC", "PUSHVAL INT 2", "STACKOP2 *", "POPACC",
                  "ACCTO x"}},
        CodeCase{"unary minus", "x = -3;\n", {"PUSHVAL INT 3", "STACKOP1 -", "POPACC", "ACCTO x"}},
        CodeCase{"unary plus", "x = +y;\n", {"PUSHVAL IDENT y", "STACKOP1 +", "POPACC", "ACCTO x"}},
        CodeCase{"floats have six decimals",
                 "x = 0.0000004 + 2.5;\n",
                 {"PUSHVAL FLOAT 0.000000", "PUSHVAL FLOAT 2.500000", "STACKOP2 +", "POPACC", "ACCTO x"}},
        CodeCase{"strings in double quotes", "x = 'a b';\n", {"PUSHVAL STRING \"a b\"", "POPACC", "ACCTO x"}},
        CodeCase{"call statement with arguments",
                 "g2(1, y);\n",
                 {"PUSHVAL INT 1", "PUSHVAL IDENT y", "CALLFUNC g2", "POP 2"}},
        CodeCase{"empty statement and callsub", ";\ncallsub Other;\n", {"CALLSUB Other"}},
        CodeCase{"sub name with parentheses", "sub Go(a, b)\nendsub\n", {"SUB Go", "RETURN", "ENDSUB"}},
        CodeCase{"if elseif else",
                 "if (c1)\np = 1;\nelseif (c2)\nq = 1;\nelse\nr = 1;\nendif\n",
                 {"PUSHVAL IDENT c1", "POPACC", "IF 7", "PUSHVAL INT 1", "POPACC", "ACCTO p", "GOENDIF 18",
                  "PUSHVAL IDENT c2", "POPACC", "ELSEIF 14", "PUSHVAL INT 1", "POPACC", "ACCTO q",
                  "GOENDIF 18", "ELSE", "PUSHVAL INT 1", "POPACC", "ACCTO r", "ENDIF"}},
        CodeCase{"if left open keeps its placeholder",
                 "if (1)\nx = 1;\n",
                 {"PUSHVAL INT 1", "POPACC", "IF 0", "PUSHVAL INT 1", "POPACC", "ACCTO x"}},
        CodeCase{"three unweighted options",
                 "select random\noption\noption\noption\nendselect\n",
                 {"SELECT 3 2 4 RANDOM 0", "OPTION OPT 3 4 0.333333", "OPTION OPT 4 4 0.666667",
                  "OPTION OPT 4 4 1.000000", "ENDSELECT"}},
        CodeCase{
            "nested random select uses its own options",
            "select random\noption 1\nselect random\noption 1\noption 1\nendselect\noption 1\nendselect\n",
            {"SELECT 2 2 7 RANDOM 0", "OPTION OPT 7 7 0.500000", "SELECT 2 4 5 RANDOM 0",
             "OPTION OPT 5 5 0.500000", "OPTION OPT 5 5 1.000000", "ENDSELECT", "OPTION OPT 7 7 1.000000",
             "ENDSELECT"}},
        CodeCase{"sequence selects get their own variables",
                 "select seq\noption\nendselect\nselect seq\noption\nendselect\n",
                 {"SELECT 1 2 2 SEQ _SELECT0", "OPTION OPT 2 2 0", "ENDSELECT", "SELECT 1 5 5 SEQ _SELECT1",
                  "OPTION OPT 5 5 0", "ENDSELECT"}},
        CodeCase{"value select with default",
                 "select value (v)\noption 7\noption default\nendselect\n",
                 {"PUSHVAL IDENT v", "POPACC", "SELECT 2 4 5 VALUE 0", "OPTION OPT 5 5 7", "OPTION DEF 5 5 0",
                  "ENDSELECT"}},
        CodeCase{"keywords ignore case",
                 "SUB a\nIF (1)\nENDIF\nEndSub\n",
                 {"SUB a", "PUSHVAL INT 1", "POPACC", "IF 4", "ENDIF", "RETURN", "ENDSUB"}}),
    [](const auto& info) { return scripttest::caseName(info.param.name, info.index); });

// A seq select creates _select0 as a plain int 0 marked for reset on perform; the lowercase lookup
// finds the variable listed as _SELECT0. NODE must exist with value 1 after compiling.
TEST_F(CompilerTest, SequenceSelectVariablesStartAtZeroAndResetOnPerformance) {
    compile("select seq\noption\nendselect\n");
    ScriptVariable* v = manager.findVariable("_select0");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->value.kind, SV_INT);
    EXPECT_EQ(v->value.intValue, 0);
    EXPECT_EQ(v->predefined, 0);
    EXPECT_EQ(v->resetOnPerform, 1);
    EXPECT_NE(manager.findVariable("NODE"), nullptr);
    EXPECT_EQ(manager.findVariable("NODE")->value.intValue, 1);
}

// Source text expected to fail, with the full log it must produce.
struct MessageCase {
    const char* name;
    std::string source;
    std::string log; // every log message, each followed by a line feed
};

// Shown by name in test listings and failures.
void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << c.name;
}

class CompilerMessageCases : public CompilerTest, public ::testing::WithParamInterface<MessageCase> {};

// Every failing compile ends its log with the error count and TopStack, the control stack top: -1
// when empty, 0 with one open IF.
TEST_P(CompilerMessageCases, Logs) {
    const MessageCase& c = GetParam();
    compile(c.source);
    EXPECT_EQ(logText(manager), c.log) << c.name;
    EXPECT_GT(manager.errorCount(), 0);
}

// The first five cases continue past the error, and the rest stop compiling at it. Where a bad
// ELSE follows an open IF and ELSE, TopStack is 2; the ENDIF closing an open select leaves
// TopStack at -1.
INSTANTIATE_TEST_SUITE_P(
    Errors, CompilerMessageCases,
    ::testing::Values(
        // errors the compile goes on after
        MessageCase{"statement start", "3 = 4;\nx = 1;\n",
                    "[0.1]Syntax Error in line 1 (3 = 4;\n)\nNumCompileErrors= 1\nTopStack = -1\n"},
        MessageCase{
            "identifier without = or (", "x 5;\ny = 1;\n",
            "[1.1]Syntax Err['=' or '(' expected] line 1 (x 5;\n)\nNumCompileErrors= 1\nTopStack = -1\n"},
        MessageCase{"missing semicolon after call", "f(1) x = 2;\n",
                    "[2.1]Syntax Error in line 1 (f(1) x = 2;\n)\nNumCompileErrors= 1\nTopStack = -1\n"},
        MessageCase{"unknown function", "h(1);\n",
                    "[20.1] h not a function in line 1:h(1);\n\nNumCompileErrors= 1\nTopStack = -1\n"},
        MessageCase{"wrong argument count", "poseToFrame(\"a\", 1);\n",
                    "[20.2]Function poseToFrame takes 5 params, not 2 (1:poseToFrame(\"a\", 1);\n)\n"
                    "NumCompileErrors= 1\nTopStack = -1\n"},
        // errors that abort
        MessageCase{"call not closed", "f(1;\nx = 1;\n",
                    "[20.3]Syntax Error in line 1 (f(1;\n)\nNumCompileErrors= 1\nTopStack = -1\n"},
        MessageCase{
            "unknown token", "x = 1 @ 2;\n",
            "[10.1]Unknown Token (@), line 1 col 8 (x = 1 @ 2;\n)\nNumCompileErrors= 1\nTopStack = -1\n"},
        MessageCase{
            "multiplication without left operand", "x = * 2;\n",
            "[10.2]Expression Error in '*', line 1 col 9 (x = * 2;\n)\nNumCompileErrors= 1\nTopStack = -1\n"},
        MessageCase{
            "division without left operand", "x = / 2;\n",
            "[10.2]Expression Error in '/', line 1 col 9 (x = / 2;\n)\nNumCompileErrors= 1\nTopStack = -1\n"},
        MessageCase{"comparison without left operand", "x = >= 2;\n",
                    "[10.2]Expression Error in '>=', line 1 col 10 (x = >= 2;\n)\nNumCompileErrors= 1\n"
                    "TopStack = -1\n"},
        MessageCase{"if without parenthesis", "if x\n",
                    "[] Syntax Error '(' expected after IF. 1:if x\n\nNumCompileErrors= 1\nTopStack = -1\n"},
        MessageCase{
            "elseif without parenthesis", "if (1)\nelseif x\n",
            "[] Syntax Error '(' expected after ELSEIF. 2:elseif x\n\nNumCompileErrors= 1\nTopStack = 0\n"},
        MessageCase{"value select without parenthesis", "select value x\n",
                    "[] Syntax Error '(' expected after VALUE. 1:select value x\n\nNumCompileErrors= 1\n"
                    "TopStack = -1\n"},
        MessageCase{"unknown select mode", "select often\n",
                    "[]Syntax Error in Select Line 1:select often\n\nNumCompileErrors= 1\nTopStack = -1\n"},
        MessageCase{"elseif without if", "elseif (1)\n",
                    "No IF before ELSEIF 1:elseif (1)\n\nNumCompileErrors= 1\nTopStack = -1\n"},
        MessageCase{"else without if", "else\n",
                    "No IF before ELSE 1:else\n\nNumCompileErrors= 1\nTopStack = -1\n"},
        MessageCase{"else after else", "if (1)\nelse\nelse\n",
                    "No IF before ELSE 3:else\n\nNumCompileErrors= 1\nTopStack = 2\n"},
        MessageCase{"endif without if", "endif\n",
                    "ENDIF with no IF. Line 1:endif\n\nNumCompileErrors= 1\nTopStack = -1\n"},
        MessageCase{"endselect without select", "endselect\n",
                    "ENDSELECT with no SELECT. Line 1:endselect\n\nNumCompileErrors= 1\nTopStack = -1\n"},
        MessageCase{"endif closing a select", "select random\nendif\n",
                    "ENDIF with no IF. Line 2:endif\n\nNumCompileErrors= 1\nTopStack = -1\n"}),
    [](const auto& info) { return scripttest::caseName(info.param.name, info.index); });

// Continuing errors still emit their code: the two-argument poseToFrame call and the unknown h
// both keep CALLFUNC and POP, and x = 1 is compiled after them, giving two errors.
TEST_F(CompilerTest, ContinuingErrorsKeepTheCode) {
    Script* s = compile("poseToFrame(\"a\", 1);\nh(2);\nx = 1;\n");
    const std::vector<std::string> expected = {
        "PUSHVAL STRING \"a\"", "PUSHVAL INT 1", "CALLFUNC poseToFrame", "POP 2",  "PUSHVAL INT 2",
        "CALLFUNC h",           "POP 1",         "PUSHVAL INT 1",        "POPACC", "ACCTO x"};
    EXPECT_EQ(code(*s), expected);
    EXPECT_EQ(manager.errorCount(), 2);
}

// A stray endif emits its ENDIF, then compiling stops, so y = 2 never appears and one error is
// counted.
TEST_F(CompilerTest, AbortKeepsWhatWasCompiled) {
    Script* s = compile("x = 1;\nendif\ny = 2;\n");
    const std::vector<std::string> expected = {"PUSHVAL INT 1", "POPACC", "ACCTO x", "ENDIF"};
    EXPECT_EQ(code(*s), expected);
    EXPECT_EQ(manager.errorCount(), 1);
}

// Constructs left open are not errors and log nothing; controlTop 1 means two open entries. The
// second compile on the same manager reports TopStack 0, only its own IF, not the two left by the
// first compile.
TEST_F(CompilerTest, OpenConstructShowsInTopStackOnlyWithErrors) {
    compile("if (1)\nselect random\n");
    EXPECT_EQ(manager.errorCount(), 0);
    EXPECT_EQ(manager.logCount(), 0);
    EXPECT_EQ(manager.controlTop(), 1);
    compile("if (1)\nh();\n");
    EXPECT_EQ(logText(manager),
              "[20.1] h not a function in line 2:h();\n\nNumCompileErrors= 1\nTopStack = 0\n");
}

TEST_F(CompilerTest, ListingLogsLinesAndInstructions) {
    manager.setListing(1);
    compile("sub A\n  x = 1;\nendsub\n");
    EXPECT_EQ(logText(manager), "COMP    0:SUB A\n"
                                "Line 1 (sub A\n)\n"
                                "COMP    1:PUSHVAL INT 1\n"
                                "COMP    2:POPACC\n"
                                "COMP    3:ACCTO x\n"
                                "Line 2 (  x = 1;\n)\n"
                                "COMP    4:RETURN\n"
                                "COMP    5:ENDSUB\n"
                                "Line 3 (endsub\n)\n");
}

// An unknown event source is neither an error nor skipped; it is still bound with its number.
TEST_F(CompilerTest, OneventWithUnknownSourceStillCompiles) {
    Script* s = compile("onevent NOSUCH 3 whatever\nendonevent\n");
    EXPECT_EQ(code(*s), (std::vector<std::string>{"ONEVENT", "RETURN", "ENDONEVENT"}));
    ASSERT_EQ(binder.bindings.size(), 1u);
    EXPECT_EQ(binder.bindings[0].number, 3);
    EXPECT_EQ(manager.errorCount(), 0);
}

// "PUSHVAL STRING \"" is 16 characters, so 240 characters plus the closing quote make 257, cut to
// 250. A 255-character sub name is stored as 79.
TEST_F(CompilerTest, LongInstructionsAreCutTo250Characters) {
    const std::string name(255, 'n');
    Script* s = compile("x = '" + std::string(240, 's') + "';\nsub " + name + "\nendsub\n");
    EXPECT_EQ(std::string(s->text(0)).size(), 250u);
    ASSERT_EQ(s->subCount(), 1);
    EXPECT_EQ(std::string(s->subName(0)).size(), 79u);
}

// The 257th endif finding no IF shows 256 IFs were kept and the other 44 dropped without an error;
// that failure then stops the compile, so exactly one error is counted.
TEST_F(CompilerTest, ControlStackOverflowIsIgnoredNotOverrun) {
    std::string src;
    for (int i = 0; i < 300; ++i)
        src += "if (1)\n";
    for (int i = 0; i < 300; ++i)
        src += "endif\n";
    compile(src);
    EXPECT_EQ(manager.errorCount(), 1); // the 257th endif finds no IF
    EXPECT_NE(logText(manager).find("ENDIF with no IF."), std::string::npos);
}

// Each "3;" is a continuing error, so all 1100 are counted while the log stops growing at 1024
// messages.
TEST_F(CompilerTest, LogKeepsAtMost1024Messages) {
    std::string src;
    for (int i = 0; i < 1100; ++i)
        src += "3;\n";
    compile(src);
    EXPECT_EQ(manager.errorCount(), 1100);
    EXPECT_EQ(manager.logCount(), 1024);
}

} // namespace

namespace {

// One piece of an expression, repeated to nest it deeply.
struct DeepCase {
    const char* name;
    std::string unit; // repeated to build the expression
};

// Shown by name in test listings and failures.
void PrintTo(const DeepCase& c, std::ostream* os) {
    *os << c.name;
}

// Runs the shared fixture once per DeepCase.
class DeepExpressionCases : public CompilerTest, public ::testing::WithParamInterface<DeepCase> {};

// 100000 repeats nest far past any depth limit; the compile must stop with one depth error instead
// of recursing until the stack runs out.
TEST_P(DeepExpressionCases, AbortWithoutExhaustingTheStack) {
    const DeepCase& c = GetParam();
    std::string src = "x = ";
    for (int i = 0; i < 100000; ++i)
        src += c.unit;
    src += "1;\ny = 2;\n";
    Script* s = compile(src);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(manager.errorCount(), 1) << c.name;
    // rfind at position 0 checks that the first log line starts with this prefix.
    EXPECT_EQ(std::string(manager.logLine(0)).rfind("[10.3]Expression too deep, line ", 0), 0u)
        << manager.logLine(0);
}

// Four ways to nest: open parentheses, right-grouped additions, repeated signs and unclosed calls
// to f.
INSTANTIATE_TEST_SUITE_P(Nesting, DeepExpressionCases,
                         ::testing::Values(DeepCase{"parentheses", "("}, DeepCase{"operators", "1+"},
                                           DeepCase{"signs", "-"}, DeepCase{"calls", "f("}),
                         [](const auto& info) { return scripttest::caseName(info.param.name, info.index); });

// Five hundred right-grouped additions stay within the depth limit. The code is 501 PUSHVAL and
// 500 STACKOP2 instructions, 1001 in all, plus POPACC and ACCTO.
TEST_F(CompilerTest, DeepButBoundedExpressionsCompile) {
    std::string src = "x = ";
    for (int i = 0; i < 500; ++i)
        src += "1 + ";
    src += "1;\n";
    Script* s = compile(src);
    EXPECT_EQ(manager.errorCount(), 0);
    EXPECT_EQ(s->codeSize(), 1001 + 2);
}

} // namespace
