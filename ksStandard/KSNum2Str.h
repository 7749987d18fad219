#pragma once
// The configurable number-to-text formatter: one object holds a complete output format (decimal
// places, significant digits, total width and fitting, fill, sign, zero output, prefix and
// suffix, number system, infinity text, display unit) and turns numbers, texts, quantities and
// variants into display text. Widths count characters (code points), not bytes.
#include "ksStandard/KSString.h"
#include "ksStandard/KSUnit.h"
#include "ksStandard/KSVariant.h"

#include <cstdint>
#include <vector>

namespace KS {

class CKSNum2Str {
public:
    enum eAUFFUELLEN : int32_t {
        eKEINE_AUFFUELLUNG = 0,
        eNULLEN = 1,           // leading zeros (decimal), leading first letters (letters)
        eRECHTSBUENDIG = 2,    // blanks on the left up to the total width
        eLINKSBUENDIG = 3,     // blanks on the right
        eZENTRIERT = 4,        // blanks on both sides, the odd one on the left
    };
    enum eEINPASSEN : int32_t {
        eSTELLEN_UND_EXPONENT = 0, // fewer places, then the exponential form if shorter
        eGANZZAHL_EXPONENT = 1,    // as 0, and integers may switch to the exponential form
        eNUR_STELLEN = 2,          // fewer places only
        eNICHT_EINPASSEN = 3,
    };
    enum eAUSGABEBEINULL : int32_t {
        eOHNE_VORZEICHEN = 0, // a leading "-" goes ("+" with the plus sign)
        eUNVERAENDERT = 1,
        eLEER = 2,
        eSTRICH = 3,          // "-"
    };
    enum eZAHLENSYSTEM : int32_t {
        eDEZIMAL = 0,
        eEXPONENTIAL = 1,
        eBUCHSTABEN = 2, // 1 = "A", 26 = "Z", 27 = "AA" ...
        eROEMISCH = 3,
    };

    CKSNum2Str(long Nachkommastellen = 0);

    void SetGesamtbreite(long width);
    void SetNachkommastellen(long places);
    void SetUmschaltenVonNullAufExpoBis(double threshold) { m_expoNullBis = threshold; }
    void SetUmschaltenAufUnendlichAb(double threshold, const CKSString& text);
    void SetGeltendeZiffern(long digits);
    void SetPlusVorzeichen(bool on) { m_plus = on; }
    void SetAuffuellung(eAUFFUELLEN fill) { m_auffuellen = fill; }
    void SetEinpassung(eEINPASSEN fitting) { m_einpassen = fitting; }
    void SetAusgabeBeiNull(eAUSGABEBEINULL output) { m_ausgabeBeiNull = output; }
    void SetNachkommanullenLoeschen(bool on) { m_nullenLoeschen = on; }
    void SetVorsilbe(const CKSString& prefix) { m_vorsilbe = prefix; }
    void SetNachsilbe(const CKSString& suffix) { m_nachsilbe = suffix; }
    void SetZahlensystem(eZAHLENSYSTEM system) { m_zahlensystem = system; }
    void SetGrossbuchstaben(bool on) { m_gross = on; }
    void SetEinheit(CKSUnit::eUNITS unit);
    void SetEinheit(const CKSString& unit);

    // The unit text when set, else the text of the unit value.
    CKSString GetEinheit() const;

    CKSString operator()(double value) const;
    CKSString operator()(int value) const;
    CKSString operator()(long value) const;
    CKSString operator()(long long value) const;
    CKSString operator()(unsigned int value) const;
    CKSString operator()(unsigned long value) const;
    CKSString operator()(unsigned long long value) const;
    CKSString operator()(bool value) const;
    // One character as it stands (the character 0: empty); no option applies.
    CKSString operator()(char value) const;
    // The text as it stands; no option applies.
    CKSString operator()(const CKSString& value) const;
    // The quantity's value in the formatter's unit, without the unit.
    CKSString operator()(const CKSUnit& value) const;
    CKSString operator()(const CKSVariant& value) const;

private:
    using Integer = __int128;

    CKSString _dodouble(double v) const;
    // Steps after the decimal text: exponential form, zero output, infinity, alignment.
    CKSString Vollende(double v, CKSString text, eEINPASSEN fitting) const;
    CKSString _dodoubleDezimal(double v, long places) const;
    CKSString _dodoubleExponential(double v) const;
    CKSString _dolong(Integer value) const;
    CKSString IntegerDezimal(Integer value) const;
    bool _isausgabenull(const CKSString& text) const;
    void _wandlenull(CKSString& text) const;
    CKSString _ausrichten(CKSString text) const;
    long _nettobreite() const;
    void _parsezahlensystem(CKSString& text, Integer value, char first, char last, bool keepZeroEmpty) const;
    void _erzeugeroemisch(CKSString& text, Integer value) const;
    static void _erzeugeroemisch_0bis9(CKSString& text, int digit, char one, char five, char ten);
    CKSString FixedText(double v, int places) const;
    CKSString Signed(char sign, char* digits, size_t length) const;
    static size_t DropTrailingZeros(const char* text, size_t length);

    int32_t m_gesamtbreite = 0;
    int32_t m_nachkommastellen = 0;
    double m_expoNullBis = 0.0;
    CKSString m_unendlichText;
    double m_unendlichAb = 0.0;
    int32_t m_geltendeZiffern = 4;
    bool m_plus = false;
    eAUFFUELLEN m_auffuellen = eKEINE_AUFFUELLUNG;
    eEINPASSEN m_einpassen = eSTELLEN_UND_EXPONENT;
    eAUSGABEBEINULL m_ausgabeBeiNull = eOHNE_VORZEICHEN;
    bool m_nullenLoeschen = false;
    CKSString m_vorsilbe;
    CKSString m_nachsilbe;
    eZAHLENSYSTEM m_zahlensystem = eDEZIMAL;
    bool m_gross = true;
    CKSUnit::eUNITS m_einheit = CKSUnit::eNONE;
    CKSString m_einheitText;
};

// Collects sample numbers and derives a formatter whose decimal places show the given number of
// significant digits for the largest sample.
class CConfigNum2Str_GeltendeZiffern {
public:
    void AddZahl(double value) { m_samples.push_back(value); }
    void SetMaxGeltendeZiffern(long digits);
    void SetVorkommastellenRunden(bool on) { m_roundIntegerDigits = on; }
    CKSNum2Str GetNum2Str() const;

private:
    std::vector<double> m_samples;
    int32_t m_maxDigits = 3;
    bool m_roundIntegerDigits = false;
};

} // namespace KS
