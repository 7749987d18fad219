#pragma once
// ComPtr: owns one reference on an interface and releases it on destruction.
#include "platform/com/Interfaces.h"

#include <utility>

namespace platform::com {

template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Adds a reference (use Attach to take over one that the pointer already carries).
    explicit ComPtr(T* p) : m_p(p) { if (m_p) m_p->AddRef(); }
    ComPtr(const ComPtr& other) : ComPtr(other.m_p) {}
    ComPtr(ComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept { std::swap(m_p, other.m_p); return *this; }
    ~ComPtr() { Reset(); }

    static ComPtr Attach(T* p) { ComPtr r; r.m_p = p; return r; }
    T* Detach() { return std::exchange(m_p, nullptr); }
    void Reset() { if (T* p = std::exchange(m_p, nullptr)) p->Release(); }
    // Releases what is held and gives the address for an out-parameter.
    T** Put() { Reset(); return &m_p; }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    // QueryInterface for another interface; empty when the object does not answer it.
    template <typename U>
    ComPtr<U> As(REFIID iid) const {
        ComPtr<U> r;
        if (m_p && FAILED(m_p->QueryInterface(iid, r.PutVoid())))
            r.Reset();
        return r;
    }

private:
    T* m_p = nullptr;
};

} // namespace platform::com
