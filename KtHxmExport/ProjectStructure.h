/*
 * Each counting method adds one to a slot of a single array, and the enum value that names the
 * slot also decides which total sees it. Slots up to Platforms have a getter and enter both
 * totals; later ones have no getter and enter GetProgressCount alone. Counters start at zero and
 * are never reset or lowered, so each analysis needs a fresh object. AnalyseProject makes one,
 * AnalyseObject passes it to CountObject of the objects it visits, and the totals are read after
 * the walk.
 */
#pragma once
// The per-kind object counters of one analysis run. The 22 kinds that the statistics show have a
// read operation; the others only enter the progress range of the export walk.
#include <array>
#include <cstdint>

class CKtProjectStructure {
public:
    CKtProjectStructure() = default;
    virtual ~CKtProjectStructure() = default;

    // Shown kinds.
    void CountTerrain() { Add(Terrains); }
    void CountBuilding() { Add(Buildings); }
    void CountStory() { Add(Stories); }
    void CountWall() { Add(Walls); }
    void CountWindow() { Add(Windows); }
    void CountDoor() { Add(Doors); }
    void CountHole() { Add(Holes); }
    void CountCeiling() { Add(Ceilings); }
    void CountCeilingOpening() { Add(CeilingOpenings); }
    void CountAutoCeiling() { Add(AutoCeilings); }
    void CountAutoCeilingOpening() { Add(AutoCeilingOpenings); }
    void CountChimney() { Add(Chimneys); }
    void CountStairCase() { Add(StairCases); }
    void CountSupport() { Add(Supports); }
    void CountUnterUeberzug() { Add(Beams); }
    void CountRoof() { Add(Roofs); }
    void CountRoofWindow() { Add(RoofWindows); }
    void CountGaube() { Add(Gauben); }
    void CountObject3D() { Add(Objects3D); }
    void CountDwelling() { Add(Dwellings); }
    void CountRoom() { Add(Rooms); }
    void CountPlatform() { Add(Platforms); }
    // Kinds that only enter the progress range.
    void CountWallSegment() { Add(WallSegments); }
    void CountPolygon2D() { Add(Polygons2D); }
    void CountPoint2D() { Add(Points2D); }
    void CountTexture() { Add(Textures); }
    void CountVirtualWall() { Add(VirtualWalls); }
    void CountPolygonWendelConstruction() { Add(WendelConstructions); }
    void CountMaterial() { Add(Materials); }
    // Shares its slot with CountObjectConstructor, so the two kinds cannot be told apart
    // afterwards: three of one and two of the other leave 5.
    void CountContur() { Add(ContursAndConstructors); }
    void CountObjectConstructor() { Add(ContursAndConstructors); }
    void CountRoofConstruction() { Add(RoofConstructions); }
    void CountDimension() { Add(Dimensions); }
    void CountCut() { Add(Cuts); }
    void CountLabeling() { Add(Labelings); }
    void CountShape() { Add(Shapes); }
    void CountLine() { Add(Lines); }
    void CountLabel() { Add(Labels); }
    void CountOther() { Add(Others); }

    int GetTerrainCount() const { return Get(Terrains); }
    int GetBuildingCount() const { return Get(Buildings); }
    int GetStoryCount() const { return Get(Stories); }
    int GetWallCount() const { return Get(Walls); }
    int GetWindowCount() const { return Get(Windows); }
    int GetDoorCount() const { return Get(Doors); }
    int GetHoleCount() const { return Get(Holes); }
    int GetCeilingCount() const { return Get(Ceilings); }
    int GetCeilingOpeningCount() const { return Get(CeilingOpenings); }
    int GetAutoCeilingCount() const { return Get(AutoCeilings); }
    int GetAutoCeilingOpeningCount() const { return Get(AutoCeilingOpenings); }
    int GetChimneyCount() const { return Get(Chimneys); }
    int GetStairCaseCount() const { return Get(StairCases); }
    int GetSupportCount() const { return Get(Supports); }
    int GetUnterUeberzugCount() const { return Get(Beams); }
    int GetRoofCount() const { return Get(Roofs); }
    int GetRoofWindowCount() const { return Get(RoofWindows); }
    int GetGaubeCount() const { return Get(Gauben); }
    int GetObject3DCount() const { return Get(Objects3D); }
    int GetDwellingCount() const { return Get(Dwellings); }
    int GetRoomCount() const { return Get(Rooms); }
    int GetPlatformCount() const { return Get(Platforms); }

    // The sum of the 22 shown counters.
    int GetTotalCount() const;
    // The total plus the counters without a statistics line: the progress range of the export.
    int GetProgressCount() const;

private:
    // The counters in their declared order: the shown kinds first.
    enum Counter : int {
        // The position in this list is what makes a kind shown. A new kind that should appear in
        // the total belongs before Platforms, one that should only lengthen the progress range
        // belongs after it.
        Terrains, Buildings, Stories, Walls, Windows, Doors, Holes, Ceilings, CeilingOpenings,
        AutoCeilings, AutoCeilingOpenings, Chimneys, StairCases, Supports, Beams, Roofs,
        RoofWindows, Gauben, Objects3D, Dwellings, Rooms, Platforms,
        WallSegments, Polygons2D, Points2D, Textures, VirtualWalls, WendelConstructions,
        Materials, ContursAndConstructors, RoofConstructions, Dimensions, Cuts, Labelings,
        Shapes, Lines, Labels, Others,
        // Must stay last, because its value is the number of slots and sizes the array.
        CounterCount
    };
    // Platforms has index 21, so this is 22. If another kind became the last shown one, this line
    // would have to name it, or GetTotalCount would stop too early.
    static constexpr int kShownCounters = Platforms + 1;

    // The enumerator is used directly as the array index without a range check, so CounterCount
    // must not be passed.
    void Add(Counter counter) { ++m_counters[counter]; }
    int Get(Counter counter) const { return m_counters[counter]; }

    // The empty braces set every slot to zero; without them the default constructor would leave
    // the numbers undefined.
    std::array<int32_t, CounterCount> m_counters{};
};
