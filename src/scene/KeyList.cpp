/*
 * Implements storage and linear evaluation of key lists. prepare clears the array and, for linear
 * interpolation, allocates keyCount zeroed keys, and setKey then copies raw keys into place.
 * evaluate finds the surrounding pair with findSegment and blends it, clamping before the first
 * and after the last key. Both concrete key types are instantiated here.
 */
#include "scene/KeyList.h"

#include <cstdlib>
#include <cstring>

namespace {

// Finds the segment that holds `time` and its blend factor. The quotient is
// taken in double and rounded to float before the blend. Returns the index of
// the key to blend from, or -1 for before the first key, or n for after the
// last. Equal neighbouring times give the later key's segment start, so a
// zero-length segment is never divided by.
template <typename Key> int findSegment(const Key* keys, int n, double time, float* u) {
    if (time < keys[0].time) return -1;
    if (time > keys[n - 1].time) return n;
    // The pairs are scanned from the start. Example: with keys at 0, 2 and 4 and time 3, the
    // result is i = 1 and u = (3 - 2) / (4 - 2) = 0.5.
    for (int i = 0; i + 1 < n; ++i) {
        const double t0 = keys[i].time, t1 = keys[i + 1].time;
        if (t0 <= time && time <= t1) {
            const double span = t1 - t0;
            *u = span > 0.0 ? static_cast<float>((time - t0) / span) : 0.0f;
            return i;
        }
    }
    // Unsorted keys: fall back to the last value rather than reading past the array.
    return n;
}

} // namespace

static_assert(sizeof(Vec3Key) == 16 && sizeof(FloatKey) == 8, "keys are read from the file byte for byte");

template <typename Key, int kValueType> KeyArrayList<Key, kValueType>::~KeyArrayList() {
    std::free(keys_);
}

template <typename Key, int kValueType>
int KeyArrayList<Key, kValueType>::setKey(int index, const void* bytes, int size) {
    // Keys are accepted only after prepare has set linear interpolation, and only at indices
    // prepare allocated.
    if (interpolation_ != kInterpolationLinear || size != static_cast<int>(sizeof(Key)) || !bytes) return 0;
    if (index < 0 || index >= count_) return 0;
    std::memcpy(&keys_[index], bytes, sizeof(Key));
    return 0;
}

template <typename Key, int kValueType>
int KeyArrayList<Key, kValueType>::prepare(int interpolation, int keyCount) {
    std::free(keys_);
    keys_ = nullptr;
    count_ = 0;
    // A non-linear request leaves the list empty and keeps the previous interpolation_, yet still
    // returns 0.
    if (interpolation != kInterpolationLinear) return 0;
    interpolation_ = interpolation;
    if (keyCount > 0) {
        keys_ = static_cast<Key*>(std::calloc(static_cast<size_t>(keyCount), sizeof(Key)));
        // If calloc fails, count_ stays 0, so the list reads as empty and setKey ignores every
        // index.
        if (keys_) count_ = keyCount;
    }
    return 0;
}

template <typename Key, int kValueType>
void KeyArrayList<Key, kValueType>::timeRange(float* first, float* last) const {
    float a = 0.0f, b = 0.0f;
    if (count_ > 0 && interpolation_ == kInterpolationLinear) {
        a = keys_[0].time;
        b = keys_[count_ - 1].time;
    }
    if (first) *first = a;
    if (last) *last = b;
}

template class KeyArrayList<Vec3Key, kKeyValueVec3>;
template class KeyArrayList<FloatKey, kKeyValueFloat>;

int Vec3KeyList::evaluate(double time, Vec3* out) const {
    if (count_ <= 0) return -1;
    if (interpolation_ != kInterpolationLinear || !out) return 0;
    float u = 0.0f;
    const int i = findSegment(keys_, count_, time, &u);
    // findSegment gives -1 or count_ at the ends, so both ends clamp to a boundary key; with a
    // single key, every time yields that key's value.
    if (i < 0) {
        *out = keys_[0].value;
    } else if (i >= count_ - 1) {
        *out = keys_[count_ - 1].value;
    } else {
        const Vec3& a = keys_[i].value;
        const Vec3& b = keys_[i + 1].value;
        // Example: a = (0, 0, 0), b = (4, 2, 0) and u = 0.25 give (1, 0.5, 0).
        out->x = a.x + u * (b.x - a.x);
        out->y = a.y + u * (b.y - a.y);
        out->z = a.z + u * (b.z - a.z);
    }
    return 0;
}

int Vec3KeyList::getKey(int index, Vec3* out) const {
    if (count_ <= 0) return -1;
    if (index < 0) index = 0;
    if (index >= count_) index = count_ - 1;
    if (out) *out = keys_[index].value;
    return 0;
}

int Vec3KeyList::append(const Vec3KeyList& other, double timeOffset) {
    const long total = static_cast<long>(count_) + other.count_;
    // An empty other returns before any allocation, so keys_ is left as it was.
    if (other.count_ <= 0) return 0;
    auto* merged = static_cast<Vec3Key*>(std::malloc(static_cast<size_t>(total) * sizeof(Vec3Key)));
    if (!merged) return -1;
    if (count_ > 0) std::memcpy(merged, keys_, static_cast<size_t>(count_) * sizeof(Vec3Key));
    for (int i = 0; i < other.count_; ++i) {
        merged[count_ + i] = other.keys_[i];
        // Only the time is shifted, summed in double and then narrowed to float.
        merged[count_ + i].time = static_cast<float>(other.keys_[i].time + timeOffset);
    }
    std::free(keys_);
    keys_ = merged;
    count_ = static_cast<int>(total);
    return 0;
}

int FloatKeyList::evaluate(double time, float* out) const {
    // A non-linear list writes 0 and reports -1 only when empty, before the linear checks run.
    if (interpolation_ != kInterpolationLinear) {
        if (out) *out = 0.0f;
        return count_ <= 0 ? -1 : 0;
    }
    if (count_ <= 0) return -1;
    if (!out) return 0;
    float u = 0.0f;
    const int i = findSegment(keys_, count_, time, &u);
    if (i < 0) {
        *out = keys_[0].value;
    } else if (i >= count_ - 1) {
        *out = keys_[count_ - 1].value;
    } else {
        *out = keys_[i].value + u * (keys_[i + 1].value - keys_[i].value);
    }
    return 0;
}
