/*
 * Implements the owned text of a script value and the decimal reading of integer tokens. Each
 * value holds its own heap copy of its text: copies duplicate it, moves hand the pointer over, and
 * clearing or reassigning frees it. A failed allocation leaves a value without text instead of
 * throwing.
 */
#include "scripting/ScriptValue.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/TextHelpers.h"

int readDecimalInt(const char* text) {
    if (!text) return 0;
    const char* p = text;
    // Blanks are the space and the control characters tab through carriage return, the set isspace
    // accepts in the C locale.
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Accumulate in unsigned 64-bit arithmetic, saturating like strtol does on
    // a 64-bit long, then narrow with wrap-around.
    unsigned long long acc = 0;
    bool saturated = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (!saturated) {
            acc = acc * 10 + static_cast<unsigned>(*p - '0');
            if (acc > static_cast<unsigned long long>(LLONG_MAX)) saturated = true;
        }
    }
    long long value;
    if (saturated) {
        value = negative ? LLONG_MIN : LLONG_MAX;
    } else {
        value = negative ? -static_cast<long long>(acc) : static_cast<long long>(acc);
    }
    // Only the low 32 bits survive: 4294967297 gives 1, and a saturated LLONG_MAX gives -1.
    return static_cast<int>(static_cast<unsigned int>(static_cast<unsigned long long>(value)));
}

namespace {
// Copies exactly n bytes and terminates them, so s need not be terminated within n; null when the
// allocation fails.
char* duplicate(const char* s, size_t n) {
    char* copy = new (std::nothrow) char[n + 1];
    if (!copy) return nullptr;
    std::memcpy(copy, s, n);
    copy[n] = '\0';
    return copy;
}
} // namespace

ScriptValue::ScriptValue(const ScriptValue& other) {
    other.copyTo(this);
}

ScriptValue::ScriptValue(ScriptValue&& other) noexcept
    : index(other.index), line(other.line), column(other.column), kind(other.kind), intValue(other.intValue),
      floatValue(other.floatValue), text_(other.text_) {
    // The source loses its pointer, so only the new value frees the text.
    other.text_ = nullptr;
}

ScriptValue& ScriptValue::operator=(const ScriptValue& other) {
    if (this != &other) other.copyTo(this);
    return *this;
}

ScriptValue& ScriptValue::operator=(ScriptValue&& other) noexcept {
    if (this != &other) {
        // The target's own text is freed before it takes over other's, or it would leak.
        delete[] text_;
        index = other.index;
        line = other.line;
        column = other.column;
        kind = other.kind;
        intValue = other.intValue;
        floatValue = other.floatValue;
        text_ = other.text_;
        other.text_ = nullptr;
    }
    return *this;
}

ScriptValue::~ScriptValue() {
    delete[] text_;
}

void ScriptValue::assignText(const char* s) {
    delete[] text_;
    // A null s leaves the value without text, which textOf reads as empty.
    text_ = s ? duplicate(s, std::strlen(s)) : nullptr;
}

void ScriptValue::assignText(const char* s, int length) {
    delete[] text_;
    // A negative length is treated like a null s.
    text_ = (s && length >= 0) ? duplicate(s, static_cast<size_t>(length)) : nullptr;
}

void ScriptValue::setText(const char* s) {
    assignText(s);
    kind = SV_STRING;
}

void ScriptValue::clear() {
    delete[] text_;
    text_ = nullptr;
    index = line = column = 0;
    kind = SV_NULL;
    intValue = 0;
    floatValue = 0.0f;
}

void ScriptValue::releaseText() {
    delete[] text_;
    text_ = nullptr;
}

int ScriptValue::copyWithText(ScriptValue* target) const {
    if (!target) return -1;
    // Copying to itself must stop here, because the steps below free the target's text before
    // reading this one's, which is the same buffer.
    if (target == this) return 0;
    target->index = index;
    target->line = line;
    target->column = column;
    target->kind = kind;
    target->intValue = intValue;
    target->floatValue = floatValue;
    delete[] target->text_;
    target->text_ = nullptr;
    if (text_) {
        target->text_ = duplicate(text_, std::strlen(text_));
        // On allocation failure the numbers and kind are already copied; only the text is missing.
        if (!target->text_) return -1;
    }
    return 0;
}

const char* ScriptValue::kindName() const {
    switch (kind) {
    case SV_INT:
        return "INT";
    case SV_FLOAT:
        return "FLOAT";
    case SV_STRING:
        return "STRING";
    case SV_IDENT:
        return "IDENT";
    case SV_SYMBOL:
        return "SYMBOL";
    default:
        return "NULL";
    }
}

int ScriptValue::compareText(const char* s) const {
    // A value without text compares as less, whatever s is.
    if (!text_) return -1;
    return compareNoCase(text_, s);
}
