#pragma once
// The 3D objects of a story with their materials, textures and members ("IObject3D"), the
// materials ("IMaterial") and the object constructors of the project ("IObjectConstructor").
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/MasterObject.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>

// Groups nest only a few levels in a real project. Cycles are cut where they close, so this bound
// only keeps the walks' recursion (and the nesting of the export document, which the suite's own
// reader takes up to 2048 levels deep) within the stack: members deeper than this are left out,
// each with a log line.
inline constexpr int kMaxGroupDepth = 1000;

// A walk through the members of 3D groups ended because the project holds more members than one
// walk takes (what() is the German text for the log).
class CKtGroupLimitExceeded : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The members of 3D groups along one walk (of the model tree, or of the object files). A host
// may give a group that holds itself, directly or through others: a member that is already on
// the current path of groups is left out. It may give groups that each hold the next one twice,
// which doubles the members at every level without a cycle: the walk takes at most
// MemberLimit() members in all, and ends with CKtGroupLimitExceeded beyond it. What the walk
// keeps is the current path, never a record per member visited.
class CKtGroupWalk {
public:
    enum class Verdict {
        Take,    // the member is walked (and counted)
        Cycle,   // the member is a group on the current path
        TooDeep, // the member would lie deeper than kMaxGroupDepth
    };

    // The verdict on a member with this host ID at this depth (1 for a member of an object of a
    // story); a member taken counts, and the one beyond the limit throws.
    Verdict Admit(LONG memberId, int depth);
    // The group with this ID is on the path while its members are walked.
    void Enter(LONG groupId) { m_path.insert(groupId); }
    void Leave(LONG groupId) { m_path.erase(groupId); }

    // Where left-out members are told (a log line each); none: they are left out silently.
    std::function<void(const std::string& line)> report;
    // Tells that a member with this ID was left out for this verdict (Cycle or TooDeep).
    void ReportLeftOut(Verdict verdict, LONG memberId) const;

    // The members one walk takes at most: 1,000,000 (tests may set another with the setter).
    static std::size_t MemberLimit();
    static void SetMemberLimit(std::size_t limit);

private:
    std::unordered_set<LONG> m_path;
    std::size_t m_members = 0;
};

class CKtObject3D : public CKtMasterObject {
public:
    // depth: how many groups hold the object (0 for an object of a story); walk: the group walk
    // of the group that holds it (none for an object of a story: it takes the run's, or, outside
    // a run, one of its own).
    CKtObject3D(const IObject3D& object, XML_DOMDocument* document, XML_DOMElement* parentElement, int depth = 0,
                CKtGroupWalk* walk = nullptr);

    // Materials, textures, then the members that the group walk takes.
    void CollectChildren(CKtObjectArray& children) override;
    void ClearChildren() override;
    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtObject3D"; }
    std::string GetDisplayName() const override;

private:
    void WriteReferences(IObject3D& object);
    // The 16 values "M11" ... "M44" under `name`, when the host gives a matrix of 16 floats.
    void WriteTransformation(const char* name, BOOL given, const COleVariant& matrix);

    void CollectMembers(IObject3D& object);
    CKtGroupWalk& GroupWalk();

    CHostObject<IObject3D> m_object;
    int m_depth = 0;
    CKtGroupWalk* m_walk = nullptr;
    std::unique_ptr<CKtGroupWalk> m_ownWalk;
    // Whether this object's ID (m_id) is on the walk's path while its members are walked.
    bool m_entered = false;
    LONG m_id = 0;
};

class CKtMaterial : public CKtMasterObject {
public:
    CKtMaterial(const IMaterial& material, XML_DOMDocument* document, XML_DOMElement* parentElement);

    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtMaterial"; }

private:
    CHostObject<IMaterial> m_material;
};

class CKtObjectConstructor : public CKtMasterObject {
public:
    CKtObjectConstructor(const IObjectConstructor& constructor, XML_DOMDocument* document,
                         XML_DOMElement* parentElement);

    void CollectChildren(CKtObjectArray& children) override;
    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtObjectConstructor"; }

private:
    CHostObject<IObjectConstructor> m_constructor;
};
