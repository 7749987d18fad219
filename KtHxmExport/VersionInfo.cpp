/*
 * Versions compare by major number first; the minor one decides only between equal majors.
 */
#include "KtHxmExport/VersionInfo.h"

// The u suffixes select the 32-bit constructor; plain int arguments would be ambiguous.
const CVersionInfo g_HostVersion7(7u, 0u);
const CVersionInfo g_HostVersion8(8u, 0u);

CVersionInfo CVersionInfo::FromHostValue(int32_t value)
{
    // For example, 0x00080005 becomes major 8, minor 5.
    const auto bits = static_cast<uint32_t>(value);
    return CVersionInfo(static_cast<uint16_t>(bits >> 16), static_cast<uint16_t>(bits & 0xFFFFu));
}

bool CVersionInfo::operator>=(const CVersionInfo& other) const
{
    if (m_major != other.m_major)
        return m_major > other.m_major;
    return m_minor >= other.m_minor;
}
