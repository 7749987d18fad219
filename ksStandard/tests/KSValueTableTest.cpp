/*
 * Checks the lookup of a quantity in a table of row keys, column keys and values. The tests fill a
 * table row by row, ask Wert for a key and read the result in a chosen unit. Between the keys the
 * result is linear in both directions; outside them four flags decide whether the line is extended
 * or the border value is kept. The fixture supplies a full two by two table, while the later tests
 * build shapes of their own, such as no rows, one column or a row that is too short.
 */
#include "ksStandard/KSValueTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using KS::CKSString;
using KS::CValueTable;

namespace {

using U = CKSUnit;

// Row keys 0 and 10 m, column keys 0 and 100 kN, values 0, 100 / 10, 110 cm.
class ValueTable : public ::testing::Test {
protected:
    ValueTable() : table(2, 2, CKSString("m"), CKSString("kN"), CKSString("cm"))
    {
        // The values are chosen so that each one equals row number plus column number, 10 + 100 =
        // 110 for the last. A result without clamping can thus be checked by a sum.
        table.SetKopfzeile({U(0.0, U::eKN), U(100.0, U::eKN)});
        table.AddZeile(U(0.0, U::eM), {U(0.0, U::eCM), U(100.0, U::eCM)});
        table.AddZeile(U(10.0, U::eM), {U(10.0, U::eCM), U(110.0, U::eCM)});
    }

    double At(double row, double column) const
    {
        return table.Wert(U(row, U::eM), U(column, U::eKN)).As(U::eCM);
    }

    CValueTable table;
};

TEST_F(ValueTable, InterpolatesBetweenRowsAndColumns)
{
    EXPECT_EQ(table.AnzahlZeilen(), 2UL);
    // Along column 50 the two rows give 50 and 60, and row 5 lies halfway, so 55.
    EXPECT_DOUBLE_EQ(At(5.0, 50.0), 55.0);
    EXPECT_EQ(At(0.0, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(At(10.0, 100.0), 110.0);
    EXPECT_DOUBLE_EQ(At(2.5, 100.0), 102.5);
    // Keys in other units of the same dimension.
    EXPECT_DOUBLE_EQ(table.Wert(U(500.0, U::eCM), U(50000.0, U::eN)).As(U::eMM), 550.0);
}

TEST_F(ValueTable, ExtrapolatesOrClampsByTheFlags)
{
    struct Case {
        bool oben, unten, links, rechts;
        double row, column, expected;
    };
    // oben covers keys before the first row, unten those after the last; links and rechts do the
    // same for columns. Row 20 gives 20 when unten is set, since the slope is 1 cm per m, and
    // stays at the 10 of the last row when it is not.
    const Case cases[] = {
        {true, true, true, true, 20.0, 0.0, 20.0},
        {true, false, true, true, 20.0, 0.0, 10.0},
        {true, true, true, true, -5.0, 0.0, -5.0},
        {false, true, true, true, -5.0, 0.0, 0.0},
        {true, true, true, true, 0.0, 200.0, 200.0},
        {true, true, true, false, 0.0, 200.0, 100.0},
        {true, true, true, true, 0.0, -100.0, -100.0},
        {true, true, false, true, 0.0, -100.0, 0.0},
        {false, false, false, false, 20.0, 200.0, 110.0},
        {false, false, false, false, -5.0, -100.0, 0.0},
    };
    for (const Case& c : cases) {
        // The cases share one table, so all four flags are set in each round; a flag left out
        // would carry over from the case before.
        table.SetExtrapolierenOben(c.oben);
        table.SetExtrapolierenUnten(c.unten);
        table.SetExtrapolierenLinks(c.links);
        table.SetExtrapolierenRechts(c.rechts);
        EXPECT_EQ(table.ExtrapolierenOben(), c.oben);
        EXPECT_EQ(table.ExtrapolierenRechts(), c.rechts);
        EXPECT_DOUBLE_EQ(At(c.row, c.column), c.expected) << c.row << ", " << c.column;
    }
}

TEST_F(ValueTable, TolerantlyEqualKeysTakeTheTableValues)
{
    // A row key within EpsDouble of 10 (in m) is that row; no interpolation.
    EXPECT_DOUBLE_EQ(At(10.0 + 1e-13, 100.0), 110.0);
    // Near 10 EXPECT_DOUBLE_EQ accepts only about 7e-15 of difference, so a result that still
    // carried the offset of 1e-13 would fail.
    EXPECT_DOUBLE_EQ(At(10.0 - 1e-13, 0.0), 10.0);
    EXPECT_DOUBLE_EQ(At(5.0, 100.0 + 1e-13), 105.0);
}

TEST_F(ValueTable, WrongHeaderRowIsRefused)
{
    try {
        table.SetKopfzeile({U(0.0, U::eKN), U(1.0, U::eKN), U(2.0, U::eKN)});
        FAIL() << "no exception";
    } catch (const KS::CValueTableException& e) {
        EXPECT_EQ(std::string(e.Message().c_str()),
                  "Die Anzahl der übergebenen Spaltenschlüssel stimmt nicht mit der Vorgabe überein.");
    }
    EXPECT_DOUBLE_EQ(At(5.0, 50.0), 55.0);  // the old keys stand
}

TEST_F(ValueTable, CopiesAreIndependent)
{
    CValueTable copy(table);
    copy.AddZeile(U(20.0, U::eM), {U(0.0, U::eCM), U(0.0, U::eCM)});
    copy.SetExtrapolierenUnten(false);
    EXPECT_EQ(copy.AnzahlZeilen(), 3UL);
    EXPECT_EQ(table.AnzahlZeilen(), 2UL);
    // Row 15 lies between row 10 with value 10 and the added row 20 with value 0, hence 5. The
    // table copied from would give 15 here.
    EXPECT_DOUBLE_EQ(copy.Wert(U(15.0, U::eM), U(0.0, U::eKN)).As(U::eCM), 5.0);
    // The fixture does not set this flag, so true is also its starting value.
    EXPECT_TRUE(table.ExtrapolierenUnten());
}

TEST(ValueTableShapes, WithoutRowsGivesZeroInTheValueUnit)
{
    const CValueTable table(0, 2, CKSString("m"), CKSString("kN"), CKSString("kN/m2"));
    const CKSUnit value = table.Wert(U(1.0, U::eM), U(1.0, U::eKN));
    EXPECT_EQ(value.As(U::eKN_M2), 0.0);
    // A plain 0 would not show its unit, so the dimension is checked as well.
    EXPECT_TRUE(value.CheckCompatibility(U::eKN_M2));
}

TEST(ValueTableShapes, OneColumn)
{
    CValueTable table(3, 1, CKSString("m"), CKSString(""), CKSString("kN"));
    table.AddZeile(U(0.0, U::eM), {U(1.0, U::eKN)});
    table.AddZeile(U(1.0, U::eM), {U(3.0, U::eKN)});
    table.AddZeile(U(3.0, U::eM), {U(4.0, U::eKN)});
    EXPECT_DOUBLE_EQ(table.Wert(U(0.5, U::eM)).As(U::eKN), 2.0);
    EXPECT_DOUBLE_EQ(table.Wert(U(2.0, U::eM)).As(U::eKN), 3.5);
    // The last two rows rise by 1 kN over 2 m, so 2 m beyond the end adds 1 to the 4.
    EXPECT_DOUBLE_EQ(table.Wert(U(5.0, U::eM)).As(U::eKN), 5.0);
    table.SetExtrapolierenUnten(false);
    EXPECT_DOUBLE_EQ(table.Wert(U(5.0, U::eM)).As(U::eKN), 4.0);
}

TEST(ValueTableShapes, ShapesWithoutNeighboursRaise)
{
    // The try block encloses only the lookup, so true means that Wert raised, not AddZeile.
    const auto raises = [](const CValueTable& table) {
        try {
            (void)table.Wert(U(1.0, U::eM), U(1.0, U::eKN));
        } catch (const KS::CValueTableException&) {
            return true;
        }
        return false;
    };
    CValueTable oneRow(1, 2, CKSString("m"), CKSString("kN"), CKSString("kN"));
    oneRow.AddZeile(U(0.0, U::eM), {U(1.0, U::eKN), U(2.0, U::eKN)});
    EXPECT_TRUE(raises(oneRow));

    CValueTable noColumns(2, 0, CKSString("m"), CKSString("kN"), CKSString("kN"));
    noColumns.AddZeile(U(0.0, U::eM), {U(1.0, U::eKN)});
    noColumns.AddZeile(U(1.0, U::eM), {U(1.0, U::eKN)});
    EXPECT_TRUE(raises(noColumns));

    CValueTable shortRow(2, 2, CKSString("m"), CKSString("kN"), CKSString("kN"));
    shortRow.AddZeile(U(0.0, U::eM), {U(1.0, U::eKN), U(2.0, U::eKN)});
    // One value short for two columns; AddZeile takes the row and the error comes with the lookup.
    shortRow.AddZeile(U(1.0, U::eM), {U(1.0, U::eKN)});
    EXPECT_TRUE(raises(shortRow));

    // A first row without values: 0 in the value unit, as for an empty table.
    CValueTable emptyRow(2, 2, CKSString("m"), CKSString("kN"), CKSString("kN"));
    emptyRow.AddZeile(U(0.0, U::eM), {});
    EXPECT_FALSE(raises(emptyRow));
}

TEST(ValueTableShapes, KeysOfAnotherDimensionRaiseTheUnitError)
{
    CValueTable table(2, 1, CKSString("m"), CKSString(""), CKSString("kN"));
    table.AddZeile(U(0.0, U::eM), {U(1.0, U::eKN)});
    table.AddZeile(U(1.0, U::eM), {U(3.0, U::eKN)});
    // A lookup can raise the exception of the unit class as well as that of the table, so callers
    // have to expect both.
    EXPECT_THROW((void)table.Wert(U(1.0, U::eS)), CKSUnitException);
}

TEST(ValueTableShapes, UnitVectorsFromArrays)
{
    const double values[] = {1.0, 2.5, -3.0};
    const auto byNumber = CValueTable::UnitVecFromDoubleArray(values, 3, U::eMM);
    const auto byText = CValueTable::UnitVecFromDoubleArray(values, 3, CKSString("kN/m2"));
    ASSERT_EQ(byNumber.size(), 3U);
    ASSERT_EQ(byText.size(), 3U);
    for (size_t n = 0; n < 3; ++n) {
        EXPECT_DOUBLE_EQ(byNumber[n].As(U::eMM), values[n]);
        EXPECT_DOUBLE_EQ(byText[n].As(U::eKN_M2), values[n]);
        EXPECT_TRUE(byText[n].CheckCompatibility(U::eKN_M2));
    }
    EXPECT_TRUE(CValueTable::UnitVecFromDoubleArray(values, 0, U::eMM).empty());
    // A negative count gives an empty vector just as 0 does, and so does a null array with a
    // positive count.
    EXPECT_TRUE(CValueTable::UnitVecFromDoubleArray(values, -4, CKSString("m")).empty());
    EXPECT_TRUE(CValueTable::UnitVecFromDoubleArray(nullptr, 3, U::eMM).empty());
    EXPECT_THROW((void)CValueTable::UnitVecFromDoubleArray(values, 3, CKSString("xyz")), CKSUnitException);
}

} // namespace
