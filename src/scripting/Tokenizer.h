#pragma once
#include <cstdio>

#include "scripting/ScriptValue.h"

// Reads a performance definition character by character and hands the
// compiler one token at a time. Lines are read in 250-byte buffers; the line
// number counts buffer reads, so an over-long source line counts more than once.
class Tokenizer {
  public:
    static constexpr int kLineBufferSize = 250;
    static constexpr int kMaxTokenLength = 255;

    void reset(int closedFlag);
    // The file is borrowed, not owned; it should be opened in binary mode (a
    // CR LF pair reads as LF).
    void attach(std::FILE* file) { file_ = file; }
    // Fills out with the next token (restOfLine 0) or with the rest of the
    // current line (restOfLine 1). 0, or -1 at the end of the input or when a
    // token grows longer than 255 characters.
    int nextToken(ScriptValue& out, int restOfLine);
    const char* currentLine() const { return lineBuffer_; }
    int lineNumber() const { return lineNumber_; }

  private:
    int readChar();
    int completeToken(ScriptValue& out, int kind);
    int readRestOfLine(ScriptValue& out);

    std::FILE* file_ = nullptr;
    int closed_ = 0;
    char lineBuffer_[kLineBufferSize] = {};
    int lineLength_ = 0;
    int column_ = 0;
    int lineNumber_ = 0;
    int current_ = 0;
    int class_ = 0;
    int needChar_ = 1;
    int state_ = 0;
    char text_[kMaxTokenLength + 1] = {};
    int textLength_ = 0;
};
