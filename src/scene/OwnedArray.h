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
    int resize(int n) { return reallocate(n, true); }
    void clear() { resize(0); }
    int copyFrom(const OwnedArray& other) {
        if (&other == this) return 0;
        // Every element is overwritten, so a new block need not be zeroed first.
        if (reallocate(other.count(), false) != 0) return -1;
        if (block_) std::memcpy(data(), other.data(), sizeof(T) * static_cast<size_t>(count()));
        return 0;
    }
    // Keeps the first n elements (n <= count) without reallocating.
    void truncate(int n) {
        if (n < 0) n = 0;
        if (n < count()) block_->count = n;
        if (count() == 0) release();
    }
    int count() const { return block_ ? block_->count : 0; }
    // The elements follow the header in one block.
    T* data() { return block_ ? reinterpret_cast<T*>(block_ + 1) : nullptr; }
    const T* data() const { return block_ ? reinterpret_cast<const T*>(block_ + 1) : nullptr; }
    T& operator[](int i) { return data()[i]; }
    const T& operator[](int i) const { return data()[i]; }

  private:
    int reallocate(int n, bool zeroed) {
        if (n == count()) return 0;
        release();
        if (n <= 0) return n == 0 ? 0 : -1;
        if (static_cast<size_t>(n) > (SIZE_MAX - sizeof(Header)) / sizeof(T)) return -1;
        const size_t bytes = sizeof(Header) + sizeof(T) * static_cast<size_t>(n);
        void* block = zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
        if (!block) return -1;
        block_ = static_cast<Header*>(block);
        block_->count = n;
        return 0;
    }
    void release() {
        std::free(block_);
        block_ = nullptr;
    }
    Header* block_ = nullptr;
};
