#pragma once
// A collector of messages, each with a description ID, a category, a group ID and an exceptional
// case, and optional texts. Description texts (with placeholders "%1", "%2" ...) and group names
// are registered once per ID, shared by the collector's copies and its messages. ThrowException
// throws a copy of the collector when a message of the exceptional case 0 is present.
#include "ksStandard/KSString.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class CKSMessengerCondition;

class CKSMessenger {
public:
    enum eCATEGORY : int32_t { eKeineKategorie = -1 };
    enum eEXCEPTIONALCASE : int32_t { eKeinFall = -1, eAusnahme = 0 };

    // The registered texts; description and group IDs share one ID space.
    struct registrationimpl : std::enable_shared_from_this<registrationimpl> {
        std::map<long, KS::CKSString> descriptions;
        std::map<long, KS::CKSString> groups;

        bool IsTaken(long id) const { return descriptions.count(id) != 0 || groups.count(id) != 0; }
    };

    class const_iterator;

    explicit CKSMessenger(const KS::CKSString& creatorApp);
    CKSMessenger(const CKSMessenger& other) = default;
    CKSMessenger& operator=(const CKSMessenger& other) = default;
    virtual ~CKSMessenger();

    KS::CKSString GetCreatorApp() const { return m_creatorApp; }
    // A taken ID keeps its first text.
    void RegisterDescriptiontext(long id, const KS::CKSString& text);
    void RegisterGroupname(long id, const KS::CKSString& name);
    const KS::CKSString& GetDescriptiontext(long id) const;
    const KS::CKSString& GetGroupname(long id) const;

    // An equal message already in the list is not added again.
    void AddMessage(long descriptionID, eCATEGORY category, long groupID, eEXCEPTIONALCASE exceptionalCase,
                    const KS::CKSString& text);
    void AddMessage(long descriptionID, eCATEGORY category, long groupID, eEXCEPTIONALCASE exceptionalCase,
                    const std::vector<KS::CKSString>& params);
    void DeleteMessages(const CKSMessengerCondition& condition);

    bool HasCondition(const CKSMessengerCondition& condition) const;
    bool HasDescription(long id) const;
    bool HasCategory(eCATEGORY category) const;
    bool HasGroup(long id) const;
    bool HasExceptionalCase(eEXCEPTIONALCASE exceptionalCase) const;

    // Throw a copy of this collector when a message of the exceptional case 0 (of the group) is present.
    void ThrowException() const;
    void ThrowException(long groupID) const;
    long GetAllGroupsResponsible() const { return m_allGroupsResponsible ? 1 : 0; }
    long GetExceptionalGroupID() const { return m_exceptionalGroupID; }

    const_iterator begin() const;
    const_iterator begin(const CKSMessengerCondition& condition) const;
    const_iterator end() const;

private:
    // Appends the message unless an equal one is in the list.
    void Append(const class CKSMessage& message);

    KS::CKSString m_creatorApp;
    std::shared_ptr<registrationimpl> m_registration;
    std::vector<class CKSMessage> m_messages;
    // The key of every message in the list, so that an add finds an equal message at once.
    std::unordered_set<std::string> m_messageKeys;
    bool m_allGroupsResponsible = true;
    long m_exceptionalGroupID = -1;
};

class CKSMessengerCondition {
public:
    void SetDescriptionID(long id) { m_description = id; }
    void SetCategory(CKSMessenger::eCATEGORY category) { m_category = category; }
    void SetGroupID(long id) { m_group = id; }
    void SetExceptionalCase(CKSMessenger::eEXCEPTIONALCASE c) { m_case = c; }
    void ClearDescriptionIDCriterium() { m_description.reset(); }
    void ClearCategoryCriterium() { m_category.reset(); }
    void ClearGroupIDCriterium() { m_group.reset(); }
    void ClearExceptionalCaseCriterium() { m_case.reset(); }
    void ClearAllCriteria();
    bool HasDescriptionID() const { return m_description.has_value(); }
    bool HasCategory() const { return m_category.has_value(); }
    bool HasGroupID() const { return m_group.has_value(); }
    bool HasExceptionalCase() const { return m_case.has_value(); }
    long GetDescriptionID() const { return m_description.value_or(-1); }
    CKSMessenger::eCATEGORY GetCategory() const { return m_category.value_or(CKSMessenger::eKeineKategorie); }
    long GetGroupID() const { return m_group.value_or(-1); }
    long GetExceptionalCase() const { return m_case.value_or(CKSMessenger::eKeinFall); }

private:
    std::optional<long> m_description;
    std::optional<CKSMessenger::eCATEGORY> m_category;
    std::optional<long> m_group;
    std::optional<CKSMessenger::eEXCEPTIONALCASE> m_case;
};

class CKSMessage {
public:
    CKSMessage();
    CKSMessage(const CKSMessenger::registrationimpl* registration, long descriptionID, CKSMessenger::eCATEGORY category,
               long groupID, CKSMessenger::eEXCEPTIONALCASE exceptionalCase, const KS::CKSString& text);
    CKSMessage(const CKSMessenger::registrationimpl* registration, long descriptionID, CKSMessenger::eCATEGORY category,
               long groupID, CKSMessenger::eEXCEPTIONALCASE exceptionalCase, const std::vector<KS::CKSString>& params);
    CKSMessage(const CKSMessage& other) = default;
    CKSMessage& operator=(const CKSMessage& other) = default;
    virtual ~CKSMessage();

    bool operator==(const CKSMessage& other) const;

    long GetDescriptionID() const { return m_descriptionID; }
    CKSMessenger::eCATEGORY GetCategory() const { return m_category; }
    long GetGroupID() const { return m_groupID; }
    CKSMessenger::eEXCEPTIONALCASE GetExceptionalCase() const { return m_case; }
    KS::CKSString GetOptionalText() const { return m_texts.front(); }
    // The description with its placeholders filled, a line feed and the optional text.
    KS::CKSString GetDescriptionText() const;
    const KS::CKSString& GetGroupname() const;
    bool ComplyWithCondition(const CKSMessengerCondition& condition) const;

private:
    friend class CKSMessenger;
    // Equal for equal messages (operator==) and only for them: the texts compare equal only
    // when their bytes do, since the collation breaks its ties by the bytes.
    std::string Key() const;

    std::shared_ptr<const CKSMessenger::registrationimpl> m_registration;
    long m_descriptionID = -1;
    CKSMessenger::eCATEGORY m_category = CKSMessenger::eKeineKategorie;
    long m_groupID = -1;
    CKSMessenger::eEXCEPTIONALCASE m_case = CKSMessenger::eKeinFall;
    std::vector<KS::CKSString> m_texts;
};

class CKSMessenger::const_iterator {
public:
    using Position = std::vector<CKSMessage>::const_iterator;

    const_iterator() = default;
    bool operator==(const const_iterator& other) const { return m_current == other.m_current; }
    bool operator!=(const const_iterator& other) const { return m_current != other.m_current; }
    const CKSMessage& operator*() const { return *m_current; }
    const CKSMessage* operator->() const { return &*m_current; }
    const_iterator& operator++();
    const_iterator operator++(int);

private:
    friend class CKSMessenger;
    void _setcondition(const CKSMessengerCondition& condition) { m_condition = condition; }
    void _init(Position first, Position last);
    void SkipUnmet();

    std::optional<CKSMessengerCondition> m_condition;
    Position m_current{};
    Position m_end{};
};
