// The scanner and the expression calculator.
#include "ksclb/Calc.h"
#include "ksclb/Scan.h"
#include "ksclb/clib.h"

#include "TestSupport.h"

#include "platform/win/DebugOutput.h"

#include <gtest/gtest.h>

#include <climits>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The character source of the scan_ functions: one text at a time.
std::string g_input;
// Index of the next unread character of g_input. Set it back to 0 whenever g_input changes, or
// reading starts somewhere inside the new text.
size_t g_at = 0;
int NextChar()
{
    // The cast keeps bytes from 0x80 up positive: a plain signed char 0xFF would become -1 and
    // look like the end. At the end g_at stays put, so further calls return -1 again.
    return g_at < g_input.size() ? static_cast<unsigned char>(g_input[g_at++]) : -1;
}

struct Tok {
    int kind;
    std::string text;
    bool operator==(const Tok&) const = default;
};

// Lets a failed comparison print the tokens in readable form, such as {7,'12'}.
std::ostream& operator<<(std::ostream& os, const Tok& t)
{
    return os << "{" << t.kind << ",'" << t.text << "'}";
}

// All tokens up to the end (kind 44) or the first error (kind -error).
std::vector<Tok> Scan(const std::string& input, unsigned long flags, const char** keywords = nullptr)
{
    // Text and position are both set before the scanner pulls its first character through
    // NextChar. They are shared globals, so two scanners cannot be read side by side.
    g_input = input;
    g_at = 0;
    CKSScanner* s = scan_open(NextChar, flags, keywords);
    std::vector<Tok> tokens;
    KSScanToken token;
    // The bound ends the loop even if the scanner never reports the end; tokens past the hundredth
    // would be dropped.
    for (int i = 0; i < 100; ++i) {
        int kind = -1;
        const int e = scan_token(s, &kind, &token);
        if (e != 0) {
            // The sign keeps errors apart from token kinds: error 10 is stored as -10, while 10 is
            // the kind of a quoted string. The text gathered before the error is kept, as in "1e",
            // which gives {-6, "1e"}.
            tokens.push_back({-e, token.text});
            break;
        }
        // The end token is not stored, so an input of nothing but blanks or comments would give an
        // empty list.
        if (kind == 44)
            break;
        tokens.push_back({kind, token.text});
    }
    scan_close(s);
    return tokens;
}

class Decimals {
public:
    explicit Decimals(long n) { calc_init(n); }
    // Goes back to 0, which means no rounding, and not to the earlier setting. When one object
    // lives inside the scope of another, the end of the inner one also cancels the outer one's
    // places.
    ~Decimals() { calc_init(0); }
    Decimals(const Decimals&) = delete;
    Decimals& operator=(const Decimals&) = delete;
};

} // namespace

TEST(Scanner, Tokens)
{
    struct Case {
        const char* input;
        unsigned long flags;
        std::vector<Tok> tokens;
    };
    const Case cases[] = {
        {"a<>b", 0x20, {{6, "a"}, {13, "<>"}, {6, "b"}}},
        {"=< << ==", 0x20, {{25, "=<"}, {23, "<<"}, {12, "=="}}},
        {"-5", 0, {{19, "-"}, {7, "5"}}},
        {"-5 +5", 0x10, {{7, "-5"}, {7, "5"}}},
        {"+.x", 0x10, {{18, "+"}, {16, "."}, {6, "x"}}},
        {"1.5E3", 0, {{8, "1.5e3"}}},
        {"1e", 0, {{-6, "1e"}}},
        {"12345678901", 0, {{8, "12345678901"}}},
        {"12abc", 0, {{7, "12"}, {6, "abc"}}},
        {"'\\101' '\\x41'", 0, {{9, "\\101"}, {9, "\\x41"}}},
        {"'\\q'", 0, {{-7, "\\q"}}},
        {"/*/ x", 0x2, {{6, "x"}}},
        {"a // c\nb", 0x4, {{6, "a"}, {6, "b"}}},
        {"a\nb", 0x1, {{6, "a"}, {43, " "}, {6, "b"}}},
        {"\"abc\n", 0, {{-4, "abc"}}},
        {"\"a\\\"b\"", 0, {{10, "a\\\"b"}}},
        {"\"a\\\"b\"", 0x20000, {{10, "a\\\"b"}}},
        {"\"a\\nb\"", 0x20000, {{10, "a\nb"}}},
        {"\"a\"\\ \n \"b\"", 0x80000, {{10, "ab"}}},
        {"`a\\'b'", 0x200, {{11, "a\\'b"}}},
        {"# c\n\"", 0x200, {{42, "\""}}},
        {"2**3", 0x10000, {{7, "2"}, {22, "^"}, {7, "3"}}},
        {"a\\ \nb", 0x100, {{6, "a"}, {6, "b"}}},
        {"a\\b", 0, {{6, "a"}, {40, "\\"}, {6, "b"}}},
        {"! c\nx", 0x8, {{6, "x"}}},
        {"sin", 0x40, {{6, "sin"}}},
        {"\x84x", 0x400 | 0x80, {{6, "\x8EX"}}},
        {"it's", 0x800, {{6, "it's"}}},
        {"\x7F\xC3", 0, {{0, "\x7F"}, {0, "\xC3"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scan(c.input, c.flags), c.tokens) << c.input;

    // 5000 characters are more than a token's text holds. A word, a number and a string each
    // report this with an error of their own: 1, 10 and 2.
    const std::string longWord(5000, 'w');
    const std::vector<Tok> tokens = Scan(longWord, 0);
    // Stops the test here on a wrong count, because the next checks index the first token.
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].kind, -1);
    EXPECT_EQ(tokens[0].text.size(), 4095u); // terminated
    EXPECT_EQ(Scan(std::string(5000, '9'), 0)[0].kind, -10);
    EXPECT_EQ(Scan("\"" + std::string(5000, 's') + "\"", 0)[0].kind, -2);
}

TEST(Scanner, PositionsKeywordsAndEnd)
{
    // The null pointer ends the list. A match is of kind 5 and puts its index here into
    // token.integer: SIN 0, COS 1. The lower-case input matches because the scanner is opened with
    // 0x80.
    const char* keywords[] = {"SIN", "COS", nullptr};
    g_input = "sin\n cos";
    g_at = 0;
    CKSScanner* s = scan_open(NextChar, 0x80, keywords);
    KSScanToken token;
    int kind = 0;
    ASSERT_EQ(scan_token(s, &kind, &token), 0);
    EXPECT_EQ(kind, 5);
    EXPECT_EQ(token.integer, 0);
    EXPECT_EQ(token.row, 0);
    EXPECT_EQ(token.column, 0);
    ASSERT_EQ(scan_token(s, &kind, &token), 0);
    EXPECT_EQ(token.integer, 1);
    // Rows and columns count from 0, and a line break starts the column again: "cos" follows one
    // break and one blank, so it stands at row 1, column 1.
    EXPECT_EQ(token.row, 1);
    EXPECT_EQ(token.column, 1);
    // The end can be asked for repeatedly: each call succeeds and gives kind 44 with a blank as
    // text.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(scan_token(s, &kind, &token), 0);
        EXPECT_EQ(kind, 44);
        EXPECT_STREQ(token.text, " ");
    }
    // A missing output pointer returns a negative value, unlike the scanner's errors for bad
    // input, which are positive.
    EXPECT_EQ(scan_token(s, nullptr, &token), -1);
    EXPECT_EQ(scan_reset(nullptr), nullptr);
    scan_close(s);
    scan_close(nullptr);
}

TEST(Scanner, Characters)
{
    g_input = "a/b/*c*/d";
    g_at = 0;
    CKSScanner* s = scan_open(NextChar, 0x2, nullptr);
    int cls = 0;
    char c = 0;
    std::string seen;
    // Six calls give the blank, a, /, b, d and the end. The comment yields nothing, not even a
    // blank. The first slash has to be checked against the character after it, and that b must
    // still be delivered.
    for (int i = 0; i < 6; ++i) {
        scan_character_ex(s, &cls, &c);
        // The end is recognised by its class, not by the character, and is marked with a $ in the
        // collected text.
        seen += cls == 44 ? '$' : c;
    }
    EXPECT_EQ(seen, " a/bd$"); // the saved blank first
    scan_close(s);
}

TEST(Calculator, Expressions)
{
    struct Case {
        const char* expression;
        double value;
    };
    // Powers group from the right: 2^3^2 is 2^9 = 512, not 8^2 = 64. A leading sign binds tighter
    // than a power, so -2^2 is 4. Comparisons run from the left: 1 < 2 gives 1, and 1 = 1 gives 1.
    // Angles are in degrees. In (-8)^(1/3*3) the exponent comes out as exactly 1, so the negative
    // base is allowed.
    const Case cases[] = {
        {"1+2*3", 7},      {"(1+2)*3", 9},       {"2^3^2", 512},     {"-2^2", 4},     {"2^-1", 0.5},
        {"sin(30)", 0.5},  {"atn(1)", 45},        {"lgt(1)", 0},      {"log(100)", 2}, {"Max(1, 5, 3)", 5},
        {"min(4)", 4},     {"1 < 2 = 1", 1},      {"3 <> 3", 0},      {"3 # 4", 1},    {"1 ? 2 : 1/0", 2},
        {"0 ? 1/0 : 3", 3}, {"1 AND 0 OR 1", 1}, {"NOT 0", 1},       {"pi", 3.141592653589793},
        {"2*3^2", 18},     {"0 ? 1 : 0 ? 2 : 3", 3}, {"(-8)^(1/3*3)", -8}, {"abs(-2)+sqrt(4)", 4},
    };
    for (const Case& c : cases) {
        double v = 0;
        // Starts as the opposite of the expected result, so a call that leaves the flag unset
        // fails the test.
        bool ok = false;
        calc_expression(c.expression, &v, &ok);
        EXPECT_TRUE(ok) << c.expression;
        EXPECT_NEAR(v, c.value, 1e-9) << c.expression;
    }
}

TEST(Calculator, Errors)
{
    struct Case {
        std::string expression;
        int type;
    };
    // A negative base fails with 14 for the exponent 1/3, and also for 1e300, although that is a
    // whole number. 300 nested parentheses or 300 signs in a row are refused as type 1, while the
    // 200 parentheses tested further down are accepted.
    const Case cases[] = {
        {"sqrt(-1)", 17},   {"1 ? 2", 7},       {"1 2", 1},           {"x", 1},        {"5/0", 16},
        {"(-8)^(1/3)", 14}, {"10^400", 15},     {"sin 1", 2},         {"(1", 3},       {"sin(1, 2)", 3},
        {"and(1)", 1},      {"1 + or", 1},      {"\xC3\xA4", 1},      {"", 1},         {"(-2)^1e300", 14},
        {std::string(300, '(') + "1" + std::string(300, ')'), 1},
        {std::string(300, '-') + "1", 1},
    };
    for (const Case& c : cases) {
        // A new calculator for each case, so that the error type read afterwards cannot stem from
        // an earlier expression.
        CKSCalculator calculator;
        double v = 0;
        EXPECT_FALSE(calculator.Calculate(c.expression.c_str(), &v)) << c.expression;
        EXPECT_EQ(calculator.GetLastError().GetErrorType(), c.type) << c.expression;
    }
    CKSCalculator calculator;
    EXPECT_FALSE(calculator.Calculate("1 +\n x", nullptr));
    double v = 0;
    EXPECT_FALSE(calculator.Calculate("1 +\n x", &v));
    // The error position counts from 0 like the scanner's: the x stands after one line break and
    // one blank.
    EXPECT_EQ(calculator.GetLastError().GetErrorRow(), 1);
    EXPECT_EQ(calculator.GetLastError().GetErrorColumn(), 1);
    // 0x28 and 0x29 are the opening and closing parenthesis.
    EXPECT_TRUE(calculator.Calculate((std::string(200, 0x28) + "1" + std::string(200, 0x29)).c_str(), &v));

    char text[64];
    CKSCalculatorError(CKSCalculatorError::CALC_ERR_SYNTAX, 0, 0).GetMessageString(text, sizeof text);
    EXPECT_STREQ(text, "Fehler innerhalb des Ausdrucks");
    // A size of 9 leaves room for eight characters and the NUL, so the message is cut after
    // "Division".
    CKSCalculatorError(CKSCalculatorError::CALC_ERR_DIVISION_BY_ZERO, 0, 0).GetMessageString(text, 9);
    EXPECT_STREQ(text, "Division");
}

TEST(Calculator, ValuesThatAreNoFiniteNumbersAreErrors)
{
    // An infinity is too large (15, as an overflowing power), a NaN lies outside the domain
    // (17, as the root of a negative number); both in expressions and in embedded ones.
    struct Case {
        const char* expression;
        int type;
    };
    // An intermediate result counts as well: 1e308*10/100 would end at 1e307, but its product is
    // already infinite. In the same way the NaN of ASN(2) survives the multiplication by 0.
    const Case cases[] = {
        {"1e308*10", 15},       {"-1e308*10", 15},    {"1e308+1e308", 15},  {"-1e308-1e308", 15},
        {"1e308/1e-10", 15},    {"EXP(1000)", 15},    {"LOG(0)", 15},       {"LGT(0)", 15},
        {"COT(0)", 15},         {"LGT(-1)", 17},      {"LOG(-1)", 17},      {"ASN(2)", 17},
        {"ACS(-2)", 17},        {"1 + ASN(2) * 0", 17}, {"MAX(1, EXP(1000))", 15},
        {"1e308*10/100", 15},
    };
    for (const Case& c : cases) {
        double v = 0;
        bool ok = true;
        calc_expression(c.expression, &v, &ok);
        EXPECT_FALSE(ok) << c.expression;
        // Even a failed call must not hand an infinity or a NaN to the caller.
        EXPECT_TRUE(std::isfinite(v)) << c.expression;
        // calc_expression tells success or failure but no reason, so the error type is taken from
        // a calculator given the same expression.
        CKSCalculator calculator;
        EXPECT_FALSE(calculator.Calculate(c.expression, &v)) << c.expression;
        EXPECT_EQ(calculator.GetLastError().GetErrorType(), c.type) << c.expression;

        // Filled beforehand, to show that a failure empties the output: not even the plain text
        // "w=" in front of the expression remains.
        char out[64] = "unchanged";
        ok = true;
        calc_string_expression((std::string("w=[!") + c.expression + "]").c_str(), out, sizeof out, &ok);
        EXPECT_FALSE(ok) << c.expression;
        EXPECT_STREQ(out, "") << c.expression;
    }
    // A branch that is not taken is not computed.
    const Case fine[] = {{"0 ? EXP(1000) : 1", 1}, {"1 ? 2 : LOG(0)", 2}, {"ACT(0)", 90}};
    for (const Case& c : fine) {
        double v = 0;
        bool ok = false;
        calc_expression(c.expression, &v, &ok);
        EXPECT_TRUE(ok) << c.expression;
        // In these cases the field type holds the expected value, not an error: 90 for ACT(0).
        EXPECT_NEAR(v, c.type, 1e-9) << c.expression;
    }
}

TEST(Calculator, Rounding)
{
    double v = 0;
    bool ok = false;
    {
        Decimals two(2);
        calc_expression("1/3", &v, &ok);
        EXPECT_DOUBLE_EQ(v, 0.33);
        // 10^400 is infinite: left alone, as far as the places go (LONG_MIN has no negation).
        for (const long places : {-400L, LONG_MIN + 1, LONG_MIN}) {
            // Made after the outer object, so its places are the ones in force. Its end sets them
            // to 0 on each pass, and the outer 2 does not come back.
            Decimals huge(places);
            CKSCalculator calculator;
            ASSERT_TRUE(calculator.Calculate("1/3", &v)) << places;
            EXPECT_DOUBLE_EQ(v, 1.0 / 3.0) << places;
        }
        Decimals most(LONG_MAX); // 10^-LONG_MAX is no scale either
        calc_expression("1/3", &v, &ok);
        EXPECT_DOUBLE_EQ(v, 1.0 / 3.0);
    }
    // All objects are gone, so the result is unrounded again.
    calc_expression("1/3", &v, &ok);
    EXPECT_DOUBLE_EQ(v, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(pround(2.5, 0), 3.0);
    // Halves go up, not away from zero: 2.5 becomes 3, but -2.5 becomes -2.
    EXPECT_DOUBLE_EQ(pround(-2.5, 0), -2.0);
    // Here positive places lie left of the decimal point: 2 rounds 1234 to hundreds. For calc_init
    // the same 2 means two decimals, as in 0.33.
    EXPECT_DOUBLE_EQ(pround(1234, 2), 1200.0);
    // 10^400 is no finite scale, so the value comes back as it was.
    EXPECT_DOUBLE_EQ(pround(1.5, 400), 1.5);
}

// Success whenever the final text fits the buffer with its NUL, whatever longer text the
// automatic format writes on its way; one byte less fails and leaves the output empty.
TEST(Calculator, StringExpressionsFitTheirBuffer)
{
    struct Case {
        const char* text;
        const char* output;
    };
    // The minus sign of -1/3 costs one digit, so both thirds are equally long. 123456789012345678
    // ends in 680 because doubles of this size are 16 apart and this is the nearest one.
    const Case cases[] = {
        {"Breite [!2*3.5] m", "Breite 7 m"},
        {"[!1]", "1"},
        {"[!0]", "0"},
        {"[!-2.5]", "-2.5"},
        {"[!1/3]", "0.33333333333333"},
        {"[!-1/3]", "-0.3333333333333"},
        {"[!1/3(.2)]", "0.33"},
        {"[!7(.0)]", "7"},
        {"[!123456789012345678]", "123456789012345680"},
        {"a[!1]b[!2.25]c", "a1b2.25c"},
        {"x", "x"},
    };
    for (const Case& c : cases) {
        const long length = static_cast<long>(std::strlen(c.output));
        // Starts at the smallest size that fits, for "7" a size of 2, and goes on through sizes
        // where the final text fits but a longer interim text may not.
        for (long size = length + 1; size <= length + 40; ++size) {
            // Allocated at exactly the size passed on, so that a memory checker can notice a write
            // past the end. The fill of x makes a missing NUL show up in the comparison.
            std::vector<char> out(static_cast<size_t>(size), 'x');
            bool ok = false;
            calc_string_expression(c.text, out.data(), size, &ok);
            EXPECT_TRUE(ok) << c.text << " size " << size;
            EXPECT_STREQ(out.data(), c.output) << c.text << " size " << size;
        }
        // Exactly the text's length, which leaves no byte for the NUL.
        std::vector<char> out(static_cast<size_t>(length), 'x');
        bool ok = true;
        calc_string_expression(c.text, out.data(), length, &ok);
        EXPECT_FALSE(ok) << c.text;
        EXPECT_STREQ(out.data(), "") << c.text;
    }
}

TEST(Calculator, StringExpressions)
{
    struct Case {
        std::string text;
        long size;
        bool ok;
        const char* output;
    };
    // The digits after the point in (.2) are read as a whole number of decimals: .0000000002 is 2
    // and gives "1.00", while .0000000000 is 0 and gives "1". An expression without its closing
    // bracket is copied as plain text. The 1024 letters fail although 2000 bytes would hold them,
    // so the length of the text has a limit of its own.
    const Case cases[] = {
        {"Breite [!2*3.5] m", 64, true, "Breite 7 m"},
        {"[!1/3(.2)]", 64, true, "0.33"},
        {"[!1/3]", 64, true, "0.33333333333333"},
        {"[!2.5]", 64, true, "2.5"},
        {"[!1/0]", 64, false, ""},
        {"[x] [!1", 64, true, "[x] [!1"},
        {"abcdef", 6, false, ""},
        {"abcde", 6, true, "abcde"},
        {"[!1(.999999999999)]", 64, false, ""},
        // The digits' value counts, not how many there are.
        {"[!1(.0000000002)]", 64, true, "1.00"},
        {"[!1(.0000000000)]", 64, true, "1"},
        {"[!1/4(.00000000000000000003)]", 64, true, "0.250"},
        {"[!1(.000000000999999999999)]", 64, false, ""},
        {"[!1e300(.5)]", 64, false, ""},
        {std::string(1024, 'a'), 2000, false, ""},
    };
    for (const Case& c : cases) {
        char out[2000];
        bool ok = !c.ok;
        // The size passed is the one of the case, not that of the array: with 6, "abcde" fits with
        // its NUL and "abcdef" does not.
        calc_string_expression(c.text.c_str(), out, c.size, &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_STREQ(out, c.output) << c.text;
    }
}
