#pragma once
// A host version as major and minor number, and the thresholds that the model classes compare
// the connected host's version with.
#include <cstdint>

class CVersionInfo {
public:
    CVersionInfo(uint32_t major = 0, uint32_t minor = 0) : m_major(major), m_minor(minor) {}
    // From the two halves of the host's 32-bit version value (each zero-extended).
    CVersionInfo(uint16_t major, uint16_t minor) : m_major(major), m_minor(minor) {}
    // Splits the host's version value: major in the high 16 bits, minor in the low 16 bits.
    static CVersionInfo FromHostValue(int32_t value);
    virtual ~CVersionInfo() = default;
    CVersionInfo(const CVersionInfo&) = default;
    CVersionInfo& operator=(const CVersionInfo&) = default;

    uint32_t GetMajor() const { return m_major; }
    uint32_t GetMinor() const { return m_minor; }

    // "At least": (major, minor) compared in that order, so 9.0 is at least 8.5.
    bool operator>=(const CVersionInfo& other) const;
    bool operator==(const CVersionInfo& other) const = default;

private:
    uint32_t m_major;
    uint32_t m_minor;
};

// Rooms write their DIN 277 properties from host 7.0 on.
extern const CVersionInfo g_HostVersion7;
// Geodetic points and wall layers exist from host 8.0 on.
extern const CVersionInfo g_HostVersion8;

// The version of the connected host (a copy); 0.0 without a connection. The connection sets it
// (Connection.cpp).
CVersionInfo GetHostVersion();
