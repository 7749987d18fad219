// The contents of a story against the simulated host: walls with their derived values, segments,
// lambda values, doors, windows, openings, supports, beams, contours and points, and the story's
// own lists and group order.
#include "KtHxmExport/Walks.h"
#include "KtHxmExport/model/Ceiling.h"
#include "KtHxmExport/model/Kelto.h"
#include "KtHxmExport/model/Points.h"
#include "KtHxmExport/model/Roof.h"
#include "KtHxmExport/model/Story.h"
#include "KtHxmExport/model/Wall.h"
#include "KtHxmExport/tests/ExportTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace exporttest;

// Builds a small building project as JSON, serves it through the simulated host and compares the
// element tree and log that the export writes with expected text. A fixture test changes `project`
// through objects() and the Add helpers, mostly runs Export(), then reads `document` back as
// outlines, single values or child names. Objects refer to one another by their string keys, and
// an object is exported where some list of the project names its key. The table-driven fixture
// tests call SetUp() again at the head of each case, so that objects and log lines of one case
// cannot reach the next. Two tests stand outside the fixture and check plain arithmetic: the
// overlap of outlines and the height range.
class StoryContentsTest : public ExportWalkTest {
protected:
    // Makes the whole state anew: host, document, root, log and project. The root must be taken
    // after the document is replaced, because it belongs to that document and the writers put
    // their elements under it. Tests also call this in the middle of their body, so it has to work
    // when it runs more than once.
    void SetUp() override
    {
        SimHostTest::SetUp();
        document = NewDocument();
        root = document.getDocumentElement();
        context.log.clear();
        project = BaseProject();
        // The base project's own chimney would add an element and a log line to each export. A
        // test that wants it lists "c1" again.
        objects()["s1"]["Chimneys"] = json::array();
    }

    // Indexing the returned reference with an unknown key creates that entry, so an assignment to
    // objects()[key] adds an object or replaces it as a whole. Properties set singly must
    // therefore come after the call that creates their object.
    json& objects() { return project["objects"]; }

    // A wall of story s1 with its segments.
    void AddWall(const std::string& key, int id, const json& segments)
    {
        // The wall runs from (1,2) to (3,4). The four different numbers let a test see from the
        // written positions whether the ends were exchanged.
        objects()[key] = {{"interface", "IWall"}, {"ID", id}, {"WallSegments", segments},
                          {"GetPosition", {{"result", true}, {"out", {1.0, 2.0, 3.0, 4.0}}}}};
        // The order of the calls is the order of the walls in the story, and thereby the index by
        // which Value() and Element() find them.
        objects()["s1"]["Walls"].push_back(key);
    }
    void AddSegment(const std::string& key, int id, int side, const json& texture = nullptr,
                    const json& lambdas = json::array())
    {
        // The segment belongs to no wall or contour yet; the caller lists its key there. Without
        // further arguments it has no texture and an empty list of lambda values.
        objects()[key] = {{"interface", "IWallSegment"}, {"ID", id},          {"WallSide", side},
                          {"WallTexture", texture},      {"LambdaValues", lambdas}};
    }
    void AddTexture(const std::string& key)
    {
        // The name is derived from the key, "t2" giving "t2.bmp", so expected outlines can be put
        // together from the key alone.
        objects()[key] = {{"interface", "ITexture"}, {"Name", key + ".bmp"}};
    }
    // A contour of story s1.
    void AddContur(const std::string& key, bool inner, const json& room, const json& segments)
    {
        // Pass null as `room` for a contour that names no room. Only a contour with `inner` false
        // and no room makes its segments outer ones.
        objects()[key] = {{"interface", "IContur"}, {"Inner", inner}, {"Room", room}, {"WallSegments", segments}};
        objects()["s1"]["Conturs"].push_back(key);
    }

    // Takes the project as it stands at this moment, so changes to `project` belong before the
    // call and reads of `document` after it.
    void Export() { ExportProject(project); }
    // The text of the child `name` of the index-th element `kind` ("" when there is none).
    std::string Value(const char* kind, const char* name, long index = 0)
    {
        // The search runs over the outline text, nested elements included, and the first match
        // wins. The blank before the name keeps the attribute in "[ID=7]" from matching, and the
        // "=" keeps "OpenInwards" from matching "OpenInwardsBereinigt". The first child follows a
        // bracket instead of a blank, so it cannot be asked for here.
        const std::string outline = Element(kind, index);
        const std::string key = std::string(" ") + name + "=";
        const size_t at = outline.find(key);
        if (at == std::string::npos)
            return "";
        // For " PosX1=1.000000 PosY1=" the key has 7 characters, so the value starts 7 after the
        // match and ends at the next blank: "1.000000". A closing bracket ends the value of a last
        // child. A value that holds a blank itself comes back only up to that blank.
        const size_t start = at + key.size();
        return outline.substr(start, outline.find_first_of(" )", start) - start);
    }
    bool Has(const char* kind, const char* name, long index = 0)
    {
        // Looks at the direct children only, and finds a child with an empty value too, which
        // Value() cannot tell from an absent one.
        const std::vector<std::string> names = ChildNames(FindElement(document, kind, index));
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    // Starts as the base project in SetUp() and is changed in place by the tests.
    json project;
};

// Outer flag, exchange and the first inner and outer textures, from the wall's segments and the
// outer contours of its story.
TEST_F(StoryContentsTest, OuterWallFlagsExchangeAndSideTextures)
{
    struct Case {
        const char* name;
        int outerSide;        // wall side of the segment on the outer contour; -1: none on it
        int otherSide;        // wall side of the wall's other segment
        bool otherTextured;   // whether that segment has a texture
        const char* outer;    // "Aussenwand"
        const char* exchanged;
        // The ends as "PosX1 PosY1 PosX2 PosY2": 1 2 3 4 as the host gives them, 3 4 1 2 when
        // exchanged.
        const char* positions;
        const char* innerTexture; // the texture in "ErsteInnenTextur", "" none
        const char* outerTexture;
    };
    // Side 2 on the outer contour is the case that turns the wall round. There seg1 with "touter"
    // lies on side 2 and would give the inner texture, but the exchange makes it the outer one,
    // and "t2" on side 0 becomes the inner one. A segment on side 1 still makes the wall an outer
    // wall, but supplies neither texture.
    const Case cases[] = {
        {"no outer segment", -1, 2, true, "0", "0", "1.000000 2.000000 3.000000 4.000000", "t2", "touter"},
        {"outer segment on side 0", 0, 2, true, "1", "0", "1.000000 2.000000 3.000000 4.000000", "t2", "touter"},
        {"outer segment on side 2", 2, 0, true, "1", "1", "3.000000 4.000000 1.000000 2.000000", "t2", "touter"},
        {"only side 1", 1, 1, true, "1", "0", "1.000000 2.000000 3.000000 4.000000", "", ""},
        {"first side-2 segment untextured", 0, 2, false, "1", "0", "1.000000 2.000000 3.000000 4.000000", "", "touter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp() once before the body, and runs TearDown() once
        // more after it. Both therefore run repeatedly in this test, once around each case and
        // once around the whole.
        SetUp();
        AddTexture("touter");
        AddTexture("t2");
        // With no outer segment (-1) seg1 still exists, on side 0 and textured, but the contour
        // below does not list it. The wall then has its outer texture without being an outer wall.
        AddSegment("seg1", 11, c.outerSide < 0 ? 0 : c.outerSide, "touter");
        AddSegment("seg2", 12, c.otherSide, c.otherTextured ? json("t2") : json(nullptr));
        AddWall("w1", 1, {"seg1", "seg2"});
        // The braces make an array of one key, not a plain string; the contour needs a list in
        // both cases.
        AddContur("outer", false, nullptr, c.outerSide < 0 ? json::array() : json{"seg1"});
        Export();
        EXPECT_EQ(Value("IWall", "Aussenwand"), c.outer);
        EXPECT_EQ(Value("IWall", "PositionenVertauscht"), c.exchanged);
        EXPECT_EQ(Value("IWall", "PosX1") + " " + Value("IWall", "PosY1") + " " + Value("IWall", "PosX2") + " " +
                      Value("IWall", "PosY2"),
                  c.positions);
        // The side-2 texture is the inner one, the side-0 texture the outer one; both exchanged
        // with the wall's ends.
        const std::string wall = Element("IWall");
        for (const auto& [property, texture] : {std::pair{"ErsteInnenTextur", c.innerTexture},
                                                std::pair{"ErsteAussenTextur", c.outerTexture}}) {
            // The outline is matched from the property's opening bracket up to the texture name,
            // so the right texture under the wrong property does not pass. With no texture
            // expected, the text ends in "Name=.bmp" and must not be found.
            const std::string expected = std::string(property) + "(ITexture(Angle=0.000000 Color=0 Height=0.000000 "
                                                                 "MixColorAndTexture=0 Name=" + texture + ".bmp";
            EXPECT_EQ(wall.find(expected) != std::string::npos, *texture != '\0') << property << ": " << wall;
            // Shows that the property is absent altogether when no texture is expected; the check
            // before it would also pass with some other texture in its place.
            EXPECT_EQ(wall.find(std::string(property) + "(") != std::string::npos, *texture != '\0') << wall;
        }
        TearDown();
    }
}

TEST_F(StoryContentsTest, CutAwayOnlyWhenEveryLambdaHeightIsExactlyZero)
{
    struct Case {
        const char* name;
        std::vector<double> heights; // of the first segment's lambda values; the second has none
        const char* expected;
    };
    // An empty list does not count as all zero, so a wall without lambda values is not cut away.
    // The height 0.001 shows that the comparison has no tolerance.
    const Case cases[] = {
        {"no lambda values", {}, "0"},
        {"all heights 0.0", {0.0, 0.0}, "1"},
        {"one height not 0.0", {0.0, 0.001}, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        json lambdas = json::array();
        for (size_t i = 0; i < c.heights.size(); ++i) {
            const std::string key = "l" + std::to_string(i);
            // Lambda is 0.5 throughout, so the heights alone decide the result.
            objects()[key] = {{"interface", "ILambdaH"}, {"Lambda", 0.5}, {"Height", c.heights[i]}};
            lambdas.push_back(key);
        }
        AddSegment("seg1", 11, 0, nullptr, lambdas);
        // This segment has no lambda values, yet the wall with heights 0.0 and 0.0 on the first
        // segment counts as cut away. A segment without values does not stand against the flag.
        AddSegment("seg2", 12, 2);
        AddWall("w1", 1, {"seg1", "seg2"});
        Export();
        EXPECT_EQ(Value("IWall", "KomplettWeggeschnitten"), c.expected);
        // A wall that is cut away still writes its lambda values, here two of them.
        EXPECT_EQ(CountElements(document, "ILambdaH"), static_cast<long>(c.heights.size()));
        TearDown();
    }
}

// The door's opening sense corrected by the contours of its two segments.
TEST_F(StoryContentsTest, DoorSenseIsInvertedOnlyFromAnOuterToAnInnerContour)
{
    struct Case {
        const char* name;
        json leftInner;  // null: the door has no left segment
        json rightInner;
        // Expected text of "OpenInwardsBereinigt". The host answers true for OpenInwards in each
        // case, so "0" means inverted and "1" means taken over.
        const char* openInwards; // "" when the corrected properties are missing
    };
    // Only the step from an outer contour on the left to an inner one on the right inverts the
    // sense; the opposite step, inner to outer, leaves it. With one segment there is nothing to
    // compare, and the corrected properties are not written.
    const Case cases[] = {
        {"outer left, inner right", false, true, "0"},
        {"inner left, inner right", true, true, "1"},
        {"outer left, outer right", false, false, "1"},
        {"inner left, outer right", true, false, "1"},
        {"one segment", nullptr, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Without a left segment this contour is still created, but the door does not lead to it,
        // so its flag has no effect.
        objects()["cl"] = {{"interface", "IContur"}, {"Inner", c.leftInner.is_null() ? false : bool(c.leftInner)}};
        objects()["cr"] = {{"interface", "IContur"}, {"Inner", bool(c.rightInner)}};
        AddSegment("sl", 21, 0);
        AddSegment("sr", 22, 2);
        // Set after AddSegment(), which replaces the whole object and would drop the entry.
        objects()["sl"]["Contur"] = "cl";
        objects()["sr"]["Contur"] = "cr";
        objects()["door"] = {{"interface", "IDoor"},
                           {"ID", 7},
                           {"OpenInwards", true},
                           {"HungLeft", true},
                           {"LeftSegment", c.leftInner.is_null() ? json(nullptr) : json("sl")},
                           {"RightSegment", "sr"},
                           {"Wall", "w1"}};
        AddWall("w1", 1, {"sl", "sr"});
        // Has to follow AddWall() for the same reason: that call writes the wall object anew,
        // without doors.
        objects()["w1"]["Doors"] = {"door"};
        Export();
        // The host's own answer stays as it is beside the corrected one, also in the case where
        // the two differ.
        EXPECT_EQ(Value("IDoor", "OpenInwards"), "1");
        EXPECT_EQ(Value("IDoor", "OpenInwardsBereinigt"), c.openInwards);
        // The hinge side is taken over as "1" even where the opening sense is inverted. It is
        // absent exactly when the corrected sense is.
        EXPECT_EQ(Value("IDoor", "HungLeftBereinigt"), *c.openInwards ? "1" : "");
        // The wall is written as its ID, 1, not as the key "w1".
        EXPECT_EQ(Value("IDoor", "Wall"), "1");
        // The ID stands as attribute and as element; the wall's children follow its properties.
        EXPECT_EQ(Value("IDoor", "ID"), "7");
        TearDown();
    }
}

// The story lists its outer segments and dormer walls before any of its walls writes itself,
// although walls come before contours in its children.
TEST_F(StoryContentsTest, IdListsAreCompleteBeforeTheWallsWriteAndGroupsKeepTheirOrder)
{
    // seg1 lies on the outer contour. seg2 lies on an inner contour and on one that is not inner
    // but names a room, so w2 has two chances to be taken for an outer wall wrongly.
    AddSegment("seg1", 11, 0);
    AddSegment("seg2", 12, 0);
    AddWall("w1", 1, {"seg1"});
    AddWall("w2", 2, {"seg2"});
    AddContur("inner", true, nullptr, {"seg2"});
    AddContur("outer", false, nullptr, {"seg1"});
    AddContur("roomed", false, "room", {"seg2"});
    objects()["room"] = {{"interface", "IRoom"}, {"ID", 90}};
    objects()["roof"] = {{"interface", "IRoof"}, {"Gauben", {"g1"}}};
    // The dormer names w2 as its right wall and leaves the other two null. That makes the second
    // wall a dormer wall and leaves the first as it is.
    objects()["g1"] = {{"interface", "IGaube"}, {"LeftWall", nullptr}, {"RightWall", "w2"}, {"FrontWall", nullptr}};
    objects()["s1"]["Roofs"] = {"roof"};
    objects()["vw"] = {{"interface", "IVirtualWall"}, {"ID", 5}};
    objects()["sup"] = {{"interface", "ISupport"}, {"ID", 6}};
    objects()["beam"] = {{"interface", "IUnterUeberZug"}, {"ID", 8}};
    objects()["c1"]["Story"] = nullptr;
    objects()["s1"]["Chimneys"] = {"c1"};
    objects()["s1"]["VirtualWalls"] = {"vw"};
    objects()["s1"]["Supports"] = {"sup"};
    objects()["s1"]["UnterUeberZuege"] = {"beam"};
    Export();
    EXPECT_EQ(Value("IWall", "Aussenwand", 0), "1");
    EXPECT_EQ(Value("IWall", "Aussenwand", 1), "0") << "an inner contour and one with a room are not outer";
    EXPECT_EQ(Value("IWall", "Gaubenwand", 0), "0");
    EXPECT_EQ(Value("IWall", "Gaubenwand", 1), "1");
    const std::vector<std::string> names = ChildNames(FindElement(document, "IStory"));
    // The outer contour also gives the generated slab, between beams and chimneys.
    EXPECT_EQ(std::vector<std::string>(names.end() - 10, names.end()),
              (std::vector<std::string>{"IWall", "IWall", "ISupport", "IUnterUeberZug", "IAutoCeiling", "IChimney",
                                        "IVirtualWall", "IContur", "IContur", "IContur"}));
    EXPECT_EQ(CountElements(document, "IContur"), 3);
    // Index 2 is the contour added last, "roomed". It writes the room and the segment as IDs, 90
    // and 12, and not as nested elements.
    EXPECT_EQ(Element("IContur", 2), "IContur(Inner=0 RoomReferenceID=90 WallSegmentList(WallSegmentReference("
                                     "WallSegmentReferenceID=12)))");
    // Beams, virtual walls and contours are exported without a log line: 2 buildings, 6 stories,
    // the roof, its dormer, 2 walls, the support, the slab, the chimney and the dwelling have one each.
    EXPECT_EQ(std::count(context.log.begin(), context.log.end(), "Exportiere Wand - erfolgreich"), 2);
    EXPECT_TRUE(context.LogHas("Exportiere Stütze - erfolgreich"));
    EXPECT_EQ(context.log.size(), 16u) << context.LogText();
}

TEST_F(StoryContentsTest, StoryAccessorsAnswerMinusOneOutsideTheLists)
{
    // No host object stands behind this story and nothing has filled its lists. An empty list has
    // the upper bound -1, and the indexes 0 and -1 both lie outside it.
    CKtStory story(IStory(), &document, &root);
    EXPECT_EQ(story.GetOuterSegmentIDUpperBound(), -1);
    EXPECT_EQ(story.GetGaubeWallIDUpperBound(), -1);
    EXPECT_EQ(story.GetOuterSegmentID(0), -1);
    EXPECT_EQ(story.GetGaubeWallID(-1), -1);
}

TEST_F(StoryContentsTest, WindowMacroNameTextureNamesAndRevealsWithoutPolygons)
{
    // The reveal call succeeds with two null polygons and the depths 17.5 and 11.5, so the depths
    // must appear without polygons. Texture names are asked for by an index that starts at 0,
    // "Rahmen" then "Glas"; the empty default would show an index beyond these.
    objects()["win"] = {{"interface", "IWindow"},
                        {"ID", 31},
                        {"MacroWindow", true},
                        {"MacroText", {{"fail", "kein Makro"}}},
                        {"TextureCount", 2},
                        {"TextureName", {{"result", ""}, {"cases", {{{"args", {0}}, {"result", "Rahmen"}}, {{"args", {1}}, {"result", "Glas"}}}}}},
                        {"GetPolygons", {{"result", true}, {"out", {nullptr, nullptr, 17.5, 11.5}}}},
                        {"GetPosition", {{"result", false}, {"out", {1.0, 2.0}}}}};
    objects()["win2"] = {{"interface", "IWindow"}, {"ID", 32}, {"MacroWindow", true}, {"MacroText", {65, 35, 66}}};
    AddWall("w1", 1, json::array());
    objects()["w1"]["Windows"] = {"win", "win2"};
    Export();
    const std::string window = Element("IWindow");
    // The closing bracket after "MacroName()" is part of the check. The macro text that cannot be
    // read leaves an empty name, and the element ends there, whereas the second window goes on
    // with its ID.
    EXPECT_NE(window.find("TextureNames(Texture(TextureName=Rahmen) Texture(TextureName=Glas)) LeftDepth=17.500000 "
                          "RightDepth=11.500000 MacroName())"),
              std::string::npos)
        << window;
    EXPECT_TRUE(Element("IWindow", 1).ends_with("MacroName=MW ID=32)")) << Element("IWindow", 1);
    // The window whose macro text cannot be read is written all the same.
    EXPECT_EQ(std::count(context.log.begin(), context.log.end(), "Exportiere Fenster - erfolgreich"), 2);
}

TEST_F(StoryContentsTest, BeamWritesEachColourTwiceAndSupportEndsWithoutPosition)
{
    // Both numbers of a beam segment appear under the same element name, first LinienFarbe and
    // then LinienWert: 1 and 11 for segment 1. Segment 4 has only the second set and gives 0 and
    // 44. Value() would find the first of the two only, so the whole outline is compared.
    objects()["beam"] = {{"interface", "IUnterUeberZug"},
                         {"ID", 8},
                         {"Seg1LinienFarbe", 1},
                         {"Seg1LinienWert", 11},
                         {"Seg4LinienWert", 44},
                         {"GetPosition", {{"result", true}, {"out", {1, 2, 3, 4, 5, 6, 7, 8}}}}};
    // No position is given for the support, so its texture is the last thing it writes. The
    // expected text ends with the brackets that close the texture and the support.
    objects()["sup"] = {{"interface", "ISupport"}, {"ID", 6}, {"Texture", "tex1"}};
    objects()["s1"]["UnterUeberZuege"] = {"beam"};
    objects()["s1"]["Supports"] = {"sup"};
    Export();
    EXPECT_EQ(Element("IUnterUeberZug"),
              "IUnterUeberZug[ID=8](Height=0.000000 Lenght=0.000000 Schraffur=0 SchraffurFarbe=0 Seg1LinienFarbe=1 "
              "Seg1LinienFarbe=11 Seg2LinienFarbe=0 Seg2LinienFarbe=0 Seg3LinienFarbe=0 Seg3LinienFarbe=0 "
              "Seg4LinienFarbe=0 Seg4LinienFarbe=44 Thickness=0.000000 Ueberzug=0 PosX1=1.000000 PosY1=2.000000 "
              "PosX2=3.000000 PosY2=4.000000 PosX3=5.000000 PosY3=6.000000 PosX4=7.000000 PosY4=8.000000)");
    EXPECT_TRUE(Element("ISupport").ends_with("Name=ziegel.bmp UseOriginalSize=0 UseTexture=1 Width=0.000000 "
                                              "xRaport=0.000000 yRaport=0.000000)))"))
        << Element("ISupport");
}

TEST_F(StoryContentsTest, HoleWritesItsOutlineLastAndSkipsPointsWithoutInterface)
{
    objects()["p1"] = {{"interface", "IPoint2D"}, {"x", 1.5}, {"y", -2.0}};
    // The same point is listed twice with a null between them. The null is dropped while the
    // repeated point is kept, which leaves two points.
    objects()["poly"] = {{"interface", "IPolygon2D"}, {"Closed", true}, {"Points", {"p1", nullptr, "p1"}}};
    objects()["hole"] = {{"interface", "IHole"},
                         {"ID", 4},
                         {"Polygon", "poly"},
                         {"Texture", "tex1"},
                         {"GetPolygons", {{"result", true}, {"out", {{"p1"}, nullptr, 2.0, 3.0}}}}};
    AddWall("w1", 1, json::array());
    objects()["w1"]["Holes"] = {"hole"};
    Export();
    const std::vector<std::string> names = ChildNames(FindElement(document, "IHole"));
    // The left polygon is there and the right one is null, so "LeftPolygon" has no counterpart,
    // although both depths are written. The hole must have at least five children for this range.
    EXPECT_EQ(std::vector<std::string>(names.end() - 5, names.end()),
              (std::vector<std::string>{"LeftPolygon", "LeftDepth", "RightDepth", "Texture", "Polygon"}));
    EXPECT_EQ(Outline(FindElement(document, "Polygon")),
              "Polygon(IPolygon2D(BackColor=0 BackStyle=0 BorderColor=0 BorderStyle=0 BorderWidth=0.000000 Closed=1 "
              "DrawMode=0 FillColor=0 FillStyle=0 Points(IPoint2D(x=1.500000 y=-2.000000) "
              "IPoint2D(x=1.500000 y=-2.000000))))");
}

TEST_F(StoryContentsTest, PolygonWithHolesSkipsMissingContoursButCountsThem)
{
    objects()["p1"] = {{"interface", "IPoint2D"}, {"x", 1.5}, {"y", -2.0}};
    // Holes are asked for from 1 on: number 1 answers null and number 2 a contour of one point.
    // The element therefore says NumberOfHoles=2 but contains one "Hole", and the null outer
    // contour gives no element.
    objects()["pwh"] = {{"interface", "IPoly2DWithHoles"},
                        {"NumberOfHoles", 2},
                        {"OuterContour", nullptr},
                        {"Hole", {{"result", nullptr}, {"cases", {{{"args", {2}}, {"result", {"p1"}}}}}}}};
    objects()["pl"] = {{"interface", "IPlatform"}, {"GetPolygonsWithHoles", {"pwh"}}};
    objects()["s1"]["Platforms"] = {"pl"};
    // Only serves the project and exports nothing. The test fetches the host objects itself and
    // drives the writer classes directly, so the root holds just what they write.
    Serve(project);
    IKelto kelto;
    // With FALSE the wrapper does not release the pointer when it goes out of scope. The reference
    // stays with `application`, which must outlive `kelto`.
    kelto.AttachDispatch(application.m_lpDispatch, FALSE);
    // The host's collections count from 1, so this is the first landing of the first story of the
    // first building.
    IPlatform platform = kelto.GetBuildings().Item(1).GetStories().Item(1).Platforms().Item(1);
    IPoly2DWithHoles host = platform.GetPolygonsWithHoles(0.02f, 0.02f).Item(1);
    CKtPoly2DWithHoles polygon(host, &document, &root);
    // The element has to exist before its properties can be written into it. The result 0 shows
    // that a null outer contour and a null hole are no failure.
    polygon.CreateElement();
    EXPECT_EQ(polygon.WriteProperties(), 0);
    // This point is made from coordinates instead of a host object and must give the same outline
    // as the point inside the hole.
    CKtPoint2D point(1.5f, -2.0f, &document, &root);
    point.CreateElement();
    point.WriteProperties();
    EXPECT_EQ(Outline(root), "KeltoDataExchange(IPoly2DWithHoles(NumberOfHoles=2 Hole(IPoint2D(x=1.500000 "
                             "y=-2.000000))) IPoint2D(x=1.500000 y=-2.000000))");
}

} // namespace

// The room's centre: the mean of the start points of the first inner contour naming the room,
// over the segments whose position is read; nothing without such a position.
TEST_F(StoryContentsTest, RoomCentreFromTheStartPointsOfItsInnerContour)
{
    struct Case {
        const char* name;
        json conturs;      // the room's contours, of c_other (inner, other room), c_null (inner, no
                           // room), c_outer (not inner, this room), c_own (inner, this room)
        json ownSegments;  // the segments of c_own
        const char* centre; // "x y", "" none
    };
    // The first two numbers are the start point, the last two the end. The starts (0,0) and
    // (100,50) have the mean (50,25); the end points do not enter.
    const json read0 = {{"result", true}, {"out", {0.0, 0.0, 100.0, 0.0}}};
    const json read1 = {{"result", true}, {"out", {100.0, 50.0, 0.0, 0.0}}};
    // The call answers false but fills in 7.0 all the same. If these values were used, the mean x
    // of the second case would be (0 + 7 + 100) / 3, about 35.67, instead of 50.
    const json unread = {{"result", false}, {"out", {7.0, 7.0, 7.0, 7.0}}};
    // Unlike an answer of false, a call that fails drops the centre as a whole, even though the
    // segment before it was read.
    const json failing = {{"fail", "Position nicht lesbar"}};
    const Case cases[] = {
        {"two segments", {"c_own"}, {read0, read1}, "50.000000 25.000000"},
        {"an unread position is left out", {"c_own"}, {read0, unread, read1}, "50.000000 25.000000"},
        {"no position read", {"c_own"}, {unread}, ""},
        {"contour without segments", {"c_own"}, json::array(), ""},
        {"no inner contour of the room", {"c_outer"}, {read0}, ""},
        {"other room and no room are skipped", {"c_other", "c_null", "c_own"}, {read1}, "100.000000 50.000000"},
        {"a failing position gives no centre", {"c_own"}, {read0, failing}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        json segmentKeys = json::array();
        for (size_t i = 0; i < c.ownSegments.size(); ++i) {
            const std::string key = "rs" + std::to_string(i);
            objects()[key] = {{"interface", "IWallSegment"}, {"ID", 50 + i}, {"GetPosition", c.ownSegments[i]}};
            segmentKeys.push_back(key);
        }
        objects()["other"] = {{"interface", "IRoom"}, {"ID", 8}};
        // The segment of the contours that must be passed over starts at (0,0). In the case that
        // lists them before "c_own", taking one of them would give "0.000000 0.000000" instead of
        // "100.000000 50.000000".
        objects()["rsx"] = {{"interface", "IWallSegment"}, {"ID", 49}, {"GetPosition", read0}};
        objects()["c_other"] = {{"interface", "IContur"}, {"Inner", true}, {"Room", "other"}, {"WallSegments", {"rsx"}}};
        objects()["c_null"] = {{"interface", "IContur"}, {"Inner", true}, {"Room", nullptr}, {"WallSegments", {"rsx"}}};
        objects()["c_outer"] = {{"interface", "IContur"}, {"Inner", false}, {"Room", "r1"}, {"WallSegments", {"rsx"}}};
        objects()["c_own"] = {{"interface", "IContur"}, {"Inner", true}, {"Room", "r1"}, {"WallSegments", segmentKeys}};
        objects()["r1"] = {{"interface", "IRoom"}, {"ID", 7}, {"Conturs", c.conturs}};
        objects()["s1"]["Rooms"] = {"r1"};
        Export();
        // Asks for the element first, because joining two empty values would give a single blank
        // and not the "" that the table expects.
        const std::string centre = Has("IRoom", "SchwerpunktX") ? Value("IRoom", "SchwerpunktX") + " " +
                                                                     Value("IRoom", "SchwerpunktY")
                                                               : "";
        EXPECT_EQ(centre, c.centre);
        EXPECT_EQ(Has("IRoom", "SchwerpunktX"), Has("IRoom", "SchwerpunktY"));
        // Without a centre, and also after a failing position, the room still writes its other
        // properties.
        EXPECT_TRUE(Has("IRoom", "HatchColor")) << Element("IRoom");
    }
}

// A font getter that fails leaves out just its value, a font that is no font object leaves out the
// "IFont" element, which comes last. (The DIN 277 areas by host version are checked end to end.)
TEST_F(StoryContentsTest, RoomFontGetters)
{
    struct Case {
        const char* name;
        json font; // the room's "Font"
        const char* fontOutline;
    };
    // The size is a currency value, a 64-bit integer in units of 1/10000, written as its high and
    // low halves. 12.5 becomes 125000, which fits into the low half and leaves the high half 0.
    const json complete = {{"interface", "IFont"}, {"Name", "Arial"}, {"Size", 12.5}, {"Bold", true},
                           {"Italic", false},      {"Weight", 700},   {"Charset", 2}, {"Underline", true},
                           {"StrikeThrough", false}};
    // Three getters fail and four elements go, because the size alone accounts for both SizeHi and
    // SizeLo.
    json failing = complete;
    failing["Italic"] = {{"fail", true}};
    failing["Name"] = {{"fail", true}};
    failing["Size"] = {{"fail", true}};
    // -1.0 is -10000 in units of 1/10000. The sign fills the high half, which is -1, and the low
    // half reads -10000 as a signed number.
    json negative = complete;
    negative["Size"] = -1.0;
    const Case cases[] = {
        {"complete", complete,
         "IFont(Bold=1 Charset=2 Italic=0 Name=Arial SizeHi=0 SizeLo=125000 StrikeThrough=0 Underline=1 Weight=700)"},
        {"failing getters", failing, "IFont(Bold=1 Charset=2 StrikeThrough=0 Underline=1 Weight=700)"},
        {"negative size", negative,
         "IFont(Bold=1 Charset=2 Italic=0 Name=Arial SizeHi=-1 SizeLo=-10000 StrikeThrough=0 Underline=1 Weight=700)"},
        {"no font object", 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // A font object is stored under its own key and the room refers to it. The number 5 goes
        // into the room directly, as a value that is no object.
        if (c.font.is_object())
            objects()["font"] = c.font;
        objects()["r1"] = {{"interface", "IRoom"}, {"ID", 7}, {"Font", c.font.is_object() ? json("font") : c.font}};
        objects()["s1"]["Rooms"] = {"r1"};
        Export();
        const std::vector<std::string> names = ChildNames(FindElement(document, "IRoom"));
        // names.back() below needs at least one child. A failed assertion leaves the whole test,
        // not just this case.
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.back() == "IFont", *c.fontOutline != '\0');
        if (*c.fontOutline) {
            EXPECT_EQ(Element("IFont"), c.fontOutline);
        }
    }
}

TEST(PolygonsOverlapTest, OutlinesOverlapWhenTheyShareAnArea)
{
    using Corners = std::vector<PolyPoint>;
    const Corners square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case {
        const char* name;
        Corners first;
        Corners second;
        bool overlap;
    };
    // "inside" and "around" have no crossing edges, so one outline must be found within the other,
    // whichever is passed first. In "boxes overlap" the first triangle ends at x + y = 10 while
    // the second starts at 9 + 9 = 18, although their bounding boxes share the corner at (9,9).
    // The two corners lie inside the square but enclose no area.
    const Case cases[] = {
        {"crossing", square, {{5, 5}, {15, 5}, {15, 15}, {5, 15}}, true},
        {"inside", square, {{2, 2}, {4, 2}, {4, 4}}, true},
        {"around", {{2, 2}, {4, 2}, {4, 4}}, square, true},
        {"apart", square, {{20, 20}, {30, 20}, {30, 30}}, false},
        {"boxes overlap, shapes apart", {{0, 0}, {10, 0}, {0, 10}}, {{9, 9}, {10, 9}, {10, 10}}, false},
        {"two corners", square, {{1, 1}, {5, 5}}, false},
        {"no corners", Corners{}, square, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PolygonsOverlap(c.first, c.second), c.overlap);
    }
}

// A generated slab takes the story's openings that overlap its outline: the outline runs through
// the start points that are read; an opening without outline or of two points is skipped, and
// without the story's ceilings collection there are none.
TEST_F(StoryContentsTest, GeneratedSlabTakesTheOverlappingOpeningsOfItsStory)
{
    const auto position = [](double x, double y) { return json{{"result", true}, {"out", {x, y, 0.0, 0.0}}}; };
    // Creates the point and returns its key, so the calls can stand inside the list of an
    // opening's points.
    const auto point = [this](const std::string& key, double x, double y) {
        objects()[key] = {{"interface", "IPoint2D"}, {"x", x}, {"y", y}};
        return key;
    };
    for (const bool ceilings : {true, false}) {
        SCOPED_TRACE(ceilings ? "with ceilings" : "ceilings not valid");
        SetUp();
        objects()["w1"] = {{"interface", "IWall"}, {"ID", 1}, {"Story", "s1"}};
        // The second segment's position is not read, so the outline is the triangle (0,0),
        // (100,0), (100,100).
        const json positions[] = {position(0, 0), {{"result", false}}, position(100, 0), position(100, 100)};
        json keys = json::array();
        for (int i = 0; i < 4; ++i) {
            const std::string key = "sg" + std::to_string(i);
            // The third segment has no wall but still contributes its start (100,0). Without that
            // corner two points would be left, and no opening could overlap the slab.
            objects()[key] = {{"interface", "IWallSegment"}, {"ID", 10 + i}, {"Wall", i == 2 ? json(nullptr) : json("w1")},
                              {"GetPosition", positions[i]}};
            keys.push_back(key);
        }
        AddContur("outer", false, nullptr, keys);
        const auto opening = [&](const std::string& key, int id, json points) {
            objects()[key + "p"] = {{"interface", "IPolygon2D"}, {"Points", points}};
            objects()[key] = {{"interface", "IAutoCeilingOpening"}, {"ID", id}, {"Polygon", key + "p"}};
            return key;
        };
        // Below the diagonal from (0,0) to (100,100) lies the slab; above it nothing.
        objects()["s1"]["CeilingOpenings"] = {
            opening("in", 1, {point("i1", 60, 10), point("i2", 90, 10), point("i3", 90, 40)}),
            opening("above", 2, {point("a1", 10, 60), point("a2", 10, 90), point("a3", 40, 90)}),
            opening("two", 3, {point("t1", 60, 10), point("t2", 90, 40)}),
            opening("none", 4, json::array())};
        // An empty collection is still a valid one, while null is not. The openings stay listed in
        // both runs, so the ceilings alone decide whether opening 1 is taken.
        objects()["s1"]["Ceilings"] = ceilings ? json::array() : json(nullptr);
        Export();
        const std::string slab = Element("IAutoCeiling");
        EXPECT_EQ(slab.find("IAutoCeilingOpening[ID=1]") != std::string::npos, ceilings) << slab;
        for (const char* id : {"ID=2", "ID=3", "ID=4"})
            EXPECT_EQ(slab.find(std::string("IAutoCeilingOpening[") + id + "]"), std::string::npos) << slab;
        // Neither the openings that are skipped nor the ceilings collection that is not valid may
        // be logged as a failure.
        for (const std::string& line : context.log)
            EXPECT_EQ(line.find("fehlgeschlagen"), std::string::npos) << line;
    }
}

// An item of the plan drawing objects becomes the first kind it answers, in the order shape,
// line, polygon, label; an item answering none is left out.
TEST_F(StoryContentsTest, DrawingObjectsTakeTheFirstKindTheyAnswer)
{
    struct Case {
        const char* name;
        const char* iface;
        json further;
        const char* element; // "" none
    };
    // The kind is not decided by the item's own interface: a polygon that also answers as a line
    // becomes an ILine, because line is tried before polygon.
    const Case cases[] = {
        {"line that is also a shape", "ILine", {"IShape"}, "IShape"},
        {"label that is also a line", "ILabel", {"ILine"}, "ILine"},
        {"label that is also a polygon", "ILabel", {"IPolygon2D"}, "IPolygon2D"},
        {"polygon that is also a line", "IPolygon2D", {"ILine"}, "ILine"},
        {"label", "ILabel", json::array(), "ILabel"},
        {"none of them", "IPoint2D", {"IWall"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        objects()["item"] = {{"interface", c.iface}, {"alsoInterfaces", c.further}};
        // The null in front must be passed over without ending the list.
        objects()["s1"]["DrawingObjects"] = {nullptr, "item"};
        Export();
        const std::vector<std::string> names = ChildNames(FindElement(document, "IStory"));
        const std::string last = names.empty() ? "" : names.back();
        // Drawing objects are the last children of the story. When none is written, the last child
        // is therefore the final one of the story's own properties.
        EXPECT_EQ(last, *c.element ? c.element : "BuildingReferenceID") << c.name;
    }
}

// Labelings of the project stand under the story they name (by its ID); one without position
// ends with its font, one without story is left out.
TEST_F(StoryContentsTest, LabelingsStandUnderTheirStory)
{
    objects()["font"] = {{"interface", "IFont"}, {"Name", "Arial"}};
    objects()["l1"] = {{"interface", "ILabeling"}, {"ID", 1}, {"Text", "a"}, {"Story", "s1"}, {"Font", "font"},
                       {"GetPosition", {{"result", true}, {"out", {1.5, 2.5}}}}};
    objects()["l2"] = {{"interface", "ILabeling"}, {"ID", 2}, {"Story", "s1"}, {"Font", "font"},
                       {"GetPosition", {{"result", false}, {"out", {1.5, 2.5}}}}};
    objects()["l3"] = {{"interface", "ILabeling"}, {"ID", 3}, {"Story", nullptr}};
    // l3 has no story and the third entry is null, so l1 and l2 become the elements 0 and 1.
    objects()["kelto"]["Labelings"] = {"l3", "l1", nullptr, "l2"};
    Export();
    EXPECT_EQ(CountElements(document, "ILabeling"), 2);
    EXPECT_EQ(Element("ILabeling", 0), "ILabeling[ID=1](Angle=0.000000 Color=0 Text=a StoryReference=101 IFont(Bold=0 Charset=0 "
                                           "Italic=0 Name=Arial SizeHi=0 SizeLo=0 StrikeThrough=0 Underline=0 "
                                           "Weight=0) PosX=1.500000 PosY=2.500000)");
    // l2 answers its position with false, so the values 1.5 and 2.5 must not appear and nothing
    // follows the font.
    const std::vector<std::string> second = ChildNames(FindElement(document, "ILabeling", 1));
    EXPECT_EQ(second.back(), "IFont");
}

// A group that holds itself is written once: where it meets itself again among its members it is
// left out (a cycle); a matrix of fewer than 16 values and a bounding box the host does not give
// are left out.
TEST_F(StoryContentsTest, GroupCyclesEndAndShortMatricesAreLeftOut)
{
    // The 16 values stand row by row, four to a row. The entries 5, 6 and 7 at the positions 12 to
    // 14, counted from 0, are therefore M41, M42 and M43.
    const json identity = {1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 5.0, 6.0, 7.0, 1.0};
    json twelve = identity;
    // Takes away the last row and leaves 12 values. The host call still succeeds, so it is the
    // number of values that keeps this matrix out.
    twelve.erase(twelve.begin() + 12, twelve.end());
    // The group lists its own key among its members. Without an end to the cycle the export would
    // descend into it again and again.
    objects()["loop"] = {{"interface", "IObject3D"},
                         {"ID", 1},
                         {"Group", true},
                         {"SubObjects", {"loop"}},
                         {"BoundingBox", {{"result", false}}},
                         {"ModelToGroupTransformation", {{"result", true}, {"out", {{{"values", identity}}}}}},
                         {"ModelToWorldTransformation", {{"result", true}, {"out", {{{"values", twelve}}}}}}};
    objects()["s1"]["Objects"] = {"loop"};
    Export();
    EXPECT_EQ(CountElements(document, "IObject3D"), 1);
    EXPECT_EQ(CountElements(document, "BoundingBox"), 0);
    EXPECT_EQ(CountElements(document, "ModelToWorldTransformation"), 0);
    const std::string first = Element("ModelToGroupTransformation");
    EXPECT_NE(first.find("M11=1.000000 M12=0.000000"), std::string::npos) << first;
    // The closing bracket after M44 shows that the matrix ends with its sixteenth value.
    EXPECT_NE(first.find("M41=5.000000 M42=6.000000 M43=7.000000 M44=1.000000)"), std::string::npos) << first;
}

// The heights of a roof construction start from the first z read, whatever its sign.
TEST(RoofHeightsTest, HighestAndLowestFromTheFirstZRead)
{
    struct Case {
        const char* name;
        std::vector<float> z;
        float highest;
        float lowest;
    };
    // A range that started from 0 would give 0 instead of 300 as the lowest of 520, 350 and 300.
    // Only when no z has been read are both ends 0.
    const Case cases[] = {
        {"none read", {}, 0.0f, 0.0f},
        {"one", {350.0f}, 350.0f, 350.0f},
        {"all above 0", {520.0f, 350.0f, 300.0f}, 520.0f, 300.0f},
        {"rising", {100.0f, 200.0f}, 200.0f, 100.0f},
        {"below 0", {-5.0f, 10.0f, -20.0f}, 10.0f, -20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new range for each case, since the first value added sets both ends.
        CKtHeightRange heights;
        for (const float z : c.z)
            heights.Add(z);
        EXPECT_EQ(heights.Highest(), c.highest);
        EXPECT_EQ(heights.Lowest(), c.lowest);
    }
}

// The three texture lists: the roof's "Texturen" is always there, with "Texture" entries; the roof
// window's "TextureNames" holds "Texture" entries and the dormer's "Item" entries, both only with
// textures.
TEST_F(StoryContentsTest, RoofRoofWindowAndDormerTextureLists)
{
    for (const int count : {0, 2}) {
        SCOPED_TRACE(count);
        SetUp();
        // Index 0 falls to the default "t" and index 1 answers "u", so the written order shows
        // that the indexes run from 0 to count - 1.
        const json names = {{"result", "t"}, {"cases", {{{"args", {1}}, {"result", "u"}}}}};
        objects()["rw"] = {{"interface", "IRoofWindow"}, {"ID", 3}, {"TextureCount", count}, {"TextureName", names}};
        objects()["ga"] = {{"interface", "IGaube"}, {"ID", 4}, {"TextureCount", count}, {"TextureName", names}};
        objects()["roof"] = {{"interface", "IRoof"}, {"ID", 2}, {"TextureCount", count}, {"TextureName", names},
                             {"RoofWindows", {nullptr, "rw"}}, {"Gauben", {"ga"}}};
        objects()["s1"]["Roofs"] = {"roof"};
        Export();
        const std::string roof = count ? "Texturen(Texture(TextureName=t) Texture(TextureName=u))" : "Texturen()";
        EXPECT_NE(Element("IRoof").find(roof), std::string::npos) << Element("IRoof");
        // With no textures the roof keeps an empty "Texturen", while the window and the dormer
        // leave their list out altogether.
        EXPECT_EQ(Has("IRoofWindow", "TextureNames"), count > 0);
        EXPECT_EQ(Has("IGaube", "TextureNames"), count > 0);
        if (count > 0) {
            EXPECT_NE(Element("IRoofWindow").find("TextureNames(Texture(TextureName=t) Texture(TextureName=u))"),
                      std::string::npos);
            EXPECT_NE(Element("IGaube").find("TextureNames(Item(TextureName=t) Item(TextureName=u))"),
                      std::string::npos);
        }
        EXPECT_EQ(CountElements(document, "IRoofWindow"), 1) << "the null roof window is skipped";
    }
}

// The dimension's display flags are BOOL values: any non-zero value is 1, also -1; flags that the
// host leaves untouched are 0.
TEST_F(StoryContentsTest, DimensionDisplayFlagsAreNormalised)
{
    struct Case {
        const char* name;
        json flags; // the answer of the flags method; null: none given
        const char* written;
    };
    // The values 2 and -1 must both come out as "1"; written as they are, they would show up as
    // such. The last case gives the method no answer at all.
    const Case cases[] = {
        {"true, false, true", {{"out", {true, false, true}}}, "1 0 1"},
        {"2, 0, -1", {{"out", {2, 0, -1}}}, "1 0 1"},
        {"-1, 1, 0", {{"out", {-1, 1, 0}}}, "1 1 0"},
        {"untouched", nullptr, "0 0 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The plane call fills three values, and the third, 2.5, is the one written as
        // "Distance2Origin".
        objects()["dim"] = {{"interface", "IDimension"}, {"ID", 5}, {"Story", "s1"},
                            {"GetPlane", {{"out", {0.0, 1.0, 2.5}}}}};
        // Leaves the method out of the object when the case has no flags, so the variables passed
        // to the host keep what they held before the call.
        if (!c.flags.is_null())
            objects()["dim"]["GetDisplayFlags"] = c.flags;
        objects()["kelto"]["Dimensions"] = {"dim"};
        Export();
        EXPECT_EQ(Value("IDimension", "ArchitektengerechtImmerOhneCM") + " " + Value("IDimension", "OhneMasseinheit") +
                      " " + Value("IDimension", "MitHoehen"),
                  c.written);
        EXPECT_EQ(Value("IDimension", "Distance2Origin"), "2.500000") << Element("IDimension");
    }
}

// What the stair classes write: a complete staircase with its spiral construction inside it, one
// without construction (no lengths, no floor polygon, no textures, no story), one whose
// construction fails after its first members (the staircase goes on); a landing whose outline has
// two holes, the first null, and a landing without outlines.
TEST_F(StoryContentsTest, StaircasesLandingsAndSpiralConstructions)
{
    using Names = std::vector<std::string>;
    // The members that each of the three staircases writes, in this order, whatever its host
    // object answers. The optional ones are appended for each case below.
    const Names stairMembers = {"AuftrittsBreite", "GelaenderHoeheLinks", "GelaenderHoeheRechts", "GelaenderLaengeLinks",
                                "GelaenderLaengeRechts", "Hoehe", "LaufbreiteAussen", "LaufLaenge", "LaufPlattenDicke",
                                "Steigung", "TextureCount", "Type", "Name", "X1", "Y1", "X2", "Y2", "X3", "Y3"};
    // The order matters beyond the comparison. "Hoehe" is the fourteenth name, so the construction
    // that fails there is expected to have exactly the first 13. A member added before it changes
    // that number.
    const Names wendelMembers = {
        "Achslage", "AnzahlSteigungen", "AuftrittsBreite", "Bauart", "FusslaufBreite", "FusslaufDicke", "GelaendeBauart",
        "HandlaufBreite", "HandlaufDicke", "HandlaufDurchmesser", "HandlaufHoehe", "HandlaufMitKnicken",
        "HandlaufQuerschnitt", "Hoehe", "LaufBreiteAussen", "LaufLaenge", "MaximaleAuslenkungLinks",
        "MaximaleAuslenkungRechts", "MitSetzStufen", "MittlererFusslaufAbstand", "NiveauAmAntritt", "PfostenBreite",
        "PfostenDicke", "PfostenLaenge", "PfostenObjektName", "PfostenQuerschnitt", "SchrittMassOptimieren",
        "StabBreite", "StabDicke", "StabDurchmesser", "StabMaximalerAbstand", "StabQuerschnitt", "WinkelAmAntritt",
        "WinkelAmAustritt"};
    const Names platformMembers = {"BorderColor", "BorderStyle", "FaceAngle", "FillColor", "FillStyle", "Height",
                                   "HeightAboveGround", "Inclination", "InclineHoles", "ScaleFactor"};
    // Takes the first list by value, so the shared lists stay unchanged from case to case.
    const auto with = [](Names names, const Names& more) {
        names.insert(names.end(), more.begin(), more.end());
        return names;
    };
    objects()["p1"] = {{"interface", "IPoint2D"}, {"x", 1.0}, {"y", 2.0}};
    objects()["p2"] = {{"interface", "IPoint2D"}, {"x", 3.0}, {"y", 4.0}};
    objects()["wendel"] = {{"interface", "IPolygonWendelConstruction"}, {"PfostenObjektName", "Pfosten rund"},
                           {"Polygon", {{"result", {"p1", nullptr, "p2"}}}}};
    // Fails at "Hoehe", after 13 members have been written. They stay in the document.
    objects()["broken"] = {{"interface", "IPolygonWendelConstruction"}, {"Hoehe", {{"fail", "Höhe nicht lesbar"}}}};
    objects()["complete"] = {{"interface", "IStairCase"},
                             {"Name", "Podesttreppe"},
                             {"Story", "s1"},
                             {"GetLengths", {{"result", true}, {"out", {350.0, 330.0}}}},
                             {"GetStepLengthSum", {{"result", true}, {"out", {432.0}}}},
                             {"TextureCount", 2},
                             {"TextureName", {{"result", "Buche"}, {"cases", {{{"args", {1}}, {"result", "Eiche"}}}}}},
                             {"GetFloorPolygon", {{"result", {"p1", nullptr, "p2"}}}},
                             {"Construction", "wendel"}};
    // The calls for the lengths and the step sum answer false but fill in values. None of the
    // three numbers may be written.
    objects()["bare"] = {{"interface", "IStairCase"},
                         {"GetLengths", {{"result", false}, {"out", {1.0, 2.0}}}},
                         {"GetStepLengthSum", {{"result", false}, {"out", {3.0}}}},
                         {"GetFloorPolygon", {{"result", nullptr}}},
                         {"Construction", nullptr}};
    objects()["failing"] = {{"interface", "IStairCase"}, {"GetFloorPolygon", {{"result", nullptr}}}, {"Construction", "broken"}};
    // Only hole 2 has a contour. The landing therefore writes one "Hole" but still counts two.
    objects()["outline"] = {{"interface", "IPoly2DWithHoles"},
                            {"NumberOfHoles", 2},
                            {"OuterContour", {"p1", "p2"}},
                            {"Hole", {{"result", nullptr}, {"cases", {{{"args", {2}}, {"result", {"p2"}}}}}}}};
    objects()["landing"] = {{"interface", "IPlatform"}, {"ID", 1401}, {"Story", "s1"},
                            {"GetPolygonsWithHoles", {{"result", {"outline", nullptr}}}}};
    objects()["plain"] = {{"interface", "IPlatform"}, {"ID", 1402}, {"GetPolygonsWithHoles", {{"result", nullptr}}}};
    // The null between the staircases takes no place among the elements: "complete", "bare" and
    // "failing" have the indexes 0, 1 and 2.
    objects()["s1"]["StairCases"] = {"complete", nullptr, "bare", "failing"};
    objects()["s1"]["Platforms"] = {"landing", "plain"};
    Export();

    struct Case {
        const char* kind;
        long index;
        Names children;
    };
    const Case cases[] = {
        {"IStairCase", 0, with(stairMembers, {"StoryReferenceID", "LeftLenght", "RightLenght", "StepLenghtSum",
                                              "TextureNameList", "FloorPolygon", "IPolygonWendelConstruction"})},
        {"IPolygonWendelConstruction", 0, with(wendelMembers, {"Polygon"})},
        {"IStairCase", 1, with(stairMembers, {"TextureNameList"})},
        {"IStairCase", 2, with(stairMembers, {"TextureNameList", "IPolygonWendelConstruction"})},
        {"IPolygonWendelConstruction", 1, Names(wendelMembers.begin(), wendelMembers.begin() + 13)},
        {"IPlatform", 0, with(platformMembers, {"StoryReferenceID", "IPoly2DWithHoles"})},
        {"IPlatform", 1, platformMembers},
        {"IPoly2DWithHoles", 0, {"NumberOfHoles", "OuterContour", "Hole"}},
    };
    // Whole lists are compared, so a child that is added, left out or out of order makes its case
    // fail.
    for (const Case& c : cases)
        EXPECT_EQ(ChildNames(FindElement(document, c.kind, c.index)), c.children) << c.kind << " " << c.index;

    const std::string complete = Element("IStairCase");
    EXPECT_NE(complete.find("LeftLenght=350.000000 RightLenght=330.000000 StepLenghtSum=432.000000 "
                            "TextureNameList(Texture(TextureName=Buche) Texture(TextureName=Eiche)) "
                            "FloorPolygon(IPoint2D(x=1.000000 y=2.000000) IPoint2D(x=3.000000 y=4.000000)) "
                            "IPolygonWendelConstruction("),
              std::string::npos)
        << complete;
    EXPECT_EQ(complete.find("IStairCase[ID="), std::string::npos) << "a staircase has no ID attribute";
    // The spiral construction's polygon holds its points directly, and the null between them is
    // dropped.
    EXPECT_EQ(Outline(FindElement(document, "Polygon")),
              "Polygon(IPoint2D(x=1.000000 y=2.000000) IPoint2D(x=3.000000 y=4.000000))");
    // The second list belongs to the staircase without textures; it is written empty instead of
    // being left out.
    EXPECT_EQ(Element("TextureNameList", 1), "TextureNameList()");
    EXPECT_EQ(Element("IPoly2DWithHoles"),
              "IPoly2DWithHoles(NumberOfHoles=2 OuterContour(IPoint2D(x=1.000000 y=2.000000) IPoint2D(x=3.000000 "
              "y=4.000000)) Hole(IPoint2D(x=3.000000 y=4.000000)))");
    // The first 21 characters take in the ID attribute and the start of "BorderColor", the first
    // child.
    EXPECT_EQ(Element("IPlatform", 1).substr(0, 21), "IPlatform[ID=1402](Bo");
    // The failing construction does not fail its staircase; the null item is skipped.
    EXPECT_EQ(std::count(context.log.begin(), context.log.end(), "Exportiere Treppe - erfolgreich"), 3)
        << context.LogText();
    EXPECT_EQ(std::count(context.log.begin(), context.log.end(), "Exportiere Podest - erfolgreich"), 2);
}
