/*
 * Keeps a text table in memory and copies, fills, marks and lays it out. A cell finds its column
 * by going from its row to the row list and the table, then taking the column at its own position,
 * so each copied element must be pointed at its new holder. New rows get one cell per column
 * existing at that moment, so columns are added before rows. Values become text when they are
 * assigned; a formatter changed later does not alter cells already filled. The width routines work
 * on the columns and the style width, not on the text.
 */
#include "ksStandard/KSDataTable.h"

#include "ksStandard/KSEps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace KS {

namespace {

// A width summed in a wider type, stopped at the ends of int.
int ClampedWidth(long long width)
{
    // Clamping comes before the cast, so a sum of 3000000000 becomes 2147483647 instead of
    // wrapping to a negative width.
    return static_cast<int>(std::clamp<long long>(width, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

// --- CKSCell ---

CKSCell::CKSCell(CKSRow& row) : m_row(&row) {}

// Row and user data stay null through their member initialisers. CopyCells sets the row
// afterwards; until then GetColumn throws and GetWidth gives 0.
CKSCell::CKSCell(const CKSCell& other)
    : m_content(other.m_content),
      m_verbunden(other.m_verbunden),
      m_format(other.m_format),
      m_visible(other.m_visible),
      m_highlighted(other.m_highlighted),
      m_bold(other.m_bold),
      m_autoFilled(other.m_autoFilled)
{
}

CKSCell& CKSCell::operator=(const CKSCell& other)
{
    m_content = other.m_content;
    m_verbunden = other.m_verbunden;
    m_format = other.m_format;
    m_visible = other.m_visible;
    m_highlighted = other.m_highlighted;
    m_bold = other.m_bold;
    m_autoFilled = other.m_autoFilled;
    m_data = other.m_data;
    return *this;
}

CKSCell& CKSCell::operator=(const CKSVariant& value)
{
    // GetColumn runs first, so when it throws for a cell without a table the old text is still
    // there. Only the formatted text is kept, not the value.
    SetContent(GetColumn().GetNum2Str()(value));
    return *this;
}

CKSCell& CKSCell::operator=(const CKSUnit& value)
{
    SetContent(GetColumn().GetNum2Str()(value));
    return *this;
}

void CKSCell::SetContent(const CKSString& text)
{
    m_content = text;
    // New text clears the auto-filled mark, so a caller who wants the mark must set it after the
    // text.
    m_autoFilled = false;
}

const CKSColumn& CKSCell::GetColumn() const
{
    // A copied row has no row list until SetParent is called, so its cells arrive here without a
    // table.
    if (!m_row || !m_row->GetRows())
        throw std::out_of_range("KS::CKSCell::GetColumn: the cell belongs to no table");
    return m_row->GetRows()->GetTable().Columns()[m_row->GetCellindex(*this)];
}

int CKSCell::GetWidth() const
{
    if (!m_row || !m_row->GetRows())
        return 0;
    const CKSColumns& columns = m_row->GetRows()->GetTable().Columns();
    const uint64_t first = m_row->GetCellindex(*this);
    // The sum is made in 64 bits, so a huge merged count cannot wrap. With 4 columns, a cell at
    // position 1 that merges 2 more gets end 4 and covers columns 1 to 3.
    const uint64_t end = std::min<uint64_t>(first + m_verbunden + 1, columns.size());
    long long width = 0;
    for (uint64_t i = first; i < end; ++i)
        width += std::max(0, columns[static_cast<unsigned>(i)].GetWidth());
    return ClampedWidth(width);
}

// --- CKSColumn, CKSColumns ---

CKSColumn::CKSColumn(CKSColumns& owner) : m_owner(&owner) {}

CKSColumn::CKSColumn(CKSColumns& owner, int width, CKSCellformat::EAusrichtung alignment,
                     CKSCellformat::EFormatierung format, CKSCellformat::ETextumbruch wrap)
    : m_format{alignment, format, wrap, 0}, m_owner(&owner)
{
    // Set through SetWidth rather than in the initialiser list, so that the formatter's total
    // width is set too.
    SetWidth(width);
}

// The owner is left out: the column stays in its list and takes over only width, format and
// formatter.
CKSColumn& CKSColumn::operator=(const CKSColumn& other)
{
    m_width = other.m_width;
    m_format = other.m_format;
    m_num2str = other.m_num2str;
    return *this;
}

void CKSColumn::SetWidth(int width)
{
    m_width = width;
    m_num2str.SetGesamtbreite(static_cast<long>(width) - 1);
}

void CKSColumn::IncWidth(int amount)
{
    // Going through SetWidth keeps the formatter's total width in step with the column.
    SetWidth(ClampedWidth(static_cast<long long>(m_width) + amount));
}

CKSColumns::CKSColumns(CKSDataTable& table, const CKSColumns& other) : m_table(&table)
{
    CopyFrom(other);
}

CKSColumns& CKSColumns::operator=(const CKSColumns& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

// The copies are built aside and swapped in at the end, so an exception on the way leaves the old
// columns in place. References to the old columns are invalid afterwards.
void CKSColumns::CopyFrom(const CKSColumns& other)
{
    std::vector<std::unique_ptr<CKSColumn>> copies;
    for (const auto& column : other.m_columns) {
        auto copy = std::make_unique<CKSColumn>(*column);
        // The copied column still names the source's list as its owner; without this line
        // GetColumns would lead to the other table.
        copy->m_owner = this;
        copies.push_back(std::move(copy));
    }
    m_columns = std::move(copies);
}

// Returns the index of the new column. Rows that already exist are not widened by it.
unsigned CKSColumns::Add(int width, CKSCellformat::EAusrichtung alignment, CKSCellformat::EFormatierung format,
                         CKSCellformat::ETextumbruch wrap)
{
    m_columns.push_back(std::make_unique<CKSColumn>(*this, width, alignment, format, wrap));
    return size() - 1;
}

unsigned CKSColumns::Add(CKSCellformat::EAusrichtung alignment, CKSCellformat::ETextumbruch wrap)
{
    // The width stays at -1, so ArrangeColumnsWidth later gives this column a share of the style
    // width.
    auto column = std::make_unique<CKSColumn>(*this);
    column->SetAlignment(alignment);
    column->SetTextFormat(wrap);
    m_columns.push_back(std::move(column));
    return size() - 1;
}

unsigned CKSColumns::Add()
{
    m_columns.push_back(std::make_unique<CKSColumn>(*this));
    return size() - 1;
}

// --- Rows ---

CKSRow::CKSRow(CKSRows& rows, RowType type) : m_rows(&rows), m_type(type) {}

CKSRow::CKSRow(const CKSRow& other) : m_type(other.m_type), m_visible(other.m_visible)
{
    CopyCells(other);
}

CKSRow& CKSRow::operator=(const CKSRow& other)
{
    // Without this check a self-assignment would replace the cells by copies and so lose their
    // user data.
    if (this == &other)
        return *this;
    m_type = other.m_type;
    m_visible = other.m_visible;
    CopyCells(other);
    return *this;
}

CKSRow::~CKSRow() = default;

void CKSRow::CopyCells(const CKSRow& other)
{
    std::vector<std::unique_ptr<CKSCell>> copies;
    for (const auto& cell : other.m_cells) {
        auto copy = std::make_unique<CKSCell>(*cell);
        // GetColumn and GetWidth start from this pointer, so it must name the new row, not the one
        // copied from.
        copy->m_row = this;
        copies.push_back(std::move(copy));
    }
    m_cells = std::move(copies);
}

// Virtual so that CopyFrom and AddRow, which see only CKSRow, keep the real kind of row. A derived
// row class needs its own override, or its copies are cut down to the base class.
std::unique_ptr<CKSRow> CKSRow::Clone() const
{
    return std::make_unique<CKSRow>(*this);
}

std::unique_ptr<CKSRow> CKSHeaderRow::Clone() const
{
    return std::make_unique<CKSHeaderRow>(*this);
}

// With the inherited version the copy would be a plain CKSHeaderRow, and its CastToUnitHeaderRow
// would give null.
std::unique_ptr<CKSRow> CKSUnitHeaderRow::Clone() const
{
    return std::make_unique<CKSUnitHeaderRow>(*this);
}

std::unique_ptr<CKSRow> CKSSeparatorRow::Clone() const
{
    return std::make_unique<CKSSeparatorRow>(*this);
}

// Shrinking destroys the cells on the right. Added cells are empty and have the default format;
// Append puts the column formats in afterwards.
void CKSRow::resize(unsigned n)
{
    if (m_cells.size() > n)
        m_cells.resize(n);
    while (m_cells.size() < n)
        m_cells.push_back(std::make_unique<CKSCell>(*this));
}

unsigned CKSRow::GetCellindex(const CKSCell& cell) const
{
    // Compares addresses, not contents, as several cells may hold the same text.
    const auto found = std::find_if(m_cells.begin(), m_cells.end(), [&cell](const auto& c) { return c.get() == &cell; });
    return found == m_cells.end() ? 0u : static_cast<unsigned>(found - m_cells.begin());
}

void CKSRow::SetHighlighted(bool on)
{
    for (const auto& cell : m_cells)
        cell->SetHighlighted(on);
}

void CKSRow::SetTextFettAusgeben(bool on)
{
    for (const auto& cell : m_cells)
        cell->SetTextFettAusgeben(on);
}

void CKSRow::MarkAsError(long)
{
    // The whole row is marked, not just the cell that exceeded the limit. Exempt cells keep the
    // highlight they had.
    for (const auto& cell : m_cells) {
        if (cell->GetCellFormat() != CKSCellformat::eOhneFehlermarkierung)
            cell->SetHighlighted(true);
    }
}

long CKSRow::MarkIfError(long column, double limit)
{
    if (m_type != eNormal || column < 0 || static_cast<unsigned long>(column) >= m_cells.size())
        return 0;
    const CKSString content = m_cells[static_cast<size_t>(column)]->GetContent();
    if (content.IsEmpty())
        return 0;
    // Text that is no number yields the limit itself and so cannot exceed it. The cell's text is
    // compared, so digits the formatter dropped do not count.
    const double value = content.ToDouble(limit);
    // Written as a negation so that NaN, for which every comparison is false, is not marked
    // either.
    if (!(value > limit + EpsDouble().AsDouble()))
        return 0;
    MarkAsError(column);
    return 1;
}

CKSRows::CKSRows(CKSDataTable& table, const CKSRows& other) : m_table(&table)
{
    CopyFrom(other);
}

CKSRows& CKSRows::operator=(const CKSRows& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void CKSRows::CopyFrom(const CKSRows& other)
{
    std::vector<std::unique_ptr<CKSRow>> clones;
    for (const auto& row : other.m_rows) {
        std::unique_ptr<CKSRow> clone = row->Clone();
        // A cloned row has no list yet; without this its cells could not reach the table's
        // columns.
        clone->SetParent(*this);
        clones.push_back(std::move(clone));
    }
    m_rows = std::move(clones);
}

// Takes ownership; the row must not be null. The returned reference survives further additions,
// because the list holds pointers, and ends when the row is deleted.
CKSRow& CKSRows::Add(std::unique_ptr<CKSRow> row)
{
    row->SetParent(*this);
    m_rows.push_back(std::move(row));
    return *m_rows.back();
}

void CKSRows::Delete(const CKSRow* row)
{
    const auto found = std::find_if(m_rows.begin(), m_rows.end(), [row](const auto& r) { return r.get() == row; });
    if (found != m_rows.end())
        m_rows.erase(found);
}

void CKSRows::Delete(long index)
{
    // The negative test comes first, since a negative index would turn into a large number in the
    // cast.
    if (index < 0 || static_cast<unsigned long>(index) >= m_rows.size())
        return;
    m_rows.erase(m_rows.begin() + index);
}

void CKSRows::DeleteLastRow()
{
    if (!m_rows.empty())
        m_rows.pop_back();
}

// --- CKSDataTable ---

CKSDataTable::CKSDataTable() : CKSSerializable("KSDataTable", 1), m_columns(*this), m_rows(*this) {}

CKSDataTable::CKSDataTable(PREDEFINED_STYLE style) : CKSDataTable()
{
    // Any other value leaves the table without columns.
    if (style < 6 || style > 10)
        return;
    // The enumeration has no name for 2, but its fixed underlying type makes the value valid.
    const auto right = static_cast<CKSCellformat::EAusrichtung>(2);
    const auto format = CKSCellformat::eStandardformat;
    const auto wrap = CKSCellformat::eOhneUmbruch;
    m_columns.Add(1, CKSCellformat::eAusrichtungStandard, format, wrap);
    // This column takes up what the fourth one leaves: style 8 gives widths 1, 33, 2, 8 and 6,
    // together 50.
    m_columns.Add(41 - style, right, format, wrap);
    m_columns.Add(2, right, format, wrap);
    m_columns.Add(style, right, format, wrap);
    m_columns.Add(6, right, format, wrap);
}

// Both lists are built with the new table as holder, so cells of the copy find the columns of the
// copy.
CKSDataTable::CKSDataTable(const CKSDataTable& other)
    : CKSSerializable(other),
      m_columns(*this, other.m_columns),
      m_rows(*this, other.m_rows),
      m_style(other.m_style),
      m_fussnoten(other.m_fussnoten)
{
}

CKSDataTable& CKSDataTable::operator=(const CKSDataTable& other)
{
    // A self-assignment would otherwise clear the user data below.
    if (this == &other)
        return *this;
    CKSSerializable::operator=(other);
    m_columns = other.m_columns;
    m_rows = other.m_rows;
    m_style = other.m_style;
    m_fussnoten = other.m_fussnoten;
    m_data = nullptr;
    return *this;
}

CKSDataTable::~CKSDataTable() = default;

// The row joins the list first, then gets one cell per column. Formats are copied into the cells,
// so a later change to a column's format does not reach existing rows.
CKSRow& CKSDataTable::Append(std::unique_ptr<CKSRow> row)
{
    CKSRow& added = m_rows.Add(std::move(row));
    added.resize(m_columns.size());
    for (unsigned i = 0; i < added.size(); ++i)
        added[i].SetFormat(m_columns[i].GetFormat());
    return added;
}

CKSRow& CKSDataTable::NewRow()
{
    return Append(std::make_unique<CKSRow>(m_rows, CKSRow::eNormal));
}

CKSRow& CKSDataTable::NewHeaderRow()
{
    return Append(std::make_unique<CKSHeaderRow>(m_rows));
}

CKSRow& CKSDataTable::NewUnitHeaderRow()
{
    CKSRow& row = Append(std::make_unique<CKSUnitHeaderRow>(m_rows));
    for (unsigned i = 0; i < row.size(); ++i) {
        row[i] = CKSVariant(m_columns[i].GetNum2Str().GetEinheit());
        // Has to follow the assignment, which clears the mark through SetContent.
        row[i].SetAutoFilled(true);
    }
    return row;
}

CKSRow& CKSDataTable::NewSeparatorRow()
{
    return Append(std::make_unique<CKSSeparatorRow>(m_rows));
}

void CKSDataTable::AddRow(const CKSDataTable& other, long index)
{
    if (index < 0 || static_cast<unsigned long>(index) >= other.m_rows.size())
        return;
    if (m_columns.size() == 0)
        m_columns = other.m_columns;
    // Added without Append, so the clone keeps its own cell count and formats. If it has more
    // cells than this table has columns, GetColumn throws for the surplus ones.
    m_rows.Add(other.m_rows[static_cast<unsigned>(index)].Clone());
}

void CKSDataTable::clear()
{
    clearContent();
    m_columns.clear();
}

// Columns, style and user data stay, so the table can be filled again at once.
void CKSDataTable::clearContent()
{
    m_rows.clear();
    m_fussnoten.clear();
}

// Returns the number of rows over the limit. Highlights from an earlier call are not taken back.
long CKSDataTable::MarkErrorRows(long column, double limit)
{
    long marked = 0;
    for (unsigned i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].GetType() == CKSRow::eNormal)
            marked += m_rows[i].MarkIfError(column, limit);
    }
    return marked;
}

int CKSDataTable::GetColumnsWidth() const
{
    long long width = 0;
    // Automatic columns count 0 rather than -1: widths 10, -1 and 20 give 30.
    for (unsigned i = 0; i < m_columns.size(); ++i)
        width += std::max(0, m_columns[i].GetWidth());
    return ClampedWidth(width);
}

void CKSDataTable::ArrangeColumnsWidth()
{
    std::vector<unsigned> automatic;
    long long fixed = 0;
    for (unsigned i = 0; i < m_columns.size(); ++i) {
        const int width = m_columns[i].GetWidth();
        if (width == -1)
            automatic.push_back(i);
        else
            fixed += width;
    }
    // With no automatic column left, the style width follows the columns instead of the other way
    // round. A second call ends up here, since the first has replaced each -1 by a share.
    if (automatic.empty()) {
        m_style.SetWidth(ClampedWidth(fixed));
        return;
    }
    if (m_style.GetWidth() <= 0)
        return;
    // Negative fixed widths leave more than the style width to share out.
    const long long remaining = m_style.GetWidth() - fixed;
    const long long n = static_cast<long long>(automatic.size());
    for (long long k = 0; k < n; ++k) {
        // Whole passes first, then one more for the first columns.
        const long long share = remaining > 0 ? remaining / n + (k < remaining % n ? 1 : 0) : 0;
        m_columns[automatic[static_cast<size_t>(k)]].SetWidth(ClampedWidth(share));
    }
}

void CKSDataTable::IncreaseColumnsWidth(const std::vector<int>& columns, int amount)
{
    std::vector<unsigned> targets;
    for (int c : columns) {
        if (c >= 0 && static_cast<unsigned>(c) < m_columns.size())
            targets.push_back(static_cast<unsigned>(c));
    }
    if (targets.empty() || amount < 1)
        return;
    const long n = static_cast<long>(targets.size());
    for (long k = 0; k < n; ++k) {
        // Gives in one step what single passes would: an amount of 7 over three entries adds 3, 2
        // and 2. A column listed twice receives two shares.
        const long share = amount / n + (k < amount % n ? 1 : 0);
        m_columns[targets[static_cast<size_t>(k)]].IncWidth(static_cast<int>(share));
    }
}

int CKSDataTable::IncreaseColumnsToTableWidth(const std::vector<int>& columns)
{
    // A negative style width less the columns' width reaches below int: nothing to add then.
    const long long amount = static_cast<long long>(m_style.GetWidth()) - GetColumnsWidth();
    if (amount <= 0)
        return 0;
    // The cast fits, because GetColumnsWidth is never negative and the amount thus never exceeds
    // the style width.
    IncreaseColumnsWidth(columns, static_cast<int>(amount));
    return static_cast<int>(amount);
}

// --- CKSDataTableLegende ---

CKSDataTableLegende::CKSDataTableLegende(int Kuerzelbreite, bool breit)
{
    Style().SetOutputStyle(CKSTableStyle::eOutputLegend);
    const auto alignment = CKSCellformat::eAusrichtungStandard;
    const auto format = CKSCellformat::eStandardformat;
    const auto wrap = CKSCellformat::eUmbruch;
    Columns().Add(Kuerzelbreite, alignment, format, wrap);
    // The text column fills up to 50 characters, or 70 when wide: an abbreviation width of 10
    // leaves 40 or 60.
    Columns().Add((breit ? 70 : 50) - Kuerzelbreite, alignment, format, wrap);
}

CKSDataTableLegende::~CKSDataTableLegende() = default;

void CKSDataTableLegende::AddLine(const char* Kuerzel, const char* Text)
{
    CKSRow& row = NewRow();
    // Null pointers become empty text. Both columns from the constructor must still be there, or
    // the index throws std::out_of_range.
    row[0] = CKSVariant(CKSString(Kuerzel ? Kuerzel : ""));
    row[1] = CKSVariant(CKSString(Text ? Text : ""));
}

} // namespace KS
