/*
 * Turns a story of the host into its XML element and into the model objects for everything that
 * stands on it. CollectChildren runs one collector per group in a fixed order, then fills two ID
 * lists that the walls query through the index getters when they write themselves. Most groups
 * come from the story itself, but dimension lines, labelings and section cuts are listed for the
 * whole project, so CKtStoryItems sorts them by story once and the stories share the result.
 * CreateElement has to run before CollectChildren in a walk that writes, because the children
 * receive the story's element when they are constructed.
 */
#include "KtHxmExport/model/Story.h"

#include "KtHxmExport/ProjectStructure.h"
#include "KtHxmExport/model/Ceiling.h"
#include "KtHxmExport/model/Annotation.h"
#include "KtHxmExport/model/Chimney.h"
#include "KtHxmExport/model/Drawing.h"
#include "KtHxmExport/model/Object3D.h"
#include "KtHxmExport/host/HostArrays.h"
#include "KtHxmExport/model/Points.h"
#include "KtHxmExport/model/Roof.h"
#include "KtHxmExport/model/Room.h"
#include "KtHxmExport/model/Stair.h"
#include "KtHxmExport/model/StringTable.h"
#include "KtHxmExport/model/Support.h"
#include "KtHxmExport/model/Wall.h"

namespace {

// Gives -1 for an index outside the list instead of failing. With three IDs, index 2 gives the
// last one, while 3 and -1 both give -1. The sign is tested first, since a negative index cast to
// size_t would become a huge number.
int32_t IdAt(const std::vector<int32_t>& ids, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= ids.size())
        return -1;
    return ids[static_cast<size_t>(index)];
}

// The last valid index, not the count: three IDs give 2 and an empty list gives -1, so a loop from
// 0 up to and including this bound does not run at all for an empty list.
int UpperBound(const std::vector<int32_t>& ids)
{
    return static_cast<int>(ids.size()) - 1;
}

// The contours that bound the outside: not inner and without a room.
bool IsOuterContur(IContur& contur)
{
    return !contur.GetInner() && !contur.GetRoom().IsValid();
}

} // namespace

// ---- CKtStoryItems ------------------------------------------------------------------------------

template <typename Item>
const std::vector<Item>& CKtStoryItems::Of(IKelto& kelto, CHostCollection<Item> (IKelto::*collection)(),
                                           LONG storyID)
{
    // The index is picked by the item type alone, so each type has one slot and the collection
    // argument matters only for the first read. A second collection of the same item type would
    // get the items of the first.
    Index<Item>& index = std::get<Index<Item>>(m_indexes);
    if (!index.read) {
        // Built aside: a failing host call leaves the index unread.
        std::unordered_map<LONG, std::vector<Item>> byStory;
        (kelto.*collection)().ForEach([&byStory](Item& item) {
            // The owner is asked of each item once, here. An item without a valid story is dropped
            // and can be found under no ID.
            IStory owner = item.GetStory();
            if (owner.IsValid())
                byStory[owner.GetID()].push_back(item);
        });
        // The flag is set only after the map is in place, so a call that was broken off by an
        // exception reads the collection again next time.
        index.byStory = std::move(byStory);
        index.read = true;
    }
    // The function returns a reference, so a story without items needs an empty list that outlives
    // the call; this one is shared by all such stories.
    static const std::vector<Item> kNone;
    const auto found = index.byStory.find(storyID);
    return found == index.byStory.end() ? kNone : found->second;
}

void CKtStoryItems::Clear()
{
    // Resets the read flags together with the maps, so the next call of Of reads the host again.
    // References that Of returned earlier are no longer valid after this.
    m_indexes = {};
}

// ---- CKtStory -----------------------------------------------------------------------------------

CKtStory::CKtStory(const IStory& story, XML_DOMDocument* document, XML_DOMElement* parentElement,
                   CKtStoryItems* storyItems)
    : CKtMasterObject(document, parentElement), m_story(CopyHostObject(story)), m_storyItems(storyItems)
{
}

void CKtStory::CreateElement()
{
    if (m_story)
        CreateObjectElement("IStory", FormatInt(m_story->GetID()));
}

int CKtStory::WriteProperties()
{
    return WriteCaught(m_story != nullptr, [this] {
        IStory& story = *m_story;
        namespace m = host::members::IStory;
        WriteMembers(story, {m::BaseHeight, m::BruttoGeschossflaeche, m::BruttoGeschossflaechenformel,
                             m::BruttoRauminhalt, m::BruttoRaumsinhaltsFormel, m::DistanceStoryBelow,
                             m::FussbodenDicke, m::LichteHoehe, m::Name, m::PlasterName, m::PlasterThickness,
                             m::Remark, m::Rohdecke, m::Unterbau, m::Type});
        IBuilding building = story.GetBuilding();
        // A story whose building cannot be reached is still written, just without this reference.
        if (building.IsValid())
            AddProperty("BuildingReferenceID", FormatInt(building.GetID()));
        // The references come from the same Objects() list from which CollectObjects3D makes the
        // child elements.
        AddObjectReferenceList(story.Objects());
    });
}

// The children in the order of their elements under "IStory": one slot per group. The groups
// without a collector here are made by the classes of those kinds in their slots.
void CKtStory::CollectChildren(CKtObjectArray& children)
{
    using Collector = void (CKtStory::*)(IStory&);
    // The position in this table is the position in the output, so moving a line reorders the
    // children. The size is fixed: an entry too many does not compile, while one too few leaves a
    // null pointer at the end.
    static constexpr Collector kGroups[17] = {
        &CKtStory::CollectRooms,         // 1 rooms
        &CKtStory::CollectRoofs,         // 2 roofs
        &CKtStory::CollectWalls,         // 3 walls
        &CKtStory::CollectSupports,      // 4 supports
        &CKtStory::CollectBeams,         // 5 downstand and upstand beams
        &CKtStory::CollectCeilings,      // 6 ceilings
        &CKtStory::CollectAutoCeilings,  // 7 generated ceiling slabs
        &CKtStory::CollectPlatforms,     // 8 landings
        &CKtStory::CollectChimneys,      // 9 chimneys
        &CKtStory::CollectVirtualWalls,  // 10 virtual walls
        &CKtStory::CollectStairCases,    // 11 staircases
        &CKtStory::CollectConturs,       // 12 contours
        &CKtStory::CollectObjects3D,     // 13 3D objects
        &CKtStory::CollectDimensions,    // 14 dimension lines
        &CKtStory::CollectLabelings,     // 15 labelings
        &CKtStory::CollectCuts,          // 16 section cuts
        &CKtStory::CollectDrawingObjects, // 17 plan drawing objects
    };
    if (m_story) {
        for (const Collector collect : kGroups) {
            // A slot may hold a null pointer, which is skipped; calling through it would be
            // undefined behaviour.
            if (collect)
                (this->*collect)(*m_story);
        }
        // Complete before any wall of the story writes itself.
        CollectOuterSegmentIDs();
        // Like the list of outer segments, this one is filled after the groups, when the wall
        // objects exist but have not yet written anything.
        CollectGaubeWallIDs();
    }
    CopyChildren(children);
}

// The pattern of the collectors that read from the story: the host lists the items, and each
// becomes a child that takes the story's element as its parent. An empty collection adds nothing.
void CKtStory::CollectRooms(IStory& story)
{
    story.GetRooms().ForEach([this](IRoom& room) {
        AddChild(std::make_unique<CKtRoom>(room, GetDocument(), GetOwnElement()));
    });
}

void CKtStory::CollectRoofs(IStory& story)
{
    story.GetRoofs().ForEach([this](IRoof& roof) {
        AddChild(std::make_unique<CKtRoof>(roof, GetDocument(), GetOwnElement()));
    });
}

void CKtStory::CollectWalls(IStory& story)
{
    story.GetWalls().ForEach([this](IWall& wall) {
        // Walls also receive the story itself, since they look up their IDs in its two lists. The
        // story therefore has to outlive the writing of its walls.
        AddChild(std::make_unique<CKtWall>(wall, GetDocument(), GetOwnElement(), this));
    });
}

void CKtStory::CollectSupports(IStory& story)
{
    story.GetSupports().ForEach([this](ISupport& support) {
        AddChild(std::make_unique<CKtSupport>(support, GetDocument(), GetOwnElement()));
    });
}

void CKtStory::CollectBeams(IStory& story)
{
    story.GetUnterUeberZuege().ForEach([this](IUnterUeberZug& beam) {
        AddChild(std::make_unique<CKtUnterUeberzug>(beam, GetDocument(), GetOwnElement()));
    });
}

void CKtStory::CollectCeilings(IStory& story)
{
    story.GetCeilings().ForEach([this](ICeiling& ceiling) {
        AddChild(std::make_unique<CKtCeiling>(ceiling, GetDocument(), GetOwnElement()));
    });
}

// One generated slab per outer contour.
void CKtStory::CollectAutoCeilings(IStory& story)
{
    story.GetConturs().ForEach([this](IContur& contur) {
        // An outer contour yields two children: the slab here in group 7 and the contour itself in
        // group 12.
        if (IsOuterContur(contur))
            AddChild(std::make_unique<CKtAutoCeiling>(contur, GetDocument(), GetOwnElement()));
    });
}

void CKtStory::CollectPlatforms(IStory& story)
{
    story.Platforms().ForEach([this](IPlatform& platform) {
        AddChild(std::make_unique<CKtPlatform>(platform, GetDocument(), GetOwnElement()));
    });
}

void CKtStory::CollectStairCases(IStory& story)
{
    story.GetStairCases().ForEach([this](IStairCase& stairCase) {
        AddChild(std::make_unique<CKtStairCase>(stairCase, GetDocument(), GetOwnElement()));
    });
}

void CKtStory::CollectChimneys(IStory& story)
{
    story.GetChimneys().ForEach([this](IChimney& chimney) {
        AddChild(std::make_unique<CKtChimney>(chimney, GetDocument(), GetOwnElement()));
    });
}

void CKtStory::CollectVirtualWalls(IStory& story)
{
    story.GetVirtualWalls().ForEach([this](IVirtualWall& wall) {
        AddChild(std::make_unique<CKtVirtualWall>(wall, GetDocument(), GetOwnElement()));
    });
}

// Takes the contours unfiltered, so inner ones and those that belong to a room are written too,
// unlike in CollectAutoCeilings.
void CKtStory::CollectConturs(IStory& story)
{
    story.GetConturs().ForEach([this](IContur& contur) {
        AddChild(std::make_unique<CKtContur>(contur, GetDocument(), GetOwnElement()));
    });
}

// The items of a collection of the whole project whose story is this one (by its ID), in the
// collection's order; nothing without the application.
template <typename Model, typename Item>
void CKtStory::CollectOfThisStory(IStory& story, CHostCollection<Item> (IKelto::*collection)())
{
    COleDispatchDriver* application = GetApplication();
    if (!IsDispatchValid(application))
        return;
    // FALSE switches off the automatic release, as in MFC's dispatch drivers: this local proxy
    // only borrows the application's pointer and must not release it at the end of the function.
    IKelto kelto(application->m_lpDispatch, FALSE);
    const LONG id = story.GetID();
    // Without the walk's index the story reads the collection on its own.
    CKtStoryItems own;
    // The loop below runs over a vector stored inside the index, so the local one is declared at
    // function level to stay alive until the loop ends. Without a shared index five stories read
    // the three collections 15 times; with one it is 3 times.
    CKtStoryItems& items = m_storyItems ? *m_storyItems : own;
    for (const Item& item : items.Of(kelto, collection, id))
        AddChild(std::make_unique<Model>(item, GetDocument(), GetOwnElement()));
}

void CKtStory::CollectObjects3D(IStory& story)
{
    for (IObject3D& object : host::ReadObjectArray<IObject3D>(story.Objects()).items)
        AddChild(std::make_unique<CKtObject3D>(object, GetDocument(), GetOwnElement()));
}

void CKtStory::CollectDimensions(IStory& story)
{
    CollectOfThisStory<CKtDimension>(story, &IKelto::GetDimensions);
}

void CKtStory::CollectCuts(IStory& story)
{
    CollectOfThisStory<CKtCut>(story, &IKelto::GetCuts);
}

void CKtStory::CollectLabelings(IStory& story)
{
    CollectOfThisStory<CKtLabeling>(story, &IKelto::GetLabelings);
}

void CKtStory::CollectDrawingObjects(IStory& story)
{
    const CKtInterfaceTest test;
    story.GetDrawingObjects().ForEach([this, &test](CHostProxy& item) {
        // The drawing objects are of mixed kinds, so the test object decides for each item which
        // model class fits. An item for which it returns nothing is left out. The one test object
        // serves the whole loop.
        if (auto object = test.MakeDrawingObject(item, GetDocument(), GetOwnElement()))
            AddChild(std::move(object));
    });
}

void CKtStory::CollectOuterSegmentIDs()
{
    if (!m_story)
        return;
    // Emptied first, so that collecting again does not list the IDs twice.
    m_outerSegmentIDs.clear();
    m_story->GetConturs().ForEach([this](IContur& contur) {
        if (!IsOuterContur(contur))
            return;
        // Uses the same condition as the generated slabs, so the listed segments are those that
        // bound a slab. IDs are appended as they come: a segment shared by two outer contours
        // stands in the list twice.
        contur.GetWallSegments().ForEach(
            [this](IWallSegment& segment) { m_outerSegmentIDs.push_back(segment.GetID()); });
    });
}

void CKtStory::CollectGaubeWallIDs()
{
    if (!m_story)
        return;
    m_gaubeWallIDs.clear();
    m_story->GetRoofs().ForEach([this](IRoof& roof) {
        roof.GetGauben().ForEach([this](IGaube& gaube) {
            // A dormer gives up to three walls, and a missing one is skipped without leaving a
            // gap. Two dormers of which one has no front wall give five IDs, so the upper bound is
            // 4. The positions therefore do not tell which side a wall is on.
            for (IWall wall : {gaube.GetLeftWall(), gaube.GetRightWall(), gaube.GetFrontWall()}) {
                if (wall.IsValid())
                    m_gaubeWallIDs.push_back(wall.GetID());
            }
        });
    });
}

int CKtStory::GetOuterSegmentIDUpperBound() const
{
    return UpperBound(m_outerSegmentIDs);
}

int32_t CKtStory::GetOuterSegmentID(int index) const
{
    return IdAt(m_outerSegmentIDs, index);
}

int CKtStory::GetGaubeWallIDUpperBound() const
{
    return UpperBound(m_gaubeWallIDs);
}

int32_t CKtStory::GetGaubeWallID(int index) const
{
    return IdAt(m_gaubeWallIDs, index);
}

void CKtStory::CountObject(CKtProjectStructure& structure)
{
    structure.CountStory();
}

std::string CKtStory::GetDisplayName() const
{
    return ktexport::LoadString(ktexport::IDS_NAME_STORY);
}
