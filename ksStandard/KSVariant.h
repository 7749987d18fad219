// KS::CKSVariant: one number, truth value, character or text together with its type, with
// range-checked conversions between the types.
#pragma once

#include "ksStandard/KSException.h"
#include "ksStandard/KSString.h"

#include <cstdint>

namespace KS {

// A conversion of a variant that is not possible; the text is the translated reason.
class CKSConvertException : public CKSBaseException {
public:
    explicit CKSConvertException(const CKSString& text);
    CKSConvertException(const CKSConvertException& other);
    CKSConvertException& operator=(const CKSConvertException& other);
    ~CKSConvertException() override;

    CKSString Message() const override;

private:
    CKSString m_text;
};

// A comparison with a variant of unspecified type.
class CKSEquationException : public CKSBaseException {
public:
    explicit CKSEquationException(const CKSString& text);
    CKSEquationException(const CKSEquationException& other);
    CKSEquationException& operator=(const CKSEquationException& other);
    ~CKSEquationException() override;

    CKSString Message() const override;

private:
    CKSString m_text;
};

class CKSVariant {
public:
    enum DataType : int32_t {
        eEMPTY = 0,
        eINT = 1,
        eUINT = 2,
        eLONG = 3,
        eULONG = 4,
        eLONGLONG = 5,
        eULONGLONG = 6,
        eDOUBLE = 7,
        eBOOL = 8,
        eCHAR = 9,
        eSTRING = 10,
    };

    // The stored value. long and unsigned long are 32-bit values here, as everywhere the
    // variant crosses files and peers.
    union UnionValues {
        int iVal;
        unsigned int uiVal;
        int32_t lVal;
        uint32_t ulVal;
        long long llVal;
        unsigned long long ullVal;
        double dVal;
        bool bVal;
        char cVal;

        UnionValues() : lVal(0) {}
        UnionValues(long v) : lVal(static_cast<int32_t>(v)) {}
        UnionValues(unsigned long v) : ulVal(static_cast<uint32_t>(v)) {}
        UnionValues(long long v) : llVal(v) {}
        UnionValues(unsigned long long v) : ullVal(v) {}
        UnionValues(double v) : dVal(v) {}
        UnionValues(char v) : cVal(v) {}
        UnionValues(bool v) : bVal(v) {}
    };

    static const CKSString csComma;  // "%%COMMA%%"
    static const CKSString csSlash;  // "%%SLASH%%"
    static const CKSString csAt;     // "%%AT%%"

    CKSVariant();
    CKSVariant(int v);
    CKSVariant(unsigned int v);
    // long and unsigned long outside their 32-bit range raise CKSConvertException.
    CKSVariant(long v);
    CKSVariant(unsigned long v);
    CKSVariant(long long v);
    CKSVariant(unsigned long long v);
    CKSVariant(double v);
    CKSVariant(bool v);
    CKSVariant(char v);
    CKSVariant(const char* text);
    CKSVariant(const CKSString& text);
    CKSVariant(const CKSVariant& other);
    ~CKSVariant();

    // Each returns the value it stored.
    int operator=(int v);
    unsigned int operator=(unsigned int v);
    long operator=(long v);
    unsigned long operator=(unsigned long v);
    long long operator=(long long v);
    unsigned long long operator=(unsigned long long v);
    double operator=(double v);
    bool operator=(bool v);
    char operator=(char v);
    CKSString operator=(const char* text);
    CKSString operator=(const CKSString& text);
    CKSVariant& operator=(const CKSVariant& other);

    DataType GetType() const { return m_eType; }
    CKSString GetTypeAsString() const;

    bool IsEmpty() const;
    bool IsString() const;        // every type that has a text form
    bool IsCalculatable() const;  // the number types

    // The text form as last computed (or as set by SetRawString).
    CKSString GetRawString() const;
    void SetRawString(const CKSString& text);

    // Equal types and equal values; a variant of unspecified type raises CKSEquationException.
    bool operator==(const CKSVariant& other) const;

    static void ReplaceCharsForEnv(CKSString& text);
    static void ReplaceCharsFromEnv(CKSString& text);

    // Conversions: CKSConvertException when the value does not fit the target type.
    int AsInt() const;
    unsigned int AsUnsignedInt() const;
    long AsLong() const;
    unsigned long AsUnsignedLong() const;
    long long AsLongLong() const;
    unsigned long long AsUnsignedLongLong() const;
    double AsDouble() const;
    bool AsBool() const;
    char AsChar() const;
    CKSString AsString() const;

    // The same, returning the default instead of raising.
    int AsInt(int defaultValue) const;
    unsigned int AsUnsignedInt(unsigned int defaultValue) const;
    long AsLong(long defaultValue) const;
    unsigned long AsUnsignedLong(unsigned long defaultValue) const;
    long long AsLongLong(long long defaultValue) const;
    unsigned long long AsUnsignedLongLong(unsigned long long defaultValue) const;
    double AsDouble(double defaultValue) const;
    bool AsBool(bool defaultValue) const;
    char AsChar(char defaultValue) const;
    CKSString AsString(const CKSString& defaultValue) const;

    // Whether the matching conversion succeeds.
    bool IsInt() const;
    bool IsUnsignedInt() const;
    bool IsLong() const;
    bool IsUnsignedLong() const;
    bool IsLongLong() const;
    bool IsUnsignedLongLong() const;
    bool IsDouble() const;
    bool IsBool() const;
    bool IsChar() const;

private:
    struct Converter;

    void Reset();
    void Copy(const CKSVariant& other);

    UnionValues m_Value;
    CKSString m_sString;
    mutable CKSString m_sRaw;
    DataType m_eType = eEMPTY;
};

} // namespace KS
