/*
 * Checks how program codes are normalised and split into parts, how later changes of group or
 * extension rewrite the name, and how position versions are parsed, limited and printed. The last
 * test takes a version through a conversion object, from a reader over a test store to a writer on
 * the same store. Rejected input is tested from a known starting value, so that an unchanged
 * object can be told from one that was reset.
 */
#include "ksStandard/KSPosVersion.h"
#include "ksStandard/KSProgInterface.h"
#include "ksStandard/KSProgram.h"

#include "support/KSTestStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace KS;

// Copies the text into a std::string, so EXPECT_EQ compares contents instead of pointers and the
// copy outlives a temporary CKSString.
std::string S(const CKSString& t)
{
    return t.c_str();
}

TEST(KSProgram, CodesAreParsedIntoTheirParts)
{
    struct Case {
        const char* code;
        const char* name;
        char group;
        long number;
        CKSProgram::EProgramExtension extension;
        CKSProgram::EGruppe gruppe;
    };
    // A bare number gets an S in front, the first letter becomes upper case and outer blanks go. A
    // known extension is lowered, while an unknown one such as .xx stays in the name and reports
    // eKeine. VWR and RTF are fixed names with numbers 1 and 2. Digits may be hexadecimal, so 0x1F
    // gives 31, and a code without a number gives -1.
    const Case cases[] = {
        {"S123.DE", "S123.de", 'S', 123, CKSProgram::eDE, CKSProgram::eZorvane},
        {"123", "S123", 'S', 123, CKSProgram::eKeine, CKSProgram::eZorvane},
        {"c45", "C45", 'C', 45, CKSProgram::eKeine, CKSProgram::eBrasket},
        {"S12.xx", "S12.xx", 'S', 12, CKSProgram::eKeine, CKSProgram::eZorvane},
        {"VWR", "VWR", 'I', 1, CKSProgram::eKeine, CKSProgram::eIntern},
        {"RTF", "RTF", 'I', 2, CKSProgram::eKeine, CKSProgram::eIntern},
        {"  s7  ", "S7", 'S', 7, CKSProgram::eKeine, CKSProgram::eZorvane},
        {"x9.at", "X9.at", 'X', 9, CKSProgram::eAT, CKSProgram::eExtended},
        {"Q0x1F", "Q0x1F", 'Q', 31, CKSProgram::eKeine, CKSProgram::eIntern},
        {"Vabc", "Vabc", 'V', -1, CKSProgram::eKeine, CKSProgram::eQuindel},
    };
    for (const Case& c : cases) {
        const CKSProgram p((CKSString(c.code)));
        EXPECT_EQ(S(p.GetName()), c.name) << c.code;
        EXPECT_EQ(p.GetNumber(), c.number) << c.code;
        EXPECT_EQ(p.GetExtension(), c.extension) << c.code;
        EXPECT_EQ(p.GetGruppe(), c.gruppe) << c.code;
        EXPECT_EQ(p.IsInternal(), c.gruppe == CKSProgram::eIntern) << c.code;
    }
    const CKSProgram s7(CKSString(" s7 "));
    EXPECT_TRUE(s7.IsZorvane());
    EXPECT_EQ(S(s7.GetNameWithoutS()), "7");
    // A code of blanks only is kept as it is, not trimmed to an empty name.
    EXPECT_EQ(S(CKSProgram(CKSString("   ")).GetName()), "   ");
}

TEST(KSProgram, GroupsAndExtensionsChangeTheName)
{
    // Default construction and an empty code must behave alike: the setters can't give such a
    // program a name or an extension. The loop variable is a copy because the elements of an
    // initializer list are const.
    for (CKSProgram p : {CKSProgram(), CKSProgram(CKSString(""))}) {
        EXPECT_FALSE(p.IsUsed());
        EXPECT_EQ(p.GetGruppe(), CKSProgram::eIntern);
        EXPECT_TRUE(p.IsInternal());
        EXPECT_FALSE(p.IsZorvane());
        p.SetGruppe(CKSProgram::eZorvane);
        p.SetExtension(CKSProgram::eDE);
        EXPECT_EQ(S(p.GetName()), "");
        EXPECT_EQ(p.GetExtension(), CKSProgram::eKeine);
    }
    CKSProgram p(CKSString("S123.de"));
    p.SetExtension(CKSProgram::eEU);
    EXPECT_EQ(S(p.GetName()), "S123.eu");
    p.SetExtension(CKSProgram::eKeine);
    EXPECT_EQ(S(p.GetName()), "S123");
    CKSProgram odd(CKSString("S12.xx"));
    // The unknown .xx is replaced and not extended, although it was reported as eKeine.
    odd.SetExtension(CKSProgram::eCH);
    EXPECT_EQ(S(odd.GetName()), "S12.ch");
    p.SetGruppe(CKSProgram::eBrasket);
    EXPECT_EQ(S(p.GetName()), "C123");
    EXPECT_TRUE(p.IsBrasket());
    // The internal group changes only what GetGruppe and IsInternal report. The name keeps the C
    // of the previous group.
    p.SetGruppe(CKSProgram::eIntern);
    EXPECT_EQ(S(p.GetName()), "C123");
    EXPECT_TRUE(p.IsInternal());

    // The extension decides here: S99.it passes and S99 doesn't. The argument 0 stands for no
    // particular number, since it accepts 99.
    EXPECT_TRUE(CKSProgram(CKSString("S99.it")).IsECModul(0));
    EXPECT_FALSE(CKSProgram(CKSString("S99")).IsECModul(0));
    EXPECT_TRUE(CKSProgram(CKSString("S99")).IsDINModul(99));
    // Either number may match, with or without an extension: S20.at meets the second one and S10
    // the first.
    EXPECT_TRUE(CKSProgram(CKSString("S20.at")).IsDINorECProgram(10, 20));
    EXPECT_TRUE(CKSProgram(CKSString("S10")).IsDINorECProgram(10, 20));
    EXPECT_EQ(CKSProgram(CKSString("S1")).Compare(CKSProgram(CKSString("S2"))), -1);
    EXPECT_TRUE(CKSProgram(CKSString("s1")) == CKSProgram(CKSString("S1")));
    EXPECT_EQ(S(CKSProgram::GetExtensionString(static_cast<CKSProgram::EProgramExtension>(9))), "");
    // The lookup takes upper case, although names carry the extension in lower case.
    EXPECT_EQ(CKSProgram::GetExtensionByName(CKSString("CH")), CKSProgram::eCH);

    CKSProjectInfo info;
    info.SetProgramName(CKSString("c45"));
    info.SetPosName(CKSString("Pos 1"));
    EXPECT_EQ(S(info.Program().GetName()), "C45");
    EXPECT_EQ(S(CKSProjectInfo(info).GetPosName()), "Pos 1");
}

TEST(KSPosVersion, NumbersTextsAndStore)
{
    EXPECT_EQ(CKSPosVersion(-1.0).GetVersion(), 0.0);
    CKSPosVersion v(3.25);
    EXPECT_EQ(v.GetMajorVersion(), 3.0);
    EXPECT_EQ(v.GetMinorVersion(), 0.25);
    EXPECT_EQ(S(v.AsString()), "3.250");
    // Setting the major part keeps the fraction, so 3.25 becomes 5.25.
    EXPECT_TRUE(v.SetMajorVersion(5));
    EXPECT_EQ(v.GetVersion(), 5.25);
    // A negative version, a minor part of 1 or more and a major part with a fraction are refused.
    // Each returns false and leaves 5.25 in place.
    EXPECT_FALSE(v.SetVersion(-2.0));
    EXPECT_FALSE(v.SetMinorVersion(1.0));
    EXPECT_FALSE(v.SetMajorVersion(2.5));
    EXPECT_EQ(v.GetVersion(), 5.25);
    EXPECT_FALSE(CKSPosVersion().HasValue());
    EXPECT_FALSE(CKSPosVersion(1.0) == CKSPosVersion(1.0000000001));
    EXPECT_TRUE(CKSPosVersion(1.0) < CKSPosVersion(1.0000000001));

    struct Case {
        const char* text;
        bool accepted;
        double version;
    };
    // The letter after V adds 0.5 plus 0.001 for each step from a: Vb is 0.501 and Vz 0.525.
    // Capitals continue the row, so VA is 0.526 and case matters.
    for (const Case& c : {Case{"2013.000 Vb", true, 2013.501}, Case{"2013.000 Va", true, 2013.5},
                          Case{"2013.000 Vz", true, 2013.525}, Case{"2013.000 VA", true, 2013.526},
                          Case{"abc", false, 7.0}, Case{"", false, 7.0}, Case{"-3", false, 7.0},
                          Case{" Vx", false, 7.0}, Case{"12.5", true, 12.5}}) {
        CKSPosVersion p(7.0);
        EXPECT_EQ(p.SetVersion(CKSString(c.text)), c.accepted) << c.text;
        EXPECT_NEAR(p.GetVersion(), c.version, 1e-9) << c.text;
    }
    CKSPosVersion letters;
    // Plain text such as abc only returns false, but an unreadable number before a V suffix
    // throws, so callers must be ready for both.
    EXPECT_THROW(letters.SetVersion(CKSString("ab.c Vx")), CKSStringConvertException);

    // At least three decimals are printed, and more when the value needs them, so 2.12345 isn't
    // cut.
    for (const auto& [number, text] : {std::pair{2013.0, "2013.000"}, std::pair{1.5, "1.500"},
                                       std::pair{2.12345, "2.12345"}, std::pair{0.0, "0.000"}})
        EXPECT_EQ(S(CKSPosVersion(number).AsString()), text);

    const CKSPosVersion& current = CKSPosVersion::CurrentVelmarVersion();
    EXPECT_TRUE(current.HasValue());
    // Only the whole part has to agree. Adding 0.9 to the floor stays within the same whole
    // number, while adding 1.0 always leaves it.
    EXPECT_TRUE(CKSPosVersion(std::floor(current.GetVersion()) + 0.9).IsCurrentVelmarVersion());
    EXPECT_FALSE(CKSPosVersion(current.GetVersion() + 1.0).IsCurrentVelmarVersion());
}

// Adds nothing, so the test below sees the plain behaviour of the base class.
class PosConversion : public CKSProgInterfacePosConversion {
};

TEST(KSPosVersion, ThePositionConversionReadsAndWritesThePositionBlock)
{
    kstest::TestStore store;
    store.Blocks()["/Position"]["Version"] = CKSVariant(CKSString("3.250"));
    kstest::TestReader reader(store);
    kstest::TestWriter writer(store);

    PosConversion conversion;
    conversion.WriteVersionData(); // no writer yet: nothing
    // Without a writer, Initialize doesn't take over the version: it stays 0 although the store
    // holds 3.250.
    conversion.Initialize(&reader, nullptr);
    EXPECT_EQ(conversion.Version().GetVersion(), 0.0);
    conversion.Initialize(&reader, &writer);
    EXPECT_EQ(conversion.Version().GetVersion(), 3.25);
    conversion.Version().SetVersion(4.5);
    conversion.WriteVersionData();
    EXPECT_EQ(S(store.Blocks().at("/Position").at("Version").AsString()), "4.500");
    EXPECT_FALSE(conversion.FinishConversion("", "", "", CKSPosVersion()));

    // A stored negative version leaves the version; a missing one gives 0.
    store.Blocks()["/Position"]["Version"] = CKSVariant(-4.0);
    // Starting at 2.0 separates the two outcomes: a refused value keeps 2.0, a missing entry
    // resets it to 0.
    CKSPosVersion read(2.0);
    read.ReadFrom(kstest::TestReader(store, "/Position"));
    EXPECT_EQ(read.GetVersion(), 2.0);
    read.ReadFrom(kstest::TestReader(store, "/Elsewhere"));
    EXPECT_EQ(read.GetVersion(), 0.0);
}

} // namespace
