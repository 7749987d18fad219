// Fuzz target: the number conversions of CKSString (ToDouble, ToLong) and of CKSVariant
// (AsDouble, AsLong, AsLongLong from a text).
// Property: an accepted text gives a value that, formatted and read again, is the same value (a
// variant's double: to the six decimals of its text form);
// the forms with a default agree with the raising forms; a refused text raises the documented
// exception (CKSStringConvertException for CKSString, CKSConvertException for the variant), and
// the variant's Is... test says beforehand whether the conversion succeeds.
#include "fuzz/FuzzSupport.h"
#include "ksStandard/KSException.h"
#include "ksStandard/KSString.h"
#include "ksStandard/KSVariant.h"

#include <cmath>
#include <optional>
#include <string>

namespace {

using ksfuzz::Check;
using KS::CKSString;
using KS::CKSVariant;

template <typename T, typename Exception, typename Convert>
std::optional<T> Accepted(Convert convert)
{
    try {
        return convert();
    } catch (const Exception&) {
        return std::nullopt;
    }
}

void StringConversions(const std::string& text)
{
    const CKSString string(text.c_str());
    if (auto value = Accepted<double, KS::CKSStringConvertException>([&] { return string.ToDouble(); })) {
        Check(std::isfinite(*value), "ToDouble gives a finite number", text);
        Check(string.ToDouble(-7.25) == *value, "ToDouble with a default agrees", text);
        CKSString written;
        written.Format("%.17g", *value);
        Check(written.ToDouble() == *value, "a double survives %.17g and ToDouble", text);
    } else {
        Check(string.ToDouble(-7.25) == -7.25, "a refused text gives the default", text);
    }
    if (auto value = Accepted<long, KS::CKSStringConvertException>([&] { return string.ToLong(); })) {
        Check(*value >= INT32_MIN && *value <= INT32_MAX, "ToLong stays in 32 bits", text);
        Check(string.ToLong(-7) == *value, "ToLong with a default agrees", text);
        CKSString written;
        written.Format("%ld", *value);
        Check(written.ToLong() == *value, "a long survives %ld and ToLong", text);
    } else {
        Check(string.ToLong(-7) == -7, "a refused text gives the default", text);
    }
}

// The variant writes a double with six decimals ("%lf", the form its files hold): read back, it
// is the value to those decimals.
bool Same(double again, double value) { return std::fabs(again - value) <= 5e-7 + 1e-15 * std::fabs(value); }
template <typename T>
bool Same(T again, T value)
{
    return again == value;
}

template <typename T, typename Is, typename As>
void VariantConversion(const std::string& text, const char* name, Is is, As as)
{
    const CKSVariant variant(CKSString(text.c_str()));
    const std::optional<T> value = Accepted<T, KS::CKSConvertException>([&] { return as(variant); });
    Check(is(variant) == value.has_value(), name, text);
    if (!value)
        return;
    const CKSString written = CKSVariant(*value).AsString();
    const std::optional<T> again =
        Accepted<T, KS::CKSConvertException>([&] { return as(CKSVariant(written)); });
    Check(again.has_value() && Same(*again, *value), name, text + " written as " + written.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(ksfuzz::AsText(data, size));
    if (text.find('\0') != std::string::npos)
        return -1; // a CKSString ends at its NUL
    StringConversions(text);
    VariantConversion<double>(text, "variant double: Is, As and the text form agree",
                              [](const CKSVariant& v) { return v.IsDouble(); },
                              [](const CKSVariant& v) { return v.AsDouble(); });
    VariantConversion<long>(text, "variant long: Is, As and the text form agree",
                            [](const CKSVariant& v) { return v.IsLong(); },
                            [](const CKSVariant& v) { return v.AsLong(); });
    VariantConversion<long long>(text, "variant long long: Is, As and the text form agree",
                                 [](const CKSVariant& v) { return v.IsLongLong(); },
                                 [](const CKSVariant& v) { return v.AsLongLong(); });
    return 0;
}
