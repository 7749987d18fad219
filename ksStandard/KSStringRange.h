#pragma once
// Position and count arithmetic of CKSString. Positions, counts and widths come from callers
// and may lie anywhere in the range of long: every member that takes them cuts them to the text
// through these helpers, so that no sum or difference of them overflows.
#include <algorithm>
#include <limits>

namespace KS::detail {

// a + b and a - b, held at the ends of the range of long instead of overflowing.
inline long SaturatedAdd(long a, long b) noexcept
{
    long sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<long>::max() : std::numeric_limits<long>::min();
}

inline long SaturatedSub(long a, long b) noexcept
{
    long difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference))
        return difference;
    return b < 0 ? std::numeric_limits<long>::max() : std::numeric_limits<long>::min();
}

// The characters [first, first + count) of a text of length characters, cut to the text: first
// to 0..length, count to 0..(length - first).
struct TextRange {
    long first;
    long count;
};

inline TextRange ClampRange(long first, long count, long length) noexcept
{
    first = std::clamp(first, 0L, length);
    return {first, std::clamp(count, 0L, length - first)};
}

} // namespace KS::detail
