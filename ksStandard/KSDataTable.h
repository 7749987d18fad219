#pragma once
// An in-memory table for text output: columns (width, cell format and a number formatter each),
// rows of several kinds (normal, header, unit header, separator) of cells, a style, footnotes and
// an opaque user pointer. Callers fill it cell by cell, lay out the column widths, mark rows
// whose value exceeds a limit, and hand it to whatever prints it.
//
// Every element refers back to its holder (a column to its list, a row to its list, a cell to its
// row, both lists to the table); constructors, copies and assignments keep that true. A cell's
// column is the column at the cell's position in its row.
#include "ksStandard/KSFussnoten.h"
#include "ksStandard/KSNum2Str.h"
#include "ksStandard/KSSerialize.h"
#include "ksStandard/KSString.h"
#include "ksStandard/KSUnit.h"
#include "ksStandard/KSVariant.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace KS {

class CKSColumn;
class CKSColumns;
class CKSRow;
class CKSRows;
class CKSDataTable;

// Alignment, text wrap, table unit and output style are carried for the code that prints the
// table; only a format of 0 (no error marking) and the border bits mean something here.
class CKSCellformat {
public:
    enum EAusrichtung : int32_t { eAusrichtungStandard = 0 };
    enum EFormatierung : int32_t { eOhneFehlermarkierung = 0, eStandardformat = 1 };
    enum ETextumbruch : int32_t { eOhneUmbruch = 0, eUmbruch = 1 };
    enum ERahmen : int32_t { eOben = 1, eUnten = 2, eLinks = 4, eRechts = 8 };

    EAusrichtung m_ausrichtung = eAusrichtungStandard;
    EFormatierung m_formatierung = eStandardformat;
    ETextumbruch m_textumbruch = eOhneUmbruch;
    int32_t m_rahmen = 0;
};

class CKSCell {
public:
    explicit CKSCell(CKSRow& row);
    // Copies content, merged count, format and flags; no row and no user data.
    CKSCell(const CKSCell& other);
    // Copies content, merged count, format, flags and user data; the cell keeps its row.
    CKSCell& operator=(const CKSCell& other);
    // The value formatted by the cell's column.
    CKSCell& operator=(const CKSVariant& value);
    CKSCell& operator=(const CKSUnit& value);

    CKSString GetContent() const { return m_content; }
    void SetContent(const CKSString& text);
    template <class... Args>
    void Format(const char* format, const Args&... args)
    {
        CKSString text;
        text.Format(format, args...);
        SetContent(text);
    }

    int ToInt() const { return m_content.ToInt(); }
    int ToInt(int defaultValue) const { return m_content.ToInt(defaultValue); }
    long ToLong() const { return m_content.ToLong(); }
    long ToLong(long defaultValue) const { return m_content.ToLong(defaultValue); }
    unsigned int ToUint() const { return m_content.ToUint(); }
    unsigned int ToUint(unsigned int defaultValue) const { return m_content.ToUint(defaultValue); }
    unsigned long ToUlong() const { return m_content.ToUlong(); }
    unsigned long ToUlong(unsigned long defaultValue) const { return m_content.ToUlong(defaultValue); }
    double ToDouble() const { return m_content.ToDouble(); }
    double ToDouble(double defaultValue) const { return m_content.ToDouble(defaultValue); }
    bool ToBool() const { return m_content.ToBool(); }
    bool ToBool(bool defaultValue) const { return m_content.ToBool(defaultValue); }

    CKSRow* GetRow() const { return m_row; }
    // The column at the cell's position; std::out_of_range when the table has none there.
    const CKSColumn& GetColumn() const;
    // The widths of the columns the cell spans (automatic ones count 0), up to the last column;
    // at most INT_MAX.
    int GetWidth() const;

    uint32_t GetAnzahlDerVerbundenenZellenRechts() const { return m_verbunden; }
    void SetAnzahlDerVerbundenenZellenRechts(uint32_t n) { m_verbunden = n; }
    void SetFormat(const CKSCellformat& format) { m_format = format; }
    CKSCellformat::EAusrichtung GetAlignment() const { return m_format.m_ausrichtung; }
    void SetAlignment(CKSCellformat::EAusrichtung a) { m_format.m_ausrichtung = a; }
    CKSCellformat::EFormatierung GetCellFormat() const { return m_format.m_formatierung; }
    void SetCellFormat(CKSCellformat::EFormatierung f) { m_format.m_formatierung = f; }
    CKSCellformat::ETextumbruch GetTextFormat() const { return m_format.m_textumbruch; }
    void SetTextFormat(CKSCellformat::ETextumbruch t) { m_format.m_textumbruch = t; }
    int32_t GetBorderSettings() const { return m_format.m_rahmen; }
    void SetBorder(int32_t borders) { m_format.m_rahmen = borders; }
    bool HasTopBorder() const { return m_format.m_rahmen & CKSCellformat::eOben; }
    bool HasBottomBorder() const { return m_format.m_rahmen & CKSCellformat::eUnten; }
    bool HasLeftBorder() const { return m_format.m_rahmen & CKSCellformat::eLinks; }
    bool HasRightBorder() const { return m_format.m_rahmen & CKSCellformat::eRechts; }
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool on) { m_visible = on; }
    bool IsHighlighted() const { return m_highlighted; }
    void SetHighlighted(bool on) { m_highlighted = on; }
    bool HasTextFettAusgeben() const { return m_bold; }
    void SetTextFettAusgeben(bool on) { m_bold = on; }
    bool IsAutoFilled() const { return m_autoFilled; }
    void SetAutoFilled(bool on) { m_autoFilled = on; }
    void* GetData() const { return m_data; }
    void SetData(void* data) { m_data = data; }

private:
    friend class CKSRow;

    CKSString m_content;
    CKSRow* m_row = nullptr;
    uint32_t m_verbunden = 0;
    CKSCellformat m_format;
    bool m_visible = true;
    bool m_highlighted = false;
    bool m_bold = false;
    bool m_autoFilled = false;
    void* m_data = nullptr;
};

class CKSColumn {
public:
    // Automatic width (-1), default format, a formatter with 2 places.
    explicit CKSColumn(CKSColumns& owner);
    CKSColumn(CKSColumns& owner, int width, CKSCellformat::EAusrichtung alignment,
              CKSCellformat::EFormatierung format, CKSCellformat::ETextumbruch wrap);
    // Width, format and formatter; the copy belongs to the same list until a list takes it.
    CKSColumn(const CKSColumn& other) = default;
    CKSColumn& operator=(const CKSColumn& other);

    int GetWidth() const { return m_width; }
    // The formatter's total width follows as width - 1.
    void SetWidth(int width);
    // Adds to the width; a sum beyond the range of int stops at its end.
    void IncWidth(int amount);
    const CKSCellformat& GetFormat() const { return m_format; }
    void SetAlignment(CKSCellformat::EAusrichtung a) { m_format.m_ausrichtung = a; }
    CKSCellformat::EFormatierung GetCellFormat() const { return m_format.m_formatierung; }
    void SetCellFormat(CKSCellformat::EFormatierung f) { m_format.m_formatierung = f; }
    CKSCellformat::ETextumbruch GetTextFormat() const { return m_format.m_textumbruch; }
    void SetTextFormat(CKSCellformat::ETextumbruch t) { m_format.m_textumbruch = t; }
    CKSNum2Str& GetNum2Str() { return m_num2str; }
    const CKSNum2Str& GetNum2Str() const { return m_num2str; }
    void SetNum2Str(const CKSNum2Str& format) { m_num2str = format; }
    CKSColumns& GetColumns() const { return *m_owner; }

private:
    friend class CKSColumns;

    int32_t m_width = -1;
    CKSCellformat m_format;
    CKSNum2Str m_num2str{2};
    CKSColumns* m_owner;
};

class CKSColumns {
public:
    CKSColumns& operator=(const CKSColumns& other);

    unsigned Add(int width, CKSCellformat::EAusrichtung alignment, CKSCellformat::EFormatierung format,
                 CKSCellformat::ETextumbruch wrap);
    unsigned Add(CKSCellformat::EAusrichtung alignment, CKSCellformat::ETextumbruch wrap);
    unsigned Add();

    // std::out_of_range beyond the last column.
    CKSColumn& operator[](unsigned index) { return *m_columns.at(index); }
    const CKSColumn& operator[](unsigned index) const { return *m_columns.at(index); }
    unsigned size() const { return static_cast<unsigned>(m_columns.size()); }
    void clear() { m_columns.clear(); }
    CKSDataTable& GetTable() const { return *m_table; }

private:
    friend class CKSDataTable;
    explicit CKSColumns(CKSDataTable& table) : m_table(&table) {}
    CKSColumns(CKSDataTable& table, const CKSColumns& other);
    void CopyFrom(const CKSColumns& other);

    std::vector<std::unique_ptr<CKSColumn>> m_columns;
    CKSDataTable* m_table;
};

class CKSHeaderRow;
class CKSUnitHeaderRow;

class CKSRow {
public:
    enum RowType : int32_t { eNormal = 0, eHeader = 1, eSeparator = 2 };

    CKSRow(CKSRows& rows, RowType type);
    // Type, visibility and copies of the cells; the copy belongs to no row list yet.
    CKSRow(const CKSRow& other);
    // Type, visibility and copies of the cells; the row list stays.
    CKSRow& operator=(const CKSRow& other);
    virtual ~CKSRow();

    virtual std::unique_ptr<CKSRow> Clone() const;
    virtual CKSHeaderRow* CastToHeaderRow() { return nullptr; }
    virtual const CKSHeaderRow* CastToHeaderRow() const { return nullptr; }

    // std::out_of_range beyond the last cell.
    CKSCell& operator[](unsigned index) { return *m_cells.at(index); }
    const CKSCell& operator[](unsigned index) const { return *m_cells.at(index); }
    unsigned size() const { return static_cast<unsigned>(m_cells.size()); }
    void resize(unsigned n);
    // The cell's position; 0 for a cell that is not in the row.
    unsigned GetCellindex(const CKSCell& cell) const;
    RowType GetType() const { return m_type; }
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool on) { m_visible = on; }
    CKSRows* GetRows() const { return m_rows; }
    void SetParent(CKSRows& rows) { m_rows = &rows; }
    void SetHighlighted(bool on);
    void SetTextFettAusgeben(bool on);
    // Highlights every cell whose format is not 0.
    void MarkAsError(long column);
    // 1 and marked when the cell at the column holds a number above limit + EpsDouble; 0 for
    // other rows than normal ones, empty or non-numeric cells and columns beyond the row.
    long MarkIfError(long column, double limit);
    bool Merge(int, int) { return false; }

private:
    void clear() { m_cells.clear(); }
    void CopyCells(const CKSRow& other);

    std::vector<std::unique_ptr<CKSCell>> m_cells;
    CKSRows* m_rows = nullptr;
    RowType m_type;
    bool m_visible = true;
};

class CKSHeaderRow : public CKSRow {
public:
    explicit CKSHeaderRow(CKSRows& rows) : CKSRow(rows, eHeader) {}
    CKSHeaderRow(const CKSHeaderRow& other) = default;
    CKSHeaderRow& operator=(const CKSHeaderRow& other) = default;

    std::unique_ptr<CKSRow> Clone() const override;
    CKSHeaderRow* CastToHeaderRow() override { return this; }
    const CKSHeaderRow* CastToHeaderRow() const override { return this; }
    virtual CKSUnitHeaderRow* CastToUnitHeaderRow() { return nullptr; }
    virtual const CKSUnitHeaderRow* CastToUnitHeaderRow() const { return nullptr; }
};

class CKSUnitHeaderRow : public CKSHeaderRow {
public:
    explicit CKSUnitHeaderRow(CKSRows& rows) : CKSHeaderRow(rows) {}
    CKSUnitHeaderRow(const CKSUnitHeaderRow& other) = default;
    CKSUnitHeaderRow& operator=(const CKSUnitHeaderRow& other) = default;

    std::unique_ptr<CKSRow> Clone() const override;
    CKSUnitHeaderRow* CastToUnitHeaderRow() override { return this; }
    const CKSUnitHeaderRow* CastToUnitHeaderRow() const override { return this; }
};

class CKSSeparatorRow : public CKSRow {
public:
    explicit CKSSeparatorRow(CKSRows& rows) : CKSRow(rows, eSeparator) {}
    CKSSeparatorRow(const CKSSeparatorRow& other) = default;
    CKSSeparatorRow& operator=(const CKSSeparatorRow& other) = default;

    std::unique_ptr<CKSRow> Clone() const override;
};

class CKSRows {
public:
    CKSRows& operator=(const CKSRows& other);

    // std::out_of_range beyond the last row.
    CKSRow& operator[](unsigned index) { return *m_rows.at(index); }
    const CKSRow& operator[](unsigned index) const { return *m_rows.at(index); }
    unsigned size() const { return static_cast<unsigned>(m_rows.size()); }
    void clear() { m_rows.clear(); }
    CKSDataTable& GetTable() const { return *m_table; }

private:
    friend class CKSDataTable;
    explicit CKSRows(CKSDataTable& table) : m_table(&table) {}
    CKSRows(CKSDataTable& table, const CKSRows& other);
    void CopyFrom(const CKSRows& other);

    CKSRow& Add(std::unique_ptr<CKSRow> row);
    // A row or position that is not in the list changes nothing.
    void Delete(const CKSRow* row);
    void Delete(long index);
    void DeleteLastRow();

    std::vector<std::unique_ptr<CKSRow>> m_rows;
    CKSDataTable* m_table;
};

class CKSTableStyle {
public:
    enum TableUnit : int32_t { eUnitDefault = 0 };
    enum OutputStyle : int32_t { eOutputDefault = 0, eOutputLegend = 2 };

    int GetWidth() const { return m_width; }
    void SetWidth(int width) { m_width = width; }
    TableUnit GetUnit() const { return m_unit; }
    void SetUnit(TableUnit unit) { m_unit = unit; }
    OutputStyle GetOutputStyle() const { return m_outputStyle; }
    void SetOutputStyle(OutputStyle style) { m_outputStyle = style; }

private:
    int32_t m_width = 100;
    TableUnit m_unit = eUnitDefault;
    OutputStyle m_outputStyle = eOutputDefault;
};

class CKSDataTable : public CKSSerializable {
public:
    // The presets 6 to 10 make five columns of together 50 characters.
    enum PREDEFINED_STYLE : int32_t { eKeineVorgabe = 0 };

    CKSDataTable();
    explicit CKSDataTable(PREDEFINED_STYLE style);
    // Columns, rows, style and footnotes; the user data of the copy is null.
    CKSDataTable(const CKSDataTable& other);
    CKSDataTable& operator=(const CKSDataTable& other);
    ~CKSDataTable() override;

    // The table writes and reads no keys.
    void ReadFrom(const CKSSelectiveReader&) override {}
    void WriteTo(CKSSelectiveWriter&) const override {}

    CKSColumns& Columns() { return m_columns; }
    const CKSColumns& Columns() const { return m_columns; }
    CKSRows& Rows() { return m_rows; }
    const CKSRows& Rows() const { return m_rows; }
    CKSTableStyle& Style() { return m_style; }
    const CKSTableStyle& Style() const { return m_style; }
    CKSFussnoten& Fussnoten() { return m_fussnoten; }
    const CKSFussnoten& Fussnoten() const { return m_fussnoten; }
    void* GetData() const { return m_data; }
    void SetData(void* data) { m_data = data; }

    CKSRow& NewRow();
    CKSRow& NewHeaderRow();
    // Each cell holds its column's unit text, marked auto-filled.
    CKSRow& NewUnitHeaderRow();
    CKSRow& NewSeparatorRow();
    // Appends a clone of the other table's row (its columns too while this table has none); an
    // index outside the other table does nothing.
    void AddRow(const CKSDataTable& other, long index);
    void DeleteRow(long index) { m_rows.Delete(index); }
    void DeleteLastRow() { m_rows.DeleteLastRow(); }
    void clear();
    void clearContent();

    long MarkErrorRows(long column, double limit);
    // Widths sum up to at most INT_MAX; so do the shares ArrangeColumnsWidth hands out.
    int GetColumnsWidth() const;
    void ArrangeColumnsWidth();
    // One character at a time to each listed column, pass after pass; entries that are negative or
    // name no column are skipped.
    void IncreaseColumnsWidth(const std::vector<int>& columns, int amount);
    int IncreaseColumnsToTableWidth(const std::vector<int>& columns);

private:
    CKSRow& Append(std::unique_ptr<CKSRow> row);

    CKSColumns m_columns;
    CKSRows m_rows;
    CKSTableStyle m_style;
    CKSFussnoten m_fussnoten;
    void* m_data = nullptr;
};

// A two-column table of abbreviations and their texts.
class CKSDataTableLegende : public CKSDataTable {
public:
    explicit CKSDataTableLegende(int Kuerzelbreite = 10, bool breit = false);
    CKSDataTableLegende(const CKSDataTableLegende& other) = default;
    CKSDataTableLegende& operator=(const CKSDataTableLegende& other) = default;
    ~CKSDataTableLegende() override;

    void ReadFrom(const CKSSelectiveReader&) override {}
    void WriteTo(CKSSelectiveWriter&) const override {}

    void AddLine(const char* Kuerzel, const char* Text);
};

} // namespace KS
