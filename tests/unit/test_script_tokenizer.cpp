/*
 * Checks the script tokenizer, the WordList splitter and ScriptValue, mostly on small sources
 * written to temporary files. tokenize attaches a Tokenizer to such a file and renders each token
 * as its kind name and text until nextToken stops returning 0. The parameterized cases compare
 * those strings, including edge behaviour such as a last token being lost when the file lacks a
 * final line feed. Other tests look at numeric values, token positions, the rest-of-line mode
 * chosen by nextToken's second argument, word offsets and case-blind matching in WordList. The
 * last group checks how ScriptValue setters and copyTo treat the fields they do not set.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cstdio>
#include <string>
#include <vector>

#include "support/ScriptTestSupport.h"
#include "scripting/ScriptValue.h"
#include "scripting/Tokenizer.h"
#include "scripting/WordList.h"

namespace {

std::vector<std::string> tokenize(const std::string& text) {
    std::FILE* f = scripttest::textFile(text);
    Tokenizer tok;
    // reset(0) comes before attach; a tokenizer reset with 1 delivers nothing, as
    // ClosedOrUnattachedDeliversNothing shows.
    tok.reset(0);
    tok.attach(f);
    std::vector<std::string> out;
    ScriptValue t;
    // The loop ends at the first nonzero return, which is -1 at the end of input.
    while (tok.nextToken(t, 0) == 0)
        out.push_back(std::string(t.kindName()) + " " + t.textOf());
    std::fclose(f);
    return out;
}

// tokens lists the expected "KIND text" strings in the order nextToken returns them.
struct TokenCase {
    const char* name;
    std::string source;
    std::vector<std::string> tokens;
};

// Shown by name in test listings and failures.
void PrintTo(const TokenCase& c, std::ostream* os) {
    *os << c.name;
}

class TokenizerCases : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenizerCases, GivesTheseTokens) {
    const TokenCase& c = GetParam();
    EXPECT_EQ(tokenize(c.source), c.tokens) << c.name;
}

// 255 characters is the longest token that still comes back whole; with one more, reading stops at
// that token.
const std::string kLong255(255, 'a');

// Notable cases: != is two symbols, a single quote runs to the line end, # starts a comment only
// in the first column, a second dot ends a float, a minus sign is always its own symbol and bytes
// above 127 are symbols.
INSTANTIATE_TEST_SUITE_P(
    Lexing, TokenizerCases,
    ::testing::Values(
        TokenCase{"comparison", "x<=3\n", {"IDENT x", "SYMBOL <=", "INT 3"}},
        TokenCase{"minus is a symbol", "x=-2\n", {"IDENT x", "SYMBOL =", "SYMBOL -", "INT 2"}},
        TokenCase{"comparisons",
                  "a==b >c<d>=e\n",
                  {"IDENT a", "SYMBOL ==", "IDENT b", "SYMBOL >", "IDENT c", "SYMBOL <", "IDENT d",
                   "SYMBOL >=", "IDENT e"}},
        TokenCase{"no != token", "a!=b\n", {"IDENT a", "SYMBOL !", "SYMBOL =", "IDENT b"}},
        TokenCase{"single quote to line end", "'abc\nx\n", {"STRING abc", "IDENT x"}},
        TokenCase{"double quoted with blank", "\"a b\";\n", {"STRING a b", "SYMBOL ;"}},
        TokenCase{"empty strings", "\"\" ''\n", {"STRING ", "STRING "}},
        TokenCase{"quote at the end of a line", "x = '\ny\n", {"IDENT x", "SYMBOL =", "STRING ", "IDENT y"}},
        TokenCase{"other quote inside", "'say \"hi\"'\n", {"STRING say \"hi\""}},
        TokenCase{"comment line skipped", "#x = 1;\na # b\n", {"IDENT a", "SYMBOL #", "IDENT b"}},
        TokenCase{"hash after blank is a symbol", " #a\n", {"SYMBOL #", "IDENT a"}},
        TokenCase{"second dot", "12.5.3\n", {"FLOAT 12.5", "SYMBOL .", "INT 3"}},
        TokenCase{"trailing dot float", "1. .5\n", {"FLOAT 1.", "SYMBOL .", "INT 5"}},
        TokenCase{"identifier with digits", "_a1b2 9z\n", {"IDENT _a1b2", "INT 9", "IDENT z"}},
        TokenCase{"call",
                  "f(1,2);\n",
                  {"IDENT f", "SYMBOL (", "INT 1", "SYMBOL ,", "INT 2", "SYMBOL )", "SYMBOL ;"}},
        TokenCase{"last token lost without line feed", "abc def", {"IDENT abc"}},
        TokenCase{"last symbol lost without line feed", "x;", {"IDENT x"}},
        TokenCase{"CR LF reads as LF", "a\r\nb\r\n", {"IDENT a", "IDENT b"}},
        TokenCase{"high bytes are symbols",
                  "a\xe9"
                  "b\n",
                  {"IDENT a", "SYMBOL \xe9", "IDENT b"}},
        TokenCase{"token of 255 characters", kLong255 + "\n", {"IDENT " + kLong255}},
        TokenCase{"token of 256 characters ends reading", "x " + kLong255 + "a\ny\n", {"IDENT x"}},
        TokenCase{"long runs of blanks and empty lines",
                  "x" + std::string(300, ' ') + std::string(300, '\n') + "\t y\n",
                  {"IDENT x", "IDENT y"}}),
    [](const auto& info) { return scripttest::caseName(info.param.name, info.index); });

TEST(Tokenizer, NumbersCarryTextAndValues) {
    std::FILE* f = scripttest::textFile("42 2.75 99999999999\n");
    Tokenizer tok;
    tok.reset(0);
    tok.attach(f);
    ScriptValue t;
    ASSERT_EQ(tok.nextToken(t, 0), 0);
    EXPECT_EQ(t.kind, SV_INT);
    EXPECT_EQ(t.intValue, 42);
    EXPECT_FLOAT_EQ(t.floatValue, 42.0f);
    EXPECT_STREQ(t.textOf(), "42");
    ASSERT_EQ(tok.nextToken(t, 0), 0);
    EXPECT_EQ(t.kind, SV_FLOAT);
    EXPECT_FLOAT_EQ(t.floatValue, 2.75f);
    // A float token also carries its integer part truncated toward zero: 2.75 gives 2.
    EXPECT_EQ(t.intValue, 2);
    ASSERT_EQ(tok.nextToken(t, 0), 0);
    EXPECT_EQ(t.kind, SV_INT); // out of range: wraps like a 64-bit long narrowed to int, never traps
    // 99999999999 is 0x174876E7FF; the mask keeps the low 32 bits, 0x4876E7FF, which is
    // 1215752191.
    EXPECT_EQ(t.intValue, static_cast<int>(99999999999LL & 0xffffffffLL));
    std::fclose(f);
}

TEST(Tokenizer, PositionIsWhereTheTokenWasCompleted) {
    std::FILE* f = scripttest::textFile("x<=3\n  y\n");
    Tokenizer tok;
    tok.reset(0);
    tok.attach(f);
    ScriptValue t;
    struct Pos {
        int line, column;
    };
    const Pos expected[] = {{1, 2}, {1, 3}, {1, 5}, {2, 4}};
    for (const Pos& p : expected) {
        ASSERT_EQ(tok.nextToken(t, 0), 0);
        EXPECT_EQ(t.line, p.line) << t.textOf();
        EXPECT_EQ(t.column, p.column) << t.textOf();
    }
    // After the last token the current line buffer still holds the second line, line feed
    // included.
    EXPECT_STREQ(tok.currentLine(), "  y\n");
    // -1 once the input is used up.
    EXPECT_EQ(tok.nextToken(t, 0), -1);
    std::fclose(f);
}

TEST(Tokenizer, LineNumberCountsBufferReads) {
    // The first source line is 300 characters: two 250-byte reads.
    std::string first = "a";
    // Each pass adds " ;", so the line grows 1, 3, 5 … and stops at 301 characters before "b\n" is
    // appended.
    while (first.size() < 300)
        first += " ;";
    std::FILE* f = scripttest::textFile(first + "b\nc\n");
    Tokenizer tok;
    tok.reset(0);
    tok.attach(f);
    ScriptValue t;
    int lastLine = 0;
    std::string lastText;
    while (tok.nextToken(t, 0) == 0) {
        if (t.kind == SV_IDENT) {
            lastText = t.textOf();
            lastLine = t.line;
            if (lastText == "b") {
                EXPECT_EQ(lastLine, 2);
            }
        }
    }
    EXPECT_EQ(lastText, "c");
    EXPECT_EQ(lastLine, 3);
    std::fclose(f);
}

TEST(Tokenizer, RestOfLineExcludesTheCompletingCharacter) {
    std::FILE* f = scripttest::textFile("onevent KBD 0 press KEY_SPACE\r\nopt\nnext\n");
    Tokenizer tok;
    tok.reset(0);
    tok.attach(f);
    ScriptValue t;
    ASSERT_EQ(tok.nextToken(t, 0), 0);
    ASSERT_EQ(tok.nextToken(t, 0), 0);
    ASSERT_EQ(tok.nextToken(t, 0), 0);
    // The third token is the integer after onevent and KBD.
    EXPECT_EQ(t.intValue, 0);
    // A second argument of 1 returns the rest of the current line as one STRING token; the CR LF
    // has become a line feed, which the text keeps.
    ASSERT_EQ(tok.nextToken(t, 1), 0);
    EXPECT_EQ(t.kind, SV_STRING);
    EXPECT_STREQ(t.textOf(), "press KEY_SPACE\n");
    // A token completed by the line feed leaves an empty rest.
    ASSERT_EQ(tok.nextToken(t, 0), 0);
    EXPECT_STREQ(t.textOf(), "opt");
    ASSERT_EQ(tok.nextToken(t, 1), 0);
    EXPECT_STREQ(t.textOf(), "");
    ASSERT_EQ(tok.nextToken(t, 0), 0);
    EXPECT_STREQ(t.textOf(), "next");
    std::fclose(f);
}

TEST(Tokenizer, ClosedOrUnattachedDeliversNothing) {
    std::FILE* f = scripttest::textFile("a b\n");
    Tokenizer tok;
    // reset(1) leaves the tokenizer closed: even with a file attached the first call returns -1.
    tok.reset(1);
    tok.attach(f);
    ScriptValue t;
    EXPECT_EQ(tok.nextToken(t, 0), -1);
    Tokenizer none;
    none.reset(0);
    // With no file attached there is nothing to read, and the call returns -1 at once.
    EXPECT_EQ(none.nextToken(t, 0), -1);
    std::fclose(f);
}

// ---------------------------------------------------------------- WordList

struct SplitCase {
    // name labels the case; words lists the expected words in order.
    const char* name;
    std::string line;
    std::vector<std::string> words;
};

// Shown by name in test listings and failures.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class WordListCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(WordListCases, CutsTheseWords) {
    const SplitCase& c = GetParam();
    WordList w;
    // split returns the word count, which must agree with count().
    int n = w.split(c.line.c_str());
    std::vector<std::string> got;
    for (int i = 0; i < w.count(); ++i)
        got.emplace_back(w.word(i));
    EXPECT_EQ(n, static_cast<int>(c.words.size())) << c.name;
    EXPECT_EQ(got, c.words) << c.name;
}

// Single and double quotes close each other, an unclosed quote drops the rest of the line, each
// symbol is a word of its own, dots stay inside words such as file names and floats, and bytes
// above 127 act as separators.
INSTANTIATE_TEST_SUITE_P(
    Splitting, WordListCases,
    ::testing::Values(SplitCase{"comparison operand", "STACKOP2 '=='", {"STACKOP2", "=="}},
                      SplitCase{
                          "quoted text keeps blanks", "PUSHVAL STRING \"a b\"", {"PUSHVAL", "STRING", "a b"}},
                      SplitCase{"empty quoted word", "PUSHVAL STRING \"\"", {"PUSHVAL", "STRING", ""}},
                      SplitCase{"quote ends at either kind", "'a\"b c", {"a", "b", "c"}},
                      SplitCase{"unclosed quote dropped", "a \"b c", {"a"}},
                      SplitCase{"symbols one by one", "f(1,2)", {"f", "(", "1", ",", "2", ")"}},
                      SplitCase{"doubled symbols", "((", {"(", "("}},
                      SplitCase{"file name and float", "walk.tga 1.5 KEY_A", {"walk.tga", "1.5", "KEY_A"}},
                      SplitCase{"high bytes separate",
                                "a\xff"
                                "b\tc\n",
                                {"a", "b", "c"}},
                      SplitCase{"only blanks", "   \n", {}}),
    [](const auto& info) { return scripttest::caseName(info.param.name, info.index); });

TEST(WordList, RefusesEmptyAndOverlongLines) {
    WordList w;
    EXPECT_EQ(w.split("a b"), 2);
    // An empty line is refused with -1 and leaves no words from the earlier split.
    EXPECT_EQ(w.split(""), -1);
    EXPECT_EQ(w.count(), 0);
    EXPECT_EQ(w.split(nullptr), -1);
    // 250 characters is the longest line accepted; 251 is refused.
    EXPECT_EQ(w.split(std::string(250, 'x').c_str()), 1);
    EXPECT_EQ(w.split(std::string(251, 'x').c_str()), -1);
    EXPECT_EQ(w.count(), 0);
    // word returns null for an index past the count.
    EXPECT_EQ(w.word(0), nullptr);
}

TEST(WordList, FullLineOfOneCharacterWords) {
    // Every word lives in the copy of its parity, so neighbours never cut each other.
    std::string line;
    for (int i = 0; i < 125; ++i)
        line += "(a";
    WordList w;
    // 125 pairs of '(' and 'a' make 250 one-character words, one for each input character.
    ASSERT_EQ(w.split(line.c_str()), 250);
    EXPECT_STREQ(w.word(0), "(");
    EXPECT_STREQ(w.word(1), "a");
    EXPECT_STREQ(w.word(249), "a");
    // The last word starts at offset 249, its own place in the line.
    EXPECT_EQ(w.wordStart(249), 249);
}

TEST(WordList, WordStartsAndIsWord) {
    WordList w;
    ASSERT_EQ(w.split("  Press KEY_A 'x y'"), 3);
    EXPECT_EQ(w.wordStart(0), 2);
    EXPECT_EQ(w.wordStart(1), 8);
    // The quoted word starts at 15, the character after its opening quote at 14.
    EXPECT_EQ(w.wordStart(2), 15);
    // An index past the count gives offset 0.
    EXPECT_EQ(w.wordStart(7), 0);
    // isWord ignores case and returns 0 on a match and nonzero otherwise, -1 for an index out of
    // range or a probe longer than 250 characters.
    EXPECT_EQ(w.isWord(0, "press"), 0);
    EXPECT_NE(w.isWord(0, "pres"), 0);
    EXPECT_EQ(w.isWord(3, "press"), -1);
    EXPECT_EQ(w.isWord(-1, "press"), -1);
    EXPECT_EQ(w.isWord(0, std::string(251, 'p').c_str()), -1);
}

// ---------------------------------------------------------------- ScriptValue

TEST(ScriptValue, SettersKeepTheOtherFields) {
    ScriptValue v;
    EXPECT_STREQ(v.kindName(), "NULL");
    EXPECT_STREQ(v.textOf(), "");
    // A value without text gives -1 against "x".
    EXPECT_EQ(v.compareText("x"), -1);
    v.setText("Hello");
    // setInt changes the kind and numbers but leaves the text set before it.
    v.setInt(7);
    EXPECT_EQ(v.kind, SV_INT);
    EXPECT_STREQ(v.textOf(), "Hello");
    EXPECT_EQ(v.compareText("HELLO"), 0);
    v.setFloat(-2.75f);
    // setFloat also stores the integer part truncated toward zero: -2.75 gives -2.
    EXPECT_EQ(v.intValue, -2);
    EXPECT_STREQ(v.kindName(), "FLOAT");
    // setText(nullptr) removes the text and makes the kind STRING while the float stays as it was.
    v.setText(nullptr);
    EXPECT_EQ(v.kind, SV_STRING);
    EXPECT_FALSE(v.hasText());
    EXPECT_FLOAT_EQ(v.floatValue, -2.75f);
    // A kind outside the known ones is named NULL.
    v.kind = 9;
    EXPECT_STREQ(v.kindName(), "NULL");
}

TEST(ScriptValue, OutOfRangeFloatsTruncateWithoutTrapping) {
    ScriptValue v;
    // 3e9 is beyond int range; the test requires only agreement with truncateToInt and no trap.
    v.setFloat(3.0e9f);
    EXPECT_EQ(v.intValue, truncateToInt(3.0e9));
    v.setFloat(-1.0e30f);
    EXPECT_EQ(v.intValue, truncateToInt(-1.0e30));
    // The int limits themselves convert exactly.
    EXPECT_EQ(truncateToInt(2147483647.0), 2147483647);
    EXPECT_EQ(truncateToInt(-2147483648.0), -2147483647 - 1);
}

TEST(ScriptValue, CopyToCopiesEveryFieldAndOwnsItsText) {
    ScriptValue a;
    a.index = 3;
    a.line = 4;
    a.column = 5;
    a.setText("abc");
    a.intValue = 9;
    ScriptValue b;
    b.setText("old");
    // copyTo returns 0 and copies the text itself, so changing a afterward leaves b's text alone.
    EXPECT_EQ(a.copyTo(&b), 0);
    a.setText("changed");
    EXPECT_STREQ(b.textOf(), "abc");
    EXPECT_EQ(b.index, 3);
    EXPECT_EQ(b.line, 4);
    EXPECT_EQ(b.column, 5);
    EXPECT_EQ(b.intValue, 9);
    // -1 for a null target.
    EXPECT_EQ(a.copyTo(nullptr), -1);
    ScriptValue none;
    // Copying a value without text leaves the target without text.
    none.copyTo(&b);
    EXPECT_FALSE(b.hasText());
}

} // namespace
