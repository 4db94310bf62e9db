#pragma once
// Time-sorted key lists that yield a value at any time by linear
// interpolation. The TVF reader fills them through the small virtual
// interface of KeyList without knowing the concrete list type.
#include "base/Vec3.h"

constexpr int kKeyValueVec3 = 0x40000000;
constexpr int kKeyValueFloat = 0x40000001;
constexpr int kInterpolationLinear = 0x40000000;

class KeyList {
  public:
    KeyList() = default;
    KeyList(const KeyList&) = delete;
    KeyList& operator=(const KeyList&) = delete;

    // Copies one raw key of `size` bytes into key `index`, only while the
    // list is linear and `size` is the list's key size. Returns 0.
    virtual int setKey(int index, const void* bytes, int size) = 0;
    // Drops every key; allocates keyCount keys when the interpolation is linear.
    virtual int prepare(int interpolation, int keyCount) = 0;
    virtual int valueType() const = 0;
    virtual int interpolation() const { return interpolation_; }
    // Times of the first and last key; both 0 when empty or not linear.
    virtual void timeRange(float* first, float* last) const = 0;
    virtual ~KeyList() = default;

    int count() const { return count_; }
    bool hasKeys() const { return count_ > 0; }
    virtual int keySize() const = 0;

  protected:
    int count_ = 0;
    int interpolation_ = 0;
};

struct Vec3Key {
    float time;
    Vec3 value;
};

struct FloatKey {
    float time;
    float value;
};

// The key storage both list types share: raw keys of one struct type in a
// malloc'd array, so the reader can fill them byte for byte.
template <typename Key, int kValueType> class KeyArrayList : public KeyList {
  public:
    ~KeyArrayList() override;
    int setKey(int index, const void* bytes, int size) override;
    int prepare(int interpolation, int keyCount) override;
    int valueType() const override { return kValueType; }
    void timeRange(float* first, float* last) const override;
    int keySize() const override { return static_cast<int>(sizeof(Key)); }
    const Key* keys() const { return keys_; }

  protected:
    Key* keys_ = nullptr;
};

class Vec3KeyList : public KeyArrayList<Vec3Key, kKeyValueVec3> {
  public:
    // The value at `time`; -1 when the list is empty. A list that is not
    // linear leaves `out` unchanged.
    int evaluate(double time, Vec3* out) const;
    // The value of key `index`, clamped to the first and last key; -1 when empty.
    int getKey(int index, Vec3* out) const;
    // Appends the keys of `other`, each shifted by timeOffset seconds.
    // -1 when the new array cannot be had (this list is then unchanged).
    int append(const Vec3KeyList& other, double timeOffset);
};

class FloatKeyList : public KeyArrayList<FloatKey, kKeyValueFloat> {
  public:
    // The value at `time`; -1 when empty. A list that is not linear gives 0.
    int evaluate(double time, float* out) const;
};
