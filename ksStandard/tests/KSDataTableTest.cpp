/*
 * Checks a table model for text output: columns with widths and number formats, rows of cells,
 * footnotes and legends. Columns come first, because a new row gets one cell per column and a
 * number assigned to a cell is turned into text by its column's formatter. Cells, rows and columns
 * refer back to the table that holds them, so copies are checked for pointing to themselves.
 * Widths near the ends of int and positions outside the lists have tests of their own.
 */
#include "ksStandard/KSDataTable.h"

#include "ksStandard/KSEps.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace KS;

// Lets EXPECT_EQ compare and print the characters.
std::string S(const CKSString& text)
{
    return text.c_str();
}

const auto kLeft = CKSCellformat::eAusrichtungStandard;
const auto kFormat = CKSCellformat::eStandardformat;
const auto kWrap = CKSCellformat::eOhneUmbruch;

TEST(KSFussnoten, UseMarksOnlyDefinedFootnotesWhileOutputIsOn)
{
    CKSDataTable table;
    CKSFussnoten& notes = table.Fussnoten();
    EXPECT_EQ(notes.size(), 0u);
    EXPECT_EQ(S(notes.GetTrenner()), ";");
    EXPECT_FALSE(notes.KeineFussnAusgeben());

    // An ID entered without a mark is known to the list, but using it gives an empty text and does
    // not count as use.
    notes.AddUndefiniert(7);
    EXPECT_EQ(S(notes.Use(7)), "");
    EXPECT_FALSE(notes.GetFussnoteMitID(7).IstBenutzt());

    // The same ID may be added twice. Use and the lookup by ID take the first entry, so "a)" at
    // index 1 becomes used and "b)" at index 2 does not; index 0 is the undefined 7.
    notes.Add(3, "a)", "erste");
    notes.Add(3, "b)", "zweite");
    EXPECT_EQ(S(notes.Use(3)), "a)");
    EXPECT_TRUE(notes.GetFussnoteMitIndex(1).IstBenutzt());
    EXPECT_FALSE(notes.GetFussnoteMitIndex(2).IstBenutzt());
    EXPECT_EQ(S(notes.GetFussnoteMitID(3).GetBeschreibung()), "erste");

    notes.Add(4, "c)", "dritte");
    // With output switched off, Use still returns the mark but no longer records the footnote as
    // used.
    notes.SetFussnotenAusgeben(false);
    EXPECT_EQ(S(notes.Use(4)), "c)");
    EXPECT_FALSE(notes.GetFussnoteMitID(4).IstBenutzt());

    // Unknown IDs and indexes: an empty mark from Use, out_of_range from the lookups.
    EXPECT_EQ(S(notes.Use(99)), "");
    EXPECT_THROW(notes.GetFussnoteMitID(99), std::out_of_range);
    // Four footnotes have been added, 7, 3, 3 and 4, so 4 is the first index beyond the list.
    EXPECT_THROW(notes.GetFussnoteMitIndex(4), std::out_of_range);

    notes.SetTrenner(",");
    // clear() removes the footnotes but keeps the separator.
    notes.clear();
    EXPECT_EQ(notes.size(), 0u);
    EXPECT_EQ(S(notes.GetTrenner()), ",");
}

// IDs are signed 32-bit numbers: a wider one is refused by every member that takes an ID, never
// cut to another footnote's ID; the bounds themselves are IDs like any other.
TEST(KSFussnoten, IdsBeyond32BitsAreRefusedByEveryMember)
{
    CKSDataTable table;
    CKSFussnoten& notes = table.Fussnoten();
    const CKSFussnoten& constNotes = notes;
    // 5000000000 - 4294967296 = 705032704, so a member that cut the wide ID would hit this
    // footnote. The checks after the loop would then find it used or the list grown.
    notes.Add(705032704, "a)", "cut"); // 5000000000 cut to 32 bits
    // The second and third values lie just one beyond each end of the 32-bit range.
    for (const long id : {5000000000L, 2147483648L, -2147483649L}) {
        EXPECT_THROW(notes.Add(id, "x)", "wide"), std::out_of_range) << id;
        EXPECT_THROW(notes.AddUndefiniert(id), std::out_of_range) << id;
        EXPECT_THROW(notes.Use(id), std::out_of_range) << id;
        EXPECT_THROW(notes.GetFussnoteMitID(id), std::out_of_range) << id;
        EXPECT_THROW(constNotes.GetFussnoteMitID(id), std::out_of_range) << id;
        EXPECT_THROW(CKSFussnote(id, "x)", "wide"), std::out_of_range) << id;
    }
    EXPECT_EQ(notes.size(), 1u);
    EXPECT_FALSE(notes.GetFussnoteMitIndex(0).IstBenutzt());

    for (const long id : {2147483647L, -2147483648L}) {
        notes.Add(id, "b)", "bound");
        EXPECT_EQ(S(notes.Use(id)), "b)") << id;
        EXPECT_EQ(notes.GetFussnoteMitID(id).GetID(), id);
    }
}

TEST(KSFussnoten, WidestUsedMarkOnItsOwnLineInCharacters)
{
    CKSDataTable table;
    CKSFussnoten& notes = table.Fussnoten();
    // Without a used footnote the width is 0.
    EXPECT_EQ(notes.GetMaxBenutzteKuerzelbreite(), 0u);
    notes.Add(1, "ab", "x");
    notes.Add(2, "abcde", "y");
    // Three characters but six bytes in UTF-8; the expected width of 3 shows that characters are
    // counted.
    notes.Add(3, "äöü", "z");
    notes.Use(1);
    notes.Use(2);
    // "abcde" is the widest used mark, but without a line of its own it drops out, which leaves
    // the 2 of "ab".
    notes.GetFussnoteMitID(2).SetEigeneZeile(false);
    EXPECT_EQ(notes.GetMaxBenutzteKuerzelbreite(), 2u);
    notes.Use(3);
    EXPECT_EQ(notes.GetMaxBenutzteKuerzelbreite(), 3u);
}

TEST(KSDataTable, PresetsAndWidths)
{
    CKSDataTable empty;
    EXPECT_EQ(empty.Style().GetWidth(), 100);
    // Without open columns the table takes the sum of its column widths, here 0 in place of the
    // default 100.
    empty.ArrangeColumnsWidth();
    EXPECT_EQ(empty.Style().GetWidth(), 0);

    CKSDataTable preset(static_cast<CKSDataTable::PREDEFINED_STYLE>(8));
    ASSERT_EQ(preset.Columns().size(), 5u);
    const int widths[] = {1, 33, 2, 8, 6};
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_EQ(preset.Columns()[i].GetWidth(), widths[i]);
    // The formatter fits numbers into the column's width less one.
    EXPECT_EQ(S(preset.Columns()[4].GetNum2Str()(123.456)), "123.5");
    EXPECT_EQ(CKSDataTable(static_cast<CKSDataTable::PREDEFINED_STYLE>(5)).Columns().size(), 0u);
    EXPECT_EQ(CKSDataTable(static_cast<CKSDataTable::PREDEFINED_STYLE>(11)).Columns().size(), 0u);

    struct Case {
        std::vector<int> widths;
        int style;
        std::vector<int> expected;
        int styleAfter;
    };
    // Width -1 marks a column that shares what the fixed ones leave over, with earlier columns
    // taking the larger part: 30 - 15 = 15 becomes 8 and 7, and 15 - 10 = 5 becomes 2, 2 and 1. If
    // nothing is left they get 0. Without such a column the table width becomes the sum, and a
    // table width of 0 leaves the widths alone.
    for (const Case& c : {Case{{10, -1, 5, -1}, 30, {10, 8, 5, 7}, 30}, Case{{10, -1, 5, -1}, 10, {10, 0, 5, 0}, 10},
                          Case{{10, 5}, 30, {10, 5}, 15}, Case{{10, -1, -1, -1}, 15, {10, 2, 2, 1}, 15},
                          Case{{4, -1}, 0, {4, -1}, 0}}) {
        CKSDataTable t;
        for (int w : c.widths) {
            const unsigned i = t.Columns().Add();
            t.Columns()[i].SetWidth(w);
        }
        t.Style().SetWidth(c.style);
        t.ArrangeColumnsWidth();
        for (unsigned i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(t.Columns()[i].GetWidth(), c.expected[i]) << "column " << i << " style " << c.style;
        EXPECT_EQ(t.Style().GetWidth(), c.styleAfter);
    }

    CKSDataTable t;
    for (int w : {5, 5, 5})
        t.Columns().Add(w, kLeft, kFormat, kWrap);
    // The amount is dealt out one by one in the order of the list: of 3, column 2 gets two and
    // column 0 gets one.
    t.IncreaseColumnsWidth({2, 0}, 3);
    EXPECT_EQ(t.Columns()[2].GetWidth(), 7);
    EXPECT_EQ(t.Columns()[0].GetWidth(), 6);
    // Entries that name no column are skipped; with none left nothing happens (no endless loop).
    t.IncreaseColumnsWidth({-1, 9}, 4);
    t.IncreaseColumnsWidth({1, -3}, 2);
    EXPECT_EQ(t.Columns()[1].GetWidth(), 7);
    t.Style().SetWidth(30);
    // The widths are now 6, 7 and 7, so 30 - 20 = 10 go to column 1. The return value is the
    // amount given out, hence 0 on the second call, when the table is full.
    EXPECT_EQ(t.IncreaseColumnsToTableWidth({1}), 10);
    EXPECT_EQ(t.Columns()[1].GetWidth(), 17);
    EXPECT_EQ(t.IncreaseColumnsToTableWidth({1}), 0);
}

// Widths near the ends of int: sums and shares stop at INT_MAX (or INT_MIN) instead of wrapping
// round to a negative width.
TEST(KSDataTable, WidthsStopAtTheEndsOfInt)
{
    // Builds a table with one column per width; Add() without arguments returns the index of the
    // new column.
    const auto table = [](std::vector<int> widths, int style) {
        auto t = std::make_unique<CKSDataTable>();
        for (int w : widths)
            t->Columns()[t->Columns().Add()].SetWidth(w);
        t->Style().SetWidth(style);
        return t;
    };
    struct Arranged {
        std::vector<int> widths;
        int style;
        std::vector<int> expected;
        int styleAfter;
    };
    // In the first case the rest is INT_MAX + 5, more than an int holds, and the open column stops
    // at INT_MAX. In the second it is 4294967295, so even half of it reaches the limit.
    const Arranged arranged[] = {
        {{-5, -1}, INT_MAX, {-5, INT_MAX}, INT_MAX},
        {{INT_MIN, -1, -1}, INT_MAX, {INT_MIN, INT_MAX, INT_MAX}, INT_MAX},
        {{INT_MAX, -1}, INT_MAX, {INT_MAX, 0}, INT_MAX},
        {{INT_MAX, INT_MAX}, 7, {INT_MAX, INT_MAX}, INT_MAX},
        {{INT_MIN, INT_MIN}, 7, {INT_MIN, INT_MIN}, INT_MIN},
    };
    for (const Arranged& c : arranged) {
        const auto t = table(c.widths, c.style);
        t->ArrangeColumnsWidth();
        for (unsigned i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(t->Columns()[i].GetWidth(), c.expected[i]) << "column " << i << " of " << c.widths.size();
        EXPECT_EQ(t->Style().GetWidth(), c.styleAfter) << c.widths.size();
    }

    struct Summed {
        std::vector<int> widths;
        int sum;
    };
    // Negative widths add nothing to this sum: INT_MIN and 3 give 3.
    for (const Summed& c : {Summed{{INT_MAX, INT_MAX}, INT_MAX}, Summed{{INT_MAX, 1, -1}, INT_MAX},
                            Summed{{INT_MAX - 1, 1}, INT_MAX}, Summed{{INT_MIN, 3}, 3}}) {
        const auto t = table(c.widths, 100);
        EXPECT_EQ(t->GetColumnsWidth(), c.sum);
        CKSRow& row = t->NewRow();
        // Joined with all cells to its right, the first cell spans every column and must come to
        // the same sum.
        row[0].SetAnzahlDerVerbundenenZellenRechts(static_cast<uint32_t>(c.widths.size() - 1));
        EXPECT_EQ(row[0].GetWidth(), c.sum);
    }

    struct Increased {
        int width;
        int amount;
        int expected;
    };
    // A negative amount makes the column narrower, as 5 - 3 = 2, and stops at INT_MIN.
    for (const Increased& c : {Increased{INT_MAX, 1, INT_MAX}, Increased{INT_MAX - 2, 5, INT_MAX},
                               Increased{INT_MIN, -1, INT_MIN}, Increased{-1, INT_MIN, INT_MIN},
                               Increased{5, INT_MAX, INT_MAX}, Increased{5, -3, 2}}) {
        const auto t = table({c.width}, 100);
        t->Columns()[0].IncWidth(c.amount);
        EXPECT_EQ(t->Columns()[0].GetWidth(), c.expected) << c.width << " + " << c.amount;
    }

    const auto wide = table({INT_MAX - 10, 5}, INT_MAX);
    // INT_MAX is odd, so the first column is given one more than the second. It has room for just
    // 10 and stops at INT_MAX; the second gets INT_MAX / 2, and what the first could not take is
    // not passed on.
    wide->IncreaseColumnsWidth({0, 1}, INT_MAX);
    EXPECT_EQ(wide->Columns()[0].GetWidth(), INT_MAX);
    EXPECT_EQ(wide->Columns()[1].GetWidth(), 5 + INT_MAX / 2);
    const auto filled = table({10, 5}, INT_MAX);
    EXPECT_EQ(filled->IncreaseColumnsToTableWidth({0, 1}), INT_MAX - 15);
    EXPECT_EQ(filled->GetColumnsWidth(), INT_MAX);
    // The column is already wider than the table, so there is nothing to give out and its width
    // stays.
    const auto negative = table({INT_MAX}, INT_MIN);
    EXPECT_EQ(negative->IncreaseColumnsToTableWidth({0}), 0);
    EXPECT_EQ(negative->Columns()[0].GetWidth(), INT_MAX);
}

TEST(KSDataTable, RowsCellsAndFormatting)
{
    CKSDataTable t;
    t.Columns().Add(12, kLeft, kFormat, kWrap);
    t.Columns().Add(8, kLeft, CKSCellformat::eOhneFehlermarkierung, kWrap);
    t.Columns().Add();
    t.Columns()[2].GetNum2Str().SetEinheit(CKSUnit::eM);
    t.Columns()[0].GetNum2Str().SetEinheit(CKSString("kN"));

    CKSRow& row = t.NewRow();
    ASSERT_EQ(row.size(), 3u);
    // A new cell takes its format from its column.
    EXPECT_EQ(row[1].GetCellFormat(), CKSCellformat::eOhneFehlermarkierung);
    row[0].SetAnzahlDerVerbundenenZellenRechts(2);
    // 12 + 8 = 20: the third column was added without a width and contributes nothing.
    EXPECT_EQ(row[0].GetWidth(), 20);
    // Joining more cells than the row has ends at the last column, which leaves the 8 of this one.
    row[1].SetAnzahlDerVerbundenenZellenRechts(5);
    EXPECT_EQ(row[1].GetWidth(), 8);
    EXPECT_EQ(&row[2].GetColumn(), &t.Columns()[2]);

    row[2] = CKSVariant(3.14159);
    EXPECT_EQ(S(row[2].GetContent()), "3.14");
    EXPECT_FALSE(row[2].IsAutoFilled());
    // A value with a unit is converted to the unit of the column before it is formatted: 1500 mm
    // become 1.50 in a column in metres.
    row[2] = CKSUnit(1500.0, CKSUnit::eMM);
    EXPECT_EQ(S(row[2].GetContent()), "1.50");
    row[1].Format("%d-%s", 5, "x");
    EXPECT_EQ(S(row[1].GetContent()), "5-x");
    EXPECT_EQ(row[2].ToDouble(), 1.5);
    // "5-x" is not an integer, so the given default comes back.
    EXPECT_EQ(row[1].ToInt(9), 9);

    // The unit header row fills itself from the units set in the columns' formatters and marks
    // these cells as auto-filled.
    CKSRow& units = t.NewUnitHeaderRow();
    EXPECT_EQ(S(units[0].GetContent()), "kN");
    EXPECT_EQ(S(units[2].GetContent()), S(CKSUnit::GetEinheitenstring(CKSUnit::eM)));
    EXPECT_TRUE(units[0].IsAutoFilled());
    EXPECT_NE(units.CastToHeaderRow(), nullptr);
    EXPECT_NE(units.CastToHeaderRow()->CastToUnitHeaderRow(), nullptr);
    EXPECT_EQ(t.NewHeaderRow().CastToHeaderRow()->CastToUnitHeaderRow(), nullptr);
    EXPECT_EQ(t.NewSeparatorRow().GetType(), CKSRow::eSeparator);
    EXPECT_FALSE(row.Merge(0, 1));

    // A cell out of any table, and positions beyond the lists.
    CKSCell loose(row[0]);
    EXPECT_EQ(loose.GetRow(), nullptr);
    EXPECT_EQ(loose.GetWidth(), 0);
    EXPECT_THROW(loose = CKSVariant(1.0), std::out_of_range);
    EXPECT_THROW(row[3], std::out_of_range);
    EXPECT_THROW(t.Columns()[3], std::out_of_range);
    EXPECT_THROW(t.Rows()[9], std::out_of_range);
    CKSRow& wide = t.NewRow();
    // A row can be made longer than the list of columns. The fifth cell exists but has no column,
    // so assigning a number to it throws.
    wide.resize(5);
    EXPECT_THROW(wide[4] = CKSVariant(1.0), std::out_of_range);
}

TEST(KSDataTable, ErrorMarking)
{
    // Sets the tolerance for the comparison with the limit: 10.0000000000001 exceeds 10 by 1e-13,
    // less than 1e-12, and is not marked, while 10.1 is.
    KS::CGlobalEpsDoubleConfig eps(1e-12);
    CKSDataTable t;
    t.Columns().Add(8, kLeft, kFormat, kWrap);
    t.Columns().Add(8, kLeft, kFormat, kWrap);
    t.Columns().Add(8, kLeft, CKSCellformat::eOhneFehlermarkierung, kWrap);
    struct Case {
        const char* text;
        long marked;
    };
    for (const Case& c : {Case{"10.0000000000001", 0}, Case{"10.1", 1}, Case{"", 0}, Case{"zehn", 0}, Case{"nan", 0}}) {
        CKSRow& row = t.NewRow();
        row[1].SetContent(c.text);
        EXPECT_EQ(row.MarkIfError(1, 10.0), c.marked) << c.text;
        // A value over the limit highlights other cells of its row too, except in a column whose
        // format excludes error marking, as the third does.
        EXPECT_EQ(row[0].IsHighlighted(), c.marked == 1) << c.text;
        EXPECT_FALSE(row[2].IsHighlighted());
    }
    CKSRow& header = t.NewHeaderRow();
    header[1].SetContent("99");
    // Header rows are not marked, even with a number over the limit; a column index beyond the row
    // gives 0 as well.
    EXPECT_EQ(header.MarkIfError(1, 10.0), 0);
    EXPECT_EQ(t.NewRow().MarkIfError(7, 1.0), 0);

    CKSDataTable fresh;
    fresh.Columns().Add(8, kLeft, kFormat, kWrap);
    for (const char* text : {"1", "20", "30", "x"})
        fresh.NewRow()[0].SetContent(text);
    fresh.NewHeaderRow()[0].SetContent("50");
    // 20 and 30 count. 1 is below the limit, "x" is no number, and 50 stands in a header row.
    EXPECT_EQ(fresh.MarkErrorRows(0, 10.0), 2);
    EXPECT_EQ(fresh.MarkErrorRows(5, 10.0), 0);
}

TEST(KSDataTable, CopiesReferToThemselves)
{
    auto source = std::make_unique<CKSDataTable>();
    source->Columns().Add(10, kLeft, kFormat, kWrap);
    source->Columns()[0].GetNum2Str().SetNachkommastellen(3);
    source->NewRow()[0].SetContent("alt");
    source->Fussnoten().Add(1, "*", "Stern");
    int marker = 0;
    // The data pointer stays with the source: both the copy and the assigned table return null.
    source->SetData(&marker);

    CKSDataTable copy(*source);
    CKSDataTable assigned;
    assigned = *source;
    // Destroying the source first means that a reference still pointing into it would be dangling
    // in the checks below.
    source.reset();
    for (CKSDataTable* t : {&copy, &assigned}) {
        EXPECT_EQ(t->GetData(), nullptr);
        EXPECT_EQ(&t->Rows().GetTable(), t);
        EXPECT_EQ(&t->Columns().GetTable(), t);
        EXPECT_EQ(&t->Columns()[0].GetColumns(), &t->Columns());
        CKSRow& row = t->Rows()[0];
        EXPECT_EQ(row.GetRows(), &t->Rows());
        EXPECT_EQ(row[0].GetRow(), &row);
        row[0] = CKSVariant(2.0);
        // The three decimals come from the copied formatter, reached through the cell's own row
        // and column.
        EXPECT_EQ(S(row[0].GetContent()), "2.000");
        EXPECT_EQ(t->Fussnoten().size(), 1u);
    }

    CKSDataTable other;
    // Adding a row to a table without columns gives it a column too. Index 4 and index -1 name no
    // row of the source and add nothing.
    other.AddRow(copy, 0);
    other.AddRow(copy, 4);
    other.AddRow(copy, -1);
    ASSERT_EQ(other.Rows().size(), 1u);
    EXPECT_EQ(other.Columns().size(), 1u);
    EXPECT_EQ(other.Rows()[0].GetRows(), &other.Rows());
    // Deleting a row that does not exist does nothing, and neither does the second DeleteLastRow
    // on the then empty table.
    other.DeleteRow(5);
    EXPECT_EQ(other.Rows().size(), 1u);
    other.DeleteLastRow();
    other.DeleteLastRow();
    EXPECT_EQ(other.Rows().size(), 0u);
    // clearContent() drops the footnotes but keeps the columns, which clear() removes as well.
    copy.clearContent();
    EXPECT_EQ(copy.Columns().size(), 1u);
    EXPECT_EQ(copy.Fussnoten().size(), 0u);
    copy.clear();
    EXPECT_EQ(copy.Columns().size(), 0u);
}

TEST(KSDataTable, Legend)
{
    CKSDataTableLegende legend(12, true);
    EXPECT_EQ(legend.Style().GetOutputStyle(), CKSTableStyle::eOutputLegend);
    ASSERT_EQ(legend.Columns().size(), 2u);
    EXPECT_EQ(legend.Columns()[1].GetWidth(), 58);
    legend.AddLine("b", "Breite");
    // A null text gives an empty cell, the same as "".
    legend.AddLine(nullptr, "");
    EXPECT_EQ(S(legend.Rows()[0][1].GetContent()), "Breite");
    EXPECT_EQ(S(legend.Rows()[1][0].GetContent()), "");
    CKSDataTableLegende copy(legend);
    // The copied cell must find the column of the copy, not that of the original legend.
    EXPECT_EQ(&copy.Rows()[0][0].GetColumn(), &copy.Columns()[0]);
}

} // namespace
