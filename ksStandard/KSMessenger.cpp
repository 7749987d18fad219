/*
 * Collects messages that refer to registered description and group texts by ID, and lets callers
 * filter, iterate, delete or throw them. Texts live in a registration object that messages share,
 * and are looked up when a message is read, not when it is added. A set of message keys runs
 * alongside the message list to keep out duplicates, so both must change together. Conditions are
 * the common filter behind queries, deletion, the decision to throw, and iteration.
 */
#include "ksStandard/KSMessenger.h"

#include <algorithm>
#include <cctype>

using KS::CKSString;

namespace {

// Turns the raw pointer into shared ownership, so a message can still read its texts after its
// messenger is gone. The result is null for a null pointer or an object that no shared_ptr owns.
std::shared_ptr<const CKSMessenger::registrationimpl> Share(const CKSMessenger::registrationimpl* registration)
{
    return registration ? registration->weak_from_this().lock() : nullptr;
}

// The result may refer to the argument empty, so callers pass a static; a temporary would dangle.
const CKSString& Lookup(const std::map<long, CKSString>& texts, long id, const CKSString& empty)
{
    const auto found = texts.find(id);
    return found == texts.end() ? empty : found->second;
}

} // namespace

// --- CKSMessage ---

CKSMessage::CKSMessage() : m_texts{CKSString()} {}

CKSMessage::CKSMessage(const CKSMessenger::registrationimpl* registration, long descriptionID,
                       CKSMessenger::eCATEGORY category, long groupID, CKSMessenger::eEXCEPTIONALCASE exceptionalCase,
                       const CKSString& text)
    : m_registration(Share(registration)),
      m_descriptionID(descriptionID),
      m_category(category),
      m_groupID(groupID),
      m_case(exceptionalCase),
      m_texts{text}
{
}

CKSMessage::CKSMessage(const CKSMessenger::registrationimpl* registration, long descriptionID,
                       CKSMessenger::eCATEGORY category, long groupID, CKSMessenger::eEXCEPTIONALCASE exceptionalCase,
                       const std::vector<CKSString>& params)
    : m_registration(Share(registration)),
      m_descriptionID(descriptionID),
      m_category(category),
      m_groupID(groupID),
      m_case(exceptionalCase),
      m_texts{CKSString()}
{
    // Element 0 is the free text, left empty here, so parameter k sits at index k.
    m_texts.insert(m_texts.end(), params.begin(), params.end());
}

CKSMessage::~CKSMessage() = default;

// The key is the raw bytes of the fields, with a length before each text so that "ab", "c" and
// "a", "bc" differ. It contains the registration's address and is therefore meaningful just within
// the running process.
std::string CKSMessage::Key() const
{
    std::string key;
    const auto append = [&key](const auto& value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
    append(m_registration.get());
    append(m_descriptionID);
    append(m_category);
    append(m_groupID);
    append(m_case);
    for (const CKSString& text : m_texts) {
        append(text.GetLength());
        key.append(text.c_str(), static_cast<size_t>(text.GetLength()));
    }
    return key;
}

bool CKSMessage::operator==(const CKSMessage& other) const
{
    // Registrations are compared by identity: messages of two messengers differ even if both
    // registered the same texts.
    if (m_registration != other.m_registration || m_descriptionID != other.m_descriptionID ||
        m_category != other.m_category || m_groupID != other.m_groupID || m_case != other.m_case ||
        m_texts.size() != other.m_texts.size())
        return false;
    for (size_t i = 0; i < m_texts.size(); ++i) {
        if (m_texts[i].Compare(other.m_texts[i].c_str()) != 0)
            return false;
    }
    return true;
}

// Placeholders are replaced in one pass, so that an inserted text is never read again. A
// placeholder is "%" and the decimal digits of a parameter's number as "%d" writes them: at "%"
// followed by digits the longest number from 1 to the number of parameters that the digits
// begin with is the parameter: "%10" is parameter 10 with ten or more parameters, else
// parameter 1 followed by "0". Digits with a leading zero ("%01") are no placeholder.
CKSString CKSMessage::GetDescriptionText() const
{
    if (!m_registration)
        return CKSString();
    static const CKSString empty;
    const CKSString& description = Lookup(m_registration->descriptions, m_descriptionID, empty);
    // The number of parameters; the constructors put in the free text first, so the subtraction
    // does not wrap.
    const size_t n = m_texts.size() - 1;
    const char* text = description.c_str();
    const size_t length = static_cast<size_t>(description.GetLength());
    std::string out;
    for (size_t i = 0; i < length;) {
        if (text[i] != '%') {
            out.push_back(text[i++]);
            continue;
        }
        // With three parameters, "%12" first sets best = 1 and bestDigits = 1; then 12 > 3 ends
        // the search. Parameter 1 is inserted, i moves on by 2, and the "2" is copied as plain
        // text.
        size_t best = 0;
        size_t bestDigits = 0;
        size_t value = 0;
        const size_t first = i + 1;
        const bool leadingZero = first < length && text[first] == '0';
        for (size_t d = first; !leadingZero && d < length && std::isdigit(static_cast<unsigned char>(text[d])); ++d) {
            value = value * 10 + static_cast<size_t>(text[d] - '0');
            // Stopping here also keeps value from overflowing on a long run of digits.
            if (value > n)
                break;
            if (value >= 1) {
                best = value;
                bestDigits = d - i;
            }
        }
        // No parameter fits, so the "%" is copied alone and what follows is read as ordinary text.
        if (best == 0) {
            out.push_back(text[i++]);
            continue;
        }
        out += m_texts[best].c_str();
        i += 1 + bestDigits;
    }
    // The line break is added even if the free text is empty.
    out.push_back('\n');
    out += m_texts.front().c_str();
    return CKSString(out.c_str());
}

const CKSString& CKSMessage::GetGroupname() const
{
    static const CKSString empty;
    if (!m_registration)
        return empty;
    return Lookup(m_registration->groups, m_groupID, empty);
}

// A criterion that is not set matches everything, so an empty condition accepts every message.
bool CKSMessage::ComplyWithCondition(const CKSMessengerCondition& c) const
{
    return (!c.HasDescriptionID() || c.GetDescriptionID() == m_descriptionID) &&
           (!c.HasCategory() || c.GetCategory() == m_category) && (!c.HasGroupID() || c.GetGroupID() == m_groupID) &&
           (!c.HasExceptionalCase() || c.GetExceptionalCase() == m_case);
}

// --- CKSMessengerCondition ---

void CKSMessengerCondition::ClearAllCriteria()
{
    *this = CKSMessengerCondition();
}

// --- CKSMessenger ---

CKSMessenger::CKSMessenger(const CKSString& creatorApp)
    : m_creatorApp(creatorApp), m_registration(std::make_shared<registrationimpl>())
{
}

CKSMessenger::~CKSMessenger() = default;

void CKSMessenger::RegisterDescriptiontext(long id, const CKSString& text)
{
    // The first registration of an ID wins; a later one is silently ignored.
    if (!m_registration->IsTaken(id))
        m_registration->descriptions.emplace(id, text);
}

void CKSMessenger::RegisterGroupname(long id, const CKSString& name)
{
    if (!m_registration->IsTaken(id))
        m_registration->groups.emplace(id, name);
}

const CKSString& CKSMessenger::GetDescriptiontext(long id) const
{
    static const CKSString empty;
    return Lookup(m_registration->descriptions, id, empty);
}

const CKSString& CKSMessenger::GetGroupname(long id) const
{
    static const CKSString empty;
    return Lookup(m_registration->groups, id, empty);
}

void CKSMessenger::AddMessage(long descriptionID, eCATEGORY category, long groupID, eEXCEPTIONALCASE exceptionalCase,
                              const CKSString& text)
{
    Append(CKSMessage(m_registration.get(), descriptionID, category, groupID, exceptionalCase, text));
}

void CKSMessenger::AddMessage(long descriptionID, eCATEGORY category, long groupID, eEXCEPTIONALCASE exceptionalCase,
                              const std::vector<CKSString>& params)
{
    Append(CKSMessage(m_registration.get(), descriptionID, category, groupID, exceptionalCase, params));
}

// A message equal to one in the list is dropped without notice. If storing the key throws, the
// message is taken out again, so that list and key set still agree.
void CKSMessenger::Append(const CKSMessage& message)
{
    std::string key = message.Key();
    if (m_messageKeys.count(key) != 0)
        return;
    m_messages.push_back(message);
    try {
        m_messageKeys.insert(std::move(key));
    } catch (...) {
        m_messages.pop_back();
        throw;
    }
}

void CKSMessenger::DeleteMessages(const CKSMessengerCondition& condition)
{
    std::erase_if(m_messages, [this, &condition](const CKSMessage& m) {
        if (!m.ComplyWithCondition(condition))
            return false;
        // The key has to go with its message, or the same message could not be added again later.
        // The list holds no duplicates, so no other message needs this key.
        m_messageKeys.erase(m.Key());
        return true;
    });
}

bool CKSMessenger::HasCondition(const CKSMessengerCondition& condition) const
{
    return std::any_of(m_messages.begin(), m_messages.end(),
                       [&condition](const CKSMessage& m) { return m.ComplyWithCondition(condition); });
}

bool CKSMessenger::HasDescription(long id) const
{
    CKSMessengerCondition c;
    c.SetDescriptionID(id);
    return HasCondition(c);
}

bool CKSMessenger::HasCategory(eCATEGORY category) const
{
    CKSMessengerCondition c;
    c.SetCategory(category);
    return HasCondition(c);
}

bool CKSMessenger::HasGroup(long id) const
{
    CKSMessengerCondition c;
    c.SetGroupID(id);
    return HasCondition(c);
}

bool CKSMessenger::HasExceptionalCase(eEXCEPTIONALCASE exceptionalCase) const
{
    CKSMessengerCondition c;
    c.SetExceptionalCase(exceptionalCase);
    return HasCondition(c);
}

void CKSMessenger::ThrowException() const
{
    if (!HasExceptionalCase(eAusnahme))
        return;
    // The exception is a copy, so this messenger stays unchanged and the responsibility fields are
    // set on the thrown object alone.
    CKSMessenger thrown(*this);
    thrown.m_allGroupsResponsible = true;
    thrown.m_exceptionalGroupID = -1;
    throw thrown;
}

void CKSMessenger::ThrowException(long groupID) const
{
    // Both criteria must hold for the same message: with an exceptional message in group 3 alone,
    // a call for group 4 returns. What is thrown still carries the messages of all groups.
    CKSMessengerCondition c;
    c.SetExceptionalCase(eAusnahme);
    c.SetGroupID(groupID);
    if (!HasCondition(c))
        return;
    CKSMessenger thrown(*this);
    thrown.m_allGroupsResponsible = false;
    thrown.m_exceptionalGroupID = groupID;
    throw thrown;
}

CKSMessenger::const_iterator CKSMessenger::begin() const
{
    const_iterator it;
    it._init(m_messages.begin(), m_messages.end());
    return it;
}

CKSMessenger::const_iterator CKSMessenger::begin(const CKSMessengerCondition& condition) const
{
    const_iterator it;
    it._setcondition(condition);
    it._init(m_messages.begin(), m_messages.end());
    // The condition and range must be set before this step, which moves to the first match, or to
    // the end if there is none.
    it.SkipUnmet();
    return it;
}

CKSMessenger::const_iterator CKSMessenger::end() const
{
    const_iterator it;
    it._init(m_messages.end(), m_messages.end());
    return it;
}

void CKSMessenger::const_iterator::_init(Position first, Position last)
{
    m_current = first;
    m_end = last;
}

void CKSMessenger::const_iterator::SkipUnmet()
{
    if (!m_condition)
        return;
    while (m_current != m_end && !m_current->ComplyWithCondition(*m_condition))
        ++m_current;
}

CKSMessenger::const_iterator& CKSMessenger::const_iterator::operator++()
{
    // The iterator must not stand at the end already, since this step is taken without a test.
    ++m_current;
    SkipUnmet();
    return *this;
}

CKSMessenger::const_iterator CKSMessenger::const_iterator::operator++(int)
{
    // The copy keeps the condition too, so the old iterator goes on filtering.
    const_iterator old(*this);
    ++*this;
    return old;
}
