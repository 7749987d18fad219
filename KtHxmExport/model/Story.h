#pragma once
// The model class of a story: "IStory" with its ID, its values and the reference IDs of its 3D
// objects; its children are the objects that stand on it, in the fixed order of their groups.
// While it makes them it also lists the IDs of the wall segments of its outer contours and of
// the walls of its dormers, which its walls read when they write themselves.
#include "KtHxmExport/host/KeltoProxies.h"
#include "KtHxmExport/model/MasterObject.h"

#include <cstdint>
#include <tuple>
#include <unordered_map>
#include <vector>

// The application's labelings, section cuts and dimension lines, grouped by the ID of their
// story in collection order: each collection is read once per walk, by the first story that asks
// for it, instead of once per story. An item whose story cannot be read belongs to none. The walk's
// root owns it and empties it when the walk ends (the host may change its objects between walks).
class CKtStoryItems {
public:
    // The items of the collection whose story has the ID storyID.
    template <typename Item>
    const std::vector<Item>& Of(IKelto& kelto, CHostCollection<Item> (IKelto::*collection)(), LONG storyID);
    void Clear();

private:
    template <typename Item>
    struct Index {
        bool read = false;
        std::unordered_map<LONG, std::vector<Item>> byStory;
    };
    std::tuple<Index<ILabeling>, Index<ICut>, Index<IDimension>> m_indexes;
};

class CKtStory : public CKtMasterObject {
public:
    // storyItems: the walk's index of the application's items by story; without it each story
    // reads the application's collections itself.
    CKtStory(const IStory& story, XML_DOMDocument* document, XML_DOMElement* parentElement,
             CKtStoryItems* storyItems = nullptr);

    void CollectChildren(CKtObjectArray& children) override;
    void CreateElement() override;
    int WriteProperties() override;
    void CountObject(CKtProjectStructure& structure) override;
    std::string GetTypeName() const override { return "CKtStory"; }
    std::string GetDisplayName() const override;

    // The last index of each list (-1 when empty) and the ID at an index (-1 outside the list).
    int GetOuterSegmentIDUpperBound() const;
    int32_t GetOuterSegmentID(int index) const;
    int GetGaubeWallIDUpperBound() const;
    int32_t GetGaubeWallID(int index) const;

private:
    // The groups of children in their order (see CollectChildren).
    void CollectRooms(IStory& story);
    void CollectRoofs(IStory& story);
    void CollectWalls(IStory& story);
    void CollectSupports(IStory& story);
    void CollectBeams(IStory& story);
    void CollectCeilings(IStory& story);
    void CollectAutoCeilings(IStory& story);
    void CollectPlatforms(IStory& story);
    void CollectStairCases(IStory& story);
    void CollectChimneys(IStory& story);
    void CollectVirtualWalls(IStory& story);
    void CollectConturs(IStory& story);
    void CollectObjects3D(IStory& story);
    void CollectDimensions(IStory& story);
    void CollectLabelings(IStory& story);
    void CollectCuts(IStory& story);
    void CollectDrawingObjects(IStory& story);
    template <typename Model, typename Item>
    void CollectOfThisStory(IStory& story, CHostCollection<Item> (IKelto::*collection)());

    void CollectOuterSegmentIDs();
    void CollectGaubeWallIDs();

    CHostObject<IStory> m_story;
    CKtStoryItems* m_storyItems = nullptr; // not owned
    std::vector<int32_t> m_outerSegmentIDs;
    std::vector<int32_t> m_gaubeWallIDs;
};
