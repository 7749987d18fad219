/*
 * Stores quantities under row and column keys and works out intermediate values from them. A
 * lookup in Wert finds the neighbouring key pair with UpperIndex, lets CheckedRow hand out the two
 * rows, and uses At first along the rows and then across the columns. Keys must ascend, because
 * nothing here sorts or checks them. The constructor fixes the column count with a header of equal
 * zeros, so SetKopfzeile has to supply real keys before a table of several columns can interpolate
 * across them.
 */
#include "ksStandard/KSValueTable.h"

#include "ksStandard/KSEps.h"

namespace KS {

CValueTableException::CValueTableException(const CKSString& message) : CKSBaseException(message) {}
CValueTableException::CValueTableException(const CValueTableException& other) = default;
CValueTableException& CValueTableException::operator=(const CValueTableException& other) = default;
CValueTableException::~CValueTableException() = default;

CValueTable::CValueTable(long rows, long columns, const CKSString& rowKeyUnit, const CKSString& columnKeyUnit,
                         const CKSString& valueUnit)
    : m_Kopfzeile(static_cast<size_t>(columns > 0 ? columns : 0), CKSUnit(0.0, CKSUnit::eNONE))
    , m_sZeilenEinheit(rowKeyUnit)
    , m_sSpaltenEinheit(columnKeyUnit)
    , m_sWertEinheit(valueUnit)
{
    // Only capacity is set aside: the row count stays 0 until AddZeile runs, whereas the header
    // has its full length from the start.
    if (rows > 0) {
        m_Zeilenschluessel.reserve(static_cast<size_t>(rows));
        m_Zeilen.reserve(static_cast<size_t>(rows));
    }
}

void CValueTable::SetKopfzeile(const std::vector<CKSUnit>& columnKeys)
{
    if (columnKeys.size() != m_Kopfzeile.size())
        throw CValueTableException(
            CKSString("Die Anzahl der übergebenen Spaltenschlüssel stimmt nicht mit der Vorgabe überein."));
    m_Kopfzeile = columnKeys;
}

void CValueTable::AddZeile(const CKSUnit& rowKey, const std::vector<CKSUnit>& values)
{
    // Copies first: the key or the values may belong to this table.
    CKSUnit key(rowKey);
    std::vector<CKSUnit> row(values);
    // Both lists grow together, since a row and its key are matched by index alone; Wert refuses a
    // table whose two counts differ.
    m_Zeilenschluessel.push_back(key);
    m_Zeilen.push_back(std::move(row));
}

// Returns the first index from 1 on whose key reaches the searched one within the tolerance, else
// the last index. With keys 10, 20, 30, the key 5 or 20 gives 1, and 25 or 99 gives 2, so keys
// beyond the edges get the outermost pair. Callers must pass at least two keys, as they also read
// index - 1.
size_t CValueTable::UpperIndex(const std::vector<CKSUnit>& keys, const CKSUnit& key, const CKSString& unit)
{
    const double eps = EpsDouble().AsDouble();
    const double x = key.As(unit);
    for (size_t i = 1; i < keys.size(); ++i) {
        if (keys[i].As(unit) + eps >= x)
            return i;
    }
    return keys.size() - 1;
}

// AddZeile takes rows of any length, so the length is checked here at lookup; surplus values are
// ignored.
const std::vector<CKSUnit>& CValueTable::CheckedRow(size_t index) const
{
    const std::vector<CKSUnit>& row = m_Zeilen[index];
    if (row.size() < m_Kopfzeile.size())
        throw CValueTableException(
            CKSString("Die Tabellenzeile enthält weniger Werte als Spaltenschlüssel."));
    return row;
}

CKSUnit CValueTable::At(const Line& line, const CKSUnit& x, const CKSString& keyUnit) const
{
    // The points are put in ascending key order, and each extrapolation flag moves with its own
    // point.
    const bool swap = line.x2.As(keyUnit) < line.x1.As(keyUnit);
    const CKSUnit& x1 = swap ? line.x2 : line.x1;
    const CKSUnit& y1 = swap ? line.y2 : line.y1;
    const CKSUnit& x2 = swap ? line.x1 : line.x2;
    const CKSUnit& y2 = swap ? line.y1 : line.y2;
    const bool extrapolateLow = swap ? line.extrapolateHigh : line.extrapolateLow;
    const bool extrapolateHigh = swap ? line.extrapolateLow : line.extrapolateHigh;

    if (Equal(x, x1, keyUnit))
        return y1;
    if (Equal(x, x2, keyUnit))
        return y2;
    if (x < x1 && !extrapolateLow)
        return y1;
    if (x > x2 && !extrapolateHigh)
        return y2;
    // Equal keys would make the divisor below zero.
    if (Equal(x1, x2, keyUnit))
        return y1;
    // For points (10, 100) and (20, 200), x = 15 gives 100 + 5 * 100 / 10 = 150; with high
    // extrapolation on, x = 25 gives 250.
    return y1 + (x - x1) * (y2 - y1) / (x2 - x1);
}

CKSUnit CValueTable::Wert(const CKSUnit& rowKey, const CKSUnit& columnKey) const
{
    // Comes before the checks below, so an empty table, or one whose first row is empty, yields
    // zero instead of an exception.
    if (m_Zeilen.empty() || m_Zeilen.front().empty())
        return CKSUnit(0.0, m_sWertEinheit);
    if (m_Zeilen.size() < 2 || m_Zeilenschluessel.size() != m_Zeilen.size())
        throw CValueTableException(
            CKSString("Die Tabelle braucht mindestens zwei Zeilen mit je einem Zeilenschlüssel."));
    if (m_Kopfzeile.empty())
        throw CValueTableException(CKSString("Die Tabelle hat keine Spaltenschlüssel."));

    const size_t i = UpperIndex(m_Zeilenschluessel, rowKey, m_sZeilenEinheit);
    const std::vector<CKSUnit>& low = CheckedRow(i - 1);
    const std::vector<CKSUnit>& high = CheckedRow(i);
    const CKSUnit& k0 = m_Zeilenschluessel[i - 1];
    const CKSUnit& k1 = m_Zeilenschluessel[i];

    const bool oneColumn = m_Kopfzeile.size() < 2;
    // With a single column, j = 1 makes j - 1 address column 0, and the column key is never read.
    const size_t j = oneColumn ? 1 : UpperIndex(m_Kopfzeile, columnKey, m_sSpaltenEinheit);
    const CKSUnit t1 = At(Line{k0, low[j - 1], k1, high[j - 1], m_bExtrapolierenOben, m_bExtrapolierenUnten},
                          rowKey, m_sZeilenEinheit);
    if (oneColumn)
        return t1;
    const CKSUnit t2 =
        At(Line{k0, low[j], k1, high[j], m_bExtrapolierenOben, m_bExtrapolierenUnten}, rowKey, m_sZeilenEinheit);
    return At(Line{m_Kopfzeile[j - 1], t1, m_Kopfzeile[j], t2, m_bExtrapolierenLinks, m_bExtrapolierenRechts},
              columnKey, m_sSpaltenEinheit);
}

CKSUnit CValueTable::Wert(const CKSUnit& rowKey) const
{
    // The column key is a placeholder; a one-column table returns before using it.
    return Wert(rowKey, CKSUnit(0.0, CKSUnit::eNONE));
}

std::vector<CKSUnit> CValueTable::UnitVecFromDoubleArray(const double* values, long count, CKSUnit::eUNITS unit)
{
    std::vector<CKSUnit> result;
    if (values == nullptr || count < 1)
        return result;
    result.reserve(static_cast<size_t>(count));
    for (long n = 0; n < count; ++n)
        result.emplace_back(values[n], unit);
    return result;
}

// A null array or a count below 1 returns an empty vector before the unit text is looked at.
std::vector<CKSUnit> CValueTable::UnitVecFromDoubleArray(const double* values, long count, const CKSString& unit)
{
    std::vector<CKSUnit> result;
    if (values == nullptr || count < 1)
        return result;
    // The unit text is read once; every element gets its factor and dimension.
    const CKSUnit one(1.0, unit);
    result.reserve(static_cast<size_t>(count));
    for (long n = 0; n < count; ++n)
        result.push_back(one * values[n]);
    return result;
}

} // namespace KS
