/*
 * Holds one value beside a type tag and converts it to other types with range checks. Constructors
 * and assignments set the tag together with the matching union member or, for text, the string,
 * and later reads pick the member by that tag. Conversions run through a short-lived converter
 * that reports an error code. The public calls wrap that code in three ways: throw with a
 * translated message, return the caller's default, or answer yes or no. A second string caches the
 * text form; assigning a plain value clears it, while copying a variant takes it along.
 */
#include "ksStandard/KSVariant.h"

#include "platform/tolmac/Tolmac.h"

#include <cmath>
#include <limits>

namespace KS {

// Built when the library is loaded, before anything that might use them.
const CKSString CKSVariant::csComma("%%COMMA%%");
const CKSString CKSVariant::csSlash("%%SLASH%%");
const CKSString CKSVariant::csAt("%%AT%%");

namespace {

// What a conversion runs into: overflow, underflow, an unreadable text, a type that does not
// convert.
enum class Err { eNone, eOverflow, eUnderflow, eString, eNotAllowed };

// Targets in the order of the error text table.
enum class Target { eLong, eULong, eLongLong, eULongLong, eDouble, eBool, eChar, eString };

// Fixed messages, passed through the translation service before they are shown.
// Columns: overflow, underflow, string, not allowed.
const char* const cErrorTexts[8][4] = {
    {"Bereichsgrenze von long ~ueberschritten", "Bereichsgrenze von long unterschritten",
     "Umwandlung von string in long unzul~aessig", "Umwandlung in long unzul~aessig"},
    {"Bereichsgrenze von unsigned long ~ueberschritten", "Bereichsgrenze von unsigned long unterschritten",
     "Umwandlung von string in unsigned long unzul~aessig", "Umwandlung in unsigned long unzul~aessig"},
    {"Bereichsgrenze von long long ~ueberschritten", nullptr,
     "Umwandlung von string in long long unzul~aessig", "Umwandlung in long long unzul~aessig"},
    {nullptr, "Bereichsgrenze von unsigned long long unterschritten",
     "Umwandlung von string in unsigned long long unzul~aessig", "Umwandlung in unsigned long long unzul~aessig"},
    {nullptr, nullptr, "Umwandlung von string in double unzul~aessig", "Umwandlung in double unzul~aessig"},
    {nullptr, "Bereichsgrenze von bool unterschritten", "Umwandlung von string in bool unzul~aessig",
     "Umwandlung in bool unzul~aessig"},
    {"Bereichsgrenze von char ~ueberschritten", "Bereichsgrenze von char unterschritten", nullptr,
     "Umwandlung in char unzul~aessig"},
    {nullptr, nullptr, nullptr, "Umwandlung in string unzul~aessig"},
};

const char* const cUnspecifiedLeftOperand = "Der Typ des linken Operanden ist nicht spezifiziert!";

// The translated text; a missing translation gives an empty text.
CKSString Translated(const char* text)
{
    const char* translated = tolm(text, "Shared");
    return CKSString(translated ? translated : "");
}

// The error must not be eNone: it has no column, so the index is the error's number minus one, and
// eUnderflow (2) reads column 1. The null cells are pairs the converter does not produce; a long
// long target, for one, cannot underflow because no stored integer type goes lower.
[[noreturn]] void ThrowConvert(Target target, Err err)
{
    const char* text = cErrorTexts[static_cast<int>(target)][static_cast<int>(err) - 1];
    throw CKSConvertException(Translated(text ? text : ""));
}

// The value range of an integer target.
struct Range {
    // The bounds need 128 bits because one type has to hold both the lowest signed and the highest
    // unsigned 64-bit value.
    __int128 lo;
    __int128 hi;
    bool isUnsigned;
    int bits;
};

// long counts as 32 bits here even where the platform's long has 64. The default branch serves
// eULongLong, so the function is meant for the four integer targets only.
constexpr Range RangeOf(Target target)
{
    switch (target) {
    case Target::eLong: return {INT32_MIN, INT32_MAX, false, 32};
    case Target::eULong: return {0, UINT32_MAX, true, 32};
    case Target::eLongLong: return {INT64_MIN, INT64_MAX, false, 64};
    default: return {0, UINT64_MAX, true, 64};
    }
}

// Saturating truncation toward zero; not-a-number gives 0.
__int128 TruncSaturated(double v, const Range& range)
{
    // This test has to come first: comparisons with not-a-number are false, so the value would
    // reach the cast below, which is undefined for it.
    if (std::isnan(v))
        return 0;
    const double t = std::trunc(v);
    if (t <= static_cast<double>(range.lo))
        return range.lo;
    // Equality belongs to the saturated side. The largest 64-bit values have no exact double and
    // round up, INT64_MAX to 2^63, so a value of 2^63 must stop here to give INT64_MAX instead of
    // one more than that.
    if (t >= static_cast<double>(range.hi))
        return range.hi;
    return static_cast<__int128>(t);
}

// Both bounds belong to the range. For long, 2147483647 passes and 2147483648 is an overflow.
Err CheckRange(__int128 v, const Range& range)
{
    if (v < range.lo)
        return Err::eUnderflow;
    if (v > range.hi)
        return Err::eOverflow;
    return Err::eNone;
}

} // namespace

// The conversions of one variant; each returns the error it runs into and sets out only on
// success.
struct CKSVariant::Converter {
    // Only a reference, so the variant must outlive the converter. The callers build one as a
    // temporary and use it within a single expression.
    const CKSVariant& v;

    // The stored value of an integer type (tags 1 to 6).
    bool IntegerValue(__int128& out) const
    {
        // Widening to 128 bits keeps sign and magnitude of every integer type, so one range check
        // can serve them all. For other tags the result is false and out stays as it was.
        switch (v.m_eType) {
        case eINT: out = v.m_Value.iVal; return true;
        case eUINT: out = v.m_Value.uiVal; return true;
        case eLONG: out = v.m_Value.lVal; return true;
        case eULONG: out = v.m_Value.ulVal; return true;
        case eLONGLONG: out = v.m_Value.llVal; return true;
        case eULONGLONG: out = v.m_Value.ullVal; return true;
        default: return false;
        }
    }

    bool IsSignedType() const
    {
        return v.m_eType == eINT || v.m_eType == eLONG || v.m_eType == eLONGLONG;
    }

    // Text to integer through the string's own readers, without raising; any failure is a
    // string error.
    Err FromText(Target target, __int128& out) const
    {
        const char* text = v.m_sString.c_str();
        bool ok = false;
        switch (target) {
        case Target::eLong: {
            long value = 0;
            ok = ConvertIntValue(text, false, value);
            out = value;
            break;
        }
        case Target::eULong: {
            unsigned long value = 0;
            ok = ConvertIntValue(text, false, value);
            out = value;
            break;
        }
        case Target::eLongLong: {
            long long value = 0;
            ok = ConvertIntValue<long long>(text, false, value);
            out = value;
            break;
        }
        default: {
            unsigned long long value = 0;
            ok = ConvertIntValue<unsigned long long>(text, false, value);
            out = value;
            break;
        }
        }
        // The reader may work with a long wider than 32 bits, so its result is checked again. If
        // it reads "3000000000" for a long target, the value is refused here, and as a string
        // error, not as an overflow.
        return ok && CheckRange(out, RangeOf(target)) == Err::eNone ? Err::eNone : Err::eString;
    }

    // Text through one of the string's raising readers; its failure is a string error.
    template <class T>
    Err FromText(T (CKSString::*read)() const, T& out) const
    {
        // Only exceptions derived from CKSBaseException become an error code; others pass through
        // to the caller. The assignment happens after the reader has returned, so a failed read
        // leaves out untouched.
        try {
            out = (v.m_sString.*read)();
        } catch (const CKSBaseException&) {
            return Err::eString;
        }
        return Err::eNone;
    }

    // Stored integers are range-checked, while a double is saturated and therefore never fails:
    // for long, 1e10 gives 2147483647 and -3.7 gives -3; for unsigned long, -3.7 gives 0. An empty
    // variant is not allowed.
    Err Integer(Target target, __int128& out) const
    {
        const Range range = RangeOf(target);
        __int128 value = 0;
        if (IntegerValue(value)) {
            const Err err = CheckRange(value, range);
            if (err == Err::eNone)
                out = value;
            return err;
        }
        switch (v.m_eType) {
        case eDOUBLE: out = TruncSaturated(v.m_Value.dVal, range); return Err::eNone;
        case eBOOL: out = v.m_Value.bVal ? 1 : 0; return Err::eNone;
        case eCHAR: {
            // Whether plain char is signed depends on the platform, so the cast fixes it. The byte
            // 0xE4 is -28 everywhere; for unsigned long that becomes -28 + 4294967295 + 1 =
            // 4294967268.
            const __int128 code = static_cast<signed char>(v.m_Value.cVal);
            // An unsigned target takes the code's bit pattern: -1 gives the largest value.
            out = code < 0 && range.isUnsigned ? code + range.hi + 1 : code;
            return Err::eNone;
        }
        case eSTRING: return FromText(target, out);
        default: return Err::eNotAllowed;
        }
    }

    // Integers convert without an error, but 64-bit values beyond 2^53 may be rounded. Truth
    // values and characters are refused, although the integer conversions accept them.
    Err Double(double& out) const
    {
        __int128 value = 0;
        if (IntegerValue(value)) {
            out = static_cast<double>(value);
            return Err::eNone;
        }
        switch (v.m_eType) {
        case eDOUBLE: out = v.m_Value.dVal; return Err::eNone;
        case eSTRING: return FromText(&CKSString::ToDouble, out);
        default: return Err::eNotAllowed;
        }
    }

    Err Bool(bool& out) const
    {
        __int128 value = 0;
        if (IntegerValue(value)) {
            // Negative numbers are an error and do not count as true: 5 gives true, 0 gives false,
            // -1 gives an underflow. Doubles and characters are refused further down.
            if (value < 0)
                return Err::eUnderflow;
            out = value != 0;
            return Err::eNone;
        }
        switch (v.m_eType) {
        case eBOOL: out = v.m_Value.bVal; return Err::eNone;
        case eSTRING: return FromText(&CKSString::ToBool, out);
        default: return Err::eNotAllowed;
        }
    }

    // An integer is taken as a character code, not as a digit: 65 gives 'A', and 200 is an
    // overflow. A text is refused even when it is one character long.
    Err Char(char& out) const
    {
        __int128 value = 0;
        if (IntegerValue(value)) {
            const Err err = CheckRange(value, Range{-128, 127, false, 8});
            if (err == Err::eNone)
                out = static_cast<char>(static_cast<signed char>(value));
            return err;
        }
        if (v.m_eType == eCHAR) {
            out = v.m_Value.cVal;
            return Err::eNone;
        }
        return Err::eNotAllowed;
    }

    Err String(CKSString& out) const
    {
        switch (v.m_eType) {
        case eINT: out.Format("%d", v.m_Value.iVal); return Err::eNone;
        case eUINT: out.Format("%u", v.m_Value.uiVal); return Err::eNone;
        // The stored long has 32 bits, so the int format fits it; a format for long would expect a
        // wider argument on platforms with a 64-bit long.
        case eLONG: out.Format("%d", v.m_Value.lVal); return Err::eNone;
        case eULONG: out.Format("%u", v.m_Value.ulVal); return Err::eNone;
        case eLONGLONG: out.Format("%lld", v.m_Value.llVal); return Err::eNone;
        case eULONGLONG: out.Format("%llu", v.m_Value.ullVal); return Err::eNone;
        // By the printf rules this writes six decimals, so the text can lose precision: 0.1 gives
        // "0.100000" and 1e-7 gives "0.000000".
        case eDOUBLE: out.Format("%lf", v.m_Value.dVal); return Err::eNone;
        case eBOOL: out = v.m_Value.bVal ? "1" : "0"; return Err::eNone;
        // The character itself becomes the text, whereas the integer conversions use its code: 'A'
        // gives "A" here and 65 there.
        case eCHAR: out = CKSString(v.m_Value.cVal); return Err::eNone;
        case eSTRING: out = v.m_sString; return Err::eNone;
        default: return Err::eNotAllowed;
        }
    }

    // The three forms of an integer conversion.
    template <class T>
    T IntegerOrThrow(Target target) const
    {
        __int128 out = 0;
        const Err err = Integer(target, out);
        if (err != Err::eNone)
            ThrowConvert(target, err);
        // Narrowing loses nothing because Integer has reported eNone, which means that the value
        // lies in the target's range. Without eNone, out must not be used.
        return static_cast<T>(out);
    }

    // The default is returned as given, without a range check, and the reason for the failure is
    // dropped.
    template <class T>
    T IntegerOr(Target target, T defaultValue) const
    {
        __int128 out = 0;
        return Integer(target, out) == Err::eNone ? static_cast<T>(out) : defaultValue;
    }

    // Runs the whole conversion and discards the value, so the answer agrees with what the
    // throwing and the defaulting form do.
    bool IsInteger(Target target) const
    {
        __int128 out = 0;
        return Integer(target, out) == Err::eNone;
    }

    // The three forms of the other conversions, over a member function of this converter.
    template <class T>
    T OrThrow(Err (Converter::*convert)(T&) const, Target target) const
    {
        // T comes from the signature of the converter method passed in and must be
        // default-constructible, since the result is created before the conversion fills it.
        T out{};
        const Err err = (this->*convert)(out);
        if (err != Err::eNone)
            ThrowConvert(target, err);
        return out;
    }

    template <class T>
    T Or(Err (Converter::*convert)(T&) const, const T& defaultValue) const
    {
        T out{};
        return (this->*convert)(out) == Err::eNone ? out : defaultValue;
    }

    // For a text this includes running the string reader and catching its exception, so asking
    // first and converting afterwards reads the text twice.
    template <class T>
    bool Is(Err (Converter::*convert)(T&) const) const
    {
        T out{};
        return (this->*convert)(out) == Err::eNone;
    }
};

// ---------------------------------------------------------------------------------------------
// Exceptions

CKSConvertException::CKSConvertException(const CKSString& text) : m_text(text) {}
CKSConvertException::CKSConvertException(const CKSConvertException& other) = default;
CKSConvertException& CKSConvertException::operator=(const CKSConvertException& other) = default;
CKSConvertException::~CKSConvertException() = default;

CKSString CKSConvertException::Message() const
{
    return m_text;
}

CKSEquationException::CKSEquationException(const CKSString& text) : m_text(text) {}
CKSEquationException::CKSEquationException(const CKSEquationException& other) = default;
CKSEquationException& CKSEquationException::operator=(const CKSEquationException& other) = default;
CKSEquationException::~CKSEquationException() = default;

CKSString CKSEquationException::Message() const
{
    return m_text;
}

// ---------------------------------------------------------------------------------------------
// Construction and assignment

namespace {

// The tests matter only where long has 64 bits; there 3000000000 throws an overflow instead of
// being cut to a negative number.
int32_t CheckedLong(long v)
{
    if (v > INT32_MAX)
        ThrowConvert(Target::eLong, Err::eOverflow);
    if (v < INT32_MIN)
        ThrowConvert(Target::eLong, Err::eUnderflow);
    return static_cast<int32_t>(v);
}

uint32_t CheckedULong(unsigned long v)
{
    if (v > UINT32_MAX)
        ThrowConvert(Target::eULong, Err::eOverflow);
    return static_cast<uint32_t>(v);
}

} // namespace

CKSVariant::CKSVariant() = default;

// Set in the body because the union has no constructor for int, and an int argument would be
// ambiguous between the ones it has.
CKSVariant::CKSVariant(int v) : m_eType(eINT) { m_Value.iVal = v; }
CKSVariant::CKSVariant(unsigned int v) : m_eType(eUINT) { m_Value.uiVal = v; }
// The checked 32-bit value is cast back to long to select the union's long constructor. A throw
// during the check means that no object comes into being.
CKSVariant::CKSVariant(long v) : m_Value(static_cast<long>(CheckedLong(v))), m_eType(eLONG) {}
CKSVariant::CKSVariant(unsigned long v) : m_Value(static_cast<unsigned long>(CheckedULong(v))), m_eType(eULONG) {}
CKSVariant::CKSVariant(long long v) : m_Value(v), m_eType(eLONGLONG) {}
CKSVariant::CKSVariant(unsigned long long v) : m_Value(v), m_eType(eULONGLONG) {}
CKSVariant::CKSVariant(double v) : m_Value(v), m_eType(eDOUBLE) {}
CKSVariant::CKSVariant(bool v) : m_Value(v), m_eType(eBOOL) {}
CKSVariant::CKSVariant(char v) : m_Value(v), m_eType(eCHAR) {}
// A null pointer is stored as an empty text, so the type is still eSTRING.
CKSVariant::CKSVariant(const char* text) : m_sString(text ? text : ""), m_eType(eSTRING) {}
CKSVariant::CKSVariant(const CKSString& text) : m_sString(text), m_eType(eSTRING) {}

CKSVariant::CKSVariant(const CKSVariant& other)
    : m_Value(other.m_Value)
    , m_sString(other.m_sString)
    , m_sRaw(other.m_sRaw)
    , m_eType(other.m_eType)
{
}

CKSVariant::~CKSVariant() = default;

// The old number and text stay in place, which does no harm because they are read only under a
// matching tag. The raw text has no such tag and must be cleared, or GetRawString would return the
// text of the previous value.
void CKSVariant::Reset()
{
    m_eType = eEMPTY;
    m_sRaw.Clear();
}

void CKSVariant::Copy(const CKSVariant& other)
{
    m_eType = other.m_eType;
    m_Value = other.m_Value;
    m_sString = other.m_sString;
    m_sRaw = other.m_sRaw;
}

int CKSVariant::operator=(int v)
{
    Reset();
    m_Value.iVal = v;
    m_eType = eINT;
    return v;
}

unsigned int CKSVariant::operator=(unsigned int v)
{
    Reset();
    m_Value.uiVal = v;
    m_eType = eUINT;
    return v;
}

long CKSVariant::operator=(long v)
{
    // Checked before Reset, so that a value out of range throws while the variant still holds its
    // old content.
    const int32_t checked = CheckedLong(v);
    Reset();
    m_Value.lVal = checked;
    m_eType = eLONG;
    return v;
}

unsigned long CKSVariant::operator=(unsigned long v)
{
    const uint32_t checked = CheckedULong(v);
    Reset();
    m_Value.ulVal = checked;
    m_eType = eULONG;
    return v;
}

long long CKSVariant::operator=(long long v)
{
    Reset();
    m_Value.llVal = v;
    m_eType = eLONGLONG;
    return v;
}

unsigned long long CKSVariant::operator=(unsigned long long v)
{
    Reset();
    m_Value.ullVal = v;
    m_eType = eULONGLONG;
    return v;
}

double CKSVariant::operator=(double v)
{
    Reset();
    m_Value.dVal = v;
    m_eType = eDOUBLE;
    return v;
}

bool CKSVariant::operator=(bool v)
{
    Reset();
    m_Value.bVal = v;
    m_eType = eBOOL;
    return v;
}

char CKSVariant::operator=(char v)
{
    Reset();
    m_Value.cVal = v;
    m_eType = eCHAR;
    return v;
}

CKSString CKSVariant::operator=(const char* text)
{
    // Goes through the CKSString assignment. A null pointer gives an empty text of type eSTRING,
    // for which IsEmpty is true.
    return *this = CKSString(text ? text : "");
}

CKSString CKSVariant::operator=(const CKSString& text)
{
    Reset();
    m_sString = text;
    m_eType = eSTRING;
    return m_sString;
}

CKSVariant& CKSVariant::operator=(const CKSVariant& other)
{
    // Without this test a self-assignment would lose its value: Reset sets the tag to eEMPTY
    // before Copy reads it from the same object.
    if (this == &other)
        return *this;
    Reset();
    Copy(other);
    return *this;
}

// ---------------------------------------------------------------------------------------------
// State

CKSString CKSVariant::GetTypeAsString() const
{
    // Indexed by the type tag, so the order must follow DataType. A tag outside the table gives an
    // empty name.
    static const char* const names[] = {"",       "int",   "unsigned int", "long", "unsigned long", "long long",
                                        "unsigned long long", "double", "bool", "char", "CKSString"};
    const auto tag = static_cast<int32_t>(m_eType);
    return CKSString(tag >= 0 && tag <= eSTRING ? names[tag] : "");
}

bool CKSVariant::IsEmpty() const
{
    // An empty text with a raw text set through SetRawString does not count as empty, and neither
    // does a number 0.
    return m_eType == eEMPTY || (m_eType == eSTRING && m_sString.IsEmpty() && m_sRaw.IsEmpty());
}

bool CKSVariant::IsString() const
{
    // Relies on the numbering of DataType: everything except eEMPTY lies in this range. It does
    // not tell whether the type is eSTRING.
    return m_eType >= eINT && m_eType <= eSTRING;
}

bool CKSVariant::IsCalculatable() const
{
    // Goes by the stored type only, so a text "12" is not calculatable even though AsLong may read
    // it.
    return m_eType >= eINT && m_eType <= eDOUBLE;
}

CKSString CKSVariant::GetRawString() const
{
    // Emptiness is the mark for "not computed yet". The form with a default is used so that an
    // empty variant gives an empty text instead of throwing. This const method writes the cache,
    // so threads sharing a variant need a lock even for reading it.
    if (m_sRaw.IsEmpty())
        m_sRaw = AsString(CKSString());
    return m_sRaw;
}

void CKSVariant::SetRawString(const CKSString& text)
{
    // The stored value does not change. The text lasts until the next assignment, and setting an
    // empty one makes GetRawString compute it again.
    m_sRaw = text;
}

bool CKSVariant::operator==(const CKSVariant& other) const
{
    // Only the left side throws; an empty right side differs in type and gives false.
    if (m_eType == eEMPTY)
        throw CKSEquationException(Translated(cUnspecifiedLeftOperand));
    // Nothing is converted for the comparison, so an int 5 and a long 5 are not equal. The raw
    // text is not compared.
    if (m_eType != other.m_eType)
        return false;
    switch (m_eType) {
    case eINT: return m_Value.iVal == other.m_Value.iVal;
    case eUINT: return m_Value.uiVal == other.m_Value.uiVal;
    case eLONG: return m_Value.lVal == other.m_Value.lVal;
    case eULONG: return m_Value.ulVal == other.m_Value.ulVal;
    case eLONGLONG: return m_Value.llVal == other.m_Value.llVal;
    case eULONGLONG: return m_Value.ullVal == other.m_Value.ullVal;
    case eDOUBLE: return m_Value.dVal == other.m_Value.dVal;
    case eBOOL: return m_Value.bVal == other.m_Value.bVal;
    case eCHAR: return m_Value.cVal == other.m_Value.cVal;
    case eSTRING: return m_sString == other.m_sString;
    default: return false;
    }
}

// "a,b/c" becomes "a%%COMMA%%b%%SLASH%%c". The two steps do not disturb each other because neither
// token contains a comma or a slash. csAt plays no part in either direction.
void CKSVariant::ReplaceCharsForEnv(CKSString& text)
{
    text.Replace(",", csComma.c_str());
    text.Replace("/", csSlash.c_str());
}

void CKSVariant::ReplaceCharsFromEnv(CKSString& text)
{
    text.Replace(csComma.c_str(), ",");
    text.Replace(csSlash.c_str(), "/");
}

// ---------------------------------------------------------------------------------------------
// Conversions

int CKSVariant::AsInt() const
{
    // Other types go through AsLong, whose 32-bit range fits an int, so a failure carries the
    // message for long.
    return m_eType == eINT ? m_Value.iVal : static_cast<int>(AsLong());
}

unsigned int CKSVariant::AsUnsignedInt() const
{
    return m_eType == eUINT ? m_Value.uiVal : static_cast<unsigned int>(AsUnsignedLong());
}

long CKSVariant::AsLong() const
{
    return Converter{*this}.IntegerOrThrow<long>(Target::eLong);
}

unsigned long CKSVariant::AsUnsignedLong() const
{
    return Converter{*this}.IntegerOrThrow<unsigned long>(Target::eULong);
}

long long CKSVariant::AsLongLong() const
{
    return Converter{*this}.IntegerOrThrow<long long>(Target::eLongLong);
}

unsigned long long CKSVariant::AsUnsignedLongLong() const
{
    return Converter{*this}.IntegerOrThrow<unsigned long long>(Target::eULongLong);
}

double CKSVariant::AsDouble() const
{
    return Converter{*this}.OrThrow(&Converter::Double, Target::eDouble);
}

bool CKSVariant::AsBool() const
{
    return Converter{*this}.OrThrow(&Converter::Bool, Target::eBool);
}

char CKSVariant::AsChar() const
{
    return Converter{*this}.OrThrow(&Converter::Char, Target::eChar);
}

CKSString CKSVariant::AsString() const
{
    // Throws only for a variant without a valid type, as every other type has a text form.
    return Converter{*this}.OrThrow(&Converter::String, Target::eString);
}

int CKSVariant::AsInt(int defaultValue) const
{
    // The default passes through long and comes back unchanged, because long is at least as wide
    // as int.
    return m_eType == eINT ? m_Value.iVal : static_cast<int>(AsLong(static_cast<long>(defaultValue)));
}

unsigned int CKSVariant::AsUnsignedInt(unsigned int defaultValue) const
{
    return m_eType == eUINT ? m_Value.uiVal
                            : static_cast<unsigned int>(AsUnsignedLong(static_cast<unsigned long>(defaultValue)));
}

long CKSVariant::AsLong(long defaultValue) const
{
    return Converter{*this}.IntegerOr<long>(Target::eLong, defaultValue);
}

unsigned long CKSVariant::AsUnsignedLong(unsigned long defaultValue) const
{
    return Converter{*this}.IntegerOr<unsigned long>(Target::eULong, defaultValue);
}

long long CKSVariant::AsLongLong(long long defaultValue) const
{
    return Converter{*this}.IntegerOr<long long>(Target::eLongLong, defaultValue);
}

unsigned long long CKSVariant::AsUnsignedLongLong(unsigned long long defaultValue) const
{
    return Converter{*this}.IntegerOr<unsigned long long>(Target::eULongLong, defaultValue);
}

double CKSVariant::AsDouble(double defaultValue) const
{
    return Converter{*this}.Or(&Converter::Double, defaultValue);
}

bool CKSVariant::AsBool(bool defaultValue) const
{
    return Converter{*this}.Or(&Converter::Bool, defaultValue);
}

char CKSVariant::AsChar(char defaultValue) const
{
    return Converter{*this}.Or(&Converter::Char, defaultValue);
}

CKSString CKSVariant::AsString(const CKSString& defaultValue) const
{
    return Converter{*this}.Or(&Converter::String, defaultValue);
}

bool CKSVariant::IsInt() const
{
    // True means that AsInt will not throw, not that the value is a whole number: a double 3.7
    // gives true as well, since it is truncated.
    return m_eType == eINT || IsLong();
}

bool CKSVariant::IsUnsignedInt() const
{
    // An int -1 gives false, but a double -1.0 gives true because it saturates to 0.
    return m_eType == eUINT || IsUnsignedLong();
}

bool CKSVariant::IsLong() const
{
    return Converter{*this}.IsInteger(Target::eLong);
}

bool CKSVariant::IsUnsignedLong() const
{
    return Converter{*this}.IsInteger(Target::eULong);
}

bool CKSVariant::IsLongLong() const
{
    return Converter{*this}.IsInteger(Target::eLongLong);
}

bool CKSVariant::IsUnsignedLongLong() const
{
    return Converter{*this}.IsInteger(Target::eULongLong);
}

bool CKSVariant::IsDouble() const
{
    // True for integers and readable texts, false for truth values and characters.
    return Converter{*this}.Is(&Converter::Double);
}

bool CKSVariant::IsBool() const
{
    return Converter{*this}.Is(&Converter::Bool);
}

bool CKSVariant::IsChar() const
{
    return Converter{*this}.Is(&Converter::Char);
}

} // namespace KS
