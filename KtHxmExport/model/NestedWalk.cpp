/*
 * Keeps walks over nested host objects finite by holding the set of objects now being walked,
 * counting the members looked at and giving a verdict on each. An object has to enter the path
 * before its members are admitted, and its Entry must last until its descendants are done, since a
 * cycle shows only against objects still on the path. CKtNestingPlace chooses the walk, so that a
 * whole tree can share one path, one count and one record of what was told.
 */
#include "KtHxmExport/model/NestedWalk.h"

#include "KtHxmExport/model/StringTable.h"

#include <utility>

using namespace ktexport;

namespace {

std::size_t g_memberLimit = 1000000;

struct NestingTexts {
    int cycle;
    int tooDeep;
    int exceeded;
    int skippedAgain;
};

NestingTexts TextsOf(CKtNesting kind)
{
    if (kind == CKtNesting::Terrains)
        return {IDS_TERRAIN_CYCLE_SKIPPED, IDS_TERRAIN_TOO_DEEP_SKIPPED, IDS_TERRAIN_MEMBERS_EXCEEDED,
                IDS_TERRAIN_SKIPPED_AGAIN};
    return {IDS_GROUP_CYCLE_SKIPPED, IDS_GROUP_TOO_DEEP_SKIPPED, IDS_GROUP_MEMBERS_EXCEEDED, IDS_GROUP_SKIPPED_AGAIN};
}

// The identity of the object that the driver holds: its IUnknown, which every interface of one
// object answers with the same pointer. An object that does not answer it (no COM object does
// so) stands for itself by the pointer held.
platform::com::ComPtr<IUnknown> IdentityOf(const COleDispatchDriver& object)
{
    platform::com::ComPtr<IUnknown> held(static_cast<IUnknown*>(object.m_lpDispatch));
    platform::com::ComPtr<IUnknown> identity = held.As<IUnknown>(IID_IUnknown);
    return identity ? identity : held;
}

} // namespace

// ---- CKtNestedWalk::Entry -----------------------------------------------------------------------

CKtNestedWalk::Entry::Entry(Entry&& other) noexcept
    : m_walk(std::exchange(other.m_walk, nullptr)), m_identity(std::move(other.m_identity))
{
}

CKtNestedWalk::Entry& CKtNestedWalk::Entry::operator=(Entry&& other) noexcept
{
    if (this != &other) {
        Leave();
        m_walk = std::exchange(other.m_walk, nullptr);
        m_identity = std::move(other.m_identity);
    }
    return *this;
}

void CKtNestedWalk::Entry::Leave()
{
    // The path holds bare pointers, so the pointer is erased while m_identity still keeps the
    // object alive. Exchanging the walk for null makes a second Leave, or one on a moved-from
    // entry, do nothing.
    if (CKtNestedWalk* walk = std::exchange(m_walk, nullptr))
        walk->Leave(m_identity.Get());
    m_identity.Reset();
}

// ---- CKtNestedWalk ------------------------------------------------------------------------------

std::size_t CKtNestedWalk::MemberLimit()
{
    return g_memberLimit;
}

void CKtNestedWalk::SetMemberLimit(std::size_t limit)
{
    g_memberLimit = limit;
}

CKtNestedWalk::Entry CKtNestedWalk::Enter(const COleDispatchDriver& object)
{
    platform::com::ComPtr<IUnknown> identity = IdentityOf(object);
    if (!identity || !m_path.insert(identity.Get()).second)
        return {}; // no object, or one on the path already: its own entry takes it off
    return Entry(this, std::move(identity));
}

CKtNestedWalk::Verdict CKtNestedWalk::Admit(const COleDispatchDriver& member, int depth)
{
    // Counted before the test: with a limit of 1,000,000 that many members pass and the next one
    // throws.
    if (++m_members > MemberLimit())
        throw CKtNestingLimitExceeded(FormatText(LoadString(TextsOf(m_kind).exceeded), std::to_string(MemberLimit())));
    if (m_path.contains(IdentityOf(member).Get()))
        return Verdict::Cycle;
    // The cycle test comes first, so a member that fails both is told as a cycle. Depth 1000 is
    // still taken, 1001 is not.
    if (depth > kMaxNestingDepth)
        return Verdict::TooDeep;
    return Verdict::Take;
}

void CKtNestedWalk::ReportLeftOutById(Verdict verdict, LONG id)
{
    // The cast to uint32_t keeps the sign bits of a negative ID out of the verdict's half: Cycle
    // (1) with ID -1 gives 0x1FFFFFFFF. Different members with the same ID share one key per
    // verdict.
    const uint64_t told = (static_cast<uint64_t>(verdict) << 32) | static_cast<uint32_t>(id);
    if (!m_told.insert(told).second) {
        ++m_skippedAgain;
        return;
    }
    const NestingTexts texts = TextsOf(m_kind);
    report(FormatText(LoadString(verdict == Verdict::Cycle ? texts.cycle : texts.tooDeep), std::to_string(id)));
}

void CKtNestedWalk::ReportSkippedAgain()
{
    if (report && m_skippedAgain > 0)
        report(FormatText(LoadString(TextsOf(m_kind).skippedAgain), std::to_string(m_skippedAgain)));
}

// ---- CKtNestingPlace ----------------------------------------------------------------------------

CKtNestedWalk& CKtNestingPlace::Walk(CKtNestedWalk* run)
{
    if (m_walk)
        return *m_walk;
    if (run)
        return *run;
    if (!m_ownWalk)
        m_ownWalk = std::make_unique<CKtNestedWalk>(m_kind);
    return *m_ownWalk;
}
