// Helpers of the quantity tests.
#pragma once

#include "ksStandard/KSUnit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kstest {

// The exception that f raises, if it raises a CKSUnitException.
template <class F>
std::optional<CKSUnitException> UnitFailure(F&& f)
{
    // Only CKSUnitException is caught; an exception of another type passes through and fails the
    // calling test instead of looking like success.
    try {
        f();
    } catch (const CKSUnitException& e) {
        // The optional holds a copy, so the caller can read it after the handler has ended.
        return e;
    }
    return std::nullopt;
}

inline std::string Text(const KS::CKSString& s)
{
    return std::string(s.c_str());
}

inline ::testing::AssertionResult HasExponents(const CKSUnit& u, int l, int f, int t, int k)
{
    const CKSUnit::sExp& e = u.GetExponents();
    if (e.Length == l && e.Force == f && e.Time == t && e.Temperature == k)
        return ::testing::AssertionSuccess();
    // The fields are cast to int so that they print as numbers; a character-sized field would go
    // to the stream as a character.
    return ::testing::AssertionFailure() << "exponents (" << int(e.Length) << "," << int(e.Force) << ","
                                         << int(e.Time) << "," << int(e.Temperature) << "), expected (" << l
                                         << "," << f << "," << t << "," << k << ")";
}

} // namespace kstest
