// The translation stand-in: identity without a catalogue, look-up by domain with one.
#include "platform/tolmac/Tolmac.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class TolmacTest : public ::testing::Test {
protected:
    // The catalogue belongs to the whole process; one left installed would reach the next test and
    // break the identity case.
    void TearDown() override { platform::tolmac::ClearCatalogue(); }
};

} // namespace

TEST_F(TolmacTest, IdentityWithoutACatalogue)
{
    const char* text = "Ung~ueltiger Wert";
    // Compares addresses, not contents: the caller must get back the very pointer it passed.
    EXPECT_EQ(tolm(text, "Shared"), text);
    EXPECT_EQ(tolm(nullptr, "Shared"), nullptr);
    EXPECT_EQ(tolmGetDefaultLanguage(), 0);
}

TEST_F(TolmacTest, TranslatesWithinItsDomain)
{
    platform::tolmac::InstallCatalogue({{"Shared", {{"Wert", "value"}}}}, 1);
    EXPECT_STREQ(tolm("Wert", "Shared"), "value");
    EXPECT_STREQ(tolm("Wert", "Other"), "Wert");
    EXPECT_STREQ(tolm("Wert", nullptr), "Wert");
    EXPECT_STREQ(tolm("Unbekannt", "Shared"), "Unbekannt");
    EXPECT_EQ(tolmGetDefaultLanguage(), 1);
}

TEST_F(TolmacTest, TextsStayValidAfterTheCatalogueChanges)
{
    platform::tolmac::InstallCatalogue({{"Shared", {{"Wert", "value"}}}}, 1);
    const char* translated = tolm("Wert", "Shared");
    // The language number is stored as given and is independent of the texts.
    platform::tolmac::InstallCatalogue({{"Shared", {{"Wert", "valeur"}}}}, 7);
    // Reads through a pointer into the first catalogue, which must therefore survive both the
    // replacement and the clearing below.
    EXPECT_STREQ(translated, "value");
    EXPECT_STREQ(tolm("Wert", "Shared"), "valeur");
    platform::tolmac::ClearCatalogue();
    EXPECT_STREQ(translated, "value");
    EXPECT_STREQ(tolm("Wert", "Shared"), "Wert");
}
