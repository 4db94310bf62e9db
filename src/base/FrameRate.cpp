/*
 * Parses frame-rate text into a reduced rate/scale fraction. The text may be a fraction "A/B", a
 * decimal, or a whole number. Decimals close to a 1000/1001 television rate snap to that rate. The
 * result must lie between low and high frames per second and fit an int.
 */
#include "base/FrameRate.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {
// Euclid's algorithm. It is called with rate and scale both at least 1, so it returns their
// positive greatest common divisor.
int64_t greatestDivisor(int64_t a, int64_t b) {
    while (b != 0) {
        const int64_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// Digits only, at most `most` of them, at least one.
bool readDigits(const char* from, const char* to, size_t most, int64_t* value) {
    const size_t n = static_cast<size_t>(to - from);
    // At most 9 digits keeps every value below 10^9, so later int64 products cannot overflow.
    if (n == 0 || n > most) return false;
    int64_t v = 0;
    for (const char* p = from; p < to; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
    }
    *value = v;
    return true;
}
} // namespace

bool FrameRate::parse(const char* text, int low, int high, FrameRate* out) {
    if (!text || !out || low < 1 || high < low) return false;
    const char* end = text + std::strlen(text);
    int64_t rate = 0, scale = 1;
    if (const char* slash = std::strchr(text, '/')) {
        if (!readDigits(text, slash, 9, &rate) || !readDigits(slash + 1, end, 9, &scale) || scale == 0)
            return false;
    } else if (const char* point = std::strchr(text, '.')) {
        int64_t whole = 0, part = 0;
        if (!readDigits(text, point, 9, &whole)) return false;
        const char* digits = point + 1;
        if (!readDigits(digits, end, 3, &part)) return false;
        // tenths becomes 10 raised to the number of decimal places. For "12.5": whole 12, part 5,
        // tenths 10, rate 125, scale 10, which reduces to 25/2.
        int64_t tenths = 1;
        for (const char* p = digits; p < end; ++p)
            tenths *= 10;
        rate = whole * tenths + part;
        scale = tenths;
        const double value = static_cast<double>(rate) / static_cast<double>(scale);
        for (int n : {24, 30, 48, 60, 120}) {
            // For "29.97" the value is within 0.01 of 30 x 1000/1001 = 29.97003, so it becomes
            // 30000/1001. "23.976" likewise becomes 24000/1001.
            if (std::fabs(value - n * 1000.0 / 1001.0) < 0.01) {
                rate = n * 1000;
                scale = 1001;
                break;
            }
        }
    } else if (!readDigits(text, end, 9, &rate)) {
        return false;
    }
    if (rate == 0) return false;
    const int64_t d = greatestDivisor(rate, scale);
    rate /= d;
    scale /= d;
    // Both sides in whole numbers: low <= rate / scale <= high.
    if (rate < static_cast<int64_t>(low) * scale || rate > static_cast<int64_t>(high) * scale) return false;
    if (rate > 2000000000 || scale > 2000000000) return false;
    out->rate = static_cast<int>(rate);
    out->scale = static_cast<int>(scale);
    return true;
}
