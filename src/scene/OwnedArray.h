#pragma once
// A heap array of plain records with its count, for the scene's fixed-layout
// tables. Resizing never throws: a failed allocation leaves the array empty.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

template <typename T> class OwnedArray {
    static_assert(std::is_trivially_copyable<T>::value, "plain records only");
    // The count lives in a header in front of the elements, so an empty
    // array is one null pointer: meshes hold several arrays each, and a scene
    // may hold a great many empty meshes.
    struct alignas(16) Header {
        int count;
    };
    static_assert(alignof(T) <= alignof(Header), "elements aligned as the header");

  public:
    OwnedArray() = default;
    OwnedArray(const OwnedArray&) = delete;
    OwnedArray& operator=(const OwnedArray&) = delete;
    ~OwnedArray() { release(); }

    // Reallocates only when the count changes; new elements are zeroed.
    // Returns 0, or -1 (and an empty array) when the memory cannot be had.
    int resize(int n) {
        if (n == count()) return 0;
        release();
        if (n <= 0) return n == 0 ? 0 : -1;
        if (static_cast<size_t>(n) > (SIZE_MAX - sizeof(Header)) / sizeof(T)) return -1;
        void* block = std::calloc(1, sizeof(Header) + sizeof(T) * static_cast<size_t>(n));
        if (!block) return -1;
        static_cast<Header*>(block)->count = n;
        data_ = reinterpret_cast<T*>(static_cast<char*>(block) + sizeof(Header));
        return 0;
    }
    void clear() { resize(0); }
    int copyFrom(const OwnedArray& other) {
        if (&other == this) return 0;
        if (resize(other.count()) != 0) return -1;
        if (data_) std::memcpy(data_, other.data_, sizeof(T) * static_cast<size_t>(count()));
        return 0;
    }
    // Keeps the first n elements (n <= count) without reallocating.
    void truncate(int n) {
        if (n < 0) n = 0;
        if (n < count()) header()->count = n;
        if (count() == 0) release();
    }
    int count() const { return data_ ? header()->count : 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](int i) { return data_[i]; }
    const T& operator[](int i) const { return data_[i]; }

  private:
    Header* header() const {
        return reinterpret_cast<Header*>(reinterpret_cast<char*>(data_) - sizeof(Header));
    }
    void release() {
        if (data_) std::free(header());
        data_ = nullptr;
    }
    T* data_ = nullptr;
};
