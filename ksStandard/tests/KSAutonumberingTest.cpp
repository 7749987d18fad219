/*
 * Runs the numbering of a table column against a form held in memory and compares the cells it
 * writes. A rule asks the form reader for the table, walks the rows through the table reader and
 * reads or sets cells through control objects. The readers and controls all work on one shared
 * Form, which holds the cell values, the switches for simulated failures, the log of writes and a
 * count of undeleted objects. Further tests run a map of rules over one reader and check the map
 * of column lists.
 */
#include "ksStandard/KSAutonumbering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using KS::CAutonumberControl;
using KS::CAutonumbering;
using KS::CAutonumberingMap;
using KS::CColumnMap;
using KS::CKSControl;
using KS::CKSControlReader;
using KS::CKSString;
using KS::CKSVariant;

// A form with one table "Pos" whose column "Nr" holds the cells; a missing cell is nullopt.
struct Form {
    explicit Form(std::vector<std::optional<CKSVariant>> rows = {}) : cells(std::move(rows)) {}

    std::vector<std::optional<CKSVariant>> cells;
    bool hasTable = true;
    // Unlike a missing table, this one is still reported by HasControl, but OpenTable then returns
    // null.
    bool openFails = false;
    bool getControlFails = false;
    int liveObjects = 0;  // readers and controls handed out and not yet deleted
    int opened = 0;
    // One entry per write, in order, as "row=value" with rows counted from 0.
    std::vector<std::string> writes;
};

class Cell : public CKSControl {
public:
    // Counting up here and down in the destructor makes a control that is not deleted visible as a
    // nonzero liveObjects.
    Cell(Form& form, std::size_t row) : m_form(form), m_row(row) { ++m_form.liveObjects; }
    ~Cell() override { --m_form.liveObjects; }

    CKSString DoGetPath() const override { return CKSString("Pos/Nr"); }
    void SetControlValue(const CKSVariant& value, bool& flag1, bool& flag2) override
    {
        // The numbering has to pass both flags in as true; the cell leaves them unchanged.
        EXPECT_TRUE(flag1 && flag2);
        m_form.cells[m_row] = value;
        m_form.writes.push_back(std::to_string(m_row) + "=" + value.AsString().c_str());
    }
    // Requires a cell that has a value; HasControl reports false for a nullopt cell, so it has to
    // be asked first.
    CKSVariant GetControlValue() override { return *m_form.cells[m_row]; }

private:
    Form& m_form;
    std::size_t m_row;
};

class TableReader : public CKSControlReader {
public:
    explicit TableReader(Form& form) : m_form(form) { ++m_form.liveObjects; }
    ~TableReader() override { --m_form.liveObjects; }

    CKSControlReader* OpenTable(const CKSString&, KS::E_TableType) override { return nullptr; }
    // The reader stands on row 0 from the start and moves before it tests, so row 0 has to be
    // handled before the first call. With no rows at all, the bounds check in HasControl covers
    // row 0.
    bool NextRow() override { return ++m_row < m_form.cells.size(); }
    bool HasControl(const CKSString& name) override
    {
        return name == "Nr" && m_row < m_form.cells.size() && m_form.cells[m_row].has_value();
    }
    CKSControl* GetControl(const CKSString&) override
    {
        // Ownership passes to the caller, who has to delete the control; the same holds for the
        // reader from FormReader::OpenTable.
        return m_form.getControlFails ? nullptr : new Cell(m_form, m_row);
    }

private:
    Form& m_form;
    std::size_t m_row = 0;
};

class FormReader : public CKSControlReader {
public:
    // Not counted in liveObjects: this reader lives on the stack of the test and still exists when
    // the count is compared with 0.
    explicit FormReader(Form& form) : m_form(form) {}

    CKSControlReader* OpenTable(const CKSString& name, KS::E_TableType) override
    {
        EXPECT_STREQ(name.c_str(), "Pos");
        ++m_form.opened;
        return m_form.openFails ? nullptr : new TableReader(m_form);
    }
    bool NextRow() override { return false; }
    bool HasControl(const CKSString& name) override { return m_form.hasTable && name == "Pos"; }
    CKSControl* GetControl(const CKSString&) override { return nullptr; }

private:
    Form& m_form;
};

std::optional<CKSVariant> Text(const char* text)
{
    return CKSVariant(CKSString(text));
}

std::optional<CKSVariant> Number(long n)
{
    return CKSVariant(n);
}

// Runs one rule over the form and checks that every table reader and control it received has been
// deleted, also after a simulated failure.
void Number(Form& form)
{
    FormReader reader(form);
    CAutonumbering("Pos", "Nr", KS::E_TableType{}).DoAutonumbering(reader);
    EXPECT_EQ(form.liveObjects, 0);
}

// Takes the form by value so that a temporary can be passed; the numbering itself needs an object
// it can change.
std::vector<std::string> Writes(Form form)
{
    Number(form);
    return form.writes;
}

using Writes_ = std::vector<std::string>;

TEST(KSAutonumbering, EmptyCellsGetTheSmallestFreeNumbers)
{
    // 1 and 3 are taken, so row 1 gets 2 and row 3 gets 4. "abc" is neither empty nor a number: it
    // stays and takes no number.
    Form form{{Number(1), Text(""), Number(3), Text(""), Text("abc")}};
    Number(form);
    EXPECT_EQ(form.writes, (Writes_{"1=2", "3=4"}));
    EXPECT_STREQ(form.cells[4]->AsString().c_str(), "abc");
    // The table is opened twice for one rule.
    EXPECT_EQ(form.opened, 2);
}

TEST(KSAutonumbering, CasesOfTheColumn)
{
    // Values after the empty cells count as well; text numbers count; cells without a control
    // and values without a type.
    EXPECT_EQ(Writes(Form({Text(""), Text(""), Number(1), Text("2")})), (Writes_{"0=3", "1=4"}));
    // Gaps are not closed: without an empty cell, 2 and 5 stay as they are.
    EXPECT_EQ(Writes(Form({Number(2), Number(5)})), Writes_{});
    EXPECT_EQ(Writes(Form({std::nullopt, Text(""), std::nullopt})), (Writes_{"1=1"}));
    // A value without a type is treated like an empty text; as 1 is taken further down, it gets 2.
    EXPECT_EQ(Writes(Form({CKSVariant(), Number(1)})), (Writes_{"0=2"}));
    // Numbers outside 1 to 1000 take nothing.
    EXPECT_EQ(Writes(Form({Number(0), Number(1001), Number(-4), Text("")})), (Writes_{"3=1"}));
    EXPECT_EQ(Writes(Form()), Writes_{});
}

TEST(KSAutonumbering, EmptyCellsStayEmptyPastTheLastNumber)
{
    // With 1 to 999 taken, 1000 is the one number left. Row 999 gets it, and row 1000 stays empty.
    Form form;
    for (long n = 1; n <= 999; ++n)
        form.cells.push_back(Number(n));
    form.cells.push_back(Text(""));
    form.cells.push_back(Text(""));
    Number(form);
    EXPECT_EQ(form.writes, (Writes_{"999=1000"}));
    EXPECT_TRUE(form.cells[1000]->AsString().IsEmpty());
}

TEST(KSAutonumbering, NothingWithoutTableOrControls)
{
    Form noTable{{Text("")}};
    noTable.hasTable = false;
    Number(noTable);
    EXPECT_EQ(noTable.opened, 0);
    EXPECT_TRUE(noTable.writes.empty());

    Form openFails{{Text("")}};
    openFails.openFails = true;
    Number(openFails);
    EXPECT_TRUE(openFails.writes.empty());

    Form controlFails{{Text("")}};
    // No control is created in this case, but the table reader has been, and it must still be
    // deleted.
    controlFails.getControlFails = true;
    Number(controlFails);
    EXPECT_TRUE(controlFails.writes.empty());
}

TEST(KSAutonumbering, MapRunsAllRulesThroughTheControl)
{
    Form form{{Text(""), Number(1)}};
    FormReader reader(form);
    CAutonumberingMap rules;
    rules[CKSString("b")] = CAutonumbering("Pos", "Nr", KS::E_TableType{});
    // The form has no column "Other", so this rule writes nothing; it still opens the table twice,
    // which makes four openings for the two rules.
    rules[CKSString("a")] = CAutonumbering("Pos", "Other", KS::E_TableType{});
    CAutonumberingMap copy;
    copy = rules;
    // The function object holds a pointer to the reader, which therefore has to outlive the loop.
    std::for_each(copy.begin(), copy.end(), CAutonumberControl(&reader));
    EXPECT_EQ(form.writes, (Writes_{"0=2"}));
    EXPECT_EQ(form.opened, 4);
    EXPECT_EQ(form.liveObjects, 0);
}

TEST(KSColumnMap, ListsAndTexts)
{
    CColumnMap map;
    map.Add("k", "erst");
    map.Add("k", "dann");
    map.Add("j", "x");
    map.SetColumnsText("links", "rechts");
    map.SetDescription("Beschreibung");
    const CColumnMap copy(map);
    // Adding under an existing key appends to its list in order, and size() counts keys: three
    // calls give two keys.
    ASSERT_EQ(copy.at(CKSString("k")).size(), 2u);
    EXPECT_STREQ(copy.at(CKSString("k"))[1].c_str(), "dann");
    EXPECT_EQ(copy.size(), 2u);
    EXPECT_STREQ(copy.GetLColumnText().c_str(), "links");
    EXPECT_STREQ(copy.GetRColumnText().c_str(), "rechts");
    EXPECT_STREQ(copy.GetDescription().c_str(), "Beschreibung");
}

} // namespace
