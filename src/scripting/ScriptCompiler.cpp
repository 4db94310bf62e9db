// The compiler half of the ScriptManager: turns a performance definition into
// text instructions for the stack machine.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/TextHelpers.h"
#include "scripting/EventBinder.h"
#include "scripting/ScriptManager.h"
#include "scripting/WordList.h"

namespace {
// Matches only a symbol token with exactly this text; identifiers and strings never match.
bool isSymbol(const ScriptValue& t, const char* s) {
    return t.kind == SV_SYMBOL && std::strcmp(t.textOf(), s) == 0;
}
// Compares text alone, ignoring case and the token's kind.
bool isKeyword(const ScriptValue& t, const char* word) {
    return compareNoCase(t.textOf(), word) == 0;
}
} // namespace

int ScriptManager::readToken(ScriptValue& token) {
    // Mode 0 reads a single token. The recorded position changes only when the read succeeds, so
    // later messages keep the last good token's place.
    int r = tokenizer_.nextToken(token, 0);
    if (r == 0) {
        lastTokenLine_ = token.line;
        lastTokenColumn_ = token.column;
    }
    return r;
}

void ScriptManager::skipRestOfLine() {
    ScriptValue rest;
    // Mode 1 reads the rest of the line as one token, which is thrown away. This skips past a bad
    // line or the trailing text after a sub name.
    tokenizer_.nextToken(rest, 1);
    lastTokenLine_ = rest.line;
}

// Formats into a 251-byte buffer, so longer text is cut to 250 characters. It returns the new
// instruction's index, which later patch calls need.
int ScriptManager::emit(Script* script, int sourceLine, const char* format, ...) {
    char text[Script::kMaxInstructionLength + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    int index = script->append(sourceLine, text);
    if (listing_) appendLog("COMP%5d:%s", index, text);
    return index;
}

// Rewrites an already emitted placeholder in place, so indexes that other instructions hold for it
// stay valid.
void ScriptManager::patch(Script* script, int index, const char* format, ...) {
    char text[Script::kMaxInstructionLength + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    script->replace(index, text);
}

// Each error is counted, and compile returns that count.
void ScriptManager::error(const char* format, ...) {
    char text[kMaxMessageLength + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ++errorCount_;
    log_.appendText(text);
}

// Each entry records the kind of the open construct as text, plus the index of the instruction to
// patch when it closes.
void ScriptManager::pushControl(const char* kind, int index) {
    // A push onto a full stack is ignored.
    if (controlTop_ >= kControlStackSize - 1) return;
    ScriptValue& e = controlStack_[++controlTop_];
    e.clear();
    e.setText(kind);
    e.index = index;
}

// Returns -1 only for a null script, otherwise the error count (0 on success). All per-compile
// state is reset first, variables and the select counter included.
int ScriptManager::compile(Script* script, std::FILE* file) {
    if (!script) return -1;
    tokenizer_.reset(0);
    tokenizer_.attach(file);
    statementState_ = 0;
    controlTop_ = -1;
    errorCount_ = 0;
    resetVariables();
    selectCounter_ = 0;
    lastTokenLine_ = 0;
    lastTokenColumn_ = 0;
    expressionDepth_ = 0;

    int lastListed = 0;
    ScriptValue token;
    // Statements are read until the input ends or a statement returns -1. A plain syntax error is
    // logged, and the loop goes on with the next token.
    for (;;) {
        if (listing_ && tokenizer_.lineNumber() != lastListed) {
            lastListed = tokenizer_.lineNumber();
            appendLog("Line %d (%s)", lastListed, tokenizer_.currentLine());
        }
        if (readToken(token) == -1) break;
        if (compileStatement(script, token) == -1) break;
    }
    if (errorCount_ != 0) {
        appendLog("NumCompileErrors= %d", errorCount_);
        appendLog("TopStack = %d", controlTop_);
    }
    // Detaching keeps the tokenizer from holding the file after compile returns.
    tokenizer_.attach(nullptr);
    return errorCount_;
}

int ScriptManager::compileStatement(Script* script, ScriptValue& token) {
    // State 2 follows a call statement: the next token must be ';', and it is consumed either way.
    if (statementState_ == 2) {
        statementState_ = 0;
        if (isSymbol(token, ";")) return 0;
        skipRestOfLine();
        error("[2.1]Syntax Error in line %d (%s)", tokenizer_.lineNumber(), tokenizer_.currentLine());
        return 0;
    }

    const int keywordLine = token.line;
    ScriptValue next;

    if (isKeyword(token, "sub")) {
        if (readToken(next) == -1) return -1;
        int index = emit(script, lastTokenLine_, "SUB %s", next.textOf());
        // The sub starts at index + 1, the instruction after its SUB line. A full sub table is not
        // reported.
        script->addSub(next.textOf(), index + 1);
        skipRestOfLine();
        return 0;
    }
    if (isKeyword(token, "callsub")) {
        if (readToken(next) == -1) return -1;
        emit(script, lastTokenLine_, "CALLSUB %s", next.textOf());
        return 0;
    }
    if (isKeyword(token, "endsub")) {
        // The RETURN before the ENDSUB marker makes a sub that runs to its end go back to its
        // caller.
        emit(script, keywordLine, "RETURN");
        emit(script, keywordLine, "ENDSUB");
        return 0;
    }
    if (isKeyword(token, "onevent")) {
        emit(script, keywordLine, "ONEVENT");
        ScriptValue source, number, description;
        if (readToken(source) == -1) return -1;
        if (readToken(number) == -1) return -1;
        tokenizer_.nextToken(description, 1);
        lastTokenLine_ = description.line;
        if (binder_) {
            // codeSize() is the index right after the ONEVENT marker, because reading the source,
            // the number and the rest-of-line description emits nothing.
            binder_->bind(source.textOf(), number.intValue, description.textOf(), script, script->codeSize());
        }
        return 0;
    }
    if (isKeyword(token, "endonevent")) {
        emit(script, keywordLine, "RETURN");
        emit(script, keywordLine, "ENDONEVENT");
        return 0;
    }
    if (isKeyword(token, "if")) {
        if (readToken(next) == -1) return -1;
        if (!isSymbol(next, "(")) {
            error("[] Syntax Error '(' expected after IF. %d:%s", tokenizer_.lineNumber(),
                  tokenizer_.currentLine());
            return -1;
        }
        ScriptValue terminator;
        // The expression ends at the ')' that closes the condition. POPACC then moves its value
        // into the accumulator for IF, and the IF 0 placeholder gets its false target at ENDIF.
        if (compileExpression(script, terminator) == -1) return -1;
        emit(script, lastTokenLine_, "POPACC");
        int index = emit(script, lastTokenLine_, "IF 0");
        pushControl("IF", index);
        return 0;
    }
    if (isKeyword(token, "elseif")) {
        if (controlTop_ < 0 || (controlStack_[controlTop_].compareText("IF") != 0 &&
                                controlStack_[controlTop_].compareText("ELSEIF") != 0)) {
            error("No IF before ELSEIF %d:%s", tokenizer_.lineNumber(), tokenizer_.currentLine());
            return -1;
        }
        // This GOENDIF ends the previous branch, so that branch's body jumps over the ELSEIF
        // condition to the ENDIF.
        int g = emit(script, 0, "GOENDIF");
        if (readToken(next) == -1) return -1;
        if (!isSymbol(next, "(")) {
            error("[] Syntax Error '(' expected after ELSEIF. %d:%s", tokenizer_.lineNumber(),
                  tokenizer_.currentLine());
            return -1;
        }
        ScriptValue terminator;
        if (compileExpression(script, terminator) == -1) return -1;
        emit(script, lastTokenLine_, "POPACC");
        int e = emit(script, lastTokenLine_, "ELSEIF 0");
        // GOENDIF sits below ELSEIF, so ENDIF patches the ELSEIF first and only then learns where
        // this condition starts.
        pushControl("GOENDIF", g);
        pushControl("ELSEIF", e);
        return 0;
    }
    if (isKeyword(token, "else")) {
        if (controlTop_ < 0 || (controlStack_[controlTop_].compareText("IF") != 0 &&
                                controlStack_[controlTop_].compareText("ELSEIF") != 0)) {
            error("No IF before ELSE %d:%s", tokenizer_.lineNumber(), tokenizer_.currentLine());
            return -1;
        }
        int g = emit(script, 0, "GOENDIF");
        pushControl("GOENDIF", g);
        int e = emit(script, 0, "ELSE");
        // The ELSE entry is only removed at ENDIF; the GOENDIF before it ends the preceding
        // branch.
        pushControl("ELSE", e);
        return 0;
    }
    if (isKeyword(token, "endif")) return compileEndif(script);
    if (isKeyword(token, "select")) return compileSelect(script);
    if (isKeyword(token, "option")) {
        ScriptValue rest;
        tokenizer_.nextToken(rest, 1);
        lastTokenLine_ = rest.line;
        WordList words;
        words.split(rest.textOf());
        const char* kind = "OPT";
        const char* value = "0";
        // A rest of 'DEFAULT' gives kind DEF; otherwise the first word becomes the option's value,
        // and an empty rest gives OPT with value 0.
        if (words.count() > 0) {
            if (words.isWord(0, "DEFAULT") == 0) {
                kind = "DEF";
            } else if (words.word(0)[0] != '\0') {
                value = words.word(0);
            }
        }
        // Words 2 and 3 are placeholders that ENDSELECT fills with the next option's body start
        // and the select's end.
        int index = emit(script, lastTokenLine_, "OPTION %s 0 0 %s", kind, value);
        pushControl("OPTION", index);
        return 0;
    }
    if (isKeyword(token, "endselect")) return compileEndselect(script, keywordLine);

    // An identifier starts either an assignment 'x = expr', compiled to the expression then POPACC
    // and ACCTO x, or a call statement. Anything else after it is an error, and the line is
    // skipped.
    if (token.kind == SV_IDENT) {
        if (readToken(next) == -1) return -1;
        if (isSymbol(next, "=")) {
            ScriptValue terminator;
            if (compileExpression(script, terminator) == -1) return -1;
            emit(script, lastTokenLine_, "POPACC");
            emit(script, lastTokenLine_, "ACCTO %s", token.textOf());
            statementState_ = 0;
            return 0;
        }
        if (isSymbol(next, "(")) {
            if (compileCall(script, token, 0) == -1) return -1;
            // compileCall consumed the closing ')'; the ';' after it is checked by the next
            // compileStatement call.
            statementState_ = 2;
            return 0;
        }
        skipRestOfLine();
        error("[1.1]Syntax Err['=' or '(' expected] line %d (%s)", tokenizer_.lineNumber(),
              tokenizer_.currentLine());
        statementState_ = 0;
        return 0;
    }
    if (isSymbol(token, ";")) return 0;

    skipRestOfLine();
    error("[0.1]Syntax Error in line %d (%s)", tokenizer_.lineNumber(), tokenizer_.currentLine());
    return 0;
}

int ScriptManager::compileEndif(Script* script) {
    // Example: IF at 3, GOENDIF at 6, ELSEIF at 9 and ENDIF at 12. The ELSEIF becomes 'ELSEIF 12'.
    // The GOENDIF becomes 'GOENDIF 12', which sets target to 7, and the IF becomes 'IF 7', its
    // false branch starting at the ELSEIF's condition.
    const int f = emit(script, 0, "ENDIF");
    int target = f;
    for (;;) {
        if (controlTop_ < 0) break;
        ScriptValue& e = controlStack_[controlTop_--];
        // Each GOENDIF jumps to the ENDIF; the instruction after it starts the next condition,
        // which becomes the false target of the IF or ELSEIF beneath.
        if (e.compareText("GOENDIF") == 0) {
            patch(script, e.index, "GOENDIF %d", f);
            target = e.index + 1;
        } else if (e.compareText("ELSEIF") == 0) {
            patch(script, e.index, "ELSEIF %d", target);
        } else if (e.compareText("ELSE") == 0) {
            // only removed
        } else if (e.compareText("IF") == 0) {
            patch(script, e.index, "IF %d", target);
            return 0;
        } else {
            // Any other entry, such as SELECT or OPTION, means the IF chain is not on top, and
            // this is reported below.
            break;
        }
    }
    error("ENDIF with no IF. Line %d:%s", tokenizer_.lineNumber(), tokenizer_.currentLine());
    return -1;
}

int ScriptManager::compileSelect(Script* script) {
    ScriptValue mode;
    if (readToken(mode) == -1) return -1;
    int index;
    if (isKeyword(mode, "random")) {
        // The three zeros are placeholders for the option count, the first body and the end,
        // filled in at ENDSELECT.
        index = emit(script, lastTokenLine_, "SELECT 0 0 0 RANDOM 0");
    } else if (isKeyword(mode, "seq")) {
        char name[ScriptVariable::kMaxNameLength + 1];
        // Each sequential select gets its own counter variable, numbered per compile (_SELECT0,
        // _SELECT1 and so on) and set to 0.
        std::snprintf(name, sizeof name, "_SELECT%d", selectCounter_);
        ++selectCounter_;
        ScriptVariable* v = createVariable(name, 0, 1);
        if (v) v->value.setInt(0);
        index = emit(script, lastTokenLine_, "SELECT 0 0 0 SEQ %s", name);
    } else if (isKeyword(mode, "value")) {
        ScriptValue next;
        if (readToken(next) == -1) return -1;
        if (!isSymbol(next, "(")) {
            error("[] Syntax Error '(' expected after VALUE. %d:%s", tokenizer_.lineNumber(),
                  tokenizer_.currentLine());
            return -1;
        }
        ScriptValue terminator;
        if (compileExpression(script, terminator) == -1) return -1;
        emit(script, lastTokenLine_, "POPACC");
        // The VALUE expression is left in the accumulator just before the SELECT line.
        index = emit(script, lastTokenLine_, "SELECT 0 0 0 VALUE 0");
    } else {
        error("[]Syntax Error in Select Line %d:%s", tokenizer_.lineNumber(), tokenizer_.currentLine());
        return -1;
    }
    pushControl("SELECT", index);
    return 0;
}

int ScriptManager::compileEndselect(Script* script, int keywordLine) {
    const int x = emit(script, keywordLine, "ENDSELECT");

    // Pass 1: option count and weights of the select this closes; random
    // selects get each option's cumulative probability.
    int random = 0;
    {
        // n and w count the options and sum their word-4 weights. For weights 1 and 3 the options
        // get 0.25 and 1.0; with a zero total and 3 options they get 1/3, 2/3 and 1.
        int n = 0;
        float w = 0.0f;
        int selectAt = -1;
        for (int i = controlTop_; i >= 0; --i) {
            ScriptValue& e = controlStack_[i];
            if (e.compareText("OPTION") == 0) {
                WordList words;
                words.split(script->text(e.index));
                ++n;
                w += static_cast<float>(std::atof(words.word(4) ? words.word(4) : ""));
            } else if (e.compareText("SELECT") == 0) {
                selectAt = i;
                break;
            }
        }
        if (selectAt >= 0) {
            WordList words;
            words.split(script->text(controlStack_[selectAt].index));
            if (words.isWord(4, "RANDOM") == 0) {
                random = 1;
                float running = 0.0f;
                int k = 0;
                // Options are visited in source order, from just above the SELECT upward, so the
                // running sum is cumulative.
                for (int i = selectAt + 1; i <= controlTop_; ++i) {
                    ScriptValue& e = controlStack_[i];
                    if (e.compareText("OPTION") != 0) continue;
                    ++k;
                    if (w != 0.0f) {
                        WordList ow;
                        ow.split(script->text(e.index));
                        running += static_cast<float>(std::atof(ow.word(4) ? ow.word(4) : ""));
                        e.floatValue = running / w;
                    } else {
                        e.floatValue = static_cast<float>(k) / static_cast<float>(n);
                    }
                }
            }
        }
    }

    // Pass 2: patch the options from the last to the first, then the select.
    int next = x;
    int options = 0;
    // Example: SELECT at 10, OPTION at 11, OPTION at 14, ENDSELECT at 16. The second option
    // becomes 'OPTION kind 16 16 ...' and next becomes 15; the first becomes 'OPTION kind 15 16
    // ...' and next becomes 12; then the SELECT becomes 'SELECT 2 12 16 mode name'.
    for (;;) {
        if (controlTop_ < 0) break;
        ScriptValue& e = controlStack_[controlTop_--];
        if (e.compareText("OPTION") == 0) {
            WordList words;
            words.split(script->text(e.index));
            char kind[Script::kMaxInstructionLength + 1];
            char value[Script::kMaxInstructionLength + 1];
            // kind and value are copied into local buffers before patch replaces the text of this
            // same instruction.
            copyText(kind, sizeof kind, words.word(1));
            copyText(value, sizeof value, words.word(4));
            if (random) {
                // A random select's value is rewritten as its cumulative probability from pass 1.
                patch(script, e.index, "OPTION %s %d %d %f", kind, next, x,
                      static_cast<double>(e.floatValue));
            } else {
                patch(script, e.index, "OPTION %s %d %d %s", kind, next, x, value);
            }
            next = e.index + 1;
            ++options;
        } else if (e.compareText("SELECT") == 0) {
            WordList words;
            words.split(script->text(e.index));
            char mode[Script::kMaxInstructionLength + 1];
            char name[Script::kMaxInstructionLength + 1];
            copyText(mode, sizeof mode, words.word(4));
            copyText(name, sizeof name, words.word(5));
            // Mode and name are kept: RANDOM 0, SEQ _SELECTn or VALUE 0.
            patch(script, e.index, "SELECT %d %d %d %s %s", options, next, x, mode, name);
            return 0;
        } else {
            // An entry other than OPTION or SELECT stops the loop, and an error is reported.
            break;
        }
    }
    error("ENDSELECT with no SELECT. Line %d:%s", tokenizer_.lineNumber(), tokenizer_.currentLine());
    return -1;
}

// Returns 1 when the expression pushed a value, 0 when it was empty and -1 on an error that stops
// compilation.
int ScriptManager::compileExpression(Script* script, ScriptValue& terminator) {
    // Every operator and parenthesis nests one level deeper; a bound keeps a
    // hostile file from exhausting the program's stack.
    if (expressionDepth_ >= kMaxExpressionDepth) {
        error("[10.3]Expression too deep, line %d col %d (%s)", tokenizer_.lineNumber(), lastTokenColumn_,
              tokenizer_.currentLine());
        skipRestOfLine();
        return -1;
    }
    // The depth counter is restored on every return path of the body, the error paths included.
    ++expressionDepth_;
    int r = compileExpressionBody(script, terminator);
    --expressionDepth_;
    return r;
}

// There is no precedence. Each binary operator compiles the whole rest of the expression up to a
// terminator as its right operand, then emits itself, so 2 * 3 + 4 emits 2, 3, 4, +, * and gives
// 14, and a - b - c computes a - (b - c).
int ScriptManager::compileExpressionBody(Script* script, ScriptValue& terminator) {
    int operand = 0;
    int pushed = 0;
    int pending = 0;
    ScriptValue t;
    for (;;) {
        if (!pending) {
            if (readToken(t) == -1) return -1;
        }
        pending = 0;
        if (t.kind == SV_INT) {
            emit(script, lastTokenLine_, "PUSHVAL INT %d", t.intValue);
            operand = 1;
            pushed = 1;
        } else if (t.kind == SV_FLOAT) {
            emit(script, lastTokenLine_, "PUSHVAL FLOAT %f", static_cast<double>(t.floatValue));
            operand = 1;
            pushed = 1;
        } else if (t.kind == SV_STRING) {
            emit(script, lastTokenLine_, "PUSHVAL STRING \"%s\"", t.textOf());
            operand = 1;
            pushed = 1;
        } else if (t.kind == SV_IDENT) {
            ScriptValue next;
            // An identifier needs one token of look-ahead. A '(' makes it a call whose result is
            // pushed; any other token is kept as pending for the next turn of the loop.
            if (readToken(next) == -1) return -1;
            if (isSymbol(next, "(")) {
                if (compileCall(script, t, 1) == -1) return -1;
            } else {
                // t.line is used because lastTokenLine_ now belongs to the look-ahead token.
                emit(script, t.line, "PUSHVAL IDENT %s", t.textOf());
                t = std::move(next);
                pending = 1;
            }
            operand = 1;
            pushed = 1;
        } else if (isSymbol(t, ",") || isSymbol(t, ")") || isSymbol(t, ";")) {
            // The terminator ends this level and is handed back, so the caller decides whether
            // ',', ')' or ';' is acceptable.
            terminator = std::move(t);
            return pushed;
        } else if (isSymbol(t, "(")) {
            ScriptValue inner;
            // A parenthesised group reads up to its own ')' and counts as one operand; that inner
            // terminator is dropped.
            int r = compileExpression(script, inner);
            if (r == -1) return -1;
            if (r == 1) pushed = 1;
            operand = 1;
        } else if (isSymbol(t, "+") || isSymbol(t, "-")) {
            const char op = t.textOf()[0];
            int r = compileExpression(script, terminator);
            if (r == -1) return -1;
            // With no operand before it, the sign is unary, so -x emits x and then STACKOP1 -.
            if (operand == 1) {
                emit(script, lastTokenLine_, "STACKOP2 %c", op);
            } else {
                emit(script, lastTokenLine_, "STACKOP1 %c", op);
            }
            return (pushed || r == 1) ? 1 : 0;
        } else if (isSymbol(t, "*") || isSymbol(t, "/") || isSymbol(t, "==") || isSymbol(t, ">") ||
                   isSymbol(t, ">=") || isSymbol(t, "<") || isSymbol(t, "<=")) {
            char op[4];
            copyText(op, sizeof op, t.textOf());
            int r = compileExpression(script, terminator);
            if (r == -1) return -1;
            // These operators have no unary form, so a missing left operand stops compilation.
            if (operand != 1) {
                error("[10.2]Expression Error in '%s', line %d col %d (%s)", op, terminator.line,
                      terminator.column, tokenizer_.currentLine());
                skipRestOfLine();
                return -1;
            }
            if (op[0] == '*' || op[0] == '/') {
                emit(script, lastTokenLine_, "STACKOP2 %c", op[0]);
            } else {
                emit(script, lastTokenLine_, "STACKOP2 '%s'", op);
            }
            return 1;
        } else {
            error("[10.1]Unknown Token (%s), line %d col %d (%s)", t.textOf(), t.line, t.column,
                  tokenizer_.currentLine());
            skipRestOfLine();
            return -1;
        }
    }
}

int ScriptManager::compileCall(Script* script, const ScriptValue& nameToken, int pushResult) {
    int n = 0;
    ScriptValue terminator;
    // Each argument is one expression ended by ',' or ')'. Empty ones are not counted, so f()
    // gives n = 0.
    do {
        int r = compileExpression(script, terminator);
        if (r == -1) return -1;
        if (r == 1) ++n;
    } while (isSymbol(terminator, ","));
    if (!isSymbol(terminator, ")")) {
        skipRestOfLine();
        error("[20.3]Syntax Error in line %d (%s)", tokenizer_.lineNumber(), tokenizer_.currentLine());
        return -1;
    }
    const char* name = nameToken.textOf();
    // CALLFUNC follows the pushed arguments, and POP n removes them afterwards. For example, x =
    // f(1, 2) compiles to PUSHVAL INT 1, PUSHVAL INT 2, CALLFUNC f, POP 2, PUSHACC, POPACC, ACCTO
    // x.
    emit(script, nameToken.line, "CALLFUNC %s", name);
    char signature[FunctionProvider::kSignatureSize];
    if (querySignature(name, signature) == -1) {
        error("[20.1] %s not a function in line %d:%s", name, tokenizer_.lineNumber(),
              tokenizer_.currentLine());
        // An unknown function is reported, but its call and argument pop are still emitted.
        if (n > 0) emit(script, lastTokenLine_, "POP %d", n);
    } else {
        int length = static_cast<int>(std::strlen(signature));
        // The signature's length is taken as the parameter count; a mismatch is counted as an
        // error, but the call is still compiled.
        if (length != n) {
            error("[20.2]Function %s takes %d params, not %d (%d:%s)", name, length, n,
                  tokenizer_.lineNumber(), tokenizer_.currentLine());
        }
        if (n > 0) emit(script, lastTokenLine_, "POP %d", n);
    }
    // Inside an expression, PUSHACC puts the accumulator on the stack as the call's operand.
    if (pushResult) emit(script, lastTokenLine_, "PUSHACC");
    return 0;
}
