/*
 * Turns the attached file into tokens with a small state machine. readChar hands out one byte at a
 * time from line buffers, nextToken classifies it and moves between states for identifiers,
 * integers, decimals, quoted strings, blank runs and symbols, and completeToken fills the caller's
 * value and returns to state 0. When a token ends on a character that belongs to the next token,
 * needChar_ is cleared so the next call starts from that character instead of reading a new one.
 * reset must run before the first token, and readRestOfLine takes the remainder of a line as one
 * text.
 */
#include "scripting/Tokenizer.h"

#include <cstdlib>
#include <cstring>

#include "base/TextHelpers.h"

namespace {
enum CharClass { CC_ZERO = 0, CC_BLANK = 1, CC_DQUOTE = 2, CC_SQUOTE = 3, CC_DIGIT = 4, CC_LETTER = 5 };

// Every character outside the named classes is a class of its own.
int classOf(int c) {
    if (c == 0) return CC_ZERO;
    // Every control character, including newline and tab, separates tokens the same way a space
    // does.
    if (c <= 32) return CC_BLANK;
    if (c == '"') return CC_DQUOTE;
    if (c == '\'') return CC_SQUOTE;
    if (c >= '0' && c <= '9') return CC_DIGIT;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') return CC_LETTER;
    // The offset of 256 keeps such classes clear of the named ones, 0 to 5.
    return 256 + c;
}
} // namespace

void Tokenizer::reset(int closedFlag) {
    closed_ = closedFlag;
    state_ = 0;
    textLength_ = 0;
    text_[0] = '\0';
    lineLength_ = 0;
    column_ = 0;
    lineNumber_ = 0;
    needChar_ = 1;
    lineBuffer_[0] = '\0';
}

int Tokenizer::readChar() {
    if (closed_ || !file_) return -1;
    // A new buffer is read only once the current one is used up, and each read raises lineNumber_
    // by one.
    if (column_ >= lineLength_) {
        if (!readTextLine(lineBuffer_, kLineBufferSize, file_)) {
            lineBuffer_[0] = '\0';
            lineLength_ = 0;
            column_ = 0;
            return -1;
        }
        lineLength_ = static_cast<int>(std::strlen(lineBuffer_));
        column_ = 0;
        ++lineNumber_;
    }
    // A read that starts with a zero byte has length 0 and still delivers that zero.
    return static_cast<unsigned char>(lineBuffer_[column_++]);
}

int Tokenizer::completeToken(ScriptValue& out, int kind) {
    text_[textLength_] = '\0';
    out.assignText(text_);
    out.kind = kind;
    if (kind == SV_INT) {
        // The float mirrors the wrapped int, so the token 4294967297 gives intValue 1 and
        // floatValue 1.0.
        out.intValue = readDecimalInt(text_);
        out.floatValue = static_cast<float>(out.intValue);
    } else if (kind == SV_FLOAT) {
        out.floatValue = static_cast<float>(std::atof(text_));
        // The int is the float truncated toward zero: 3.75 gives 3, and a value beyond the int
        // range gives INT_MIN.
        out.intValue = truncateToInt(out.floatValue);
    } else {
        out.intValue = 0;
        out.floatValue = 0.0f;
    }
    state_ = 0;
    textLength_ = 0;
    text_[0] = '\0';
    return 0;
}

int Tokenizer::readRestOfLine(ScriptValue& out) {
    char buf[kMaxTokenLength + 1];
    int n = 0;
    // When the last character seen was a newline, the line is already finished and the result is
    // empty text.
    if (current_ != '\n') {
        for (;;) {
            int c = readChar();
            if (c == -1) break;
            current_ = c;
            // Carriage returns are dropped, the newline itself is kept, and characters past 255
            // are read but not stored, so the whole line is still consumed.
            if (c == '\r') continue;
            if (n < kMaxTokenLength) buf[n++] = static_cast<char>(c);
            if (c == '\n') break;
        }
    }
    buf[n] = '\0';
    out.setText(buf);
    out.intValue = 0;
    out.floatValue = 0.0f;
    out.line = lineNumber_;
    out.column = column_;
    needChar_ = 1;
    state_ = 0;
    textLength_ = 0;
    text_[0] = '\0';
    return 0;
}

int Tokenizer::nextToken(ScriptValue& out, int restOfLine) {
    if (restOfLine) return readRestOfLine(out);
    for (;;) {
        // With needChar_ 0, current_ still holds the character that ended the previous token, and
        // it is reused once instead of reading on.
        if (needChar_) {
            int c = readChar();
            if (c == -1) return -1;
            current_ = c;
            class_ = classOf(c);
        } else {
            needChar_ = 1;
        }
        const int c = current_;

        // A "#" as the first character of a buffer starts a comment to the line's end.
        if (column_ == 1 && c == '#') {
            int d;
            do {
                d = readChar();
                // A comment that runs to the end of the input ends the token stream.
                if (d == -1) return -1;
            } while (d != '\n');
            current_ = d;
            class_ = classOf(d);
            needChar_ = 1;
            textLength_ = 0;
            continue;
        }

        // Set on every pass, so a token reports the line and column of the character that ended
        // it, not of its first character.
        out.line = lineNumber_;
        out.column = column_;

        switch (state_) {
        case 0:
            switch (class_) {
            case CC_BLANK:
                state_ = 10;
                continue;
            case CC_DQUOTE:
                state_ = 4;
                break;
            case CC_SQUOTE:
                state_ = 6;
                break;
            case CC_DIGIT:
                state_ = 2;
                break;
            case CC_LETTER:
                state_ = 1;
                break;
            default:
                // Only <, = and > can take a following =, giving two-character symbols such as <=
                // or ==; any other character is a one-character symbol, so <> reads as two
                // symbols.
                state_ = (c == '<' || c == '=' || c == '>') ? 12 : 20;
                break;
            }
            break;
        case 1:
            if (class_ != CC_LETTER && class_ != CC_DIGIT) {
                // The character that ended the identifier is handed to the next call through
                // needChar_ 0.
                needChar_ = 0;
                return completeToken(out, SV_IDENT);
            }
            break;
        case 2:
            if (class_ == CC_DIGIT) break;
            // One dot turns the integer into a decimal; a second dot ends it, so 1.2.3 reads as
            // FLOAT 1.2, SYMBOL . and INT 3.
            if (c == '.') {
                state_ = 3;
                break;
            }
            needChar_ = 0;
            return completeToken(out, SV_INT);
        case 3:
            if (class_ != CC_DIGIT) {
                needChar_ = 0;
                return completeToken(out, SV_FLOAT);
            }
            break;
        case 4:
        case 6: {
            const int quote = state_ == 4 ? '"' : '\'';
            // This pass sees the first character after the opening quote: clearing the text drops
            // that quote, and a quote here closes an empty string.
            state_ += 1;
            textLength_ = 0;
            // A string never spans lines, also when the quote is the line's last character.
            if (c == quote || c == '\n') return completeToken(out, SV_STRING);
            break;
        }
        case 5:
        case 7: {
            const int quote = state_ == 5 ? '"' : '\'';
            // The closing quote or newline is consumed without being stored, since needChar_ stays
            // 1.
            if (c == quote || c == '\n') return completeToken(out, SV_STRING);
            break;
        }
        case 10:
            if (class_ != CC_BLANK) {
                textLength_ = 0;
                needChar_ = 0;
                state_ = 0;
            }
            // Blanks are never part of a token: counting them against the token
            // limit would end the script silently after a long blank stretch.
            continue;
        case 12:
            if (c == '=') {
                // The = is stored and consumed, completing the two-character symbol; any other
                // character is handed back through needChar_ 0.
                if (textLength_ < kMaxTokenLength) text_[textLength_++] = static_cast<char>(c);
                return completeToken(out, SV_SYMBOL);
            }
            needChar_ = 0;
            return completeToken(out, SV_SYMBOL);
        default: // 20
            needChar_ = 0;
            return completeToken(out, SV_SYMBOL);
        }

        // A 256th character makes the call return -1 without cutting the token or resetting the
        // state.
        if (textLength_ >= kMaxTokenLength) return -1;
        text_[textLength_++] = static_cast<char>(c);
    }
}
