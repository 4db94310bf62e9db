#pragma once
// A heap array of plain records with its count, for the scene's fixed-layout
// tables. Resizing never throws: a failed allocation leaves the array empty.
#include <cstdlib>
#include <cstring>
#include <type_traits>

template <typename T> class OwnedArray {
    static_assert(std::is_trivially_copyable<T>::value, "plain records only");

  public:
    OwnedArray() = default;
    OwnedArray(const OwnedArray&) = delete;
    OwnedArray& operator=(const OwnedArray&) = delete;
    ~OwnedArray() { std::free(data_); }

    // Reallocates only when the count changes; new elements are zeroed.
    // Returns 0, or -1 (and an empty array) when the memory cannot be had.
    int resize(int n) {
        if (n == count_) return 0;
        std::free(data_);
        data_ = nullptr;
        count_ = 0;
        if (n <= 0) return n == 0 ? 0 : -1;
        data_ = static_cast<T*>(std::calloc(static_cast<size_t>(n), sizeof(T)));
        if (!data_) return -1;
        count_ = n;
        return 0;
    }
    void clear() { resize(0); }
    int copyFrom(const OwnedArray& other) {
        if (&other == this) return 0;
        if (resize(other.count_) != 0) return -1;
        if (count_ > 0) std::memcpy(data_, other.data_, sizeof(T) * static_cast<size_t>(count_));
        return 0;
    }
    // Keeps the first n elements (n <= count) without reallocating.
    void truncate(int n) {
        if (n < 0) n = 0;
        if (n < count_) count_ = n;
        if (count_ == 0) {
            std::free(data_);
            data_ = nullptr;
        }
    }
    int count() const { return count_; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](int i) { return data_[i]; }
    const T& operator[](int i) const { return data_[i]; }

  private:
    T* data_ = nullptr;
    int count_ = 0;
};
