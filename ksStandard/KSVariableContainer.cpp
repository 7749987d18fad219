/*
 * Keeps named variables in insertion order and converts texts that refer to them as "%name%". Scan
 * finds the references for both users: Rewrite, which builds the resolved, external and internal
 * forms of a text, and the token iterator, which splits a text into literal pieces and variables.
 * The lookup passed to Scan decides which names count, so unknown references survive unchanged.
 * The container owns its variables and hands out pointers to them, which end with the variable
 * when it is replaced or cleared.
 */
#include "ksStandard/KSVariableContainer.h"

#include "ksStandard/KSGlobalVariables.h"
#include "ksclb/Ks.h"

#include <algorithm>
#include <functional>
#include <string>

namespace KS {

namespace {

// The reference scan: text outside "%name%" references is copied, and each reference whose name
// the lookup takes gives its replacement. A name the lookup does not take leaves its opening "%"
// as an ordinary character, and the closing one is then read again as a possible opening.
// closeFrom is where the closing "%" is searched behind the opening one (1, or 2 so that the
// external-name prefix is never taken for it).
using Replacement = std::function<bool(const std::string& name, std::string& replacement)>;
using Literal = std::function<void(char c)>;

// With A = "x", the text "5%-%A%" becomes "5%-x": the name "-" is unknown, so only its opening "%"
// is copied, and the second "%" can then open "A". The result tells whether at least one reference
// was taken.
bool Scan(const CKSString& text, size_t closeFrom, const Replacement& replace, const Literal& literal)
{
    const std::string s(text.c_str(), static_cast<size_t>(text.GetLength()));
    bool changed = false;
    for (size_t i = 0; i < s.size();) {
        if (s[i] != '%') {
            literal(s[i++]);
            continue;
        }
        // With closeFrom 1, "%%" asks for an empty name, which AddVariable never admits, so both
        // characters stay literal. With closeFrom 2 a name has at least one character.
        const size_t close = i + closeFrom <= s.size() ? s.find('%', i + closeFrom) : std::string::npos;
        std::string replacement;
        if (close == std::string::npos || !replace(s.substr(i + 1, close - i - 1), replacement)) {
            literal(s[i++]);
            continue;
        }
        // The replacement goes straight to the output and is not scanned again, so a value that
        // contains references cannot cause endless expansion.
        for (char c : replacement)
            literal(c);
        changed = true;
        i = close + 1;
    }
    return changed;
}

// The changed flag is optional, and it reports that a reference was replaced, even if the new text
// equals the old.
CKSString Rewrite(const CKSString& text, size_t closeFrom, bool* changed, const Replacement& replace)
{
    std::string out;
    const bool any = Scan(text, closeFrom, replace, [&out](char c) { out.push_back(c); });
    if (changed)
        *changed = any;
    return CKSString(out.c_str(), static_cast<long>(out.size()));
}

} // namespace

// --- CKSVariableInfo ---

CKSVariableInfo::CKSVariableInfo(const CKSString& externalName, const CKSString& details,
                                 const CKSString& description, long length)
    : m_externalName(externalName), m_details(details), m_description(description), m_length(static_cast<int32_t>(length))
{
}

CKSString CKSVariableInfo::GetExternalName(bool withPrefix) const
{
    // An empty name stays empty instead of becoming a bare prefix; ExternalTextFromText relies on
    // this to recognise variables without an external name.
    if (withPrefix && !m_externalName.IsEmpty())
        return CKSString(GetVariableExternalNamePrefix()) + m_externalName;
    return m_externalName;
}

// --- CKSVariable ---

CKSVariable::CKSVariable(const CKSString& name, bool globalInfo) : CKSVariable(name, CKSString(), globalInfo) {}

CKSVariable::CKSVariable(const CKSString& name, const CKSString& value, bool globalInfo) : m_name(name), m_value(value)
{
    // Without globalInfo the info stays null until GetVarInfo first asks for it.
    if (globalInfo)
        m_info = std::make_unique<CKSVariableInfo>(CKSGlobalVariables::GetVarInfo(name));
}

CKSVariable::CKSVariable(const CKSString& name, const CKSString& value, const CKSString& externalName)
    : m_name(name), m_value(value), m_info(std::make_unique<CKSVariableInfo>(externalName, CKSString(), CKSString(), 0))
{
}

// The info has a single owner, so a copy gets its own; a missing info stays missing.
CKSVariable::CKSVariable(const CKSVariable& other) : m_name(other.m_name), m_value(other.m_value)
{
    if (other.m_info)
        m_info = std::make_unique<CKSVariableInfo>(*other.m_info);
}

CKSVariable& CKSVariable::operator=(const CKSVariable& other)
{
    if (this == &other)
        return *this;
    m_name = other.m_name;
    m_value = other.m_value;
    m_info = other.m_info ? std::make_unique<CKSVariableInfo>(*other.m_info) : nullptr;
    return *this;
}

CKSVariable::~CKSVariable() = default;

CKSVariableInfo& CKSVariable::GetVarInfo()
{
    if (!m_info)
        m_info = std::make_unique<CKSVariableInfo>();
    return *m_info;
}

// Creates the info on demand even for a const variable, so this read can modify the object; keep
// that in mind when sharing variables between threads.
const CKSVariableInfo& CKSVariable::GetVarInfo() const
{
    if (!m_info)
        m_info = std::make_unique<CKSVariableInfo>();
    return *m_info;
}

// Writes each byte as two hexadecimal digits, so "A%" becomes "4125". The result has no "%" and
// can therefore stand inside a reference.
CKSString CKSVariable::MakeSafeInternalName(const CKSString& text)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (long i = 0; i < text.GetLength(); ++i) {
        // The unsigned type keeps bytes above 0x7F from giving a negative index into the digits.
        const auto byte = static_cast<unsigned char>(text.c_str()[i]);
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0x0F]);
    }
    return CKSString(out.c_str());
}

// --- Iterators ---

CKSVarStringTokenIterator::CKSVarStringTokenIterator(const CKSString& text, const CKSVariableContainer& container)
{
    std::string literal;
    // Turns the literal text gathered so far into a token; empty text gives none, so adjacent
    // references have no blank token between them.
    auto flush = [&] {
        if (!literal.empty())
            m_tokens.emplace_back(CKSString(literal.c_str(), static_cast<long>(literal.size())));
        literal.clear();
    };
    Scan(text, 1,
         [&](const std::string& name, std::string&) {
             const CKSVariable* variable = container.GetVariable(CKSString(name.c_str()));
             if (!variable)
                 return false;
             // The preceding literal must go out first to keep text order: "a%X%b" gives a, X, b.
             // The replacement stays empty because the token stands for the reference.
             flush();
             m_tokens.emplace_back(variable);
             return true;
         },
         [&literal](char c) { literal.push_back(c); });
    flush();
}

const CKSVarStringToken* CKSVarStringTokenIterator::GetCurrent() const
{
    return m_index < m_tokens.size() ? &m_tokens[m_index] : nullptr;
}

const CKSVarStringToken* CKSVarStringTokenIterator::GetFirst() const
{
    m_index = 0;
    return GetCurrent();
}

const CKSVarStringToken* CKSVarStringTokenIterator::GetNext() const
{
    // The index stops one past the last token, so further calls keep returning null. The position
    // belongs to the iterator object, and all holders of the same shared pointer move it together.
    if (m_index < m_tokens.size())
        ++m_index;
    return GetCurrent();
}

CKSVariableIterator::~CKSVariableIterator()
{
    m_container = nullptr;
}

const CKSVariable* CKSVariableIterator::GetCurrent() const
{
    if (!m_container) {
        ks_message("m_pVariableCont == NULL", nullptr, nullptr, "KSVariableContainer", __LINE__);
        return nullptr;
    }
    return m_container->GetVariable(m_index);
}

const CKSVariable* CKSVariableIterator::GetFirst() const
{
    m_index = 0;
    return GetCurrent();
}

// The position is an index into the live container. Replacing a variable at or before it during a
// walk shifts the later ones down, and the next step then skips one.
const CKSVariable* CKSVariableIterator::GetNext() const
{
    if (m_container && m_index < m_container->GetCount())
        ++m_index;
    return GetCurrent();
}

// --- CKSVariableContainer ---

CKSVariableContainer::CKSVariableContainer(const CKSVariableContainer& other)
{
    AddVariables(other, false);
}

CKSVariableContainer& CKSVariableContainer::operator=(const CKSVariableContainer& other)
{
    // Clearing first would otherwise empty the source of a self-assignment.
    if (this == &other)
        return *this;
    // Needed because AddVariables without replace would keep existing variables of the same name.
    Clear();
    AddVariables(other, false);
    return *this;
}

CKSVariableContainer::~CKSVariableContainer() = default;

// Stores a copy and keeps names unique and non-empty; false means that nothing was stored.
bool CKSVariableContainer::AddVariable(const CKSVariable& variable, bool replace)
{
    const CKSString name = variable.GetName();
    if (name.IsEmpty())
        return false;
    if (const CKSVariable* existing = Find(name)) {
        if (!replace)
            return false;
        // The old object is destroyed and the new one goes to the end, so a replacement changes
        // the order and invalidates pointers to the old variable.
        std::erase_if(m_variables, [existing](const auto& v) { return v.get() == existing; });
    }
    m_variables.push_back(std::make_unique<CKSVariable>(variable));
    return true;
}

void CKSVariableContainer::AddVariables(const CKSVariableContainer& other, bool replace)
{
    for (const auto& v : other.m_variables)
        AddVariable(*v, replace);
}

// Linear search behind both name lookups. It yields a modifiable pointer even from a const
// container; the public const overload adds the const again.
CKSVariable* CKSVariableContainer::Find(const CKSString& name) const
{
    const auto found = std::find_if(m_variables.begin(), m_variables.end(),
                                    [&name](const auto& v) { return v->GetName() == name; });
    return found == m_variables.end() ? nullptr : found->get();
}

CKSVariable* CKSVariableContainer::GetVariable(const CKSString& name)
{
    return Find(name);
}

const CKSVariable* CKSVariableContainer::GetVariable(const CKSString& name) const
{
    return Find(name);
}

CKSVariable* CKSVariableContainer::GetVariable(unsigned long index)
{
    return index < m_variables.size() ? m_variables[index].get() : nullptr;
}

const CKSVariable* CKSVariableContainer::GetVariable(unsigned long index) const
{
    return index < m_variables.size() ? m_variables[index].get() : nullptr;
}

// Accepts the external name with or without its prefix, and the first match in insertion order
// wins. An empty name would match a variable that has no external name, which is why
// TextFromExternalText scans with closeFrom 2.
const CKSVariable* CKSVariableContainer::GetVariableByExternalName(const CKSString& name) const
{
    for (const auto& v : m_variables) {
        const CKSVariableInfo& info = v->GetVarInfo();
        if (info.GetExternalName(true) == name || info.GetExternalName(false).Compare(name.c_str()) == 0)
            return v.get();
    }
    return nullptr;
}

std::shared_ptr<const CKSVariableIterator> CKSVariableContainer::GetIterator() const
{
    return std::make_shared<const CKSVariableIterator>(*this);
}

std::shared_ptr<const CKSVarStringTokenIterator> CKSVariableContainer::GetVarStringTokenIterator(const CKSString& text) const
{
    return std::make_shared<const CKSVarStringTokenIterator>(text, *this);
}

// With B = "5", "b=%B%" becomes "b=5". This is a single pass: references inside the inserted value
// remain as text.
CKSString CKSVariableContainer::ResolveText(const CKSString& text, bool* changed) const
{
    return Rewrite(text, 1, changed, [this](const std::string& name, std::string& replacement) {
        const CKSVariable* v = GetVariable(CKSString(name.c_str()));
        if (!v)
            return false;
        replacement = v->GetValue().c_str();
        return true;
    });
}

CKSString CKSVariableContainer::ExternalTextFromText(const CKSString& text, bool* changed) const
{
    return Rewrite(text, 1, changed, [this](const std::string& name, std::string& replacement) {
        const CKSVariable* v = GetVariable(CKSString(name.c_str()));
        if (!v)
            return false;
        const CKSString external = v->GetVarInfo().GetExternalName(true);
        // Refusing here leaves the internal reference in place, where a replacement would produce
        // "%%" and lose the name.
        if (external.IsEmpty())
            return false;
        replacement = std::string("%") + external.c_str() + "%";
        return true;
    });
}

// Reverses ExternalTextFromText by looking up external names and writing internal ones; references
// without a match stay as they are.
CKSString CKSVariableContainer::TextFromExternalText(const CKSString& text, bool* changed) const
{
    return Rewrite(text, 2, changed, [this](const std::string& name, std::string& replacement) {
        const CKSVariable* v = GetVariableByExternalName(CKSString(name.c_str()));
        if (!v || v->GetName().IsEmpty())
            return false;
        replacement = std::string("%") + v->GetName().c_str() + "%";
        return true;
    });
}

// Null gives an empty text, while a variable without an external name gives "%%".
CKSString CKSVariableContainer::MakeExternalText(const CKSVariable* variable)
{
    if (!variable)
        return CKSString();
    return CKSString("%") + variable->GetVarInfo().GetExternalName(true) + "%";
}

} // namespace KS
