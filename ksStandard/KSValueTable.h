// KS::CValueTable: a two-dimensional table of physical quantities. Each row has a row key, a
// header row holds one column key per column, and Wert interpolates linearly between the
// neighbouring rows and then between the neighbouring columns, extrapolating or clamping beyond
// the edges as four flags say.
#pragma once

#include "ksStandard/KSException.h"
#include "ksStandard/KSString.h"
#include "ksStandard/KSUnit.h"

#include <vector>

namespace KS {

class CValueTableException : public CKSBaseException {
public:
    explicit CValueTableException(const CKSString& message);
    CValueTableException(const CValueTableException& other);
    CValueTableException& operator=(const CValueTableException& other);
    ~CValueTableException() override;
};

class CValueTable {
public:
    // Room for rows row keys; a header row of columns dimensionless zeros; the unit texts of the
    // row keys, the column keys and the values.
    CValueTable(long rows, long columns, const CKSString& rowKeyUnit, const CKSString& columnKeyUnit,
                const CKSString& valueUnit);
    CValueTable(const CValueTable& other) = default;
    CValueTable& operator=(const CValueTable& other) = default;
    ~CValueTable() = default;

    // Replaces the column keys; a vector of another length raises CValueTableException.
    void SetKopfzeile(const std::vector<CKSUnit>& columnKeys);
    // Appends a row (keys ascending, one value per column key).
    void AddZeile(const CKSUnit& rowKey, const std::vector<CKSUnit>& values);
    unsigned long AnzahlZeilen() const { return static_cast<unsigned long>(m_Zeilen.size()); }

    void SetExtrapolierenOben(bool on) { m_bExtrapolierenOben = on; }
    void SetExtrapolierenUnten(bool on) { m_bExtrapolierenUnten = on; }
    void SetExtrapolierenLinks(bool on) { m_bExtrapolierenLinks = on; }
    void SetExtrapolierenRechts(bool on) { m_bExtrapolierenRechts = on; }
    bool ExtrapolierenOben() const { return m_bExtrapolierenOben; }
    bool ExtrapolierenUnten() const { return m_bExtrapolierenUnten; }
    bool ExtrapolierenLinks() const { return m_bExtrapolierenLinks; }
    bool ExtrapolierenRechts() const { return m_bExtrapolierenRechts; }

    // The value at a row key and a column key. A table without rows gives 0 in the value unit;
    // a table of one row, without column keys or with a row shorter than the header row raises
    // CValueTableException.
    CKSUnit Wert(const CKSUnit& rowKey, const CKSUnit& columnKey) const;
    // The same for a table of one column.
    CKSUnit Wert(const CKSUnit& rowKey) const;

    // One quantity per array value, the value taken in the unit.
    static std::vector<CKSUnit> UnitVecFromDoubleArray(const double* values, long count, CKSUnit::eUNITS unit);
    static std::vector<CKSUnit> UnitVecFromDoubleArray(const double* values, long count, const CKSString& unit);

private:
    // One side of a line: clamp at the outer point or continue the line.
    struct Line {
        CKSUnit x1, y1, x2, y2;
        bool extrapolateLow;
        bool extrapolateHigh;
    };

    // The neighbouring pair (index - 1, index) of keys around key.
    static size_t UpperIndex(const std::vector<CKSUnit>& keys, const CKSUnit& key, const CKSString& unit);
    CKSUnit At(const Line& line, const CKSUnit& x, const CKSString& keyUnit) const;
    const std::vector<CKSUnit>& CheckedRow(size_t index) const;

    std::vector<CKSUnit> m_Zeilenschluessel;
    std::vector<CKSUnit> m_Kopfzeile;
    std::vector<std::vector<CKSUnit>> m_Zeilen;
    CKSString m_sZeilenEinheit;
    CKSString m_sSpaltenEinheit;
    CKSString m_sWertEinheit;
    bool m_bExtrapolierenOben = true;
    bool m_bExtrapolierenUnten = true;
    bool m_bExtrapolierenLinks = true;
    bool m_bExtrapolierenRechts = true;
};

} // namespace KS
