// Fuzz target: the unit text parser.
// Property: a text is either refused with CKSUnitException or read into a full (normal, neither
// overflowed nor underflowed) factor and exponents; a quantity of one such unit reads back as 1
// in the same unit, and written with its common unit text (GetCommonUnitstring) and read back,
// it has the same exponents and the same value.
#include "fuzz/FuzzSupport.h"
#include "ksStandard/KSString.h"
#include "ksStandard/KSUnit.h"

#include <cmath>
#include <string>

namespace {

using ksfuzz::Check;

std::string Describe(const std::string& text, const KS::CKSString& common, double factor)
{
    return "text \"" + text + "\", common unit \"" + common.c_str() + "\", factor " + std::to_string(factor);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(ksfuzz::AsText(data, size));
    double factor = 0;
    CKSUnit::sExp exp;
    try {
        CKSUnit::ParseUnitText(KS::CKSString(text.c_str()), factor, exp);
    } catch (const CKSUnitException&) {
        return 0; // refused as documented
    }
    Check(std::isnormal(factor), "an accepted text has a normal factor", text);

    const CKSUnit quantity(1.0, KS::CKSString(text.c_str()));
    Check(quantity.GetExponents() == exp && quantity.GetValue() == factor,
          "a quantity of one unit holds the factor and exponents", text);
    Check(std::fabs(quantity.As(KS::CKSString(text.c_str())) - 1.0) <= 1e-15,
          "a quantity of one unit is 1 in that unit", text);
    const KS::CKSString common = quantity.GetCommonUnitstring();
    double commonFactor = 0;
    CKSUnit::sExp commonExp;
    try {
        CKSUnit::ParseUnitText(common, commonFactor, commonExp);
    } catch (const CKSUnitException&) {
        ksfuzz::Fail("the common unit text is read back", Describe(text, common, factor));
    }
    Check(commonExp == exp, "the common unit has the same exponents", Describe(text, common, factor));
    const CKSUnit again(quantity.As(common), common);
    const double scale = std::fmax(std::fabs(factor), 1e-300);
    Check(std::fabs(again.GetValue() - factor) <= 1e-12 * scale, "the value survives the common unit",
          Describe(text, common, factor));
    return 0;
}
