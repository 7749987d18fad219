#pragma once
// Writing a number list as one ini value, for the ini_ and mini_ list writers.
#include "ksclb/KsInternal.h"

#include <string>

namespace ksclb {

// Joins the values (JoinList) and hands the text to `write`: its result, or 3 when values are
// missing or the text would pass 2047 characters (nothing is written).
template <class T, class Write>
int WriteList(const T* values, int count, const char* format, Write write)
{
    if (values == nullptr && count > 0)
        return 3;
    std::string text;
    if (!JoinList(values, count, format, text))
        return 3;
    return write(text.c_str());
}

} // namespace ksclb
