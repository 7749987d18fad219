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
                          std::to_string(m_size.roomsPerStory) + " rooms per story";
        root["application"] = "kelto";
        root["objects"] = std::move(m_objects);
        return root;
    }

private:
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
        for (int w = 1; w <= m_size.wallsPerStory; ++w)
            walls.push_back(Wall(key, b, s, w));
        for (int r = 1; r <= m_size.roomsPerStory; ++r)
            rooms.push_back(Room(key, b, s, r));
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
        };
        return key;
    }

    std::string Wall(const std::string& story, int b, int s, int w)
    {
        std::string key = Key("wall", b, s, w);
        ordered_json windows = json::array();
        for (int n = 1; n <= m_size.windowsPerWall; ++n)
            windows.push_back(Window(key, b, s, w, n));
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
        };
        return key;
    }

    std::string Window(const std::string& wall, int b, int s, int w, int n)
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
    int m_nextId = 1;
};

} // namespace

std::string GenerateProject(const ProjectSize& size) { return Generator(size).Run().dump(1); }

} // namespace hostsim
