#pragma once
// Text variables: named text values that stand in texts between percent signs ("%Name%"). A
// container owns its variables and works on texts with them: it replaces each reference by the
// variable's value, converts references between the internal and the external form
// ("%%External%") and splits a text into literal and variable tokens.
#include "ksStandard/KSString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace KS {

class CKSVariableInfo {
public:
    CKSVariableInfo() = default;
    CKSVariableInfo(const CKSString& externalName, const CKSString& details, const CKSString& description, long length);

    // With the prefix: "%" before a non-empty external name.
    CKSString GetExternalName(bool withPrefix) const;
    void SetExternalName(const CKSString& name) { m_externalName = name; }
    CKSString GetDetails() const { return m_details; }
    void SetDetails(const CKSString& details) { m_details = details; }
    CKSString GetDescription() const { return m_description; }
    void SetDescription(const CKSString& description) { m_description = description; }
    long GetLength() const { return m_length; }
    void SetLength(long length) { m_length = static_cast<int32_t>(length); }
    static char GetVariableExternalNamePrefix() { return '%'; }

private:
    CKSString m_externalName;
    CKSString m_details;
    CKSString m_description;
    int32_t m_length = 0;
};

class CKSVariable {
public:
    CKSVariable() = default;
    // With globalInfo the info is a copy of the process-wide definition of the name.
    CKSVariable(const CKSString& name, bool globalInfo);
    CKSVariable(const CKSString& name, const CKSString& value, bool globalInfo);
    CKSVariable(const CKSString& name, const CKSString& value, const CKSString& externalName);
    CKSVariable(const CKSVariable& other);
    CKSVariable& operator=(const CKSVariable& other);
    ~CKSVariable();

    CKSString GetName() const { return m_name; }
    void SetName(const CKSString& name) { m_name = name; }
    CKSString GetValue() const { return m_value; }
    void SetValue(const CKSString& value) { m_value = value; }
    // The info, made empty on the first call when the variable has none.
    CKSVariableInfo& GetVarInfo();
    const CKSVariableInfo& GetVarInfo() const;
    bool HasVarInfo() const { return m_info != nullptr; }

    // Each byte as two upper-case hexadecimal digits.
    static CKSString MakeSafeInternalName(const CKSString& text);

private:
    CKSString m_name;
    CKSString m_value;
    mutable std::unique_ptr<CKSVariableInfo> m_info;
};

class CKSVarStringToken {
public:
    explicit CKSVarStringToken(const CKSVariable* variable) : m_variable(variable) {}
    explicit CKSVarStringToken(const CKSString& text) : m_text(text) {}

    bool IsVar() const { return m_variable != nullptr; }
    const CKSString GetText() const { return m_text; }
    const CKSVariable* GetVar() const { return m_variable; }

private:
    CKSString m_text;
    const CKSVariable* m_variable = nullptr;
};

class CKSVariableContainer;

// Literal runs and variables of a text, in order; the variables point into the container.
class CKSVarStringTokenIterator {
public:
    CKSVarStringTokenIterator(const CKSString& text, const CKSVariableContainer& container);

    const CKSVarStringToken* GetFirst() const;
    const CKSVarStringToken* GetNext() const;

private:
    const CKSVarStringToken* GetCurrent() const;

    mutable unsigned int m_index = 0;
    std::vector<CKSVarStringToken> m_tokens;
};

class CKSVariableIterator {
public:
    explicit CKSVariableIterator(const CKSVariableContainer& container) : m_container(&container) {}
    CKSVariableIterator(const CKSVariableIterator&) = default;
    CKSVariableIterator& operator=(const CKSVariableIterator&) = default;
    ~CKSVariableIterator();

    const CKSVariable* GetFirst() const;
    const CKSVariable* GetNext() const;

private:
    const CKSVariable* GetCurrent() const;

    mutable unsigned long m_index = 0;
    const CKSVariableContainer* m_container;
};

class CKSVariableContainer {
public:
    CKSVariableContainer() = default;
    CKSVariableContainer(const CKSVariableContainer& other);
    CKSVariableContainer& operator=(const CKSVariableContainer& other);
    virtual ~CKSVariableContainer();

    void Clear() { m_variables.clear(); }
    // Appends a copy; an empty name, or a taken one without replace, gives false. A replaced
    // variable moves to the end.
    bool AddVariable(const CKSVariable& variable, bool replace);
    void AddVariables(const CKSVariableContainer& other, bool replace);
    unsigned long GetCount() const { return static_cast<unsigned long>(m_variables.size()); }
    const CKSVariable* GetVariable(const CKSString& name) const;
    CKSVariable* GetVariable(const CKSString& name);
    const CKSVariable* GetVariable(unsigned long index) const;
    CKSVariable* GetVariable(unsigned long index);
    const CKSVariable* GetVariableByExternalName(const CKSString& name) const;

    std::shared_ptr<const CKSVariableIterator> GetIterator() const;
    std::shared_ptr<const CKSVarStringTokenIterator> GetVarStringTokenIterator(const CKSString& text) const;

    // The flag, when given, tells whether a reference was replaced.
    CKSString ResolveText(const CKSString& text, bool* changed) const;
    CKSString ExternalTextFromText(const CKSString& text, bool* changed) const;
    CKSString TextFromExternalText(const CKSString& text, bool* changed) const;
    static CKSString MakeExternalText(const CKSVariable* variable);

private:
    CKSVariable* Find(const CKSString& name) const;

    std::vector<std::unique_ptr<CKSVariable>> m_variables;
};

} // namespace KS
