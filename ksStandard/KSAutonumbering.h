#pragma once
// Controls of input forms as program modules see them, and the table autonumbering built on
// them: a rule fills the empty cells of one column of a table with the smallest free numbers.
// The controls and readers are implemented by the program modules; this library only calls the
// operations declared here.
#include "ksStandard/KSSerialize.h"
#include "ksStandard/KSString.h"
#include "ksStandard/KSVariant.h"

#include <map>
#include <utility>
#include <vector>

namespace KS {

// One control: a value and a path.
class CKSControl {
public:
    CKSControl() = default;
    CKSControl(const CKSControl&) = default;
    CKSControl& operator=(const CKSControl&) = default;
    virtual ~CKSControl() = 0;

    CKSString GetPath() const { return DoGetPath(); }

    virtual CKSString DoGetPath() const = 0;
    // The autonumbering passes true for both flags; their meaning is the implementation's.
    virtual void SetControlValue(const CKSVariant& value, bool& flag1, bool& flag2) = 0;
    virtual CKSVariant GetControlValue() = 0;
};

// A reader over named controls, or over the rows of a table of controls.
class CKSControlReader {
public:
    CKSControlReader() = default;
    CKSControlReader(const CKSControlReader&) = default;
    CKSControlReader& operator=(const CKSControlReader&) = default;
    virtual ~CKSControlReader() = 0;

    // A new reader over the rows of the named table, on its first row; the caller deletes it.
    virtual CKSControlReader* OpenTable(const CKSString& name, E_TableType tableType) = 0;
    // Moves to the next row; false when there is none.
    virtual bool NextRow() = 0;
    // Whether a control of that name exists (in a table reader: in the current row).
    virtual bool HasControl(const CKSString& name) = 0;
    // A new control object for the name (in a table reader: the cell of the current row); the
    // caller deletes it.
    virtual CKSControl* GetControl(const CKSString& name) = 0;
};

// Numbers the empty cells of one column of a table.
class CAutonumbering {
public:
    CAutonumbering();
    CAutonumbering(const CKSString& tableName, const CKSString& columnName, E_TableType tableType);
    CAutonumbering(const CAutonumbering& other);
    CAutonumbering& operator=(const CAutonumbering& other);
    ~CAutonumbering();

    // Every empty cell of the column receives the smallest number of 1 to 1000 that no cell of
    // the column holds, in row order; once all are taken, further empty cells stay empty.
    void DoAutonumbering(CKSControlReader& reader) const;

private:
    CKSString m_tableName;
    CKSString m_columnName;
    E_TableType m_tableType;
};

class CAutonumberingMap : public std::map<CKSString, CAutonumbering> {
public:
    CAutonumberingMap();
    CAutonumberingMap(const CAutonumberingMap& other);
    CAutonumberingMap& operator=(const CAutonumberingMap& other);
    ~CAutonumberingMap();
};

// Applies a rule to the reader; with std::for_each over a CAutonumberingMap it runs all rules
// in key order.
class CAutonumberControl {
public:
    explicit CAutonumberControl(CKSControlReader* reader);
    CAutonumberControl& operator=(const CAutonumberControl& other);

    void operator()(std::pair<const CKSString, CAutonumbering> entry);

private:
    CKSControlReader* m_reader;
};

// Named lists of column texts, with a description and the texts of the two columns.
class CColumnMap : public std::map<CKSString, std::vector<CKSString>> {
public:
    CColumnMap();
    CColumnMap(const CColumnMap& other);
    CColumnMap& operator=(const CColumnMap& other);
    ~CColumnMap();

    // Appends the text to the key's list.
    void Add(const CKSString& key, const CKSString& text);
    void SetColumnsText(const CKSString& left, const CKSString& right);
    CKSString GetLColumnText() const;
    CKSString GetRColumnText() const;
    CKSString GetDescription() const;
    void SetDescription(const CKSString& description);

private:
    CKSString m_description;
    CKSString m_leftColumnText;
    CKSString m_rightColumnText;
};

} // namespace KS
