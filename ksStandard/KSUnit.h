// Physical quantities of structural engineering: one double in base units (cm, kN, s, K; angles
// in degrees, dimensionless) together with the exponents of the four base dimensions.
#pragma once

#include "ksStandard/KSException.h"
#include "ksStandard/KSString.h"

#include <cstdint>

// Failure of a quantity operation or of a unit text; the code says which.
class CKSUnitException : public KS::CKSBaseException {
public:
    enum UNITERROR : int32_t {
        ePARSINGERROR = 0,        // a factor not introduced by '*' or '/'
        eUNEXPECTED_END = 1,      // the text ends where a unit symbol is expected
        eINVALID_DIMENSION = 2,
        eINVALID_UNIT = 3,        // a character that is no unit symbol
        eINVALID_EXPONENT = 4,    // invalid exponent in a unit text
        eNOT_COMPATIBLE = 5,      // the dimensions of two quantities differ
        eNOT_SUPPORTED = 6,       // unknown unit number; no preferred unit for the dimensions
        ePOW_EXPONENT = 7,        // fractional or out-of-range exponent of a power
        eSQRT = 8,                // square root of a negative value or an odd exponent
    };

    explicit CKSUnitException(UNITERROR code);
    CKSUnitException(UNITERROR code, const KS::CKSString& text);
    CKSUnitException(UNITERROR code, const KS::CKSString& unitText, long position);
    CKSUnitException(const CKSUnitException&) = default;
    CKSUnitException& operator=(const CKSUnitException&) = default;
    ~CKSUnitException() override = default;

    UNITERROR GetError() const { return m_eError; }
    // Sets the message to the text of the code (codes without a text leave it unchanged).
    void SetError();

    // The fixed text of a code; nullptr for codes outside the list.
    static const char* ErrorText(UNITERROR code);

private:
    UNITERROR m_eError;
};

class CKSUnit {
public:
    enum eUNITS : int32_t {
        eNONE = 0,     // no unit
        eRAD,          // "Rad"
        eMM,           // "mm"
        eCM,           // "cm"
        eM,            // "m"
        e1_M,          // "1/m"
        eKN,           // "kN"
        eKN_M,         // "kN/m"
        eKN_M2,        // "kN/m2"
        eKN_CM2,       // "kN/cm2"
        eKN_M3,        // "kN/m3"
        ePROZENT,      // "%"
        eNMM,          // "N*mm"
        eNM,           // "N*m"
        eKNM,          // "kN*m"
        eKNM_M,        // "kN*m/m"
        eKNM_RAD,      // "kN*m/Rad"
        eKNCM,         // "kN*cm"
        eKNCM_RAD,     // "kN*cm/Rad"
        eKNM2,         // "kN*m2"
        eCM3,          // "cm3"
        eKN_CM,        // "kN/cm"
        eZOLL,         // "Zoll"
        eCM2,          // "cm2"
        eCM4,          // "cm4"
        eN_MM2,        // "N/mm2"
        ePROMILLE,     // "d%"
        eKN_CM3,       // "kN/cm3"
        eK,            // "K"
        e1_K,          // "1/K"
        eGRAD,         // "°" (a temperature)
        eCM2_M,        // "cm2/m"
        eCM4_M,        // "cm4/m"
        eKG,           // "kg"
        eMM2,          // "mm2"
        eM2,           // "m2"
        eT,            // "t"
        eHZ,           // "Hz"
        eS,            // "s"
        eMIN,          // "min"
        eH,            // "h"
        eD,            // "d"
        eM3,           // "m3"
        eKG_M3,        // "kg/m3"
        eL,            // "l"
        eMNM2,         // "MN*m2"
        eN,            // "N"
        eN_M2,         // "N/m2"
        eN_MM3,        // "N/mm3"
        eM4,           // "m4"
        eMN,           // "MN"
        eMN_M3,        // "MN/m3"
        eM_KN,         // "m/kN"
        eM2_KN,        // "m2/kN"
    };
    static constexpr int cUnitCount = 54;

    // Exponents of the base dimensions.
    struct sExp {
        int8_t Length = 0;
        int8_t Force = 0;
        int8_t Time = 0;
        int8_t Temperature = 0;

        bool operator==(const sExp& other) const = default;
    };

    // Side of a factor in a unit text.
    enum ZAEHLERNENNER : int32_t { eZAEHLER = 1, eNENNER = -1 };

    CKSUnit() = default;
    explicit CKSUnit(eUNITS unit);
    CKSUnit(double value, eUNITS unit);
    explicit CKSUnit(const KS::CKSString& unit);
    CKSUnit(double value, const KS::CKSString& unit);

    void Set(double value, eUNITS unit);
    void Set(double value, const KS::CKSString& unit);

    static KS::CKSString GetEinheitenstring(eUNITS unit);

    double As(eUNITS unit) const;
    double As(const KS::CKSString& unit) const;

    bool CheckCompatibility(eUNITS unit) const;
    bool CheckCompatibility(const KS::CKSString& unit) const;
    bool CheckCompatibility(const CKSUnit& other) const;

    bool IsPositive() const { return m_dValue > 0.0; }
    bool IsNegative() const { return m_dValue < 0.0; }

    eUNITS GetCommonUnit() const;
    KS::CKSString GetCommonUnitstring() const;

    // The value in base units and the exponents.
    double GetValue() const { return m_dValue; }
    const sExp& GetExponents() const { return m_Exp; }

    CKSUnit operator+(const CKSUnit& other) const;
    CKSUnit& operator+=(const CKSUnit& other);
    CKSUnit operator-(const CKSUnit& other) const;
    CKSUnit& operator-=(const CKSUnit& other);
    CKSUnit operator-() const;
    CKSUnit operator*(const CKSUnit& other) const;
    CKSUnit& operator*=(const CKSUnit& other);
    CKSUnit operator/(const CKSUnit& other) const;
    CKSUnit& operator/=(const CKSUnit& other);
    CKSUnit operator*(double factor) const;
    CKSUnit& operator*=(double factor);
    CKSUnit operator/(double divisor) const;
    CKSUnit& operator/=(double divisor);

    // Powers, root and remainder change this quantity (nothing changes when they raise).
    CKSUnit& Pow(int n);
    CKSUnit& Pow(double p);
    CKSUnit& Sqrt();
    CKSUnit& Mod(const CKSUnit& other);

    bool operator==(const CKSUnit& other) const;
    bool operator!=(const CKSUnit& other) const;
    bool operator<(const CKSUnit& other) const;
    bool operator>(const CKSUnit& other) const;
    bool operator<=(const CKSUnit& other) const;
    bool operator>=(const CKSUnit& other) const;

    // Factor (value of one of the unit in base units) and exponents of a unit number.
    static double GetFactor(eUNITS unit);
    static sExp GetExp(eUNITS unit);

    // Reads a unit text into its factor and exponents.
    static void ParseUnitText(const KS::CKSString& unit, double& factor, sExp& exp);

private:
    friend CKSUnit operator/(double a, const CKSUnit& u);
    friend CKSUnit fabs(const CKSUnit& u);

    void CheckCompatibility_Throw(const CKSUnit& other) const;
    void CheckCompatibility_Throw(const sExp& exp) const;

    // The unit text scanner; pos is a byte index into text.
    static void Parse(const char* text, long length, double& factor, sExp& exp);
    static void ParseNextFactor(const char* text, long length, long& pos, ZAEHLERNENNER side,
                                double& factor, sExp& exp);
    static double ParseDimension(const char* text, long length, long& pos);
    static double ParseUnit(const char* text, long length, long& pos, sExp& exp);
    static int ParseExponent(const char* text, long length, long& pos);

    sExp m_Exp;
    double m_dValue = 0.0;
};

CKSUnit operator*(double factor, const CKSUnit& u);
CKSUnit operator/(double a, const CKSUnit& u);
CKSUnit pow(const CKSUnit& u, int n);
CKSUnit pow(const CKSUnit& u, double p);
CKSUnit sqrt(const CKSUnit& u);
CKSUnit fabs(const CKSUnit& u);

namespace KS {

// Thrown by the value table with a type code of its raiser.
class CKSMathException : public CKSBaseException {
public:
    enum eMathExceptionType : int32_t {
        eUNDEFINED = 0,
        eDIVISION_BY_ZERO = 1,
        eOUT_OF_RANGE = 2,
        eINVALID_ARGUMENT = 3,
    };

    CKSMathException(eMathExceptionType type, const CKSString& message);
    CKSMathException(const CKSMathException&) = default;
    CKSMathException& operator=(const CKSMathException&) = default;
    ~CKSMathException() override = default;

    eMathExceptionType Typ() const { return m_eType; }

private:
    eMathExceptionType m_eType;
};

// Tolerant comparisons of quantities: both are expressed in the given unit (without one, in the
// preferred unit of a) and compared with EpsDouble.
bool Equal(const CKSUnit& a, const CKSUnit& b);
bool Equal(const CKSUnit& a, const CKSUnit& b, CKSUnit::eUNITS unit);
bool Equal(const CKSUnit& a, const CKSUnit& b, const CKSString& unit);
bool NotEqual(const CKSUnit& a, const CKSUnit& b);
bool NotEqual(const CKSUnit& a, const CKSUnit& b, CKSUnit::eUNITS unit);
bool NotEqual(const CKSUnit& a, const CKSUnit& b, const CKSString& unit);
bool Greater(const CKSUnit& a, const CKSUnit& b);
bool Greater(const CKSUnit& a, const CKSUnit& b, CKSUnit::eUNITS unit);
bool Greater(const CKSUnit& a, const CKSUnit& b, const CKSString& unit);
bool Less(const CKSUnit& a, const CKSUnit& b);
bool Less(const CKSUnit& a, const CKSUnit& b, CKSUnit::eUNITS unit);
bool Less(const CKSUnit& a, const CKSUnit& b, const CKSString& unit);
bool GreaterEqual(const CKSUnit& a, const CKSUnit& b);
bool GreaterEqual(const CKSUnit& a, const CKSUnit& b, CKSUnit::eUNITS unit);
bool GreaterEqual(const CKSUnit& a, const CKSUnit& b, const CKSString& unit);
bool LessEqual(const CKSUnit& a, const CKSUnit& b);
bool LessEqual(const CKSUnit& a, const CKSUnit& b, CKSUnit::eUNITS unit);
bool LessEqual(const CKSUnit& a, const CKSUnit& b, const CKSString& unit);

// The quantity whose value in the unit lies 1.1 EpsDouble below / above that of u.
CKSUnit Left(const CKSUnit& u);
CKSUnit Left(const CKSUnit& u, CKSUnit::eUNITS unit);
CKSUnit Left(const CKSUnit& u, const CKSString& unit);
CKSUnit Right(const CKSUnit& u);
CKSUnit Right(const CKSUnit& u, CKSUnit::eUNITS unit);
CKSUnit Right(const CKSUnit& u, const CKSString& unit);

// Rounding of the value in the unit to decimal places; the result is built again in that unit.
CKSUnit Round(const CKSUnit& u, CKSUnit::eUNITS unit, long places);
CKSUnit Round(const CKSUnit& u, const CKSString& unit, long places);
CKSUnit Floor(const CKSUnit& u, CKSUnit::eUNITS unit, long places);
CKSUnit Floor(const CKSUnit& u, const CKSString& unit, long places);
CKSUnit Ceil(const CKSUnit& u, CKSUnit::eUNITS unit, long places);
CKSUnit Ceil(const CKSUnit& u, const CKSString& unit, long places);

} // namespace KS
