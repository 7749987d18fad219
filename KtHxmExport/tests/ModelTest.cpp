// The model classes of the top levels against the simulated host: the root, the project, the
// dwellings, the buildings with their stories, the chimneys and their textures, the terrains; the
// geodetic points against the fake automation object, which can answer any array.
#include "KtHxmExport/Walks.h"
#include "KtHxmExport/model/Building.h"
#include "KtHxmExport/model/Chimney.h"
#include "KtHxmExport/model/Dwelling.h"
#include "KtHxmExport/model/Kelto.h"
#include "KtHxmExport/model/Project.h"
#include "KtHxmExport/model/Door.h"
#include "KtHxmExport/model/Drawing.h"
#include "KtHxmExport/model/Points.h"
#include "KtHxmExport/model/Room.h"
#include "KtHxmExport/model/Stair.h"
#include "KtHxmExport/model/Story.h"
#include "KtHxmExport/model/Support.h"
#include "KtHxmExport/model/Terrain.h"
#include "KtHxmExport/model/Texture.h"
#include "KtHxmExport/model/Wall.h"
#include "KtHxmExport/model/WallSegment.h"
#include "KtHxmExport/model/Window.h"
#include "KtHxmExport/tests/ExportTestSupport.h"
#include "platform/com/SafeArray.h"
#include "platform/com/testing/FakeDispatch.h"

#include <gtest/gtest.h>

namespace {

using namespace exporttest;

// The tests feed JSON descriptions of host objects through the export and compare the XML that
// results, mostly as outline text in which an element reads Name[ID=n](children). Most of them
// alter a copy of BaseProject(), hand it to ExportProject() and then look at the fixture's shared
// document, context and runState, so every change to the JSON has to come before that call.
// Element() and FindElement() pick the n-th element of a name in document order, counting from 0.
// Two tests go without ExportProject(): they build the model objects by hand under root and call
// CreateElement() before WriteProperties(), whose result code they check.
class ModelTest : public ExportWalkTest {};

TEST_F(ModelTest, RootWritesItsPropertiesAndChildrenInOrder)
{
    ExportProject(BaseProject());
    const XML_DOMElement kelto = FindElement(document, "IKelto");
    // The whole list is compared, so a new, missing or moved child fails here. The root's own
    // values come first and the exported objects last; IBuilding appears twice because the base
    // project has two buildings, and stories are absent because they nest inside those.
    EXPECT_EQ(ChildNames(kelto),
              (std::vector<std::string>{
                  "ObjectConstructors", "AllFloorsVisible", "KeltoDirectory", "AvailableChimneys", "AvailableDoors", "AvailableGauben",
                  "AvailableRoofWindows", "AvailableStaircases", "AvailableSupports", "AvailableWalls",
                  "AvailableWindows", "ConstructedRoofWindows", "ConstructedWindows", "Mode", "MultiUserMode",
                  "ProgramName", "ProgramProperties", "ProgramTypeID", "ProgramVersion", "State",
                  "ActiveExternalViews", "AvailableExternalViews", "AvailablePfostenObjects", "IProject", "IBuilding", "IBuilding", "IDwelling"}));
    // "ObjectConstructors" is made with the element and stays empty without object constructors.
    EXPECT_EQ(Element("ObjectConstructors"), "ObjectConstructors()");
    // 72 is exactly the length of the expected text, so the cut ends after "/opt/kelto". Whoever
    // changes the expected text has to change the number with it.
    EXPECT_EQ(Outline(kelto).substr(0, 72), "IKelto(ObjectConstructors() AllFloorsVisible=1 KeltoDirectory=/opt/kelto");
    EXPECT_NE(Outline(kelto).find("ProgramVersion=524289"), std::string::npos);
}

TEST_F(ModelTest, WithoutActiveProjectTheOtherChildrenStillCome)
{
    // The project and the dwellings are taken away in two different ways, one as a null object and
    // one as an empty collection. Neither may stop the walk from reaching the buildings between
    // them.
    json project = BaseProject();
    project["objects"]["kelto"]["ActiveProject"] = nullptr;
    project["objects"]["kelto"]["Dwellings"] = json::array();
    ExportProject(project);
    EXPECT_EQ(CountElements(document, "IProject"), 0);
    EXPECT_EQ(CountElements(document, "IBuilding"), 2);
    // Three stories in each of the two buildings.
    EXPECT_EQ(CountElements(document, "IStory"), 6);
}

TEST_F(ModelTest, ProjectWritesItsSettingsWithoutId)
{
    ExportProject(BaseProject());
    // There is no [ID=...] after the name, unlike the buildings and stories. The outline shows an
    // empty text as "ShortName()" and a filled one as "Name=...", so an empty property still has
    // its element.
    EXPECT_EQ(Element("IProject"),
              "IProject(BackColorDay=16777215 BackColorNight=0 Name=/home/planer/Haus.ktp OriginX=0.000000 "
              "OriginY=0.000000 OriginZ=0.000000 PaperHeight=0.000000 PaperSize=-1 PaperSizeName() "
              "PaperSizePrinter=0 PaperWidth=21.000000 Scale=0 SheetCenterX=0.000000 SheetCenterY=0.000000 "
              "ShortName() Unit=0 WorldRotation=0.000000)");
}

TEST_F(ModelTest, DwellingWritesReferenceListsOfValidItems)
{
    json project = BaseProject();
    project["objects"]["d2"] = {{"interface", "IDwelling"}, {"Name", "Wohnung 2"}, {"NotAssigned", true},
                                {"Buildings", json::array()}};
    // The null stands between two valid dwellings, so the test fails both if the null gets an
    // element of its own and if it ends the list before d2.
    project["objects"]["kelto"]["Dwellings"] = {"d1", nullptr, "d2"};
    ExportProject(project);
    ASSERT_EQ(CountElements(document, "IDwelling"), 2);
    EXPECT_EQ(Element("IDwelling"),
              "IDwelling(Name=Wohnung 1 NotAssigned=0 Remark=EG links "
              "BuildingReferenceIDs(BuildingReference(BuildingReferenceID=11)) "
              "StoryReferenceIDs(StoryReference(StoryReferenceID=101)) RoomReferenceIDs())");
    // An empty collection gives an empty list element.
    EXPECT_EQ(Element("IDwelling", 1),
              "IDwelling(Name=Wohnung 2 NotAssigned=1 Remark() BuildingReferenceIDs() StoryReferenceIDs() "
              "RoomReferenceIDs())");
    EXPECT_TRUE(context.LogHas("Exportiere Wohnung - erfolgreich"));
}

// Three states of Objects have three different outcomes: filled, b1 lists 71 and 72 and passes
// over the null; empty, b2 has no list element at all; null, story s1 has an empty one. Dwelling
// references differ, since there an empty collection does give an empty list element.
TEST_F(ModelTest, BuildingWritesItsObjectReferencesByTheArrayRule)
{
    json project = BaseProject();
    auto& objects = project["objects"];
    objects["o1"] = {{"interface", "IObject3D"}, {"ID", 71}};
    objects["o2"] = {{"interface", "IObject3D"}, {"ID", 72}};
    objects["b1"]["Objects"] = {"o1", nullptr, "o2"};
    // An empty array is not the same as the null given to s1 below: the first leaves the list
    // element out, the second writes it empty.
    objects["b2"]["Objects"] = json::array();
    objects["s1"]["Objects"] = nullptr;
    ExportProject(project);
    const std::string first = Element("IBuilding", 0);
    // The stories nest inside the building's element, so the text is cut before the first of them.
    // What remains are the building's own properties, and it therefore lacks the closing
    // parenthesis of IBuilding.
    EXPECT_EQ(first.substr(0, first.find(" IStory")),
              "IBuilding[ID=11](Area=0.000000 Name=Haus 1 Remark() Rotation=0.000000 Volume=0.000000 "
              "ObjectReferenceIDs(ObjectReference(ObjectReferenceID=71) ObjectReference(ObjectReferenceID=72))");
    // An empty array writes no list.
    EXPECT_EQ(Element("IBuilding", 1).find("ObjectReferenceIDs"), std::string::npos);
    // A value that holds no array writes the empty list element (the stories' Objects are unset).
    EXPECT_NE(Element("IStory").find("ObjectReferenceIDs()"), std::string::npos);
}

TEST_F(ModelTest, StoriesNestInTheirBuildingAfterItsProperties)
{
    ExportProject(BaseProject());
    const XML_DOMElement building = FindElement(document, "IBuilding", 1);
    const auto names = ChildNames(building);
    // An assertion that ends the test, because names.end() - 3 below would point before the start
    // of a shorter list.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"IStory", "IStory", "IStory"}));
    // Index 3 is the first story of the second building: indexes 0 to 2 belong to the first
    // building. That is why the ID is 104 and the building reference 12.
    const std::string story = Element("IStory", 3);
    EXPECT_EQ(story.substr(0, 30), "IStory[ID=104](BaseHeight=0.00");
    EXPECT_NE(story.find("Name=Geschoss 1"), std::string::npos);
    EXPECT_NE(story.find("Type=0 BuildingReferenceID=12"), std::string::npos);
}

TEST_F(ModelTest, ChimneyWritesStoryTextureAndPosition)
{
    ExportProject(BaseProject());
    // The texture is nested in a Texture element between the story reference and the position.
    // PosX and PosY come last, which the test without a position relies on.
    EXPECT_EQ(Element("IChimney"),
              "IChimney[ID=501](Angle=0.000000 Height=0.000000 Remark() Thickness=0.000000 ToCeiling=0 Type=2 "
              "Width=30.000000 StoryReferenceID=101 Texture(ITexture(Angle=0.500000 Color=0 Height=0.000000 "
              "MixColorAndTexture=0 Name=ziegel.bmp UseOriginalSize=0 UseTexture=1 Width=0.000000 "
              "xRaport=0.000000 yRaport=0.000000)) PosX=120.500000 PosY=80.250000)");
    // Writing the texture also records its file name in the run state, apart from the document.
    EXPECT_EQ(runState.textureFiles.count("ziegel.bmp"), 1u);
}

TEST_F(ModelTest, ChimneyWithoutPositionEndsWithItsTexture)
{
    json project = BaseProject();
    // The call answers false but still fills its out values. 1.0 and 2.0 must not reach the
    // document, since the result decides whether there is a position.
    project["objects"]["c1"]["GetPosition"] = {{"result", false}, {"out", {1.0, 2.0}}};
    project["objects"]["c1"]["Story"] = nullptr;
    ExportProject(project);
    const std::string chimney = Element("IChimney");
    EXPECT_EQ(chimney.find("StoryReferenceID"), std::string::npos);
    // The three parentheses close ITexture, Texture and IChimney in turn, so nothing, and in
    // particular no PosX, follows the texture.
    EXPECT_TRUE(chimney.ends_with("yRaport=0.000000)))")) << chimney;
}

TEST_F(ModelTest, FailingHostCallKeepsWhatWasWrittenAndLogsTheFailure)
{
    json project = BaseProject();
    // Type is read after ToCeiling and before Width. The chimney therefore keeps everything up to
    // ToCeiling and loses Width, the story reference, the texture and the position.
    project["objects"]["c1"]["Type"] = {{"fail", "Schornstein gesperrt"}};
    project["objects"]["project"]["Scale"] = {{"fail", true}};
    ExportProject(project);
    EXPECT_EQ(Element("IChimney"),
              "IChimney[ID=501](Angle=0.000000 Height=0.000000 Remark() Thickness=0.000000 ToCeiling=0)");
    EXPECT_TRUE(context.LogHas("Exportiere Schornstein - fehlgeschlagen"));
    // The project has no log line; its properties stop before "Scale".
    const std::string projectElement = Element("IProject");
    // Scale follows PaperWidth in the write order, so PaperWidth is the last property left. The
    // dwelling counted below comes after both the project and the chimney in the walk, which shows
    // that neither failure ended it.
    EXPECT_TRUE(projectElement.ends_with("PaperWidth=21.000000)")) << projectElement;
    // The walk went on with the other objects.
    EXPECT_EQ(CountElements(document, "IDwelling"), 1);
}

TEST_F(ModelTest, ObjectsWithoutHostObjectWriteNothing)
{
    // All objects share the document element as parent, so one look at root after the loop covers
    // every one of them.
    XML_DOMElement* parent = &root;
    CKtBuilding building{IBuilding(), &document, parent};
    CKtChimney chimney{IChimney(), &document, parent};
    CKtDwelling dwelling{IDwelling(), &document, parent};
    CKtProject projectObject{IProject(), &document, parent};
    CKtTexture texture{ITexture(), &document, parent};
    CKtKelto kelto{nullptr, &document, parent};
    CKtStory story{IStory(), &document, parent};
    // The wall gets a pointer to the story, which is declared before it and so outlives it.
    CKtWall wall{IWall(), &document, parent, &story};
    CKtVirtualWall virtualWall{IVirtualWall(), &document, parent};
    CKtWallSegment segment{IWallSegment(), &document, parent};
    CKtWallLayer layer{IWallLayer(), &document, parent, 0};
    CKtDoor door{IDoor(), &document, parent};
    CKtWindow window{IWindow(), &document, parent};
    CKtHole hole{IHole(), &document, parent};
    CKtSupport support{ISupport(), &document, parent};
    CKtUnterUeberzug beam{IUnterUeberZug(), &document, parent};
    CKtContur contur{IContur(), &document, parent};
    CKtPoint2D point{IPoint2D(), &document, parent};
    CKtPolygon2D polygon{IPolygon2D(), &document, parent};
    CKtRoom room{IRoom(), &document, parent};
    CKtStairCase stairCase{IStairCase(), &document, parent};
    CKtPlatform platform{IPlatform(), &document, parent};
    CKtPolygonWendelConstruction wendel{IPolygonWendelConstruction(), &document, parent};
    for (CKtMasterObject* object : std::initializer_list<CKtMasterObject*>{
             &building, &chimney, &dwelling, &projectObject, &texture, &kelto, &story, &wall, &virtualWall, &segment,
             &layer, &door, &window, &hole, &support, &beam, &contur, &point, &polygon, &room, &stairCase, &platform,
             &wendel}) {
        // Called first, as in the geodetic test. Without a host object it must not add an element,
        // or root would not be empty at the end.
        object->CreateElement();
        // 1 is the answer for an object without a host object. It differs from the 0 and 2 that
        // the geodetic cases expect for a completed write and for a failure.
        EXPECT_EQ(object->WriteProperties(), 1) << object->GetTypeName();
        // A fresh array for each object, so that an entry found here can only come from this one.
        CKtObjectArray children;
        object->CollectChildren(children);
        EXPECT_TRUE(children.empty());
    }
    EXPECT_EQ(Outline(root), "KeltoDataExchange()");
}

TEST_F(ModelTest, ExportLogNamesEveryObjectWithADisplayNameInWalkOrder)
{
    ExportProject(BaseProject());
    // The walk goes depth first: the chimney is logged right after the first story of the first
    // building, before the second story. These are 10 lines for 12 progress steps, because the
    // root and the project count as steps but have no line.
    EXPECT_EQ(context.log, (std::vector<std::string>{
                               "Exportiere Gebäude - erfolgreich", "Exportiere Geschoss - erfolgreich",
                               "Exportiere Schornstein - erfolgreich", "Exportiere Geschoss - erfolgreich",
                               "Exportiere Geschoss - erfolgreich", "Exportiere Gebäude - erfolgreich",
                               "Exportiere Geschoss - erfolgreich", "Exportiere Geschoss - erfolgreich",
                               "Exportiere Geschoss - erfolgreich", "Exportiere Wohnung - erfolgreich"}));
    // One step per object: the root, the project, 2 buildings, 6 stories, the chimney, the dwelling.
    EXPECT_EQ(context.progressPosition, 12);
}

// The main terrain that holds itself as its sub-terrain is written once, and the log says that it
// was left out where it meets itself; null items of the sub-terrains are skipped.
TEST_F(ModelTest, MainTerrainThatHoldsItselfIsWrittenOnce)
{
    json project = BaseProject();
    // The null comes before the terrain's reference to itself, so it has to be passed over for the
    // self-reference to be met and logged at all.
    project["objects"]["loop"] = {{"interface", "ITerrain"}, {"ID", 1}, {"SubTerrains", {nullptr, "loop"}}};
    project["objects"]["kelto"]["Terrain"] = "loop";
    ExportProject(project);
    EXPECT_EQ(CountElements(document, "ITerrain"), 1);
    // Counted rather than searched for: a second success line would mean that the terrain was
    // exported again through its own sub-terrains.
    EXPECT_EQ(std::count(context.log.begin(), context.log.end(), "Exportiere Gelände - erfolgreich"), 1);
    EXPECT_EQ(std::count(context.log.begin(), context.log.end(),
                         "Übersprungen (Geländebereich enthält sich selbst): Geländebereich mit der ID 1"),
              1);
    const auto names = ChildNames(FindElement(document, "IKelto"));
    // The terrain stands directly behind the project, ahead of the buildings.
    EXPECT_EQ(std::find(names.begin(), names.end(), "IProject") + 1, std::find(names.begin(), names.end(), "ITerrain"));
}

// The geodetic points come only from an R4 array of two dimensions whose first runs from 0 to 2
// (X, Y, Z) and whose second from 0 (the points); any other value leaves the element empty. Points
// that cannot all be copied fail the object, as a failing call does.
TEST_F(ModelTest, GeodeticPointsOnlyFromATwoDimensionalFloatArray)
{
    struct Case {
        const char* name;
        // Kept apart from the array's own type so that a case can make the two disagree; the
        // points are written only if both say VT_R4.
        VARTYPE named;                      // the element type the variant names
        VARTYPE type;                       // the array's own
        // Each bound is the element count followed by the lower index: {3, 0} runs from 0 to 2,
        // {3, 1} from 1 to 3 and {4, 0} from 0 to 3.
        std::vector<SAFEARRAYBOUND> bounds; // dimension 1 first; none: the call gives no array
        bool withData; // false: a descriptor of the test whose data pointer is null, passed by
                       // reference (as a host may) so that the caller does not destroy it
        HRESULT answer;
        // 0 when the write completes, even if the value was unsuitable and the element stayed
        // empty; 2 when the call or the copying of the points fails.
        int result;
        const char* element;
    };
    const char* const empty = "IGlobalGeodeticPoints()";
    // The fake host fills the array with 1, 2, 3 and so on. The first dimension varies fastest in
    // a SAFEARRAY's memory, so 1 to 3 are X, Y and Z of the first point and 4 to 6 those of the
    // second.
    const char* const two = "IGlobalGeodeticPoints(GeodeticPoint(X=1.000000 Y=2.000000 Z=3.000000) "
                            "GeodeticPoint(X=4.000000 Y=5.000000 Z=6.000000))";
    // The first case is the only one that yields points; the others mostly depart from it in one
    // respect, so that a failure points to one check. "one dimension" even holds the same six
    // floats and differs only in shape.
    const Case cases[] = {
        {"two points", VT_R4, VT_R4, {{3, 0}, {2, 0}}, true, S_OK, 0, two},
        {"no points", VT_R4, VT_R4, {{3, 0}, {0, 0}}, true, S_OK, 0, empty},
        {"doubles", VT_R8, VT_R8, {{3, 0}, {2, 0}}, true, S_OK, 0, empty},
        {"integers", VT_I4, VT_I4, {{3, 0}, {2, 0}}, true, S_OK, 0, empty},
        {"variant and array disagree", VT_R4, VT_I4, {{3, 0}, {2, 0}}, true, S_OK, 0, empty},
        {"one dimension", VT_R4, VT_R4, {{6, 0}}, true, S_OK, 0, empty},
        // The platform's arrays have at most two dimensions: a host's descriptor of three.
        {"three dimensions", VT_R4, VT_R4, {{3, 0}, {2, 0}, {1, 0}}, false, S_OK, 0, empty},
        {"first dimension from 1", VT_R4, VT_R4, {{3, 1}, {2, 0}}, true, S_OK, 0, empty},
        {"first dimension to 3", VT_R4, VT_R4, {{4, 0}, {2, 0}}, true, S_OK, 0, empty},
        {"second dimension from 1", VT_R4, VT_R4, {{3, 0}, {2, 1}}, true, S_OK, 0, empty},
        {"no array", VT_R4, VT_R4, {}, true, S_OK, 0, empty},
        {"points not copied", VT_R4, VT_R4, {{3, 0}, {2, 0}}, false, S_OK, 2, empty},
        {"call fails", VT_R4, VT_R4, {{3, 0}, {2, 0}}, true, E_FAIL, 2, empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each case, otherwise the elements of earlier cases would show up in
        // the outline of root.
        document = NewDocument();
        root = document.getDocumentElement();
        SAFEARRAY descriptor{};
        // The variant holds the address of this pointer, so both it and the descriptor live
        // outside the callback and outlast the call.
        SAFEARRAY* byReference = &descriptor;
        comtest::FakeDispatch host([&](DISPID dispid, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*) -> HRESULT {
            // Only this one property is answered, so reading any other member comes back as an
            // error.
            if (dispid != 302) // IKelto.GeodeticPoints
                return DISP_E_MEMBERNOTFOUND;
            // With S_OK and no bounds the call succeeds but leaves the result variant untouched,
            // which is the "no array" case.
            if (FAILED(c.answer) || c.bounds.empty())
                return c.answer;
            if (!c.withData) {
                descriptor.cDims = static_cast<USHORT>(c.bounds.size());
                descriptor.cbElements = 4;
                descriptor.vt = c.type;
                // The descriptor has room for only kSafeArrayMaxDims bounds, so the third one is
                // not copied. cDims still says 3, and that count is what has to make the reader
                // refuse the array.
                std::copy_n(c.bounds.begin(), std::min<size_t>(c.bounds.size(), kSafeArrayMaxDims), descriptor.rgsabound);
                result->vt = VT_BYREF | VT_ARRAY | c.named;
                result->pparray = &byReference;
                return S_OK;
            }
            // Created with the array's own type, while the variant below names c.named. In the
            // case where they disagree the array holds VT_I4 and the variant claims VT_R4.
            SAFEARRAY* array = SafeArrayCreate(c.type, static_cast<UINT>(c.bounds.size()), c.bounds.data());
            void* data = nullptr;
            SafeArrayAccessData(array, &data);
            // The count is the product of the bounds: 6 for {3, 0} and {2, 0}, and 0 for the case
            // without points, where nothing is filled.
            for (ULONG i = 0; i < platform::com::SafeArrayElementCount(array); ++i) {
                if (c.type == VT_R4)
                    static_cast<float*>(data)[i] = static_cast<float>(i + 1);
                else if (c.type == VT_R8)
                    static_cast<double*>(data)[i] = i + 1;
                else
                    static_cast<LONG*>(data)[i] = static_cast<LONG>(i + 1);
            }
            SafeArrayUnaccessData(array);
            // Without VT_BYREF the array passes to the caller together with the variant, so the
            // callback does not destroy it.
            result->vt = VT_ARRAY | c.named;
            result->parray = array;
            return S_OK;
        });
        {
            // The inner block ends the wrapper and the points object before the references of the
            // host are counted below.
            IKelto kelto;
            // FALSE keeps the wrapper from releasing a reference it was never given; the host is a
            // local object of this loop.
            kelto.AttachDispatch(host.AsDispatch(), FALSE);
            CKtGlobalGeodeticPoints points(kelto, &document, &root);
            // The element is made before the host is asked, which is why even the two failing
            // cases expect an empty IGlobalGeodeticPoints.
            points.CreateElement();
            EXPECT_EQ(points.WriteProperties(), c.result);
        }
        EXPECT_EQ(Outline(root), std::string("KeltoDataExchange(") + c.element + ")");
        // No reference to the host may be left over, on the failing paths as well.
        EXPECT_EQ(host.Outstanding(), 0);
    }
}

} // namespace
