// The expression calculator: a recursive-descent evaluator over the scanner.
#include "ksclb/Calc.h"

#include "ksclb/Ini.h"
#include "ksclb/Ks.h"
#include "ksclb/Scan.h"
#include "ksclb/Str.h"
#include "ksclb/clib.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kSource = "Calc";
constexpr double kPi = 3.141592653589793;
// Counts live Nest objects, not only parentheses: a signed operand, a chained power and a branch
// of a conditional each take a level too.
constexpr int kMaxNesting = 256;
// A text must be shorter than this: 1023 characters are accepted, 1024 are refused.
constexpr size_t kMaxStringExpression = 1024;
constexpr unsigned long kScannerFlags = 0x00A0;

// A keyword token carries an integer that is compared with the Keyword enum, so both lists must
// keep the same order. The null pointer ends the list.
const char* kKeywords[] = {"SIN", "COS", "TAN", "COT", "ASN", "ACS", "ATN", "ACT", "ABS", "SQRT",
                           "EXP", "LGT", "LOG", "AND", "OR",  "NOT", "PI",  "MIN", "MAX", nullptr};
enum Keyword { SIN, COS, TAN, COT, ASN, ACS, ATN, ACT, ABS, SQRT, EXP, LGT, LOG, AND, OR, NOT, PI, MIN, MAX };

// Compared directly with the kind that the scanner's Token() delivers, so these numbers must agree
// with the scanner.
enum Kind {
    kKeyword = 5,
    kInteger = 7,
    kReal = 8,
    kEqual = 12,
    kNotEqual = 13,
    kComma = 14,
    kColon = 17,
    kPlus = 18,
    kMinus = 19,
    kTimes = 20,
    kDivide = 21,
    kPower = 22,
    kLess = 23,
    kGreater = 24,
    kLessEqual = 25,
    kGreaterEqual = 26,
    kOpen = 27,
    kClose = 28,
    kQuestion = 37,
    kEnd = 44,
};

// Shared by all calculators of the process. It is atomic because one thread may set it while
// another calculates.
std::atomic<long> g_decimals{0};

using Error = CKSCalculatorError;

// Types without a text of their own yield an empty string, which GetMessageString replaces by a
// general message.
const char* MessageOf(int type)
{
    switch (type) {
    case 2: return "Linke Klammer fehlt";
    case 3: return "Rechte Klammer fehlt";
    case 4: return "Komma fehlt";
    case 5:
    case 6: return "Parameter-Fehler";
    case 7: return "ELSE-Zweig fehlt";
    case 11: return "Unbekannte Variable";
    case 12: return "Unbekannte Funktion";
    case 14: return "Negative Wurzel";
    case 15: return "Wert zu gross";
    case 16: return "Division durch Null";
    case 17: return "Negative Wurzel";
    default: return "";
    }
}

// The number of decimals that a "(.digits)" suffix asks for: the digits' value, leading zeros and
// all. A value beyond what any text could hold saturates (it is refused when formatted).
long DecimalsOf(std::string_view digits)
{
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string_view::npos)
        return 0;
    digits.remove_prefix(first);
    // Nine digits, at most 999999999, fit even a 32-bit long, so the loop below cannot overflow.
    // "007" has already become "7" here and gives 7.
    if (digits.size() > 9)
        return LONG_MAX;
    long value = 0;
    for (const char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

} // namespace

void CKSCalculatorError::GetMessageString(char* buffer, long size) const
{
    if (buffer == nullptr || size < 1)
        return;
    const char* text = MessageOf(m_type);
    if (*text == '\0')
        text = "Fehler innerhalb des Ausdrucks";
    // Copies at most size-1 characters; the terminator is then set explicitly, so a text that
    // fills the buffer is still closed.
    str_ncpy(buffer, text, static_cast<int>(size - 1));
    buffer[size - 1] = '\0';
}

class CKSCalculatorImpl {
public:
    // Feeds the expression to the scanner one character at a time. It reads the owner's
    // m_expression at each call, so a new expression needs only a new pointer and Rewind().
    class CKSCalculatorGetChar : public IKSScannerGetChar {
    public:
        explicit CKSCalculatorGetChar(CKSCalculatorImpl* owner) : m_owner(owner) {}
        int GetChar() override
        {
            if (m_owner == nullptr)
                return 0;
            const long at = m_position++;
            const char* text = m_owner->m_expression;
            if (text == nullptr || m_ended)
                return 0;
            // The cast keeps bytes above 127 positive. Once the terminator has been delivered,
            // m_ended makes further calls return 0 instead of reading behind the text.
            const unsigned char c = static_cast<unsigned char>(text[at]);
            m_ended = c == 0;
            return c;
        }
        void Rewind()
        {
            m_position = 0;
            m_ended = false;
        }

    private:
        CKSCalculatorImpl* m_owner;
        long m_position = 0;
        bool m_ended = false;
    };

    // The scanner receives the address of m_source, so m_source is declared before m_scanner and
    // thus constructed first and destroyed last.
    CKSCalculatorImpl() : m_source(this), m_scanner(&m_source, kScannerFlags, kKeywords) {}

    bool Calculate(const char* expression, double* result);
    bool CalculateStringExpression(const char* text, char* output, long size);
    const Error& LastError() const { return m_lastError; }

private:
    // Nesting of the recursive levels; deeper than kMaxNesting is a syntax error.
    class Nest {
    public:
        explicit Nest(CKSCalculatorImpl& c) : m_c(c)
        {
            // Going too deep only records the error. The recursion then ends because Unary returns
            // at once after a failure, and each destructor takes its level back.
            if (++m_c.m_depth > kMaxNesting)
                m_c.Fail(Error::CALC_ERR_SYNTAX);
        }
        ~Nest() { --m_c.m_depth; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;

    private:
        CKSCalculatorImpl& m_c;
    };

    bool Failed() const { return m_error != Error::CALC_ERR_NONE; }
    void Fail(Error::CalculatorErrorType e)
    {
        // The first error is kept; those that follow while the recursion unwinds are mere
        // consequences of it.
        if (!Failed())
            m_error = e;
    }
    void Next()
    {
        // After an error no more tokens are read, so m_token still holds the place that Calculate
        // reports as row and column.
        if (Failed())
            return;
        if (m_scanner.Token(m_kind, m_token) != 0)
            Fail(Error::CALC_ERR_SYNTAX);
    }
    // The current token must be of the kind (else the error); it is passed over.
    bool Expect(int kind, Error::CalculatorErrorType error)
    {
        if (Failed())
            return false;
        if (m_kind != kind) {
            Fail(error);
            return false;
        }
        Next();
        return true;
    }
    bool IsKeyword(int k) const { return m_kind == kKeyword && m_token.integer == k; }
    // A computed value that is no finite number ends the evaluation, as the power and the root
    // do: an infinity is too large, a NaN lies outside its function's domain.
    double Finite(double value)
    {
        // In a skipped branch the values are placeholders and must not raise an error.
        if (!m_evaluate || std::isfinite(value))
            return value;
        Fail(std::isnan(value) ? Error::CALC_ERR_NEGATIVE_ROOT : Error::CALC_ERR_TOO_LARGE);
        return 0.0;
    }

    double Conditional();
    double OrExpression();
    double Comparison();
    double Sum();
    double Product();
    double Power();
    double Raise(double base, double exponent);
    double Unary();
    double Function(long keyword);
    double Apply(long keyword, double x);
    static std::string Written(double value, long decimals);
    static bool Format(double value, long decimals, bool automatic, std::string& out, size_t room);

    CKSCalculatorGetChar m_source;
    CKSScanner m_scanner;
    // False while the branch of a conditional that was not chosen is parsed: its syntax is still
    // checked, but its arithmetic raises no errors.
    bool m_evaluate = true;
    int m_kind = 0;
    KSScanToken m_token{};
    const char* m_expression = nullptr;
    long m_row = 0;
    long m_column = 0;
    Error::CalculatorErrorType m_error = Error::CALC_ERR_NONE;
    Error m_lastError;
    int m_depth = 0;
};

// Both branches are parsed, since the tokens have to be passed over either way, but only the
// chosen one is evaluated. "1 ? 2 : 1/0" gives 2 without a division error. The second branch is a
// full conditional again, so "a ? b : c ? d : e" groups to the right.
double CKSCalculatorImpl::Conditional()
{
    const double condition = OrExpression();
    if (Failed() || m_kind != kQuestion)
        return condition;
    Next();
    Nest nest(*this);
    const bool saved = m_evaluate;
    // The saved state is included so that a conditional inside a skipped branch stays skipped,
    // whatever its own condition says.
    m_evaluate = saved && condition != 0.0;
    const double first = Conditional();
    m_evaluate = saved;
    if (!Expect(kColon, Error::CALC_ERR_ELSE))
        return 0.0;
    m_evaluate = saved && condition == 0.0;
    const double second = Conditional();
    m_evaluate = saved;
    return condition != 0.0 ? first : second;
}

// AND and OR have the same rank and group from the left: "1 OR 0 AND 0" is (1 OR 0) AND 0, thus 0.
// The right side is evaluated even when the left one already decides, so "0 AND 1/0" still fails.
double CKSCalculatorImpl::OrExpression()
{
    double value = Comparison();
    while (!Failed() && (IsKeyword(AND) || IsKeyword(OR))) {
        const bool isAnd = IsKeyword(AND);
        Next();
        const double right = Comparison();
        if (isAnd)
            value = value != 0.0 && right != 0.0 ? 1.0 : 0.0;
        else
            value = value == 0.0 && right == 0.0 ? 0.0 : 1.0;
    }
    return value;
}

// Comparisons chain from the left on the 1 or 0 of the one before: "3 > 2 > 1" becomes 1 > 1,
// which is 0. Equality is exact, without a tolerance.
double CKSCalculatorImpl::Comparison()
{
    double value = Sum();
    for (;;) {
        const int op = m_kind;
        if (Failed() || (op != kEqual && op != kNotEqual && op != kLess && op != kGreater && op != kLessEqual &&
                         op != kGreaterEqual))
            return value;
        Next();
        const double right = Sum();
        bool result = false;
        switch (op) {
        case kEqual: result = value == right; break;
        case kNotEqual: result = value != right; break;
        case kLess: result = value < right; break;
        case kGreater: result = value > right; break;
        case kLessEqual: result = value <= right; break;
        default: result = value >= right; break;
        }
        value = result ? 1.0 : 0.0;
    }
}

double CKSCalculatorImpl::Sum()
{
    double value = Product();
    while (!Failed() && (m_kind == kPlus || m_kind == kMinus)) {
        const bool plus = m_kind == kPlus;
        Next();
        const double right = Product();
        // Checked after each step, so an overflow is reported where it arises and not carried on
        // as an infinity.
        value = Finite(plus ? value + right : value - right);
    }
    return value;
}

double CKSCalculatorImpl::Product()
{
    double value = Power();
    while (!Failed() && (m_kind == kTimes || m_kind == kDivide)) {
        const bool times = m_kind == kTimes;
        Next();
        double operand = Unary();
        // A power binds tighter than the product, so it is taken up before the operand is used:
        // "2*3^2" multiplies 2 by 9.
        if (!Failed() && m_kind == kPower) {
            Next();
            const double exponent = Power();
            operand = Raise(operand, exponent);
        }
        if (Failed())
            return 0.0;
        // Skipped operands are often the placeholder 0; dividing by one would report a division by
        // zero that the expression does not contain.
        if (!m_evaluate)
            continue;
        if (times) {
            value = Finite(value * operand);
        } else if (operand == 0.0) {
            Fail(Error::CALC_ERR_DIVISION_BY_ZERO);
            return 0.0;
        } else {
            value = Finite(value / operand);
        }
    }
    return value;
}

double CKSCalculatorImpl::Raise(double base, double exponent)
{
    if (Failed() || !m_evaluate)
        return 0.0;
    // A negative base needs a whole exponent within 32 bits: (-2)^3 is -8, while (-2)^0.5 has no
    // real value and is refused.
    if (base < 0.0 && (!std::isfinite(exponent) || exponent != std::trunc(exponent) ||
                       exponent < INT32_MIN || exponent > INT32_MAX)) {
        Fail(Error::CALC_ERR_NEGATIVE_BASE);
        return 0.0;
    }
    const double result = std::pow(base, exponent);
    // Catches overflow and also zero raised to a negative exponent, which std::pow answers with an
    // infinity.
    if (!std::isfinite(result)) {
        Fail(Error::CALC_ERR_TOO_LARGE);
        return 0.0;
    }
    return result;
}

// Powers group to the right: "2^3^2" is 2^9, thus 512. The base comes from Unary, so a sign binds
// tighter than the power and "-2^2" is 4.
double CKSCalculatorImpl::Power()
{
    const double base = Unary();
    if (Failed() || m_kind != kPower)
        return base;
    Next();
    Nest nest(*this);
    const double exponent = Power();
    return Raise(base, exponent);
}

double CKSCalculatorImpl::Unary()
{
    // Every level below consumes a token first: the nesting never passes the token count.
    Nest nest(*this);
    // Stops the descent after any error, the nesting limit included; without it the recursion
    // would go on with the same token.
    if (Failed())
        return 0.0;
    if (m_kind == kOpen) {
        Next();
        const double value = Conditional();
        return Expect(kClose, Error::CALC_ERR_RIGHT_PARENTHESIS) ? value : 0.0;
    }
    if (m_kind == kInteger || m_kind == kReal) {
        const double value = m_kind == kInteger ? static_cast<double>(m_token.integer) : m_token.real;
        Next();
        return value;
    }
    if (m_kind == kMinus) {
        Next();
        return -Unary();
    }
    // NOT takes only the next operand: "NOT 1 = 0" is (NOT 1) = 0, which gives 1.
    if (IsKeyword(NOT)) {
        Next();
        return Unary() == 0.0 ? 1.0 : 0.0;
    }
    if (IsKeyword(PI)) {
        Next();
        return kPi;
    }
    // AND and OR are keyword tokens as well but cannot begin an operand, so they fall through to
    // the syntax error.
    if (m_kind == kKeyword && !IsKeyword(AND) && !IsKeyword(OR))
        return Function(m_token.integer);
    Fail(Error::CALC_ERR_SYNTAX);
    return 0.0;
}

// The keyword is passed by value because Next() overwrites the token it came from. Only MIN and
// MAX accept further arguments; in another function a comma fails as a missing right parenthesis.
double CKSCalculatorImpl::Function(long keyword)
{
    Next();
    if (!Expect(kOpen, Error::CALC_ERR_LEFT_PARENTHESIS))
        return 0.0;
    double x = Conditional();
    while (!Failed() && (keyword == MIN || keyword == MAX) && m_kind == kComma) {
        Next();
        const double y = Conditional();
        // Keeps the best value so far in x: for MIN(3, 1, 2) x goes from 3 to 1 and stays 1 when 2
        // arrives.
        if (keyword == MIN ? !(x < y) : !(x > y))
            x = y;
    }
    // In a skipped branch the function is not applied, so an argument outside its domain does no
    // harm there.
    if (!Expect(kClose, Error::CALC_ERR_RIGHT_PARENTHESIS) || !m_evaluate)
        return 0.0;
    return Finite(Apply(keyword, x));
}

double CKSCalculatorImpl::Apply(long keyword, double x)
{
    // Angles are in degrees: the direct functions multiply by this factor, the inverse ones divide
    // by it, so ATN(1) gives 45.
    const double toRadians = kPi / 180.0;
    switch (keyword) {
    case SIN: return std::sin(x * toRadians);
    case COS: return std::cos(x * toRadians);
    case TAN: return std::tan(x * toRadians);
    // COT(0) divides by zero and yields an infinity, which Finite() turns into the error for too
    // large values.
    case COT: return 1.0 / std::tan(x * toRadians);
    case ASN: return std::asin(x) / toRadians;
    case ACS: return std::acos(x) / toRadians;
    case ATN: return std::atan(x) / toRadians;
    // ACT(0) needs no special case: 1/0 is an infinity, whose arc tangent is 90 degrees.
    case ACT: return std::atan(1.0 / x) / toRadians;
    case ABS: return std::fabs(x);
    case SQRT:
        if (x >= 0.0)
            return std::sqrt(x);
        Fail(Error::CALC_ERR_NEGATIVE_ROOT);
        return 0.0;
    case EXP: return std::exp(x);
    // LGT is the natural logarithm, LOG the one to base 10. Zero gives minus infinity and a
    // negative argument NaN; Finite() reports both.
    case LGT: return std::log(x);
    case LOG: return std::log10(x);
    default: return x; // MIN, MAX
    }
}

// Sets back all state of the previous run, reads one token ahead and evaluates from the top rule.
// The levels below rely on that one current token in m_kind and m_token.
bool CKSCalculatorImpl::Calculate(const char* expression, double* result)
{
    m_expression = expression;
    m_error = Error::CALC_ERR_NONE;
    m_evaluate = true;
    m_row = m_column = 0;
    m_depth = 0;
    // The source must be rewound and the scanner reset before the first Next(), or the scan would
    // go on where the last expression ended.
    m_source.Rewind();
    m_scanner.Reset();
    Next();
    double value = Conditional();
    // Text left over after a complete expression, as in "1 2", is an error.
    if (!Failed() && m_kind != kEnd)
        Fail(Error::CALC_ERR_SYNTAX);
    m_row = m_token.row;
    m_column = m_token.column;
    const long decimals = g_decimals.load();
    // -LONG_MIN does not exist; a place that far is beyond any double the same way.
    if (decimals != 0)
        value = pround(value, decimals == LONG_MIN ? LONG_MAX : -decimals);
    m_lastError = Error(m_error, m_row, m_column);
    // The value is stored after a failure too, so callers must go by the return value. A null
    // result gives false even when the expression itself was valid.
    if (result == nullptr)
        return false;
    *result = value;
    return !Failed();
}

// The value written with d decimals (which the caller keeps within reason) and trimmed.
std::string CKSCalculatorImpl::Written(double value, long decimals)
{
    // The largest double has 309 digits before the point; 400 leaves room for them, the sign, the
    // point and the terminator.
    std::vector<char> buffer(static_cast<size_t>(decimals) + 400);
    convert_dtos(value, 15, decimals, buffer.data());
    str_trim(buffer.data());
    return buffer.data();
}

// The value as text: d decimals, or automatic (up to 15 significant places, no trailing zeros).
// False when the final text would not fit room characters; the automatic form's intermediate
// text (at most 15 decimals) may be longer than the text it ends up as.
bool CKSCalculatorImpl::Format(double value, long decimals, bool automatic, std::string& out, size_t room)
{
    if (!automatic) {
        // Every decimal is a character of the text: more than room of them never fit.
        if (decimals < 0 || static_cast<unsigned long>(decimals) > room)
            return false;
        out = Written(value, decimals);
        return out.size() <= room;
    }
    // Written without decimals first, to learn how many characters the whole part takes; the rest
    // of 15 goes to decimals. For 12.25 that is "12", hence 13 decimals, and trimming the zeros
    // leaves "12.25".
    out = Written(value, 0);
    out = Written(value, std::max(0L, 15 - static_cast<long>(out.size())));
    // Zeros are dropped only behind a decimal point; otherwise a whole number such as 100 would
    // shrink to 1.
    if (out.find('.') != std::string::npos) {
        while (!out.empty() && out.back() == '0')
            out.pop_back();
        if (!out.empty() && out.back() == '.')
            out.pop_back();
    }
    return out.size() <= room;
}

bool CKSCalculatorImpl::CalculateStringExpression(const char* text, char* output, long size)
{
    if (output != nullptr && size > 0)
        output[0] = '\0';
    if (text == nullptr || std::strlen(text) >= kMaxStringExpression || output == nullptr || size < 1) {
        ks_error("calc_string_expression(): falscher Parameter", nullptr, nullptr, kSource, __LINE__);
        return false;
    }
    const std::string copy = text;
    const size_t room = static_cast<size_t>(size) - 1;
    std::string out;
    // Leaves the output empty, so that a caller never sees a text cut in the middle.
    const auto tooSmall = [&] {
        ks_error("calc_string_expression(): \"Buffer zu klein", nullptr, nullptr, kSource, __LINE__);
        output[0] = '\0';
        return false;
    };
    // Plain characters are copied one by one, while "[!" up to the next "]" is replaced by its
    // value: "a[!1+2]b" becomes "a3b". A "[!" without a closing bracket is copied as it stands.
    for (size_t i = 0; i < copy.size(); ++i) {
        const size_t close = copy[i] == '[' && i + 1 < copy.size() && copy[i + 1] == '!' ? copy.find(']', i + 2)
                                                                                       : std::string::npos;
        if (close == std::string::npos) {
            out += copy[i];
            if (out.size() > room)
                return tooSmall();
            continue;
        }
        std::string part = copy.substr(i + 2, close - i - 2);
        str_trim(part.data());
        // str_trim shortens the characters in place without the string knowing it; the size is set
        // to match the new terminator.
        part.resize(std::strlen(part.c_str()));
        long decimals = 0;
        bool automatic = true;
        const size_t open = part.rfind('(');
        // Looks for the decimals suffix at the last parenthesis: "1/3(.2)" is split into the
        // expression "1/3" and 2 decimals. If anything but digits follows the point, as in
        // "(.5+1)", the parentheses stay part of the expression.
        if (open != std::string::npos && open + 2 < part.size() && part[open + 1] == '.' && part.back() == ')') {
            const std::string digits = part.substr(open + 2, part.size() - open - 3);
            if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos) {
                automatic = false;
                decimals = DecimalsOf(digits);
                part.resize(open);
            }
        }
        double value = 0.0;
        if (!Calculate(part.c_str(), &value)) {
            ks_error("calc_string_expression(): \"Fehler beim Berechnen des Ausdrucks:", part.c_str(), nullptr,
                     kSource, __LINE__);
            output[0] = '\0';
            return false;
        }
        std::string formatted;
        if (!Format(value, decimals, automatic, formatted, room))
            return tooSmall();
        out += formatted;
        if (out.size() > room)
            return tooSmall();
        // Continues behind the closing bracket, as the loop adds one.
        i = close;
    }
    // The size was checked after each addition, so the text and its terminator fit.
    std::memcpy(output, out.c_str(), out.size() + 1);
    return true;
}

// If the allocation fails the pointer stays null; the methods then return false and GetLastError
// answers with a fixed syntax error.
CKSCalculator::CKSCalculator() : m_impl(new (std::nothrow) CKSCalculatorImpl) {}

CKSCalculator::~CKSCalculator()
{
    delete m_impl;
}

void CKSCalculator::Init(long decimals)
{
    calc_init(decimals);
}

bool CKSCalculator::Calculate(const char* expression, double* result)
{
    return m_impl != nullptr && m_impl->Calculate(expression, result);
}

bool CKSCalculator::CalculateStringExpression(const char* text, char* output, long size)
{
    return m_impl != nullptr && m_impl->CalculateStringExpression(text, output, size);
}

const CKSCalculatorError& CKSCalculator::GetLastError() const
{
    static const CKSCalculatorError noImplementation(CKSCalculatorError::CALC_ERR_SYNTAX, 0, 0);
    return m_impl != nullptr ? m_impl->LastError() : noImplementation;
}

long calc_init(long decimals)
{
    // Returns the number itself when one is set, but the status of the ini read for -1, where 0
    // means success. A failed read leaves the old setting in force.
    if (decimals != -1) {
        g_decimals = decimals;
        return decimals;
    }
    long value = g_decimals.load();
    const int status = ini_read_long(nullptr, "Calculator", "Nachkommastellen", &value);
    if (status == 0)
        g_decimals = value;
    return status;
}

void calc_expression(const char* expression, double* result, bool* ok)
{
    // The calculator lives only for this call, so its error details go with it and the caller
    // learns just success or failure.
    CKSCalculator calculator;
    const bool done = calculator.Calculate(expression, result);
    if (ok != nullptr)
        *ok = done;
}

void calc_string_expression(const char* text, char* output, long size, bool* ok)
{
    CKSCalculator calculator;
    const bool done = calculator.CalculateStringExpression(text, output, size);
    if (ok != nullptr)
        *ok = done;
}
