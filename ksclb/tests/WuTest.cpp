// Name and date comparison, font files.
#include "ksclb/ksclb.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace ksclb::test;

TEST(Wu, NaturalOrderOfNames)
{
    struct Case { const char* a; const char* b; int sign; };
    const Case cases[] = {
        {"Wand 9", "Wand 10", -1},
        {"Wand", "Wand 2", -1},
        {"a-b", "a_b", 0},
        {"Ab1", "ab1", -1},
        {"ab1", "Ab1", 1},
        {"x2y", "x10y", 1}, // a number inside a piece is compared as text
        {"12a", "3a", 1},
        {"Raum 1.2", "Raum 1.10", -1},
        {"", "a", -1},
        {"B", "a", 1},
        {"Tür 3", "Tür 3", 0},
    };
    for (const Case& c : cases) {
        const int result = wu_ANCmp(c.a, c.b);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " / " << c.b;
    }
    EXPECT_EQ(wu_ANCmp(nullptr, nullptr), 0);
}

TEST(Wu, DateComparison)
{
    struct Case { const char* a; const char* b; int result; };
    const Case cases[] = {
        {"31.12.99", "01.01.00", -1},
        {"05.03.2013 10:00", "05.03.2013 09:59", 1},
        {"05.03.13", "05.03.13 00:00:00", 0},
        {"05..13", "05.00.13", 0}, // an empty field reads as 0
        {"", nullptr, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wu_DateCmp(c.a, c.b), c.result) << c.a;
}

TEST(Wu, FontFiles)
{
    // A font configuration of the test's own with one font in it (any font of the machine).
    std::string font;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator("/usr/share/fonts", ec)) {
        if (entry.path().filename() == "DejaVuSans.ttf" || (font.empty() && entry.path().extension() == ".ttf"))
            font = entry.path().string();
    }
    if (font.empty())
        GTEST_SKIP() << "no TrueType font on this machine";
    if (!InChild()) {
        TempDir dir;
        std::filesystem::create_directories(dir.File("fonts"));
        std::filesystem::copy_file(font, dir.File("fonts/Test.ttf"), ec);
        dir.Write("fonts.conf", "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig><dir>" +
                                    dir.File("fonts") + "</dir><cachedir>" + dir.File("cache") +
                                    "</cachedir></fontconfig>\n");
        const ChildResult child = RunThisTestInChild(
            {{"FONTCONFIG_FILE", dir.File("fonts.conf")}, {"KSCLB_TEST_DIR", dir.Path()}, {"HOME", dir.Path()}});
        EXPECT_TRUE(child.Passed()) << child.output;
        return;
    }
    const std::string expected = std::string(std::getenv("KSCLB_TEST_DIR")) + "/fonts/Test.ttf";
    char file[260] = "junk";
    if (font.find("DejaVuSans.ttf") != std::string::npos) {
        EXPECT_EQ(wu_GetFontFile("dejavu sans", file, sizeof file), 1);
        EXPECT_EQ(std::string(file), expected);
    }
    EXPECT_EQ(wu_GetFontFile("No Such Font", file, sizeof file), 0);
    EXPECT_STREQ(file, "");
    EXPECT_EQ(wu_GetFontFile(nullptr, file, sizeof file), 0);
    EXPECT_EQ(wu_GetFontFile(std::string(260, 'x').c_str(), file, sizeof file), 0);
}
