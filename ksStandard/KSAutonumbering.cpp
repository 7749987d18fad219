/*
 * Fills the empty cells of a table column in two passes over its rows: the first strikes the
 * numbers already present from a set of free ones, the second hands out the smallest of what is
 * left. ForEachCell drives both passes and owns each cell while a lambda works on it. Rules sit in
 * a map and are applied one entry at a time through a function object that borrows the reader.
 */
#include "ksStandard/KSAutonumbering.h"

#include <memory>
#include <set>

namespace KS {

CKSControl::~CKSControl() = default;
CKSControlReader::~CKSControlReader() = default;

namespace {

constexpr long cFirstNumber = 1;
constexpr long cLastNumber = 1000;

// The numbers 1 to 1000 not yet in use, sorted so that the smallest is in front. Smallest
// dereferences begin(), so callers must check Empty first.
class FreeNumbers {
public:
    FreeNumbers()
    {
        for (long n = cFirstNumber; n <= cLastNumber; ++n)
            m_free.insert(m_free.end(), n);
    }
    // Erasing an absent value does nothing, so a number that occurs twice in the column or lies
    // outside the range, such as 1500, changes nothing.
    void Take(long number) { m_free.erase(number); }
    bool Empty() const { return m_free.empty(); }
    long Smallest() const { return *m_free.begin(); }

private:
    std::set<long> m_free;
};

// The text of a cell's value; a value without a type counts as empty.
CKSString CellText(const CKSVariant& value)
{
    if (value.GetType() == CKSVariant::eEMPTY)
        return CKSString();
    return value.AsString();
}

// Runs visit(control) for the column's cell of every row of the table, the current row first.
// Rows whose cell cannot be had are skipped; a text that is no number skips the row as well.
template <class Visit>
void ForEachCell(CKSControlReader& table, const CKSString& column, Visit visit)
{
    do {
        // In a do-while loop continue jumps to the condition, so a skipped row still moves on to
        // the next one.
        if (!table.HasControl(column))
            continue;
        const std::unique_ptr<CKSControl> cell(table.GetControl(column));
        if (!cell)
            continue;
        try {
            visit(*cell);
        } catch (const CKSConvertException&) {
        }
    } while (table.NextRow());
}

} // namespace

CAutonumbering::CAutonumbering() : m_tableType(E_TableType{}) {}

CAutonumbering::CAutonumbering(const CKSString& tableName, const CKSString& columnName,
                               E_TableType tableType)
    : m_tableName(tableName), m_columnName(columnName), m_tableType(tableType)
{
}

CAutonumbering::CAutonumbering(const CAutonumbering& other) = default;
CAutonumbering& CAutonumbering::operator=(const CAutonumbering& other) = default;
CAutonumbering::~CAutonumbering() = default;

void CAutonumbering::DoAutonumbering(CKSControlReader& reader) const
{
    if (!reader.HasControl(m_tableName))
        return;
    FreeNumbers free;
    {
        // CKSControlReader has no way back to the first row, so each pass opens the table anew;
        // the block deletes this reader before the second one is opened.
        const std::unique_ptr<CKSControlReader> table(reader.OpenTable(m_tableName, m_tableType));
        if (!table)
            return;
        ForEachCell(*table, m_columnName, [&](CKSControl& cell) {
            const CKSVariant value = cell.GetControlValue();
            if (!CellText(value).IsEmpty())
                free.Take(value.AsLong());
        });
    }
    const std::unique_ptr<CKSControlReader> table(reader.OpenTable(m_tableName, m_tableType));
    if (!table)
        return;
    // With the cells 2, empty, 1, empty, the first pass leaves 3 to 1000 free, so the empty cells
    // receive 3 and 4.
    ForEachCell(*table, m_columnName, [&](CKSControl& cell) {
        if (free.Empty() || !CellText(cell.GetControlValue()).IsEmpty())
            return;
        const long number = free.Smallest();
        bool flag1 = true;
        bool flag2 = true;
        // The flags are passed by reference and therefore need variables; their values after the
        // call are not used. The number is struck off only afterwards, so it stays free if the
        // call throws.
        cell.SetControlValue(CKSVariant(number), flag1, flag2);
        free.Take(number);
    });
}

// --- CAutonumberingMap ------------------------------------------------------------------------------

CAutonumberingMap::CAutonumberingMap() = default;
CAutonumberingMap::CAutonumberingMap(const CAutonumberingMap& other) = default;
CAutonumberingMap& CAutonumberingMap::operator=(const CAutonumberingMap& other) = default;
CAutonumberingMap::~CAutonumberingMap() = default;

// --- CAutonumberControl -----------------------------------------------------------------------------

CAutonumberControl::CAutonumberControl(CKSControlReader* reader) : m_reader(reader) {}

CAutonumberControl& CAutonumberControl::operator=(const CAutonumberControl& other) = default;

void CAutonumberControl::operator()(std::pair<const CKSString, CAutonumbering> entry)
{
    if (m_reader != nullptr)
        entry.second.DoAutonumbering(*m_reader);
}

// --- CColumnMap -------------------------------------------------------------------------------------

CColumnMap::CColumnMap() = default;
CColumnMap::CColumnMap(const CColumnMap& other) = default;
CColumnMap& CColumnMap::operator=(const CColumnMap& other) = default;
CColumnMap::~CColumnMap() = default;

// operator[] creates an empty list for a new key; repeated texts are kept in the order added.
void CColumnMap::Add(const CKSString& key, const CKSString& text)
{
    (*this)[key].push_back(text);
}

void CColumnMap::SetColumnsText(const CKSString& left, const CKSString& right)
{
    m_leftColumnText = left;
    m_rightColumnText = right;
}

CKSString CColumnMap::GetLColumnText() const
{
    return m_leftColumnText;
}

CKSString CColumnMap::GetRColumnText() const
{
    return m_rightColumnText;
}

CKSString CColumnMap::GetDescription() const
{
    return m_description;
}

void CColumnMap::SetDescription(const CKSString& description)
{
    m_description = description;
}

} // namespace KS
