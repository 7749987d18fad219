#pragma once
// Hexadecimal digits, as every parser of the suite reads them.

namespace platform::text {

// The value of the hexadecimal digit `c` (0-9, a-f, A-F), -1 for any other character or EOF.
constexpr int HexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace platform::text
