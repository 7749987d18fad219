/*
 * Checks how the host's version number is taken apart, compared and reported. A packed 32-bit
 * value becomes a major and a minor number, two versions are ordered by both together, and the
 * version in force without a connection is zero. The comparison cases build their versions
 * directly from the two numbers, so a fault in the splitting does not disturb them.
 */
#include "KtHxmExport/VersionInfo.h"

#include <gtest/gtest.h>

TEST(VersionInfo, SplitsTheHostValue)
{
    struct Case {
        int32_t value;
        uint32_t major, minor;
    };
    // The major number is the high 16 bits, the minor the low 16: (7 << 16) | 2 is 0x00070002 and
    // gives 7 and 2. The value 0xFFFF0001 is negative as int32_t, so a plain signed shift would
    // yield -1 instead of 65535.
    const Case cases[] = {
        {(7 << 16) | 2, 7, 2},
        {8 << 16, 8, 0},
        {0, 0, 0},
        {static_cast<int32_t>(0xFFFF0001u), 65535, 1}, // the high half is unsigned
        {0x0000FFFF, 0, 65535},
    };
    for (const Case& c : cases) {
        const CVersionInfo version = CVersionInfo::FromHostValue(c.value);
        EXPECT_EQ(version.GetMajor(), c.major) << c.value;
        EXPECT_EQ(version.GetMinor(), c.minor) << c.value;
    }
}

TEST(VersionInfo, AtLeastComparesMajorThenMinor)
{
    struct Case {
        CVersionInfo version, threshold;
        bool atLeast;
    };
    // 9.0 passes 8.5 although its minor number is smaller, and 6.9 fails version 7 although its
    // minor is larger. Equality counts as reached.
    const Case cases[] = {
        {CVersionInfo(9u, 0u), CVersionInfo(8u, 5u), true}, // not componentwise
        {CVersionInfo(8u, 3u), g_HostVersion8, true},
        {CVersionInfo(8u, 0u), g_HostVersion8, true},
        {CVersionInfo(8u, 2u), g_HostVersion7, true},
        {CVersionInfo(7u, 0u), g_HostVersion7, true},
        {CVersionInfo(7u, 0u), g_HostVersion8, false},
        {CVersionInfo(6u, 9u), g_HostVersion7, false},
        {CVersionInfo(8u, 4u), CVersionInfo(8u, 5u), false},
        {CVersionInfo(), g_HostVersion7, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.version >= c.threshold, c.atLeast)
            << c.version.GetMajor() << "." << c.version.GetMinor() << " >= " << c.threshold.GetMajor() << "."
            << c.threshold.GetMinor();
    }
}

TEST(VersionInfo, NoConnectionMeansVersionZero)
{
    // Holds only while no dialog with a connection is running in this process.
    EXPECT_EQ(GetHostVersion(), CVersionInfo(0u, 0u));
    const CVersionInfo copy = g_HostVersion8;
    EXPECT_EQ(copy, CVersionInfo(8u, 0u));
}
