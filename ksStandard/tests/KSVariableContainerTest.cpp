/*
 * Checks how a container of variables replaces references in texts and how the process-wide
 * definitions are read from a file. A reference is a name between percent signs, and an unknown
 * name leaves its text as it stands. ResolveText puts in the values, two further functions swap
 * internal for external names and back, and the token iterator splits a text into literal parts
 * and variables. The tests of the global definitions do their checks in a child process, which the
 * parent configures and judges.
 */
#include "ksStandard/KSGlobalVariables.h"
#include "ksStandard/KSVariableContainer.h"

#include "ksclb/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace KS;
using ksclb::test::ChildResult;
using ksclb::test::InChild;
using ksclb::test::SuiteSetup;

std::string S(const CKSString& t)
{
    return t.c_str();
}

CKSVariableContainer Container()
{
    CKSVariableContainer c;
    // A has the value x and the external name B; E has an empty value, and N has a value but no
    // external name.
    c.AddVariable(CKSVariable("A", "x", CKSString("B")), false);
    c.AddVariable(CKSVariable("E", "", false), false);
    c.AddVariable(CKSVariable("N", "n", false), false);
    return c;
}

TEST(KSVariableContainer, TextOperations)
{
    const CKSVariableContainer c = Container();
    struct Case {
        const char* text;
        const char* resolved;
        bool changed;
    };
    // In %U%A% the name U is unknown, so its closing sign is free to open %A% and the result is
    // %Ux. E resolves to nothing but still counts as a change.
    for (const Case& k : {Case{"ohne", "ohne", false}, Case{"50%", "50%", false}, Case{"%U%", "%U%", false},
                          Case{"%A%%A%", "xx", true}, Case{"%%A%", "%x", true}, Case{"a%E%b", "ab", true},
                          Case{"%U%A%", "%Ux", true}, Case{"%", "%", false}, Case{"", "", false}}) {
        // Starts as the opposite of what is expected, so a call that does not write the flag
        // fails.
        bool changed = !k.changed;
        EXPECT_EQ(S(c.ResolveText(k.text, &changed)), k.resolved) << k.text;
        EXPECT_EQ(changed, k.changed) << k.text;
    }
    EXPECT_EQ(S(c.ResolveText("%A%", nullptr)), "x");

    bool changed = false;
    EXPECT_EQ(S(c.ExternalTextFromText("%A% %N%", &changed)), "%%B% %N%");
    EXPECT_TRUE(changed);
    EXPECT_TRUE(c.GetVariable(CKSString("N"))->HasVarInfo());
    // Both %%B% and %B% lead back to A; C is unknown and keeps its form.
    EXPECT_EQ(S(c.TextFromExternalText("%%B% %B% %%C%", &changed)), "%A% %A% %%C%");
    EXPECT_TRUE(changed);
    EXPECT_EQ(S(CKSVariableContainer::MakeExternalText(c.GetVariable(CKSString("A")))), "%%B%");
    // The external name brings its own leading percent sign, so without a name only the outer pair
    // remains.
    EXPECT_EQ(S(CKSVariableContainer::MakeExternalText(c.GetVariable(CKSString("N")))), "%%");
    EXPECT_EQ(S(CKSVariableContainer::MakeExternalText(nullptr)), "");

    // Names with percent signs and texts that hold references stay literal where nothing matches.
    CKSVariableContainer odd;
    // The container takes this name, but a percent sign inside it ends the reference early, so a
    // text cannot refer to it.
    odd.AddVariable(CKSVariable("p%q", "v", false), false);
    EXPECT_EQ(S(odd.ResolveText("%p%q%", nullptr)), "%p%q%");
}

TEST(KSVariableContainer, AddingCopyingAndTokens)
{
    CKSVariableContainer c = Container();
    EXPECT_FALSE(c.AddVariable(CKSVariable("", "v", false), false));
    EXPECT_FALSE(c.AddVariable(CKSVariable("A", "second", false), false));
    EXPECT_EQ(S(c.GetVariable(CKSString("A"))->GetValue()), "x");
    EXPECT_TRUE(c.AddVariable(CKSVariable("A", "second", false), true));
    // With true a second A is allowed; it is appended, so it sits at the last index.
    EXPECT_EQ(S(c.GetVariable(c.GetCount() - 1)->GetValue()), "second");
    EXPECT_EQ(c.GetVariable(99ul), nullptr);

    CKSVariableContainer copy(c);
    copy.GetVariable(CKSString("N"))->GetVarInfo().SetExternalName("Neu");
    EXPECT_EQ(S(c.GetVariable(CKSString("N"))->GetVarInfo().GetExternalName(false)), "");
    EXPECT_NE(copy.GetVariableByExternalName("%Neu"), nullptr);
    EXPECT_NE(copy.GetVariableByExternalName("Neu"), nullptr);

    const CKSVariableContainer source = Container();
    const auto tokens = source.GetVarStringTokenIterator("a%A%b%U%c%N%%N%");
    std::vector<std::string> seen;
    for (const CKSVarStringToken* t = tokens->GetFirst(); t; t = tokens->GetNext())
        seen.push_back(t->IsVar() ? "var " + S(t->GetVar()->GetName()) : "text " + S(t->GetText()));
    // The unknown %U% stays inside the literal part, and two adjacent references give no empty
    // text between them.
    EXPECT_EQ(seen, (std::vector<std::string>{"text a", "var A", "text b%U%c", "var N", "var N"}));
    EXPECT_EQ(tokens->GetNext(), nullptr);
    EXPECT_EQ(tokens->GetNext(), nullptr);
    EXPECT_EQ(Container().GetVarStringTokenIterator("")->GetFirst(), nullptr);

    const auto it = c.GetIterator();
    unsigned long n = 0;
    for (const CKSVariable* v = it->GetFirst(); v; v = it->GetNext())
        ++n;
    EXPECT_EQ(n, c.GetCount());
    EXPECT_EQ(it->GetNext(), nullptr);

    EXPECT_EQ(S(CKSVariable::MakeSafeInternalName("abc")), "616263");
    // Each byte becomes two hex digits; ä is C3 A4 in UTF-8, so this source has to stay in that
    // encoding.
    EXPECT_EQ(S(CKSVariable::MakeSafeInternalName("ä")), "C3A4");
    EXPECT_EQ(S(CKSVariable::MakeSafeInternalName("")), "");
}

// The process-wide definitions are read once per process: each case runs in a fresh one.
const char* const kVariableFile =
    "[Variables]\n"
    "Loose =nothing\n"
    "Wand ={\n Description =Die Wand\n Details =erste\\nzweite\n UserName =Mauer\n Length =12\n}\n"
    "Leer ={\n}\n"
    "Wand ={\n UserName =Zweite\n}\n";

TEST(KSGlobalVariables, DefinitionsFromTheVariableInfoFile)
{
    // The parent only prepares the files, starts the child and returns; the child enters the same
    // test again and goes on to the checks below.
    if (!InChild()) {
        SuiteSetup setup("[System]\nKsLog=1\n[Lumora]\nstart=vars\n");
        setup.Dir().Write("config/vars/Plandora.kscfg", kVariableFile);
        const ChildResult child = setup.Run();
        EXPECT_TRUE(child.Passed()) << child.output;
        return;
    }
    const CKSVariableContainer& vars = CKSGlobalVariables::GetVarContainer();
    // Loose has no block and the second Wand is a duplicate, so of four entries Wand and Leer
    // remain. The first Wand wins, which is why its external name is Mauer and not Zweite.
    ASSERT_EQ(vars.GetCount(), 2u);
    const CKSVariableInfo& wand = CKSGlobalVariables::GetVarInfo("Wand");
    EXPECT_EQ(S(wand.GetExternalName(false)), "Mauer");
    EXPECT_EQ(S(wand.GetDescription()), "Die Wand");
    EXPECT_EQ(S(wand.GetDetails()), "erste\r\nzweite");
    EXPECT_EQ(wand.GetLength(), 12);
    EXPECT_EQ(S(CKSGlobalVariables::GetVarInfo("Leer").GetExternalName(false)), "");
    EXPECT_EQ(S(CKSGlobalVariables::GetVarInfo("Loose").GetDescription()), "");
    EXPECT_EQ(vars.GetVariable(CKSString("Loose")), nullptr);
    const CKSVariable withGlobal("Wand", "v", true);
    EXPECT_EQ(S(withGlobal.GetVarInfo().GetExternalName(true)), "%Mauer");
    EXPECT_EQ(S(CKSVariable("Unbekannt", true).GetVarInfo().GetDescription()), "");
}

TEST(KSGlobalVariables, WithoutTheFileEveryCallReports)
{
    if (!InChild()) {
        SuiteSetup setup("[System]\nKsLog=1\n[Lumora]\nstart=vars\n");
        const ChildResult child = setup.Run();
        EXPECT_TRUE(child.Passed()) << child.output;
        std::ifstream log(setup.LogPath());
        // The extra parentheses keep this line from being parsed as a function declaration.
        const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        const std::regex report("failed read variable-info-file ");
        // One report for each of the three calls in the child part below; adding or removing a
        // call there changes this count.
        EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), report), std::sregex_iterator()), 3)
            << text;
        return;
    }
    EXPECT_EQ(CKSGlobalVariables::GetVarContainer().GetCount(), 0u);
    EXPECT_EQ(S(CKSGlobalVariables::GetVarInfo("Wand").GetExternalName(false)), "");
    EXPECT_EQ(CKSGlobalVariables::GetVarContainer().GetCount(), 0u);
}

} // namespace
