#pragma once
// Enumerations whose values are defined at run time: a named list of definitions, each a value
// with a key text and a display text, looked up by value, by key or by position.
#include "ksStandard/KSException.h"
#include "ksStandard/KSString.h"

#include <vector>

namespace KS {

// A missing ("Element nicht vorhanden") or duplicate ("Element schon vorhanden") value.
class CDynEnumException : public CKSBaseException {
public:
    explicit CDynEnumException(const CKSString& text);
    CDynEnumException(const CDynEnumException& other);
    CDynEnumException& operator=(const CDynEnumException& other);
    ~CDynEnumException() override;

    CKSString Message() const override;
};

// One value of an enumeration. Values keep 32 bits: the constructors refuse any other with the
// conversion error of CKSVariant(long) (CKSConvertException).
class CEnumDefinition {
public:
    CEnumDefinition();
    // The key is the value in decimal.
    CEnumDefinition(long value, const CKSString& text);
    // Commas and slashes of the key are stored in their escaped forms (CKSVariant::csComma,
    // CKSVariant::csSlash); key lookups compare with that stored form.
    CEnumDefinition(long value, const CKSString& key, const CKSString& text);
    CEnumDefinition(const CEnumDefinition& other);
    CEnumDefinition& operator=(const CEnumDefinition& other);
    ~CEnumDefinition();

    long value;
    CKSString key;
    CKSString text;
};

class CDynEnum {
public:
    explicit CDynEnum(const CKSString& name);
    CDynEnum(const CDynEnum& other);
    CDynEnum& operator=(const CDynEnum& other);
    ~CDynEnum();

    const CKSString& Name() const;
    long size() const;

    bool HasElement(long value) const;
    bool HasElement(const CKSString& key) const;

    // The first definition with the value, key or position; CDynEnumException when there is none.
    // A reference stays valid until the list changes.
    CEnumDefinition& getElement(long value);
    const CEnumDefinition& getElement(long value) const;
    CEnumDefinition& getElement(const CKSString& key);
    const CEnumDefinition& getElement(const CKSString& key) const;
    CEnumDefinition& getElementById(long index);
    const CEnumDefinition& getElementById(long index) const;

    // The highest value + 1 (0 for a list without values above -1); after the highest 32-bit
    // value there is none, which raises the conversion error of CKSVariant(long).
    long getNextValue() const;

    // A definition whose value is already present raises CDynEnumException, one whose value has
    // more than 32 bits the conversion error; either changes nothing.
    void push_back(const CEnumDefinition& definition);
    // Remove the first definition with the value or key; nothing happens when there is none.
    void erase(long value);
    void erase(const CKSString& key);
    void clear();

private:
    long IndexOf(long value) const;
    long IndexOf(const CKSString& key) const;
    void EraseAt(long index);

    CKSString m_name;
    std::vector<CEnumDefinition> m_definitions;
    long m_highestValue = -1;
};

} // namespace KS
