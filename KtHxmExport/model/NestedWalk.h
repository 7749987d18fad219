#pragma once
// The walks over objects that the host nests inside objects of their own kind: the members of 3D
// groups (in the model tree, and again when the object files are listed) and the sub-terrains
// of terrains. The host hands these out as it likes, so one walker takes them all by one rule:
//
// - A member that is an object on the current path (one that holds itself, directly or through
//   others) is left out. "The same object" is decided as COM decides it: by the identity of the
//   object's IUnknown, never by the host's ID, which two objects may share (or both lack).
// - A member that would lie deeper than kMaxNestingDepth is left out with its own members.
// - Every member the walk looks at counts, taken or left out; beyond MemberLimit() the walk ends
//   with CKtNestingLimitExceeded (objects that each list the next one twice double their
//   members at every level without any cycle).
// - Each member left out is told once per reason and ID (its log line); the same member left
//   out again for the same reason is only counted, and ReportSkippedAgain tells the count in one
//   line at the end of the walk.
//
// The walker keeps the current path (a reference to each object's identity, so that no other
// object can take its address meanwhile) and the reasons and IDs already told, never a record
// per member visited.
#include "platform/com/ComPtr.h"
#include "platform/com/DispatchDriver.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>

// Members nest only a few levels in a real project. Cycles are cut where they close, so this
// bound only keeps the walks' recursion (and the nesting of the export document, which the
// suite's own reader takes up to 2048 levels deep) within the stack.
inline constexpr int kMaxNestingDepth = 1000;

// A walk ended because the project nests more members than one walk takes (what() is the German
// text for the log).
class CKtNestingLimitExceeded : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The kinds of objects that nest, each with its texts.
enum class CKtNesting {
    Groups,   // the members of 3D groups ("Einrichtungsobjekt")
    Terrains, // the sub-terrains of terrains ("Geländebereich")
};

class CKtNestedWalk {
public:
    enum class Verdict {
        Take,    // the member is walked
        Cycle,   // the member is an object on the current path
        TooDeep, // the member would lie deeper than kMaxNestingDepth
    };

    explicit CKtNestedWalk(CKtNesting kind) : m_kind(kind) {}
    CKtNestedWalk(const CKtNestedWalk&) = delete;
    CKtNestedWalk& operator=(const CKtNestedWalk&) = delete;

    // An object on the current path while its members are walked: it leaves the path when the
    // entry goes.
    class Entry {
    public:
        Entry() = default;
        Entry(Entry&& other) noexcept;
        Entry& operator=(Entry&& other) noexcept;
        ~Entry() { Leave(); }
        void Leave();

    private:
        friend class CKtNestedWalk;
        Entry(CKtNestedWalk* walk, platform::com::ComPtr<IUnknown> identity)
            : m_walk(walk), m_identity(std::move(identity))
        {
        }
        CKtNestedWalk* m_walk = nullptr;
        platform::com::ComPtr<IUnknown> m_identity;
    };

    // Puts the object on the current path.
    [[nodiscard]] Entry Enter(const COleDispatchDriver& object);

    // The verdict on a member at this depth (1 for a member of an object that no other holds).
    // Counts the member; the one beyond the limit throws CKtNestingLimitExceeded.
    Verdict Admit(const COleDispatchDriver& member, int depth);

    // Where left-out members are told (log lines); none: they are left out silently.
    std::function<void(const std::string& line)> report;

    // Tells that the member was left out for this verdict, by its host ID (read only when the
    // walk tells; it may raise as any host call).
    template <typename Proxy>
    void ReportLeftOut(Verdict verdict, Proxy& member)
    {
        if (report && verdict != Verdict::Take)
            ReportLeftOutById(verdict, member.GetID());
    }

    // One line with the number of members left out again for a reason already told; nothing
    // when there were none.
    void ReportSkippedAgain();

    // The members one walk looks at at most: 1,000,000 (tests may set another with the setter).
    static std::size_t MemberLimit();
    static void SetMemberLimit(std::size_t limit);

private:
    void ReportLeftOutById(Verdict verdict, LONG id);
    void Leave(IUnknown* identity) { m_path.erase(identity); }

    CKtNesting m_kind;
    std::unordered_set<IUnknown*> m_path;
    std::size_t m_members = 0;
    // The reasons and IDs told (the verdict in the high bits), and how many were left out again.
    std::unordered_set<uint64_t> m_told;
    std::size_t m_skippedAgain = 0;
};

// The place of one model object in a nested walk: how deep it lies, the walk it belongs to, and
// its entry on the walk's path while its members are walked. The model classes of nesting
// objects (3D objects, terrains) each hold one.
class CKtNestingPlace {
public:
    // depth: how many objects of its kind hold the object (0 for one that none holds); walk: the
    // walk of the object that holds it (none for depth 0).
    CKtNestingPlace(CKtNesting kind, int depth, CKtNestedWalk* walk) : m_kind(kind), m_depth(depth), m_walk(walk) {}

    int Depth() const { return m_depth; }

    // The walk: the given one, else the run's (run may be null), else one of this object's own.
    CKtNestedWalk& Walk(CKtNestedWalk* run);

    // Walks the members of `self`: puts it on the path (until Leave) and calls take(member, walk)
    // for each member that the walk takes; the others are told. take makes the member's model
    // object with the depth Depth() + 1 and that walk.
    template <typename Collection, typename Take>
    void TakeMembers(const COleDispatchDriver& self, Collection& members, CKtNestedWalk* run, Take&& take)
    {
        if (!members.IsValid())
            return;
        CKtNestedWalk& walk = Walk(run);
        m_entry = walk.Enter(self);
        members.ForEach([this, &walk, &take](auto& member) {
            const CKtNestedWalk::Verdict verdict = walk.Admit(member, m_depth + 1);
            if (verdict == CKtNestedWalk::Verdict::Take)
                take(member, walk);
            else
                walk.ReportLeftOut(verdict, member);
        });
    }

    // The object leaves the path (its members were walked).
    void Leave() { m_entry.Leave(); }

private:
    CKtNesting m_kind;
    int m_depth = 0;
    CKtNestedWalk* m_walk = nullptr;
    std::unique_ptr<CKtNestedWalk> m_ownWalk;
    // After m_ownWalk: the entry leaves its walk before that walk goes.
    CKtNestedWalk::Entry m_entry;
};
