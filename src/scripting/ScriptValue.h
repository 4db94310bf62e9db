#pragma once
// The tagged value of the scripting system: a token read from a script, a slot
// of the machine's stack, a variable, an accumulator, a built-in's argument or
// result. Numbers and text are independent fields: setting one never clears
// the other, so an INT token keeps the digits it was read from.

enum ScriptKind { SV_NULL = 0, SV_INT = 1, SV_FLOAT = 2, SV_STRING = 3, SV_IDENT = 4, SV_SYMBOL = 5 };

// Truncates toward zero. A value outside the int range (or NaN) gives INT_MIN,
// which is what the processor's truncating conversion gives there too.
inline int truncateToInt(double value) {
    // NaN fails both comparisons.
    if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int>(value);
    return -2147483647 - 1;
}

// truncateToInt for a float: the same result without widening to double.
// Every float in [-2^31, 2^31) lies inside the double bounds above and the
// next float out, -2^31 - 256, lies outside them.
inline int truncateFloatToInt(float value) {
    // NaN fails both comparisons.
    if (value >= -2147483648.0f && value < 2147483648.0f) return static_cast<int>(value);
    return -2147483647 - 1;
}

// A decimal integer as the C library reads it: leading blanks, optional sign,
// digits; anything else ends the number. Out-of-range text wraps the way a
// 64-bit long converted to int does, never undefined behaviour.
int readDecimalInt(const char* text);

class ScriptValue {
  public:
    int index = 0;
    int line = 0;
    int column = 0;
    int kind = SV_NULL;
    int intValue = 0;
    float floatValue = 0.0f;

    ScriptValue() = default;
    ScriptValue(const ScriptValue& other);
    ScriptValue(ScriptValue&& other) noexcept;
    ScriptValue& operator=(const ScriptValue& other);
    ScriptValue& operator=(ScriptValue&& other) noexcept;
    ~ScriptValue();

    // Replaces the text by a copy of s (none when s is null) and makes the value a STRING.
    void setText(const char* s);
    // Replaces the text without touching the kind.
    void assignText(const char* s);
    // Replaces the text by the first length bytes of s (kind unchanged).
    void assignText(const char* s, int length);
    void setInt(int i) {
        intValue = i;
        floatValue = static_cast<float>(i);
        kind = SV_INT;
    }
    void setFloat(float f) {
        floatValue = f;
        intValue = truncateFloatToInt(f);
        kind = SV_FLOAT;
    }
    // What copyTo gives from a value with no text at index, line and column
    // 0: the text is released and the numbers and kind taken.
    void setNumbers(int k, int i, float f) {
        if (text_) releaseText();
        index = line = column = 0;
        kind = k;
        intValue = i;
        floatValue = f;
    }
    void clearKind() { kind = SV_NULL; }
    // Every field to its new-value state; the text is released.
    void clear();

    // target receives every field and its own copy of the text. -1 when target
    // is null or the copy cannot be allocated (the target then has no text).
    int copyTo(ScriptValue* target) const {
        if (target && !text_ && !target->text_) {
            // Numbers only: nothing to allocate or release.
            target->index = index;
            target->line = line;
            target->column = column;
            target->kind = kind;
            target->intValue = intValue;
            target->floatValue = floatValue;
            return 0;
        }
        return copyWithText(target);
    }

    const char* textOf() const { return text_ ? text_ : ""; }
    bool hasText() const { return text_ != nullptr; }
    int intOf() const { return intValue; }
    float floatOf() const { return floatValue; }
    const char* kindName() const;
    // Case-insensitive comparison of the text with s; 0 when equal, -1 without text.
    int compareText(const char* s) const;

  private:
    void releaseText();
    int copyWithText(ScriptValue* target) const;
    char* text_ = nullptr;
};
