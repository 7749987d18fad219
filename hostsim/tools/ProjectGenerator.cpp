// Synthetic projects of a given size for the simulated host.
#include "hostsim/tools/ProjectGenerator.h"

#include "platform/file/FileReplace.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <initializer_list>
#include <unordered_map>
#include <utility>
#include <vector>

namespace hostsim {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Builds an object's key from its kind and up to four numbers, leaving out those below 0:
// Key("wall", 1, 2, 3) gives "wall1_2_3" and Key("terrain", 4) gives "terrain4". The underscores
// keep story 11 of building 1 apart from story 1 of building 11. Objects refer to each other by
// these strings, so a method can name an object that has not been made yet, as long as both places
// use the same kind and numbers.
std::string Key(const char* kind, int a, int b = -1, int c = -1, int d = -1)
{
    std::string key = kind + std::to_string(a);
    for (int n : {b, c, d})
        if (n >= 0)
            key += "_" + std::to_string(n);
    return key;
}

// The project's objects by key, in the order first made. An ordered_json object finds a key by
// comparing it with every key before it, so a project of n objects took time of the order of n²
// to make; here a hash of the keys finds each one, and the objects stay in the order made.
class ObjectTable {
public:
    // The object of the key; a new key gets a null value at the end.
    ordered_json& operator[](const std::string& key)
    {
        Container& entries = Entries();
        // try_emplace records the position that a new entry is about to get, so the size must be
        // read before the append. For a known key it changes nothing and gives back the old
        // position.
        const auto [found, added] = m_index.try_emplace(key, entries.size());
        // emplace_back goes straight to the underlying vector and does not look for duplicates;
        // the index has just done that.
        if (added)
            entries.emplace_back(key, ordered_json());
        // The reference points into a vector, so the next new key may move the storage and leave
        // it dangling. Look a key up again in each statement and do not keep the reference. In
        // m_objects[key] = {...} the right side, which may add objects itself, is evaluated before
        // the lookup on the left.
        return entries[found->second].second;
    }

    // The objects as one JSON object; the table is empty afterwards.
    ordered_json Take()
    {
        // The positions refer to storage that is about to be handed over. If they stayed, looking
        // up an old key would index past the end of the new, empty storage.
        m_index.clear();
        ordered_json objects = std::move(m_objects);
        // A moved-from json value is null, and get_ref in Entries throws for a value that is not
        // an object. A fresh empty object keeps the table usable.
        m_objects = ordered_json::object();
        return objects;
    }

private:
    // The ordered object's own storage: its pairs in order, appended to without a search.
    using Container = ordered_json::object_t::Container;
    // The library's ordered map derives from this vector, so the reference reaches the live
    // storage and copies nothing.
    Container& Entries() { return m_objects.get_ref<ordered_json::object_t&>(); }

    ordered_json m_objects = ordered_json::object();
    // Maps a key to a position, not to an address, so it stays right when the vector moves its
    // elements. It relies on entries not being erased or reordered one by one.
    std::unordered_map<std::string, std::size_t> m_index;
};

// Builds the project as a flat table of objects that refer to each other by key. Work goes down
// from Run through Building, Story and Wall; methods such as Door or Roof store their object in
// m_objects and return its key, which the caller puts into its own list. Some fields hold the
// context of the current building and story, so the order of calls matters. Use one Generator for
// one Run: IDs and the collected lists are not set back.
class Generator {
public:
    explicit Generator(const ProjectSize& size) : m_size(size) {}

    // The order of the steps counts. Shared comes first because later objects copy point lists out
    // of its entries. Buildings come before dwellings, which read the stories and rooms collected
    // for each building. The application object follows, since it takes the annotations and the
    // constructors' objects that the stories have gathered.
    ordered_json Run()
    {
        Shared();
        ordered_json buildings = Many(m_size.buildings, [&](int b) { return Building(b); });
        ordered_json terrains = Many(m_size.terrains, [&](int n) {
            return Terrain(Key("terrain", n), "Garten " + std::to_string(n), json::array());
        });
        ordered_json dwellings = Many(m_size.dwellings, [&](int n) { return Dwelling(n); });
        // ObjectConstructors runs while this list is evaluated, so the constructors stand in the
        // table before "kelto" itself. ProgramVersion has 8 in its upper 16 bits, which is 524288
        // in the file.
        m_objects["kelto"] = {
            {"interface", "IKelto"},
            {"ProgramName", "Kelto"},
            {"ProgramVersion", 8 << 16},
            {"ProgramTypeID", 1},
            {"KeltoDirectory", "/opt/kelto"},
            {"ActiveProject", "project"},
            {"Buildings", buildings},
            {"Terrains", terrains},
            {"Dwellings", dwellings},
            {"ObjectConstructors", ObjectConstructors()},
            {"Labelings", m_labelings},
            {"Cuts", m_cuts},
            {"Dimensions", m_dimensions},
        };
        // The sub-terrain is an argument of the main terrain and so is made first. Both are in the
        // table before "kelto" is looked up on the left, so its growth cannot spoil that
        // reference. Without a main terrain the member is absent, not null; the same goes for
        // GeodeticPoints below.
        if (m_size.mainTerrain > 0)
            m_objects["kelto"]["Terrain"] = Terrain(
                "terrainMain", "Grundstück", {Terrain("terrainSub", "Teich", json::array())});
        if (m_size.geodeticPoints > 0)
            m_objects["kelto"]["GeodeticPoints"] = GeodeticPoints();
        m_objects["project"] = {
            {"interface", "IProject"},
            {"Name", "/projekte/synthetisch.kpr"},
            {"ShortName", "synthetisch"},
            {"Unit", 1},
            {"Scale", 100},
        };
        ordered_json root;
        // Spells out the requested counts, so a generated file shows its own dimensions. The
        // length of the macro texts is not mentioned.
        root["comment"] = "Synthetic project: " + std::to_string(m_size.buildings) + " buildings, " +
                          std::to_string(m_size.storiesPerBuilding) + " stories each, " +
                          std::to_string(m_size.wallsPerStory) + " walls per story with " +
                          std::to_string(m_size.windowsPerWall) + " windows each, " +
                          std::to_string(m_size.roomsPerStory) + " rooms per story; " +
                          std::to_string(m_size.doorsPerWall) + " doors and " + std::to_string(m_size.holesPerWall) +
                          " openings per wall; " + std::to_string(m_size.supportsPerStory) + " supports, " +
                          std::to_string(m_size.beamsPerStory) + " beams and " +
                          std::to_string(m_size.virtualWallsPerStory) + " virtual walls per story; " + OtherKinds();
        // This is the key of the application object stored above; the two strings have to stay
        // equal, as do ActiveProject and the key "project".
        root["application"] = "kelto";
        // Take empties the table, so every object has to be made before this line.
        root["objects"] = m_objects.Take();
        return root;
    }

private:
    // The objects that many others share: a texture, two wall layers, the reveal points, an
    // opening's outline and a window construction.
    void Shared()
    {
        // An entry made here is stored once, however many objects name it: walls, doors and
        // chimneys all refer to "texture". Changing a value here therefore changes it for all of
        // them. These entries draw no ID, so the numbering begins with the first object made after
        // them.
        m_objects["texture"] = {{"interface", "ITexture"}, {"Name", "putz.bmp"}, {"UseTexture", true},
                                {"Color", 15263976}, {"Width", 50.0}, {"Height", 50.0}};
        m_objects["layer1"] = {{"interface", "IWallLayer"}, {"Name", "Mauerwerk"}, {"Thickness", 17.5},
                               {"Supporting", true}, {"HatchID", "MW"}, {"Hatchcolor", 255}, {"Material", 3}};
        m_objects["layer2"] = {{"interface", "IWallLayer"}, {"Name", "Putz"}, {"Thickness", 1.5},
                               {"Supporting", false}, {"HatchID", "PU"}, {"Hatchcolor", 128}, {"Material", 1}};
        m_objects["point1"] = {{"interface", "IPoint2D"}, {"x", 0.0}, {"y", 0.0}};
        m_objects["point2"] = {{"interface", "IPoint2D"}, {"x", 0.0}, {"y", 12.5}};
        // Two plain strings in braces become a JSON array. The library makes an object of a braced
        // list when each element is itself a pair that begins with a string, so one more pair of
        // braces around the two points would turn the list into {"point1": "point2"}.
        m_objects["outline"] = {{"interface", "IPolygon2D"}, {"Closed", true}, {"FillStyle", 1},
                                {"Points", {"point1", "point2"}}};
        m_objects["construction"] = {{"interface", "IWindowConstruction"}, {"Breite", 101.0}, {"Hoehe", 138.5},
                                     {"AnzahlPfosten", 1}, {"MitOberlicht", true}};
        m_objects["font"] = {{"interface", "IFont"}, {"Name", "Arial"},   {"Size", 10.0},     {"Bold", false},
                             {"Italic", false},      {"Underline", false}, {"StrikeThrough", false},
                             {"Weight", 400},        {"Charset", 0}};
        m_objects["material"] = {{"interface", "IMaterial"}, {"AmbientCoefficient", 0.2}, {"DiffuseCoefficient", 0.7},
                                 {"DiffuseColor", 8421376},  {"Flags", 1},                {"HighlightExponent", 12.0},
                                 {"SpecularCoefficient", 0.1}, {"SpecularColor", 16777215}, {"Tranparency", 0.0},
                                 {"Transparent", false}};
        // A square of 10 m (ceilings, roofs, landings, staircases, terrains), a small one (the
        // ceilings' openings) and the opening inside every generated slab (see Segment).
        m_objects["square"] = Polygon(Points("square", {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}));
        m_objects["squareSmall"] = Polygon(Points("squareSmall", {{400, 400}, {500, 400}, {500, 500}, {400, 500}}));
        m_objects["slabOpening"] = Polygon(Points("slabOpening", {{495, 70}, {505, 70}, {505, 80}, {495, 80}}));
        // OuterContour gets a copy of the list of point keys, so the landing polygon shares the
        // four corner objects with "square" but not the list. "square" has to exist by now; an
        // earlier lookup would add it with a null value.
        m_objects["landingPolygon"] = {{"interface", "IPoly2DWithHoles"}, {"NumberOfHoles", 0},
                                       {"OuterContour", m_objects["square"]["Points"]}};
        m_objects["wendel"] = {{"interface", "IPolygonWendelConstruction"}, {"Bauart", 1}, {"Achslage", 2},
                               {"AnzahlSteigungen", 16}, {"PfostenObjektName", "Pfosten rund"}, {"Hoehe", 275.0},
                               {"LaufBreiteAussen", 100.0}, {"Polygon", m_objects["square"]["Points"]}};
        // The generated roofs all name this one construction, so the table holds it once whatever
        // their number.
        m_objects["roofConstruction"] = RoofConstruction();
    }

    // Point objects named <name>_<n>, in the order given.
    ordered_json Points(const std::string& name, std::initializer_list<std::pair<double, double>> corners)
    {
        ordered_json points = json::array();
        for (const auto& [x, y] : corners) {
            // The number comes from the list's length before the append and so starts at 1: the
            // name "square" gives square_1 to square_4. Use a name for one call only, as a second
            // call would overwrite the points of the first. The corners enter the table before the
            // polygon that lists them.
            std::string key = name + "_" + std::to_string(points.size() + 1);
            m_objects[key] = {{"interface", "IPoint2D"}, {"x", x}, {"y", y}};
            points.push_back(key);
        }
        return points;
    }

    // Takes keys of point objects, not coordinates, and only returns the value; the caller stores
    // it under a key.
    static ordered_json Polygon(ordered_json points)
    {
        return {{"interface", "IPolygon2D"}, {"BorderColor", 0}, {"BorderWidth", 0.25}, {"Closed", true},
                {"DrawMode", 13}, {"FillStyle", 0}, {"Points", std::move(points)}};
    }

    // Two faces, the first with two edges; two sides, the first with a kink.
    static ordered_json RoofConstruction()
    {
        // The answers are fixed and mostly the same for any argument. GetKinkCount is the
        // exception: it has out [0] in general and a case for the argument 1 with out [1], which
        // gives the first side its kink.
        return {{"interface", "IRoofConstruction"},
                {"AnzahlFlaechen", 2},
                {"PfettenkopfTyp", 1},
                {"Schnitthoehe", 100.0},
                {"DickeEindeckung", 4.0},
                {"DickeKonstruktion", 20.0},
                {"MitSparren", true},
                {"SparrenBreite", 8.0},
                {"SparrenDicke", 18.0},
                {"FlaechenNeigung", {{"result", 40.0}}},
                {"FlaechenRichtung", {{"result", 0.0}}},
                {"FlaechenTyp", {{"result", 1}}},
                {"FlaechenVater", {{"result", 0}}},
                {"AnzahlKanten", {{"result", 2}}},
                {"DachkantenNachbarFlaechenIndex", {{"result", 2}}},
                {"GetEdgeStart", Result(true, {0.0, 0.0, 350.0})},
                {"GetEdgeEnd", Result(true, {1000.0, 0.0, 520.0})},
                {"GetSideCount", Result(true, {2})},
                {"GetSideOverhang", Result(true, {50.0})},
                {"GetSidePoint", Result(true, {0.0, 0.0})},
                {"GetKinkCount",
                 {{"result", true},
                  {"out", {0}},
                  {"cases", {{{"args", {1}}, {"result", true}, {"out", {1}}}}}}},
                {"GetKinkHeight", Result(true, {200.0})},
                {"GetKinkSlope", Result(true, {30.0})}};
    }

    // Supplies the second half of the comment text in Run. The numbers are those asked for per
    // story, per roof or per project, not totals: with 4 ceilings per story the text says "4
    // ceilings", however many stories there are. annotationsPerStory covers three kinds at once,
    // so 2 means two labelings, two cuts and two dimensions in each story.
    std::string OtherKinds() const
    {
        const ProjectSize& z = m_size;
        return std::to_string(z.ceilingsPerStory) + " ceilings (one opening each), " +
               std::to_string(z.storyOpeningsPerStory) + " slab openings, " + std::to_string(z.roofsPerStory) +
               " roofs (" + std::to_string(z.roofWindowsPerRoof) + " roof windows, " +
               std::to_string(z.dormersPerRoof) + " dormers each), " + std::to_string(z.stairCasesPerStory) +
               " staircases, " + std::to_string(z.landingsPerStory) + " landings, " +
               std::to_string(z.objects3DPerStory) + " 3D objects, " + std::to_string(z.chimneysPerStory) +
               " chimneys, " + std::to_string(z.linesPerStory) + " lines, " + std::to_string(z.shapesPerStory) +
               " shapes, " + std::to_string(z.labelsPerStory) + " labels and " +
               std::to_string(z.annotationsPerStory) + " labelings, cuts and dimensions each per story; " +
               std::to_string(z.objectConstructors) + " object constructors, " +
               (z.mainTerrain > 0 ? "a main terrain with a sub-terrain, " : "no main terrain, ") +
               std::to_string(z.terrains) + " terrains, " + std::to_string(z.geodeticPoints) + " geodetic points, " +
               std::to_string(z.dwellings) + " dwellings";
    }

    // The keys that make(1) ... make(count) give, in that order.
    template <typename Make>
    static ordered_json Many(int count, Make make)
    {
        // Starting with an array and not with null makes a count of 0 appear as [] in the file. A
        // negative count gives the same, as the loop does not run. For three rooms in story 2 of
        // building 1 the list is room1_2_1, room1_2_2, room1_2_3.
        ordered_json keys = ordered_json::array();
        for (int n = 1; n <= count; ++n)
            keys.push_back(make(n));
        return keys;
    }

    // Makes the answer of a member with a yes-or-no result and further values: Result(true,
    // {200.0, 0.0}) gives {"result": true, "out": [200.0, 0.0]}. The braces at the call turn a
    // single value into a list too, so {2} becomes [2]. Members with just one of the two parts, or
    // with a result of another type, write the object out themselves.
    static ordered_json Result(bool result, ordered_json out)
    {
        return {{"result", result}, {"out", std::move(out)}};
    }

    std::string Building(int b)
    {
        std::string key = Key("building", b);
        // Story appends to both lists, so they have to be empty before the first story of this
        // building is made.
        m_buildingStories = json::array();
        m_buildingRooms = json::array();
        ordered_json stories = Many(m_size.storiesPerBuilding, [&](int s) { return Story(key, b, s); });
        // The ID is drawn after the stories are finished, so a building's ID is higher than the
        // IDs of what it contains. The stories already name the building by its key, although its
        // entry is stored only here.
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
        // Run makes the buildings in order from 1, so building b ends up at index b - 1 in both
        // vectors. Dwelling relies on this when it turns an index back into a building's key.
        m_stories.push_back(m_buildingStories);
        m_rooms.push_back(m_buildingRooms);
        return key;
    }

    // Makes a story with its contents. Rooms come first because the inner wall segments name the
    // first room. Walls come next because the contours list their segments, and virtual walls and
    // dormers name the walls. The story's own entry is written last, when its lists are complete,
    // so its contents stand before it in the table.
    std::string Story(const std::string& building, int b, int s)
    {
        std::string key = Key("story", b, s);
        ordered_json walls = json::array();
        ordered_json rooms = Many(m_size.roomsPerStory, [&](int r) { return Room(key, b, s, r); });
        const std::string outer = Key("outer", b, s);
        const std::string inner = Key("inner", b, s);
        // Wall appends to these two lists. Without the reset a story's contours would also list
        // the segments of the stories before it.
        m_outerSegments = json::array();
        m_innerSegments = json::array();
        // An empty string stands for a story without rooms; the checks here and in Wall then leave
        // the member Room out. The first element may be read only if the list has one.
        m_room = m_size.roomsPerStory > 0 ? rooms[0].get<std::string>() : std::string();
        for (int w = 1; w <= m_size.wallsPerStory; ++w)
            walls.push_back(Wall(key, b, s, w));
        // The segments name their contours already: Wall builds these two keys again from b and s.
        // A change to the kinds "outer" and "inner" therefore has to be made in both methods.
        m_objects[outer] = {{"interface", "IContur"}, {"Inner", false}, {"WallSegments", m_outerSegments}};
        m_objects[inner] = {{"interface", "IContur"}, {"Inner", true}, {"WallSegments", m_innerSegments}};
        if (!m_room.empty())
            m_objects[inner]["Room"] = m_room;
        ordered_json supports = Many(m_size.supportsPerStory, [&](int n) { return Support(key, b, s, n); });
        ordered_json beams = Many(m_size.beamsPerStory, [&](int n) { return Beam(key, b, s, n); });
        ordered_json virtualWalls = Many(m_size.virtualWallsPerStory,
                                         [&](int n) { return VirtualWall(key, walls, b, s, n); });
        ordered_json ceilings = Many(m_size.ceilingsPerStory, [&](int n) { return Ceiling(b, s, n); });
        ordered_json openings = Many(m_size.storyOpeningsPerStory, [&](int n) {
            // The two names differ in one capital letter: "slabopening" begins the key of each
            // opening, while "slabOpening" is the shared polygon. Keys are compared exactly, so
            // they do not clash.
            return Opening(Key("slabopening", b, s, n), "slabOpening");
        });
        ordered_json roofs = Many(m_size.roofsPerStory, [&](int n) { return Roof(key, walls, b, s, n); });
        ordered_json stairCases = Many(m_size.stairCasesPerStory, [&](int n) { return StairCase(key, b, s, n); });
        ordered_json landings = Many(m_size.landingsPerStory, [&](int n) { return Landing(key, b, s, n); });
        ordered_json objects = Many(m_size.objects3DPerStory, [&](int n) { return Object3D(building, key, b, s, n); });
        ordered_json chimneys = Many(m_size.chimneysPerStory, [&](int n) { return Chimney(key, b, s, n); });
        ordered_json drawing = Many(m_size.linesPerStory, [&](int n) { return Line(b, s, n); });
        // Lines, shapes and labels end up in one list in that order. Two lines, one shape and one
        // label in the first story give line1_1_1, line1_1_2, shape1_1_1, label1_1_1.
        for (const ordered_json& more : {Many(m_size.shapesPerStory, [&](int n) { return Shape(b, s, n); }),
                                         Many(m_size.labelsPerStory, [&](int n) { return Label(b, s, n); })})
            drawing.insert(drawing.end(), more.begin(), more.end());
        // These three kinds belong to the application's collections; each object names its story,
        // but the story does not list them. The lists go on growing through all stories and
        // buildings, so they are not reset here.
        for (int n = 1; n <= m_size.annotationsPerStory; ++n) {
            m_labelings.push_back(Labeling(key, b, s, n));
            m_cuts.push_back(Cut(key, b, s, n));
            m_dimensions.push_back(Dimension(key, b, s, n));
        }
        // s counts from 1, but the name and the height count from 0: story 3 is called "2.
        // Geschoss" and has a base height of 550.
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
            {"Ceilings", ceilings},
            {"CeilingOpenings", openings},
            {"Roofs", roofs},
            {"StairCases", stairCases},
            {"Platforms", landings},
            {"Objects", objects},
            {"Chimneys", chimneys},
            {"DrawingObjects", drawing},
        };
        m_buildingStories.push_back(key);
        // Just the first room of a story is passed on to the dwellings.
        if (!m_room.empty())
            m_buildingRooms.push_back(m_room);
        return key;
    }

    std::string Wall(const std::string& story, int b, int s, int w)
    {
        std::string key = Key("wall", b, s, w);
        // The fourth number tells the sides apart: wall 3 in story 2 of building 1 has
        // segment1_2_3_1 outside and segment1_2_3_2 inside. The lambda height of the outer segment
        // alternates, 120 for walls 1 and 3 and 0 for walls 2 and 4, so both values occur from two
        // walls on.
        const std::string outerSegment = Segment(key, Key("segment", b, s, w, 1), 0, w % 2 == 0 ? 0.0 : 120.0);
        const std::string innerSegment = Segment(key, Key("segment", b, s, w, 2), 2, 0.0);
        // The outer contour's corners lie on the parabola (500 k, 50 k²): closed by its first
        // corner, the outline of the story's generated slab is convex, and from three walls on it
        // holds the square "slabOpening" (inside the triangle of its first three corners).
        const double k = w - 1;
        // Replaces the position that Segment has set. Each segment ends where the next begins:
        // wall 1 runs from (0, 0) to (500, 50), wall 2 to (1000, 200), wall 3 to (1500, 450).
        // Between x 495 and 505 the triangle of the first three corners covers at least y 51.5 to
        // 99, so the opening's 70 to 80 fits. Changing either factor means checking this again.
        m_objects[outerSegment]["GetPosition"] =
            Result(true, {500.0 * k, 50.0 * k * k, 500.0 * (k + 1), 50.0 * (k + 1) * (k + 1)});
        m_outerSegments.push_back(outerSegment);
        m_innerSegments.push_back(innerSegment);
        m_objects[outerSegment]["Contur"] = Key("outer", b, s);
        m_objects[innerSegment]["Contur"] = Key("inner", b, s);
        if (!m_room.empty())
            m_objects[innerSegment]["Room"] = m_room;
        // Windows, doors and holes refer to both segments, so they are made after them. The wall's
        // own key is already fixed, though its entry is still to come.
        ordered_json windows = Many(m_size.windowsPerWall, [&](int n) {
            return Window(key, b, s, w, n, outerSegment, innerSegment);
        });
        ordered_json doors = Many(m_size.doorsPerWall, [&](int n) {
            return Door(key, b, s, w, n, outerSegment, innerSegment);
        });
        ordered_json holes = Many(m_size.holesPerWall, [&](int n) {
            return Hole(b, s, w, n, outerSegment, innerSegment);
        });
        // The wall's own line is straight and does not follow the outer segment: wall 2 runs from
        // (1000, 0) to (1500, 0), its outer segment from (500, 50) to (1000, 200).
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
        // Result takes a bool, which would turn a 2 into true, so the number is put in afterwards.
        m_objects[key]["GetLayerInfo"]["result"] = 2;
        return key;
    }

    // A wall segment with one lambda value of the given height.
    std::string Segment(const std::string& wall, const std::string& key, int side, double lambdaHeight)
    {
        // Each segment gets a lambda object of its own, which lets the height differ between
        // segments while the lambda value stays the same.
        const std::string lambda = key + "_lambda";
        m_objects[lambda] = {{"interface", "ILambdaH"}, {"Lambda", 0.81}, {"Height", lambdaHeight}};
        // The position is a default: Wall overwrites it for outer segments, and inner ones keep
        // the straight line from (0, 0) to (500, 0). Wall also adds the contour and the room
        // later. Side 0 is the one marked as outside.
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
        // Doors are placed 200 apart, so door 2 is at 400. In GetPolygons the two numbers after
        // the lists also keep the whole an array; two pairs of strings alone would become a JSON
        // object.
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
        // A hole does not name its wall; the way there leads through its segments. Its left and
        // right heights differ, and GetPolygons answers false with null in place of both lists, so
        // generated projects contain these cases too.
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
        // Supports stand in a row at y 100, 100 apart: support 3 is at (300, 100).
        m_objects[key] = {{"interface", "ISupport"}, {"ID", NextId()},   {"Type", 1},
                          {"Thickness", 24.0},       {"Width", 24.0},    {"Height", 250.0},
                          {"Story", story},          {"Texture", "texture"},
                          {"GetPosition", Result(true, {100.0 * n, 100.0})}};
        return key;
    }

    std::string Beam(const std::string& story, int b, int s, int n)
    {
        std::string key = Key("beam", b, s, n);
        // The eight numbers are the corners (0, 0), (400, 0), (400, 24) and (0, 24), a rectangle
        // that matches Lenght and Thickness; change them together. They do not depend on n, so the
        // beams of a story share one position.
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
        // All virtual walls of a story name its first wall. In a story without walls there is none
        // to name, and the member is left out.
        if (!walls.empty())
            m_objects[key]["Wall"] = walls[0];
        return key;
    }

    std::string Window(const std::string& wall, int b, int s, int w, int n, const std::string& left,
                       const std::string& right)
    {
        std::string key = Key("window", b, s, w, n);
        // GetPolygons has one list of points and null for the other, unlike a door, which has
        // both. The area fits the size: 101 by 138.5 cm is about 1.4 square metres.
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
        // With a size above 0 every window becomes a macro window; otherwise both members are
        // absent. The text is stored as a list with one element.
        if (m_size.macroTextBytes > 0) {
            m_objects[key]["MacroWindow"] = true;
            m_objects[key]["MacroText"] = {MacroText(key)};
        }
        return key;
    }

    // A macro text of the asked length: lines (ended by '#') that name the window.
    std::string MacroText(const std::string& window) const
    {
        const std::string line = "FENSTER " + window + "#Breite=101#Hoehe=138#";
        std::string text;
        // The size must not be negative here, as the cast would turn it into a huge length; Window
        // calls this only for sizes above 0.
        const auto length = static_cast<std::size_t>(m_size.macroTextBytes);
        while (text.size() < length)
            text += line;
        // The loop stops at or beyond the length, and the excess is cut, even within a line. For
        // window1_1_1_1 a line has 43 characters, so a length of 100 takes three lines, 129
        // characters, and the cut text ends in "FENSTER window" without a closing '#'.
        text.resize(length);
        return text;
    }

    std::string Ceiling(int b, int s, int n)
    {
        std::string key = Key("ceiling", b, s, n);
        // The list is evaluated from left to right, so the ceiling draws its ID before its opening
        // does. The opening still comes first in the table, because the whole right side is
        // finished before the ceiling's key is looked up.
        m_objects[key] = {{"interface", "ICeiling"},          {"ID", NextId()},
                          {"EdgeTexture", "texture"},         {"LowerSurfaceTexture", "texture"},
                          {"UpperSurfaceTexture", "texture"}, {"Polygon", "square"},
                          {"Openings", {Opening(key + "_opening", "squareSmall")}}};
        return key;
    }

    // Serves the openings of ceilings and those of a story alike; the caller chooses the key and
    // the polygon. The polygon is named by key and has to be one of those made in Shared.
    std::string Opening(const std::string& key, const std::string& polygon)
    {
        m_objects[key] = {{"interface", "IAutoCeilingOpening"}, {"ID", NextId()}, {"Polygon", polygon}};
        return key;
    }

    std::string Roof(const std::string& story, const ordered_json& walls, int b, int s, int n)
    {
        std::string key = Key("roof", b, s, n);
        // Roof windows and dormers are numbered within their roof: the second window of roof 1 in
        // the first story is roofwindow1_1_1_2. They name the roof before its entry exists, which
        // works because its key is fixed at the top.
        ordered_json windows = Many(m_size.roofWindowsPerRoof, [&](int w) {
            return RoofWindow(key, Key("roofwindow", b, s, n, w));
        });
        ordered_json dormers = Many(m_size.dormersPerRoof, [&](int d) {
            return Dormer(story, key, walls, Key("dormer", b, s, n, d));
        });
        m_objects[key] = {{"interface", "IRoof"},
                          {"ID", NextId()},
                          {"Story", story},
                          {"RoofWindows", windows},
                          {"Gauben", dormers},
                          {"Construction", "roofConstruction"},
                          {"TextureCount", 1},
                          {"TextureName", {{"result", "Ziegel rot"}}},
                          {"Polygon", "square"},
                          {"DachSummeFirstLaenge", 10.0},
                          {"DachSummeFlaeche", 120.0},
                          {"DachSummeTraufLaenge", 20.0},
                          {"FlaecheDerEindeckung", 125.0},
                          {"TotalSummeFirstLaenge", 10.0},
                          {"TotalSummeTraufLaenge", 20.0}};
        return key;
    }

    std::string RoofWindow(const std::string& roof, const std::string& key)
    {
        // Size and area are written separately but agree: 0,78 * 1,40 is 1.092, stored as 1.09.
        // Change them together.
        m_objects[key] = {{"interface", "IRoofWindow"},
                          {"ID", NextId()},
                          {"Type", 2},
                          {"Width", 78.0},
                          {"Height", 140.0},
                          {"Roof", roof},
                          {"Area", 1.09},
                          {"AreaFormula", "0,78 * 1,40"},
                          {"TextureCount", 1},
                          {"TextureName", {{"result", "Rahmen Holz"}}},
                          {"GetOpeningLimits", Result(true, {true, 120.0, false, 80.0, 10.0, 12.5})},
                          {"GetOrientation", Result(true, {false, true})},
                          {"GetPosition", Result(true, {300.0, 400.0, 250.0})},
                          {"Construction", "construction"}};
        return key;
    }

    // A dormer whose side and front walls are the story's first three walls (as many as it has).
    std::string Dormer(const std::string& story, const std::string& roof, const ordered_json& walls,
                       const std::string& key)
    {
        m_objects[key] = {{"interface", "IGaube"},
                          {"ID", NextId()},
                          {"Type", 2},
                          {"TextureCount", 1},
                          {"TextureName", {{"result", "Schiefer"}}},
                          {"Story", story},
                          {"Roof", roof},
                          {"Breite", 220.0},
                          {"TraufHoehe", 150.0},
                          {"WandDicke", 12.0},
                          {"GetThickness", Result(true, {3.0, 18.0})},
                          {"Vertices", m_objects["squareSmall"]["Points"]}};
        const char* sides[] = {"LeftWall", "RightWall", "FrontWall"};
        // The order of the names decides which wall goes where. A story with two walls gives its
        // dormers LeftWall and RightWall but no FrontWall. Dormers of one story share the same
        // walls.
        for (size_t i = 0; i < 3 && i < walls.size(); ++i)
            m_objects[key][sides[i]] = walls[i];
        return key;
    }

    std::string StairCase(const std::string& story, int b, int s, int n)
    {
        std::string key = Key("staircase", b, s, n);
        // A staircase draws no ID. GetFloorPolygon gives the list of point keys copied from
        // "square", while Construction names a shared entry by key.
        m_objects[key] = {{"interface", "IStairCase"},
                          {"Type", 3},
                          {"Name", "Treppe " + std::to_string(n)},
                          {"AuftrittsBreite", 27.0},
                          {"Hoehe", 275.0},
                          {"LaufbreiteAussen", 100.0},
                          {"LaufLaenge", 350.0},
                          {"Steigung", 17.2},
                          {"TextureCount", 1},
                          {"TextureName", {{"result", "Buche"}}},
                          {"X1", 800.0},
                          {"Y1", 100.0},
                          {"X2", 1100.0},
                          {"Y2", 100.0},
                          {"X3", 1100.0},
                          {"Y3", 500.0},
                          {"Story", story},
                          {"GetLengths", Result(true, {350.0, 330.0})},
                          {"GetStepLengthSum", Result(true, {432.0})},
                          {"GetFloorPolygon", {{"result", m_objects["square"]["Points"]}}},
                          {"Construction", "wendel"}};
        return key;
    }

    std::string Landing(const std::string& story, int b, int s, int n)
    {
        std::string key = Key("landing", b, s, n);
        m_objects[key] = {{"interface", "IPlatform"},    {"ID", NextId()},        {"BorderStyle", 1},
                          {"FillColor", 12632256},       {"FillStyle", 1},        {"Height", 20.0},
                          {"HeightAboveGround", 140.0},  {"ScaleFactor", 1.0},    {"Story", story},
                          {"GetPolygonsWithHoles", {{"result", {"landingPolygon"}}}}};
        return key;
    }

    std::string Object3D(const std::string& building, const std::string& story, int b, int s, int n)
    {
        std::string key = Key("object3d", b, s, n);
        // The first twelve matrix values are those of an identity matrix; the last four hold the
        // shift, 100 n and 200, so the objects of a story stand 100 apart. BoundingBox starts at
        // the origin and ends at the three sizes given in Extend.
        m_objects[key] = {{"interface", "IObject3D"},
                          {"ID", NextId()},
                          {"Name", "Sessel " + std::to_string(n)},
                          {"Group", false},
                          {"Flags", 4},
                          {"GUID", "{6B1E2C1A-0D3F-4C55-9E61-2B7A35D0C811}"},
                          {"IsQ3XObject", true},
                          {"BoundingBox", Result(true, {0.0, 0.0, 0.0, 80.0, 90.0, 100.0})},
                          {"Extend", {{"out", {80.0, 90.0, 100.0}}}},
                          {"Building", building},
                          {"Story", story},
                          {"ModelToWorldTransformation",
                           Result(true, {{{"values", {1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0,
                                                      100.0 * n, 200.0, 0.0, 1.0}}}})},
                          {"Materials", {"material"}},
                          {"Textures", {"texture"}}};
        if (m_size.objectConstructors > 0) {
            // Hands the objects out to the constructors in turn, counting through all stories and
            // buildings: with two constructors the objects 1, 2 and 3 go to constructors 1, 2 and
            // 1. The check above also keeps the remainder from dividing by 0.
            const size_t constructor = m_objects3D++ % static_cast<size_t>(m_size.objectConstructors);
            // The vector grows when a constructor gets its first object. The index counts from 0,
            // the number in the key from 1.
            if (m_constructorObjects.size() <= constructor)
                m_constructorObjects.resize(constructor + 1, json::array());
            m_constructorObjects[constructor].push_back(key);
            m_objects[key]["ObjectConstructor"] = Key("constructor", static_cast<int>(constructor) + 1);
        }
        return key;
    }

    // The constructors, each with the 3D objects made from it. Their files lie nowhere: the
    // buildings list no objects, so no export stores them.
    ordered_json ObjectConstructors()
    {
        // Must run after the buildings, because Object3D fills the lists read here. The keys have
        // to match those that Object3D has already written into the objects.
        ordered_json constructors = json::array();
        for (int n = 1; n <= m_size.objectConstructors; ++n) {
            std::string key = Key("constructor", n);
            const std::string file = "objekte/objekt" + std::to_string(n) + ".q3x";
            const size_t index = static_cast<size_t>(n - 1);
            m_objects[key] = {{"interface", "IObjectConstructor"},
                              {"ID", NextId()},
                              {"FileName", "/projekte/" + file},
                              {"RelativeFileName", file},
                              {"Properties", 1},
                              {"Objects", index < m_constructorObjects.size()
                                              ? m_constructorObjects[index]
                                              : ordered_json::array()},
                              {"Materials", {"material"}},
                              {"Textures", {"texture"}}};
            constructors.push_back(key);
        }
        return constructors;
    }

    std::string Chimney(const std::string& story, int b, int s, int n)
    {
        std::string key = Key("chimney", b, s, n);
        m_objects[key] = {{"interface", "IChimney"}, {"ID", NextId()},    {"Type", 1},
                          {"Thickness", 11.5},       {"Width", 36.5},     {"Height", 900.0},
                          {"ToCeiling", true},       {"Texture", "texture"}, {"Story", story},
                          {"GetPosition", Result(true, {100.0 * n, 480.0})}};
        return key;
    }

    std::string Line(int b, int s, int n)
    {
        std::string key = Key("line", b, s, n);
        m_objects[key] = {{"interface", "ILine"}, {"BorderColor", 0}, {"BorderStyle", 2}, {"BorderWitdh", 0.35},
                          {"DrawMode", 13},       {"X1", 0.0},        {"X2", 1000.0},     {"Y1", -50.0 * n},
                          {"Y2", -50.0 * n}};
        return key;
    }

    std::string Shape(int b, int s, int n)
    {
        std::string key = Key("shape", b, s, n);
        m_objects[key] = {{"interface", "IShape"}, {"BorderColor", 255}, {"BorderWidth", 0.5}, {"DrawMode", 13},
                          {"FillColor", 65280},    {"FillStyle", 1},     {"Height", 120.0},    {"Left", 100.0 * n},
                          {"Shape", 3},            {"Top", 450.0},       {"Width", 80.0}};
        return key;
    }

    std::string Label(int b, int s, int n)
    {
        std::string key = Key("label", b, s, n);
        // Label n has the same Left as shape n, but a Top of 400 where the shape has 450.
        m_objects[key] = {{"interface", "ILabel"}, {"Alignment", 2}, {"Autosize", true},
                          {"Caption", "Text " + std::to_string(n)}, {"Font", "font"}, {"Height", 40.0},
                          {"Left", 100.0 * n}, {"Top", 400.0}, {"Witdh", 300.0}};
        return key;
    }

    std::string Labeling(const std::string& story, int b, int s, int n)
    {
        std::string key = Key("labeling", b, s, n);
        m_objects[key] = {{"interface", "ILabeling"}, {"ID", NextId()}, {"Font", "font"},
                          {"Text", "Beschriftung " + std::to_string(n)}, {"Color", 255}, {"Angle", 0.0},
                          {"Story", story}, {"GetPosition", Result(true, {100.0 * n, -120.0})}};
        return key;
    }

    std::string Cut(const std::string& story, int b, int s, int n)
    {
        std::string key = Key("cut", b, s, n);
        // A vertical line at x 100 n from y -200 to 1200, long enough to cross the whole shared
        // square, which ends at 1000.
        m_objects[key] = {{"interface", "ICut"}, {"ID", NextId()}, {"Story", story},
                          {"GetPosition", Result(true, {100.0 * n, -200.0, 100.0 * n, 1200.0})}};
        return key;
    }

    std::string Dimension(const std::string& story, int b, int s, int n)
    {
        std::string key = Key("dimension", b, s, n);
        // Dimension n lies at y -100 n with the length of the shared square, and the last value of
        // GetPlane moves along with n.
        m_objects[key] = {{"interface", "IDimension"},
                          {"ID", NextId()},
                          {"Type", 1},
                          {"Nachkommastellen", 2},
                          {"Distance", 50.0},
                          {"ArchitektenGerecht", true},
                          {"Story", story},
                          {"GetPosition", Result(true, {0.0, -100.0 * n, 1000.0, -100.0 * n})},
                          {"GetDisplayFlags", {{"out", {true, false, true}}}},
                          {"GetPlane", {{"out", {0.0, 1.0, 100.0 * n}}}}};
        return key;
    }

    std::string Terrain(const std::string& key, const std::string& name, ordered_json subTerrains)
    {
        // Serves the numbered terrains as well as the main one and its sub-terrain, which have
        // fixed keys. Polygon holds the copied point list of "square", not its key as in a
        // ceiling. Area, AreaFormula and Umfang are those of that square, 10 m by 10 m, so they
        // change with it.
        m_objects[key] = {{"interface", "ITerrain"},
                          {"ID", NextId()},
                          {"Name", name},
                          {"Area", 100.0},
                          {"AreaFormula", "10,00 * 10,00"},
                          {"DiffuseColor", 32768},
                          {"FacetteLenght", 100.0},
                          {"Type", 1},
                          {"Umfang", 40.0},
                          {"GetTransformation", {{"out", {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0}}}},
                          {"GetBorder", {{"out", {1, 255}}}},
                          {"Texture", "texture"},
                          {"Polygon", m_objects["square"]["Points"]},
                          {"SubTerrains", std::move(subTerrains)}};
        return key;
    }

    ordered_json GeodeticPoints() const
    {
        ordered_json points = json::array();
        // Counts from 0, unlike the other lists, and stores plain triples in place of keys: the
        // first is [0, 0, 100], the second [100, 50, 101].
        for (int n = 0; n < m_size.geodeticPoints; ++n)
            points.push_back({100.0 * n, 50.0 * n, 100.0 + n});
        return points;
    }

    // A dwelling in one of the buildings (in turn), with its stories and their first rooms.
    std::string Dwelling(int n)
    {
        std::string key = Key("dwelling", n);
        m_objects[key] = {{"interface", "IDwelling"}, {"Name", "Wohnung " + std::to_string(n)},
                          {"NotAssigned", false}, {"Remark", ""}};
        // Without buildings there is nothing to share out, and a remainder by 0 would be
        // undefined. The dwelling then has no Buildings, Stories or Rooms.
        if (m_stories.empty())
            return key;
        // Goes round the buildings: with two of them, dwelling 3 gets index 0 and so building1,
        // together with all its stories and the first room of each.
        const size_t b = static_cast<size_t>(n - 1) % m_stories.size();
        m_objects[key]["Buildings"] = ordered_json::array({Key("building", static_cast<int>(b) + 1)});
        m_objects[key]["Stories"] = m_stories[b];
        m_objects[key]["Rooms"] = m_rooms[b];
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

    // IDs are unique across the kinds of objects and follow the order of the calls. An added
    // object or a changed order of evaluation therefore shifts the IDs of all that come later,
    // while the same sizes give the same IDs on each run.
    int NextId() { return m_nextId++; }

    ProjectSize m_size;
    // Holds each object made so far; Run moves them into the result at the end.
    ObjectTable m_objects;
    // Of the story being generated: the segments of its outer and inner contour, its first room.
    ordered_json m_outerSegments = json::array();
    ordered_json m_innerSegments = json::array();
    std::string m_room;
    // Of the building being generated: its stories and their first rooms; then per building.
    ordered_json m_buildingStories = json::array();
    ordered_json m_buildingRooms = json::array();
    // One list per building, with building 1 at index 0; Dwelling reads them.
    std::vector<ordered_json> m_stories;
    std::vector<ordered_json> m_rooms;
    // The application's collections of annotations, filled story by story.
    ordered_json m_labelings = json::array();
    ordered_json m_cuts = json::array();
    ordered_json m_dimensions = json::array();
    // The 3D objects made from each constructor.
    std::vector<ordered_json> m_constructorObjects;
    // Counts the 3D objects of the whole project, and only when there are constructors to share
    // them out to.
    size_t m_objects3D = 0;
    int m_nextId = 1;
};

} // namespace

// Indents by one space. dump throws if a string is not valid UTF-8, so the umlauts in the names
// above need this source to be kept in UTF-8. Nothing random goes in: equal sizes give equal text.
std::string GenerateProject(const ProjectSize& size) { return Generator(size).Run().dump(1); }

int WriteProjectFile(const std::string& path, const std::string& project)
{
    // The return value is passed on as it comes.
    return platform::file::ReplaceFileAtomically(path, project);
}

} // namespace hostsim
