/*
 * Checks how four version numbers become one text and how the build's version is copied into a
 * caller's buffer. The first test runs a table through the formatter. The second takes the
 * formatter's result as its expected text, so it holds for whatever numbers are compiled in.
 */
#include "ksclb/ksclb.h"
#include "ksclb/KsVersionText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(KsVersion, FormsOfTheVersionText)
{
    struct Case { unsigned major, minor, build, revision; const char* text; };
    // In the rows with minor 50 to 55 the letter comes from minor * 10 + build - 500: 52 and 6
    // give 26, the first place after a to z, so A.
    const Case cases[] = {
        {2013, 1, 2, 0, "2013.012"},
        {2013, 1, 2, 3, "2013.0123"},
        {13, 0, 2, 0, "13.002"},
        {2013, 12, 34, 0, "2013.1234"},
        {2013, 50, 0, 0, "2013.000 Va"},   // 500
        {2013, 52, 5, 0, "2013.000 Vz"},   // 525
        {2013, 52, 6, 0, "2013.000 VA"},   // 526
        {2013, 55, 0, 0, "2013.000 VY"},   // 550
        {2013, 56, 7, 0, "2013.005607"},
        {2013, 123, 4, 0, "2013.012304"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ksclb::FormatVersionText(c.major, c.minor, c.build, c.revision), c.text)
            << c.major << "." << c.minor << "." << c.build << "." << c.revision;
}

TEST(KsVersion, BuildVersionIsCutToTheBuffer)
{
    const std::string full = ksclb::FormatVersionText(KS_TEST_VERSION_MAJOR, KS_TEST_VERSION_MINOR,
                                                      KS_TEST_VERSION_PATCH, KS_TEST_VERSION_BUILD);
    char buffer[255];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(ks_get_velmar_version(buffer, sizeof buffer), buffer);
    EXPECT_EQ(std::string(buffer), full);

    char small[5];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(ks_get_velmar_version(small, 5), small);
    EXPECT_EQ(std::string(small), full.substr(0, 4));

    // Room for the terminator alone counts as a failure, and the buffer stays untouched.
    char one[2] = {'x', 'y'};
    EXPECT_EQ(ks_get_velmar_version(one, 1), nullptr);
    EXPECT_EQ(one[0], 'x');
    EXPECT_EQ(ks_get_velmar_version(nullptr, 10), nullptr);
}
