// Fuzz target: the expression calculator.
// Input: one byte for the output size of the text form, then the expression or text.
// Properties: Calculate of an expression that succeeds gives a finite value and, when it is short
// enough to stay below the nesting limit, the same value in parentheses;
// CalculateStringExpression ends its output within the buffer, leaves it empty when it fails, and
// fails for want of room only when the text it gives in a large buffer does not fit.
#include "fuzz/FuzzSupport.h"
#include "ksclb/Calc.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {
using ksfuzz::Check;
// Every nesting level takes a token, so shorter expressions stay below the limit of 256 levels
// even inside one more pair of parentheses.
constexpr size_t kBelowNestingLimit = 250;
// More than any text of at most 1023 characters becomes (at most 255 numbers of about 330).
constexpr size_t kLargeOutput = 1 << 17;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const long outputSize = 1 + data[0] * 8;
    const std::string text = std::string(ksfuzz::AsText(data + 1, size - 1)).c_str();

    CKSCalculator calculator;
    double value = 0;
    const bool calculated = calculator.Calculate(text.c_str(), &value);
    if (calculated)
        Check(std::isfinite(value), "a result that is no finite number", text);
    if (calculated && text.size() < kBelowNestingLimit) {
        double wrapped = 0;
        Check(calculator.Calculate(("(" + text + ")").c_str(), &wrapped), "failed in parentheses", text);
        Check(wrapped == value, "other value in parentheses", text);
    } else {
        Check(calculator.GetLastError().GetErrorType() != CKSCalculatorError::CALC_ERR_NONE || text.size() >= kBelowNestingLimit,
              "failure without an error type", text);
    }

    std::vector<char> output(static_cast<size_t>(outputSize) + 1, 'x');
    const bool ok = calculator.CalculateStringExpression(text.c_str(), output.data(), outputSize);
    Check(output[static_cast<size_t>(outputSize)] == 'x', "wrote past the buffer");
    Check(std::memchr(output.data(), '\0', static_cast<size_t>(outputSize)) != nullptr, "output not terminated");
    if (!ok)
        Check(output[0] == '\0', "failed output not empty", text);

    std::vector<char> large(kLargeOutput, 'x');
    const bool fits = calculator.CalculateStringExpression(text.c_str(), large.data(), static_cast<long>(large.size()));
    if (!fits) {
        Check(!ok, "succeeds in a small buffer, fails in a large one", text);
        return 0;
    }
    const std::string whole(large.data());
    Check(ok == (static_cast<long>(whole.size()) < outputSize), "the room decides other than the text's length", text);
    if (ok)
        Check(whole == output.data(), "another text in a small buffer", text);
    return 0;
}
