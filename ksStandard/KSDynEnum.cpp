/*
 * Keeps a run-time list of enumeration values in insertion order and finds entries by linear
 * search. Lookups by value or key first become a position through IndexOf; getElementById then
 * turns a missing position into the exception, while EraseAt ignores it. push_back, EraseAt and
 * clear keep m_highestValue in step with the list, and getNextValue derives the next number from
 * it.
 */
#include "ksStandard/KSDynEnum.h"

#include "ksStandard/KSVariant.h"

#include <algorithm>
#include <utility>

namespace KS {

namespace {

const char* const csNotPresent = "Element nicht vorhanden";
const char* const csAlreadyPresent = "Element schon vorhanden";

// A value keeps 32 bits: one outside that range raises the conversion error of CKSVariant(long).
long Checked(long value)
{
    // The temporary is built just for the range check in its constructor and is then dropped.
    static_cast<void>(CKSVariant(value));
    return value;
}

} // namespace

CDynEnumException::CDynEnumException(const CKSString& text) : CKSBaseException(text) {}
CDynEnumException::CDynEnumException(const CDynEnumException& other) = default;
CDynEnumException& CDynEnumException::operator=(const CDynEnumException& other) = default;
CDynEnumException::~CDynEnumException() = default;

CKSString CDynEnumException::Message() const
{
    return CKSBaseException::Message();
}

// --- CEnumDefinition --------------------------------------------------------------------------------

CEnumDefinition::CEnumDefinition() : value(-1) {}

CEnumDefinition::CEnumDefinition(long valueIn, const CKSString& textIn)
    : value(Checked(valueIn)), text(textIn)
{
    // The cast to int loses nothing, because Checked has already refused values beyond 32 bits.
    key.Format("%d", static_cast<int>(value));
}

CEnumDefinition::CEnumDefinition(long valueIn, const CKSString& keyIn, const CKSString& textIn)
    : value(Checked(valueIn)), key(keyIn), text(textIn)
{
    key.Replace(",", CKSVariant::csComma.c_str());
    key.Replace("/", CKSVariant::csSlash.c_str());
}

CEnumDefinition::CEnumDefinition(const CEnumDefinition& other) = default;
CEnumDefinition& CEnumDefinition::operator=(const CEnumDefinition& other) = default;
CEnumDefinition::~CEnumDefinition() = default;

// --- CDynEnum ---------------------------------------------------------------------------------------

CDynEnum::CDynEnum(const CKSString& name) : m_name(name) {}
CDynEnum::CDynEnum(const CDynEnum& other) = default;
CDynEnum& CDynEnum::operator=(const CDynEnum& other) = default;
CDynEnum::~CDynEnum() = default;

const CKSString& CDynEnum::Name() const
{
    return m_name;
}

long CDynEnum::size() const
{
    return static_cast<long>(m_definitions.size());
}

long CDynEnum::IndexOf(long value) const
{
    for (long i = 0; i < size(); ++i)
        if (m_definitions[static_cast<std::size_t>(i)].value == value)
            return i;
    return -1;
}

long CDynEnum::IndexOf(const CKSString& key) const
{
    for (long i = 0; i < size(); ++i)
        if (m_definitions[static_cast<std::size_t>(i)].key == key)
            return i;
    return -1;
}

bool CDynEnum::HasElement(long value) const
{
    return IndexOf(value) >= 0;
}

bool CDynEnum::HasElement(const CKSString& key) const
{
    return IndexOf(key) >= 0;
}

const CEnumDefinition& CDynEnum::getElementById(long index) const
{
    // This also catches the -1 that IndexOf returns for no match, so the getElement overloads need
    // no check of their own.
    if (index < 0 || index >= size())
        throw CDynEnumException(csNotPresent);
    return m_definitions[static_cast<std::size_t>(index)];
}

CEnumDefinition& CDynEnum::getElementById(long index)
{
    // as_const selects the const overload; without it this method would call itself endlessly.
    // Casting const away is allowed because the object itself is not const here.
    return const_cast<CEnumDefinition&>(std::as_const(*this).getElementById(index));
}

const CEnumDefinition& CDynEnum::getElement(long value) const
{
    return getElementById(IndexOf(value));
}

CEnumDefinition& CDynEnum::getElement(long value)
{
    return getElementById(IndexOf(value));
}

const CEnumDefinition& CDynEnum::getElement(const CKSString& key) const
{
    return getElementById(IndexOf(key));
}

CEnumDefinition& CDynEnum::getElement(const CKSString& key)
{
    return getElementById(IndexOf(key));
}

long CDynEnum::getNextValue() const
{
    // Values 3 and 7 give 8. An empty list, or one holding just -5, gives 0 because the highest
    // value starts at -1.
    return Checked(m_highestValue + 1);
}

void CDynEnum::push_back(const CEnumDefinition& definition)
{
    // Both checks run before the list is touched, so a refused definition leaves it as it was.
    // Keys are not compared: two entries may share a key, and key lookups then find the earlier
    // one.
    Checked(definition.value); // the field is public: it may have been set to anything
    if (HasElement(definition.value))
        throw CDynEnumException(csAlreadyPresent);
    m_definitions.push_back(definition);
    m_highestValue = std::max(m_highestValue, definition.value);
}

void CDynEnum::EraseAt(long index)
{
    if (index < 0)
        return;
    m_definitions.erase(m_definitions.begin() + index);
    // The removed entry may have held the highest value, so it is searched again from -1. Removing
    // 7 from 3 and 7 leaves 3, and getNextValue then hands out 4.
    m_highestValue = -1;
    for (const CEnumDefinition& d : m_definitions)
        m_highestValue = std::max(m_highestValue, d.value);
}

void CDynEnum::erase(long value)
{
    EraseAt(IndexOf(value));
}

void CDynEnum::erase(const CKSString& key)
{
    EraseAt(IndexOf(key));
}

void CDynEnum::clear()
{
    m_definitions.clear();
    m_highestValue = -1;
}

} // namespace KS
