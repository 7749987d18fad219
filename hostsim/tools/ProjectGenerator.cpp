// Synthetic projects of a given size for the simulated host.
#include "hostsim/tools/ProjectGenerator.h"

#include <nlohmann/json.hpp>

namespace hostsim {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

std::string Key(const char* kind, int a, int b = -1, int c = -1, int d = -1)
{
    std::string key = kind + std::to_string(a);
    for (int n : {b, c, d})
        if (n >= 0)
            key += "_" + std::to_string(n);
    return key;
}

class Generator {
public:
    explicit Generator(const ProjectSize& size) : m_size(size) {}

    ordered_json Run()
    {
        Shared();
        ordered_json buildings = json::array();
        for (int b = 1; b <= m_size.buildings; ++b)
            buildings.push_back(Building(b));
        m_objects["kelto"] = {
            {"interface", "IKelto"},
            {"ProgramName", "Kelto"},
            {"ProgramVersion", 8 << 16},
            {"ProgramTypeID", 1},
            {"KeltoDirectory", "/opt/kelto"},
            {"ActiveProject", "project"},
            {"Buildings", buildings},
        };
        m_objects["project"] = {
            {"interface", "IProject"},
            {"Name", "/projekte/synthetisch.kpr"},
            {"ShortName", "synthetisch"},
            {"Unit", 1},
            {"Scale", 100},
        };
        ordered_json root;
        root["comment"] = "Synthetic project: " + std::to_string(m_size.buildings) + " buildings, " +
                          std::to_string(m_size.storiesPerBuilding) + " stories each, " +
                          std::to_string(m_size.wallsPerStory) + " walls per story with " +
                          std::to_string(m_size.windowsPerWall) + " windows each, " +
                          std::to_string(m_size.roomsPerStory) + " rooms per story; " +
                          std::to_string(m_size.doorsPerWall) + " doors and " + std::to_string(m_size.holesPerWall) +
                          " openings per wall; " + std::to_string(m_size.supportsPerStory) + " supports, " +
                          std::to_string(m_size.beamsPerStory) + " beams and " +
                          std::to_string(m_size.virtualWallsPerStory) + " virtual walls per story";
        root["application"] = "kelto";
        root["objects"] = std::move(m_objects);
        return root;
    }

private:
    // The objects that many others share: a texture, two wall layers, the reveal points, an
    // opening's outline and a window construction.
    void Shared()
    {
        m_objects["texture"] = {{"interface", "ITexture"}, {"Name", "putz.bmp"}, {"UseTexture", true},
                                {"Color", 15263976}, {"Width", 50.0}, {"Height", 50.0}};
        m_objects["layer1"] = {{"interface", "IWallLayer"}, {"Name", "Mauerwerk"}, {"Thickness", 17.5},
                               {"Supporting", true}, {"HatchID", "MW"}, {"Hatchcolor", 255}, {"Material", 3}};
        m_objects["layer2"] = {{"interface", "IWallLayer"}, {"Name", "Putz"}, {"Thickness", 1.5},
                               {"Supporting", false}, {"HatchID", "PU"}, {"Hatchcolor", 128}, {"Material", 1}};
        m_objects["point1"] = {{"interface", "IPoint2D"}, {"x", 0.0}, {"y", 0.0}};
        m_objects["point2"] = {{"interface", "IPoint2D"}, {"x", 0.0}, {"y", 12.5}};
        m_objects["outline"] = {{"interface", "IPolygon2D"}, {"Closed", true}, {"FillStyle", 1},
                                {"Points", {"point1", "point2"}}};
        m_objects["construction"] = {{"interface", "IWindowConstruction"}, {"Breite", 101.0}, {"Hoehe", 138.5},
                                     {"AnzahlPfosten", 1}, {"MitOberlicht", true}};
    }

    static ordered_json Result(bool result, ordered_json out)
    {
        return {{"result", result}, {"out", std::move(out)}};
    }

    std::string Building(int b)
    {
        std::string key = Key("building", b);
        ordered_json stories = json::array();
        for (int s = 1; s <= m_size.storiesPerBuilding; ++s)
            stories.push_back(Story(key, b, s));
        m_objects[key] = {
            {"interface", "IBuilding"},
            {"ID", NextId()},
            {"Name", "Haus " + std::to_string(b)},
            {"Remark", ""},
            {"Area", 120.5},
            {"Volume", 980.0},
            {"Rotation", 0.0},
            {"Stories", stories},
        };
        return key;
    }

    std::string Story(const std::string& building, int b, int s)
    {
        std::string key = Key("story", b, s);
        ordered_json walls = json::array();
        ordered_json rooms = json::array();
        for (int r = 1; r <= m_size.roomsPerStory; ++r)
            rooms.push_back(Room(key, b, s, r));
        const std::string outer = Key("outer", b, s);
        const std::string inner = Key("inner", b, s);
        m_outerSegments = json::array();
        m_innerSegments = json::array();
        m_room = m_size.roomsPerStory > 0 ? rooms[0].get<std::string>() : std::string();
        for (int w = 1; w <= m_size.wallsPerStory; ++w)
            walls.push_back(Wall(key, b, s, w));
        m_objects[outer] = {{"interface", "IContur"}, {"Inner", false}, {"WallSegments", m_outerSegments}};
        m_objects[inner] = {{"interface", "IContur"}, {"Inner", true}, {"WallSegments", m_innerSegments}};
        if (!m_room.empty())
            m_objects[inner]["Room"] = m_room;
        ordered_json supports = json::array();
        for (int n = 1; n <= m_size.supportsPerStory; ++n)
            supports.push_back(Support(key, b, s, n));
        ordered_json beams = json::array();
        for (int n = 1; n <= m_size.beamsPerStory; ++n)
            beams.push_back(Beam(key, b, s, n));
        ordered_json virtualWalls = json::array();
        for (int n = 1; n <= m_size.virtualWallsPerStory; ++n)
            virtualWalls.push_back(VirtualWall(key, walls, b, s, n));
        m_objects[key] = {
            {"interface", "IStory"},
            {"ID", NextId()},
            {"Name", std::to_string(s - 1) + ". Geschoss"},
            {"Building", building},
            {"BaseHeight", 275.0 * (s - 1)},
            {"LichteHoehe", 250.0},
            {"Rohdecke", 20.0},
            {"FussbodenDicke", 5.0},
            {"Walls", walls},
            {"Rooms", rooms},
            {"Conturs", {outer, inner}},
            {"Supports", supports},
            {"UnterUeberZuege", beams},
            {"VirtualWalls", virtualWalls},
        };
        return key;
    }

    std::string Wall(const std::string& story, int b, int s, int w)
    {
        std::string key = Key("wall", b, s, w);
        const std::string outerSegment = Segment(key, Key("segment", b, s, w, 1), 0, w % 2 == 0 ? 0.0 : 120.0);
        const std::string innerSegment = Segment(key, Key("segment", b, s, w, 2), 2, 0.0);
        m_outerSegments.push_back(outerSegment);
        m_innerSegments.push_back(innerSegment);
        m_objects[outerSegment]["Contur"] = Key("outer", b, s);
        m_objects[innerSegment]["Contur"] = Key("inner", b, s);
        if (!m_room.empty())
            m_objects[innerSegment]["Room"] = m_room;
        ordered_json windows = json::array();
        for (int n = 1; n <= m_size.windowsPerWall; ++n)
            windows.push_back(Window(key, b, s, w, n, outerSegment, innerSegment));
        ordered_json doors = json::array();
        for (int n = 1; n <= m_size.doorsPerWall; ++n)
            doors.push_back(Door(key, b, s, w, n, outerSegment, innerSegment));
        ordered_json holes = json::array();
        for (int n = 1; n <= m_size.holesPerWall; ++n)
            holes.push_back(Hole(b, s, w, n, outerSegment, innerSegment));
        double x = 500.0 * w;
        m_objects[key] = {
            {"interface", "IWall"},
            {"ID", NextId()},
            {"Type", 1},
            {"Thickness", 24.0},
            {"Story", story},
            {"AverageArea", 12.5},
            {"AverageLenght", 500.0},
            {"AverageAreaFormula", "5,00 * 2,50"},
            {"GetPosition", {{"result", true}, {"out", {x, 0.0, x + 500.0, 0.0}}}},
            {"Windows", windows},
            {"Doors", doors},
            {"Holes", holes},
            {"WallSegments", {outerSegment, innerSegment}},
            {"WallLayers", {"layer1", "layer2"}},
            {"Texture", "texture"},
            {"GetHatch", {{"out", {1, 0}}}},
            {"GetLayerInfo", Result(true, {"Mauerwerk/Putz"})},
        };
        m_objects[key]["GetLayerInfo"]["result"] = 2;
        return key;
    }

    // A wall segment with one lambda value of the given height.
    std::string Segment(const std::string& wall, const std::string& key, int side, double lambdaHeight)
    {
        const std::string lambda = key + "_lambda";
        m_objects[lambda] = {{"interface", "ILambdaH"}, {"Lambda", 0.81}, {"Height", lambdaHeight}};
        m_objects[key] = {
            {"interface", "IWallSegment"}, {"ID", NextId()},          {"WallSide", side},
            {"Wall", wall},                {"Area", 12.5},            {"AreaFormula", "5,00 * 2,50"},
            {"zTop", 250.0},               {"Visible", true},         {"WallTexture", "texture"},
            {"LambdaValues", {lambda}},    {"IsOutSide", side == 0},
            {"GetPosition", Result(true, {0.0, 0.0, 500.0, 0.0})},
        };
        return key;
    }

    std::string Door(const std::string& wall, int b, int s, int w, int n, const std::string& left,
                     const std::string& right)
    {
        std::string key = Key("door", b, s, w, n);
        m_objects[key] = {
            {"interface", "IDoor"},
            {"ID", NextId()},
            {"Type", 1},
            {"Width", 88.5},
            {"Height", 201.0},
            {"OpenInwards", true},
            {"Wall", wall},
            {"LeftSegment", left},
            {"RightSegment", right},
            {"FrameTexture", "texture"},
            {"GetPosition", Result(true, {200.0 * n, 0.0})},
            {"GetPolygons", Result(true, {{"point1", "point2"}, {"point1", "point2"}, 12.5, 12.5})},
            {"GetExtendedData", Result(true, {true, 2, 1, "Tür", "", "", "tuer.kfx", "", ""})},
        };
        return key;
    }

    std::string Hole(int b, int s, int w, int n, const std::string& left, const std::string& right)
    {
        std::string key = Key("hole", b, s, w, n);
        m_objects[key] = {
            {"interface", "IHole"},          {"ID", NextId()},
            {"Width", 100.0},                {"LeftHeight", 200.0},
            {"RightHeight", 180.0},          {"LeftSegment", left},
            {"RightSegment", right},         {"Texture", "texture"},
            {"Polygon", "outline"},          {"GetPosition", Result(true, {350.0 * n, 0.0})},
            {"GetPolygons", Result(false, {nullptr, nullptr, 0.0, 0.0})},
        };
        return key;
    }

    std::string Support(const std::string& story, int b, int s, int n)
    {
        std::string key = Key("support", b, s, n);
        m_objects[key] = {{"interface", "ISupport"}, {"ID", NextId()},   {"Type", 1},
                          {"Thickness", 24.0},       {"Width", 24.0},    {"Height", 250.0},
                          {"Story", story},          {"Texture", "texture"},
                          {"GetPosition", Result(true, {100.0 * n, 100.0})}};
        return key;
    }

    std::string Beam(const std::string& story, int b, int s, int n)
    {
        std::string key = Key("beam", b, s, n);
        m_objects[key] = {{"interface", "IUnterUeberZug"}, {"ID", NextId()},      {"Height", 30.0},
                          {"Thickness", 24.0},             {"Lenght", 400.0},     {"Story", story},
                          {"DeckelTexture", "texture"},    {"Seg1LinienFarbe", 1}, {"Seg1LinienWert", 11},
                          {"GetPosition", Result(true, {0.0, 0.0, 400.0, 0.0, 400.0, 24.0, 0.0, 24.0})}};
        return key;
    }

    std::string VirtualWall(const std::string& story, const ordered_json& walls, int b, int s, int n)
    {
        std::string key = Key("virtualwall", b, s, n);
        m_objects[key] = {{"interface", "IVirtualWall"}, {"ID", NextId()}, {"Color", 255}, {"Story", story},
                          {"GetPosition", Result(true, {0.0, 250.0 * n, 500.0, 250.0 * n})}};
        if (!walls.empty())
            m_objects[key]["Wall"] = walls[0];
        return key;
    }

    std::string Window(const std::string& wall, int b, int s, int w, int n, const std::string& left,
                       const std::string& right)
    {
        std::string key = Key("window", b, s, w, n);
        m_objects[key] = {
            {"interface", "IWindow"},
            {"ID", NextId()},
            {"Type", 3},
            {"Width", 101.0},
            {"Height", 138.5},
            {"ParapetHeight", 90.0},
            {"Wall", wall},
            {"Area", 1.4},
            {"GetPosition", {{"result", true}, {"out", {100.0 * n, 0.0}}}},
            {"LeftSegment", left},
            {"RightSegment", right},
            {"TextureCount", 1},
            {"TextureName", "Rahmen"},
            {"Construction", "construction"},
            {"GetPolygons", Result(true, {{"point1", "point2"}, nullptr, 17.5, 11.5})},
        };
        return key;
    }

    std::string Room(const std::string& story, int b, int s, int r)
    {
        std::string key = Key("room", b, s, r);
        m_objects[key] = {
            {"interface", "IRoom"},
            {"ID", NextId()},
            {"Name", "Raum " + std::to_string(r)},
            {"Story", story},
            {"NettoGrundflaeche", 18.75},
            {"Volumen", 46.9},
        };
        return key;
    }

    int NextId() { return m_nextId++; }

    ProjectSize m_size;
    ordered_json m_objects = ordered_json::object();
    // Of the story being generated: the segments of its outer and inner contour, its first room.
    ordered_json m_outerSegments = json::array();
    ordered_json m_innerSegments = json::array();
    std::string m_room;
    int m_nextId = 1;
};

} // namespace

std::string GenerateProject(const ProjectSize& size) { return Generator(size).Run().dump(1); }

} // namespace hostsim
