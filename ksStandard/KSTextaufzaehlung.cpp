/*
 * Collects texts without repeats and joins them into one phrase such as "A, B und C", which a
 * printf pattern then wraps. Texts can also merely be announced, and the list is complete once the
 * announced and the listed ones match. The entries keep their order in a vector, while a separate
 * set of their bytes finds repeats; both must change together. Patterns, separators and switches
 * are read when the phrase is created, so they may be set before or after the entries.
 */
#include "ksStandard/KSTextaufzaehlung.h"

#include "platform/tolmac/Tolmac.h"

#include <algorithm>

namespace KS {

namespace {

// A missing translation leaves the separator empty.
CKSString Translated(const char* text)
{
    const char* translated = tolm(text, "Shared");
    return CKSString(translated != nullptr ? translated : "");
}

} // namespace

CTextaufzaehlung::CTextaufzaehlung()
    : m_expression("%s"),
      m_expressionForOne("%s"),
      m_separator(Translated(",")),
      m_lastSeparator(Translated(" und"))
{
}

CTextaufzaehlung::CTextaufzaehlung(const CTextaufzaehlung& other) = default;
CTextaufzaehlung& CTextaufzaehlung::operator=(const CTextaufzaehlung& other) = default;
CTextaufzaehlung::~CTextaufzaehlung() = default;

void CTextaufzaehlung::SetAusdruck(const CKSString& expression)
{
    SetAusdruck(expression, expression);
}

// The second pattern is used for a list of exactly one entry, for instance to word the singular
// differently. Each should contain one "%s" for the list.
void CTextaufzaehlung::SetAusdruck(const CKSString& expression, const CKSString& expressionForOne)
{
    m_expression = expression;
    m_expressionForOne = expressionForOne;
}

void CTextaufzaehlung::SetAusdruckLeer(const CKSString& expression)
{
    m_expressionEmpty = expression;
}

void CTextaufzaehlung::SetTrennerNormal(const CKSString& separator)
{
    m_separator = separator;
}

void CTextaufzaehlung::SetTrennerLetzter(const CKSString& separator)
{
    m_lastSeparator = separator;
}

void CTextaufzaehlung::SetKeineLeerzeichenInAufzaehlung(bool noBlanks)
{
    m_noBlanks = noBlanks;
}

void CTextaufzaehlung::SetNurGrenzenAusgeben(bool onlyBounds)
{
    m_onlyBounds = onlyBounds;
}

void CTextaufzaehlung::AddAufzaehlungseintrag(const CKSString& entry, bool announceOnly)
{
    // Listing a text also announces it, so an entry added without a prior announcement does not
    // make the list incomplete.
    m_announced.insert(entry);
    if (announceOnly)
        return;
    std::string bytes(entry.c_str(), static_cast<size_t>(entry.GetLength()));
    if (m_listed.count(bytes) != 0)
        return;
    m_entries.push_back(entry);
    // If the set cannot take the text, the entry is removed again. Otherwise it would be listed
    // without being known, and adding it again would repeat it.
    try {
        m_listed.insert(std::move(bytes));
    } catch (...) {
        m_entries.pop_back();
        throw;
    }
}

void CTextaufzaehlung::SortiereAufzaehlung()
{
    std::stable_sort(m_entries.begin(), m_entries.end());
}

// The announced texts are kept, so after this the list counts as incomplete until they are added
// again, unless none were announced.
void CTextaufzaehlung::LoescheAufzaehlungseintraege()
{
    m_entries.clear();
    m_listed.clear();
}

unsigned int CTextaufzaehlung::AnzahlAufzaehlung() const
{
    return static_cast<unsigned int>(m_entries.size());
}

std::vector<CKSString> CTextaufzaehlung::GetAufzaehlungsVector() const
{
    return m_entries;
}

CKSString CTextaufzaehlung::JoinedList() const
{
    CKSString list;
    const std::size_t n = m_entries.size();
    for (std::size_t i = 0; i < n; ++i) {
        const bool first = i == 0;
        const bool last = i + 1 == n;
        if (m_onlyBounds && !first && !last)
            continue;
        if (!first) {
            // With only the bounds shown, the entries between are left out, so the normal
            // separator is used: "A, D" and not "A und D".
            list += (last && !m_onlyBounds) ? m_lastSeparator : m_separator;
            if (!m_noBlanks)
                list += " ";
        }
        list += m_entries[i];
    }
    return list;
}

CKSString CTextaufzaehlung::Create() const
{
    CKSString result;
    if (m_entries.empty()) {
        // The pattern for an empty list is formatted too, with an empty text, so it may contain
        // "%s" or leave it out.
        if (!m_expressionEmpty.IsEmpty())
            result.Format(m_expressionEmpty.c_str(), "");
        return result;
    }
    const CKSString& format = m_entries.size() == 1 ? m_expressionForOne : m_expression;
    const CKSString list = JoinedList();
    // The list is passed as an argument and not as part of the format, so percent signs in entries
    // appear as they are.
    result.Format(format.c_str(), list.c_str());
    return result;
}

std::vector<CKSString> CTextaufzaehlung::CreateAsVector() const
{
    return {Create()};
}

bool CTextaufzaehlung::IstAufzaehlungKomplett() const
{
    if (m_announced.empty())
        return true;
    // The sizes are compared first: the check below only shows that each entry was announced, not
    // that each announced text was listed.
    if (m_announced.size() != m_entries.size())
        return false;
    return std::all_of(m_entries.begin(), m_entries.end(),
                       [this](const CKSString& e) { return m_announced.count(e) != 0; });
}

} // namespace KS
