// The work arrays of the intersection's stages: a zero-filled array and a growable one, both
// over the polygon routines' heap, so that the allocation seam of the tests sees every block.
#pragma once

#include "KtHxmExport/polygon/PolygonLibrary.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

namespace polyboolean {

// A zero-filled array from PolyCalloc, freed when it goes out of scope.  An array allocated
// again keeps its block when that is large enough (and is zero-filled again), so that the
// phases and rounds of one operation do not give memory back and take it again.
template <typename T>
class PolyArray {
public:
    PolyArray() = default;
    PolyArray(const PolyArray&) = delete;
    PolyArray& operator=(const PolyArray&) = delete;
    ~PolyArray() { PolyFree(&data_); }

    bool Allocate(std::size_t count)
    {
        if (data_ != nullptr && count <= capacity_) {
            std::fill(data_, data_ + count, T{});
            return true;
        }
        PolyFree(&data_);
        capacity_ = 0;
        data_ = static_cast<T*>(PolyCalloc(sizeof(T), count));
        if (data_ == nullptr) {
            return false;
        }
        capacity_ = count;
        return true;
    }
    // As Allocate, but the items are left as they are: for arrays whose items are written before
    // they are read, which need not be filled twice.
    bool AllocateUnfilled(std::size_t count)
    {
        if (data_ != nullptr && count <= capacity_) {
            return true;
        }
        PolyFree(&data_);
        capacity_ = 0;
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
            return false;
        }
        data_ = static_cast<T*>(PolyRealloc(nullptr, std::max<std::size_t>(count, 1) * sizeof(T)));
        if (data_ == nullptr) {
            return false;
        }
        capacity_ = count;
        return true;
    }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T* Get() { return data_; }
    T* Release()
    {
        T* data = data_;
        data_ = nullptr;
        capacity_ = 0;
        return data;
    }

private:
    T* data_ = nullptr;
    std::size_t capacity_ = 0;
};

// A growable array over PolyRealloc; Push gives false when memory runs out.
template <typename T>
class PolyVector {
public:
    PolyVector() = default;
    PolyVector(const PolyVector&) = delete;
    PolyVector& operator=(const PolyVector&) = delete;
    ~PolyVector() { PolyFree(&data_); }

    bool Push(const T& item)
    {
        if (size_ == capacity_ && !Reserve(capacity_ == 0 ? 16 : 2 * capacity_)) {
            return false;
        }
        data_[size_++] = item;
        return true;
    }
    // Room for capacity items without growing; false when out of memory.
    bool Reserve(std::size_t capacity)
    {
        if (capacity <= capacity_) {
            return true;
        }
        if (capacity > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
            return false;
        }
        void* grown = PolyRealloc(data_, capacity * sizeof(T));
        if (grown == nullptr) {
            return false;
        }
        data_ = static_cast<T*>(grown);
        capacity_ = capacity;
        return true;
    }
    // Makes it hold count items, those beyond the old size left as they are (to be written
    // before they are read); false when out of memory.
    bool ResizeUnfilled(std::size_t count)
    {
        if (!Reserve(count)) {
            return false;
        }
        size_ = count;
        return true;
    }
    void Clear() { size_ = 0; }
    // Exchanges the items and the room of the two.
    void Swap(PolyVector* other)
    {
        std::swap(data_, other->data_);
        std::swap(size_, other->size_);
        std::swap(capacity_, other->capacity_);
    }
    std::size_t Size() const { return size_; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace polyboolean
