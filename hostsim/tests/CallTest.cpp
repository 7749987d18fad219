/*
 * Drives the simulated host through COleDispatchDriver, as a COM client would, and compares the
 * answers with what a JSON project prescribes. The fixture serves a shared project before the test
 * body runs, and a test that needs other data serves its own before it creates a driver. Dispid
 * turns interface and member names into the ids that InvokeHelper sends, and the helpers walk from
 * the application object down to buildings, stories and walls. Tests that check for leaks keep
 * their drivers in an inner block, because Outstanding() can only be 0 once those have released
 * their objects.
 */
#include "hostsim/tests/SimFixture.h"

using namespace simtest;

namespace {

// A small project that sets members of every kind of answer.
const char* const kProject = R"({
 "application": "app",
 "objects": {
  "app": { "interface": "IKelto", "ActiveProject": null, "Buildings": ["b1", null, "b2"],
           "WindowTypeName": { "result": "Fenster", "cases": [ { "args": [3], "result": "Drehkipp" } ] },
           "GeodeticPoints": [[1, 2, 3], [4, 5, 6]],
           "AvailableWindows": { "fail": "Lizenz abgelaufen" },
           "AvailableDoors": { "fail": -2147352573 },
           "AllFloorsVisible": 7 },
  "b1": { "interface": "IBuilding", "ID": 11, "Objects": ["o1", null, "o1"], "Stories": ["s1"] },
  "b2": { "interface": "IBuilding", "ID": 12, "Objects": null },
  "s1": { "interface": "IStory", "Building": "b1", "Walls": ["w1"], "Rooms": null },
  "o1": { "interface": "IObject3D", "ID": 31,
          "ModelToWorldTransformation": { "result": true, "out": [[[1,0,0,0],[0,1,0,0],[0,0,1,0],[5,6,7,1]]] } },
  "w1": { "interface": "IWall", "Story": "s1", "Windows": ["win"],
          "GetPosition": { "result": 1, "out": [1.5, null, 3.5, 4.5] },
          "GetLayerInfo": { "result": 2, "out": ["Putz/Ziegel"] } },
  "win": { "interface": "IWindow", "MacroText": ["Sub ", "Main"], "GetOrientation": { "result": true, "out": [true, 5] },
           "GetPolygons": { "result": true, "out": [["p1", "p2"], "p1", 12.5] } },
  "p1": { "interface": "IPoint2D", "x": 1.5 },
  "p2": { "interface": "IPoint2D", "x": 2.5 }
 }
})";

// The DISPID is looked up in the interface named by the caller, so iface must be the one the
// object has in the project.
LONG IdOf(COleDispatchDriver object, const char* iface) { return GetI4(object, Dispid(iface, "ID")); }

} // namespace

class CallTest : public SimTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the project is served; a later Serve in a test body
        // takes the place of this project.
        SimTest::SetUp();
        Serve(kProject);
    }
};

TEST_F(CallTest, UnsetMembersAnswerTheEmptyValueOfTheirType)
{
    // The application object sets no member at all, so the answers below come from the member's
    // declared type alone.
    Serve(R"({"application": "app", "objects": {"app": {"interface": "IKelto"}}})");
    {
        COleDispatchDriver app = Application();
        EXPECT_EQ(GetI4(app, Dispid("IKelto", "State")), 0);
        EXPECT_EQ(GetText(app, Dispid("IKelto", "KeltoDirectory")), "");
        // Starts at a value that is neither false nor true, so the 0 below proves that the call
        // wrote the result.
        BOOL flag = 5;
        app.InvokeHelper(Dispid("IKelto", "AllFloorsVisible"), DISPATCH_PROPERTYGET, VT_BOOL, &flag, nullptr);
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(GetObject(app, Dispid("IKelto", "ActiveProject")).m_lpDispatch, nullptr);
        COleDispatchDriver buildings = GetObject(app, Dispid("IKelto", "Buildings"));
        ASSERT_NE(buildings.m_lpDispatch, nullptr); // an empty collection, not no object
        EXPECT_EQ(Count(buildings), 0);
        COleVariant points;
        app.InvokeHelper(Dispid("IKelto", "GeodeticPoints"), DISPATCH_METHOD, VT_VARIANT, &points, nullptr);
        EXPECT_EQ(points.vt, VT_EMPTY);
        // Not empty beforehand, for otherwise a call that left the string alone would pass too.
        std::string name = "x";
        app.InvokeHelper(Dispid("IKelto", "WindowTypeName"), DISPATCH_METHOD, VT_BSTR, &name, VTS_I4, 1);
        EXPECT_EQ(name, "");
    }
    // The block above has ended, so the drivers and variants in it have given up their references;
    // a count above 0 would be a leaked object, which Report() helps to find.
    EXPECT_EQ(Outstanding(), 0) << Report();
}

TEST_F(CallTest, MethodsAnswerByCaseAndFillTheirOutputs)
{
    COleDispatchDriver app = Application();
    std::string name;
    DISPID windowTypeName = Dispid("IKelto", "WindowTypeName");
    // The argument 3 matches the "args" of the one case, which answers "Drehkipp"; 4 matches none
    // and falls back to the member's own "result", "Fenster".
    app.InvokeHelper(windowTypeName, DISPATCH_METHOD, VT_BSTR, &name, VTS_I4, 3);
    EXPECT_EQ(name, "Drehkipp");
    app.InvokeHelper(windowTypeName, DISPATCH_METHOD, VT_BSTR, &name, VTS_I4, 4);
    EXPECT_EQ(name, "Fenster");

    COleDispatchDriver buildings = GetObject(app, Dispid("IKelto", "Buildings"));
    // Items of a collection count from 1, whereas the SAFEARRAY indices used further down count
    // from 0.
    COleDispatchDriver b1 = Item(buildings, 1);
    COleVariant list;
    // This member answers its list of keys as an array in a variant, not as a collection object.
    // The array holds o1, null and o1, so the null keeps its place at index 1.
    b1.InvokeHelper(Dispid("IBuilding", "Objects"), DISPATCH_METHOD, VT_VARIANT, &list, nullptr);
    ASSERT_EQ(list.vt, VT_ARRAY | VT_DISPATCH);
    LONG at = 0;
    IDispatch* first = nullptr;
    ASSERT_EQ(SafeArrayGetElement(list.parray, &at, &first), S_OK);
    // SafeArrayGetElement adds a reference to the interface pointer it hands out; the driver takes
    // that reference over and releases it.
    COleDispatchDriver object(first);
    at = 1;
    // An impossible pointer to begin with, so that null afterwards shows that the element was read
    // and is empty. It must never be dereferenced or released.
    IDispatch* hole = reinterpret_cast<IDispatch*>(1);
    ASSERT_EQ(SafeArrayGetElement(list.parray, &at, &hole), S_OK);
    EXPECT_EQ(hole, nullptr);

    COleVariant matrix;
    BOOL ok = 0;
    object.InvokeHelper(Dispid("IObject3D", "ModelToWorldTransformation"), DISPATCH_METHOD, VT_BOOL, &ok, VTS_PVARIANT,
                        &matrix);
    EXPECT_EQ(ok, 1);
    ASSERT_EQ(matrix.vt, VT_ARRAY | VT_R4);
    // The first index runs within an inner list of the JSON and the second picks the list. {0, 3}
    // is therefore the first number of the fourth row [5,6,7,1], which is 5; swapped indices would
    // give the 0 at the end of the first row.
    LONG m41[2] = {0, 3};
    float value = 0;
    ASSERT_EQ(SafeArrayGetElement(matrix.parray, m41, &value), S_OK);
    EXPECT_EQ(value, 5.0f);

    // b2 is item 3, since the null between the two buildings counts as item 2.
    COleDispatchDriver b2 = Item(buildings, 3);
    COleVariant none;
    b2.InvokeHelper(Dispid("IBuilding", "Objects"), DISPATCH_METHOD, VT_VARIANT, &none, nullptr);
    EXPECT_EQ(none.vt, VT_EMPTY); // a variant that holds no array
}

TEST_F(CallTest, ByReferenceOutputsAndBoolValues)
{
    COleDispatchDriver app = Application();
    BOOL flag = 0;
    app.InvokeHelper(Dispid("IKelto", "AllFloorsVisible"), DISPATCH_PROPERTYGET, VT_BOOL, &flag, nullptr);
    EXPECT_EQ(flag, 1); // the host's 7 arrives as 1

    COleDispatchDriver s = FirstStory(app);
    COleDispatchDriver ws = GetObject(s, Dispid("IStory", "Walls"));
    COleDispatchDriver wall = Item(ws, 1);
    // y1 starts at -1 because its entry in "out" is null: 0 would not show whether the call left
    // it alone or cleared it.
    float x1 = 0, y1 = -1, x2 = 0, y2 = 0;
    BOOL ok = 0;
    // The values of "out" go to the by-reference arguments in order, 1.5, null, 3.5 and 4.5 to x1,
    // y1, x2 and y2, while "result" becomes the return value in ok. The VTS string must match the
    // pointers that follow, as InvokeHelper reads them by it.
    wall.InvokeHelper(Dispid("IWall", "GetPosition"), DISPATCH_METHOD, VT_BOOL, &ok, VTS_PR4 VTS_PR4 VTS_PR4 VTS_PR4, &x1,
                      &y1, &x2, &y2);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(x1, 1.5f);
    EXPECT_EQ(y1, -1.0f); // null: left as the caller set it
    EXPECT_EQ(x2, 3.5f);
    EXPECT_EQ(y2, 4.5f);
    // Must be null or a valid BSTR before the call. The callee allocates the text, and the caller
    // owns it and frees it below.
    BSTR info = nullptr;
    LONG layers = 0;
    wall.InvokeHelper(Dispid("IWall", "GetLayerInfo"), DISPATCH_METHOD, VT_I4, &layers, VTS_PBSTR, &info);
    EXPECT_EQ(layers, 2);
    EXPECT_EQ(platform::com::Utf8FromBstr(info), "Putz/Ziegel");
    SysFreeString(info);

    COleDispatchDriver windows = GetObject(wall, Dispid("IWall", "Windows"));
    COleDispatchDriver window = Item(windows, 1);
    BOOL inwards = 0, left = 0;
    window.InvokeHelper(Dispid("IWindow", "GetOrientation"), DISPATCH_METHOD, VT_BOOL, &ok, VTS_PBOOL VTS_PBOOL, &inwards,
                        &left);
    EXPECT_EQ(inwards, 1);
    EXPECT_EQ(left, 1); // the host's 5 arrives as 1
    COleVariant macro;
    window.InvokeHelper(Dispid("IWindow", "MacroText"), DISPATCH_METHOD, VT_VARIANT, &macro, nullptr);
    ASSERT_EQ(macro.vt, VT_ARRAY | VT_BSTR);
    // Index 1 is the second text of ["Sub ", "Main"]. SafeArrayGetElement returns a copy of a
    // BSTR, so it is freed here apart from the array that macro owns.
    LONG second = 1;
    BSTR text = nullptr;
    ASSERT_EQ(SafeArrayGetElement(macro.parray, &second, &text), S_OK);
    EXPECT_EQ(platform::com::Utf8FromBstr(text), "Main");
    SysFreeString(text);

    // An object output given as a list of keys is a collection of them; one key is the object.
    IDispatch* leftPolygon = nullptr;
    IDispatch* rightPolygon = nullptr;
    float leftDepth = 0, rightDepth = -1;
    // The three values of "out" fill the first three outputs in order: the list ["p1", "p2"], the
    // single key "p1" and 12.5.
    window.InvokeHelper(Dispid("IWindow", "GetPolygons"), DISPATCH_METHOD, VT_BOOL, &ok,
                        VTS_PDISPATCH VTS_PDISPATCH VTS_PR4 VTS_PR4, &leftPolygon, &rightPolygon, &leftDepth,
                        &rightDepth);
    // The drivers take over both returned references before the first ASSERT, which leaves the
    // test at once when it fails and would otherwise leak them.
    COleDispatchDriver leftPoints(leftPolygon);
    COleDispatchDriver rightPoint(rightPolygon);
    EXPECT_EQ(leftDepth, 12.5f);
    ASSERT_EQ(Count(leftPoints), 2);
    // The second key of the list is p2, whose x is 2.5; the single object on the other side is p1
    // with 1.5.
    COleDispatchDriver secondPoint = Item(leftPoints, 2);
    float x = 0;
    secondPoint.InvokeHelper(Dispid("IPoint2D", "x"), DISPATCH_PROPERTYGET, VT_R4, &x, nullptr);
    EXPECT_EQ(x, 2.5f);
    rightPoint.InvokeHelper(Dispid("IPoint2D", "x"), DISPATCH_PROPERTYGET, VT_R4, &x, nullptr);
    EXPECT_EQ(x, 1.5f);
}

TEST_F(CallTest, FailingMembersRaiseTheClassLibraryExceptions)
{
    COleDispatchDriver app = Application();
    // A "fail" given as text arrives as a dispatch exception that carries this text as its
    // description. FAIL() is reached only if the call returns normally.
    try {
        GetI4(app, Dispid("IKelto", "AvailableWindows"));
        FAIL();
    } catch (const COleDispatchException& e) {
        EXPECT_EQ(e.m_strDescription, "Lizenz abgelaufen");
        EXPECT_EQ(e.m_strSource, "Kelto");
    }
    // A "fail" given as a number is used as the HRESULT itself: -2147352573 is 0x80020003,
    // DISP_E_MEMBERNOTFOUND. It arrives as a COleException with only that code, hence the other
    // catch type.
    try {
        GetI4(app, Dispid("IKelto", "AvailableDoors"));
        FAIL();
    } catch (const COleException& e) {
        EXPECT_EQ(e.m_sc, DISP_E_MEMBERNOTFOUND);
    }
    // Calls that the host must refuse by itself, without any "fail" in the project. params both
    // describes the arguments to InvokeHelper and selects the branch in the loop that passes them.
    struct Case {
        const char* name;
        DISPID dispid;
        WORD kind;
        const char* params;
        HRESULT sc;
    } cases[] = {
        {"unknown DISPID", 9999, DISPATCH_PROPERTYGET, "", DISP_E_MEMBERNOTFOUND},
        {"method called as get", Dispid("IKelto", "WindowTypeName"), DISPATCH_PROPERTYGET, VTS_I4, DISP_E_MEMBERNOTFOUND},
        {"argument missing", Dispid("IKelto", "WindowTypeName"), DISPATCH_METHOD, "", DISP_E_BADPARAMCOUNT},
        {"argument too many", Dispid("IKelto", "State"), DISPATCH_PROPERTYGET, VTS_I4, DISP_E_BADPARAMCOUNT},
        {"text that is no number", Dispid("IKelto", "WindowTypeName"), DISPATCH_METHOD, VTS_BSTR, DISP_E_TYPEMISMATCH},
    };
    for (const auto& c : cases) {
        LONG result = 0;
        try {
            // InvokeHelper takes as many variable arguments as params describes, so the call must
            // pass exactly those. A case with another params string needs its own branch: the last
            // one passes no argument. The contents are compared, since equal literals need not
            // share an address.
            if (std::string(c.params) == VTS_I4)
                app.InvokeHelper(c.dispid, c.kind, VT_I4, &result, c.params, 1);
            else if (std::string(c.params) == VTS_BSTR)
                app.InvokeHelper(c.dispid, c.kind, VT_I4, &result, c.params, "drei");
            else
                app.InvokeHelper(c.dispid, c.kind, VT_I4, &result, c.params);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.name;
        } catch (const COleException& e) {
            EXPECT_EQ(e.m_sc, c.sc) << c.name;
        }
    }
}

TEST_F(CallTest, CollectionsAndTheirItems)
{
    {
        COleDispatchDriver app = Application();
        COleDispatchDriver buildings = GetObject(app, Dispid("IKelto", "Buildings"));
        // The null between b1 and b2 is counted, which gives 3 and not 2.
        ASSERT_EQ(Count(buildings), 3);
        EXPECT_EQ(IdOf(Item(buildings, 1), "IBuilding"), 11);
        EXPECT_EQ(Item(buildings, 2).m_lpDispatch, nullptr); // an item that holds no object
        EXPECT_EQ(IdOf(Item(buildings, 3), "IBuilding"), 12);
        // 0 and 4 lie just outside the valid range 1 to 3. The error differs from the answer for
        // item 2, which is in range and succeeds with no object.
        for (LONG outside : {0, 4, -1}) {
            try {
                Item(buildings, outside);
                ADD_FAILURE() << outside;
            } catch (const COleException& e) {
                EXPECT_EQ(e.m_sc, DISP_E_BADINDEX);
            }
        }
        IUnknown* collection = nullptr;
        // The collection answers its own interface, and a successful query adds a reference that
        // has to be released. The refused query after it returns none, so nothing is released
        // there.
        EXPECT_EQ(buildings.m_lpDispatch->QueryInterface(
                      Guid(host::FindHostInterface("IObjectCollection")->iid), reinterpret_cast<void**>(&collection)),
                  S_OK);
        collection->Release();
        EXPECT_EQ(buildings.m_lpDispatch->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&collection)),
                  E_NOINTERFACE);

        // A collection member set to null answers no object; one left unset an empty collection.
        COleDispatchDriver story = FirstStory(app);
        // Rooms is null in the project while Supports does not appear in it, so the two lines
        // cover both rules on one story.
        EXPECT_EQ(GetObject(story, Dispid("IStory", "Rooms")).m_lpDispatch, nullptr);
        COleDispatchDriver supports = GetObject(story, Dispid("IStory", "Supports"));
        ASSERT_NE(supports.m_lpDispatch, nullptr);
        EXPECT_EQ(Count(supports), 0);

        COleVariant points;
        app.InvokeHelper(Dispid("IKelto", "GeodeticPoints"), DISPATCH_METHOD, VT_VARIANT, &points, nullptr);
        ASSERT_EQ(points.vt, VT_ARRAY | VT_R4);
        LONG lo = -1, hi = -1;
        // Dimension 1 has three coordinates, so its upper bound is 2. In the JSON the points are
        // the outer list, yet in the array they are the second dimension.
        SafeArrayGetUBound(points.parray, 1, &hi);
        EXPECT_EQ(hi, 2); // dimension 1: the coordinate
        SafeArrayGetLBound(points.parray, 2, &lo);
        SafeArrayGetUBound(points.parray, 2, &hi);
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, 1); // dimension 2: the point
        // Coordinate 2 of point 1, both counted from 0, is the last number of [4, 5, 6]. Reversed,
        // the indices would lie outside the array, whose second dimension ends at 1.
        LONG z2[2] = {2, 1};
        float z = 0;
        SafeArrayGetElement(points.parray, z2, &z);
        EXPECT_EQ(z, 6.0f);
    }
    EXPECT_EQ(Outstanding(), 0) << Report();
}

// Every object result is a new object, but all that stand for one object of the project answer
// IUnknown with one pointer while it is held, as COM asks of every object: a client tells the
// same object by it. Objects that share an ID (or have none) are other objects all the same.
TEST_F(CallTest, ObjectsOfOneProjectObjectShareTheirIdentity)
{
    // b1 stands in the list twice, b2 has the same ID as b1, and b3 has no ID. This separates
    // identity by key from identity by ID.
    Serve(R"({"application": "app", "objects": {
      "app": {"interface": "IKelto", "Buildings": ["b1", "b1", "b2", "b3"]},
      "b1": {"interface": "IBuilding", "ID": 7},
      "b2": {"interface": "IBuilding", "ID": 7},
      "b3": {"interface": "IBuilding"}}})");
    using platform::com::ComPtr;
    // COM compares objects by the pointer that a query for IUnknown returns; IDispatch pointers
    // prove nothing. The result is a ComPtr, so the identity stays held while it is compared.
    const auto identity = [](COleDispatchDriver& object) {
        return ComPtr<IDispatch>(object.m_lpDispatch).As<IUnknown>(IID_IUnknown);
    };
    {
        COleDispatchDriver app = Application();
        COleDispatchDriver buildings = GetObject(app, Dispid("IKelto", "Buildings"));
        COleDispatchDriver first = Item(buildings, 1);
        COleDispatchDriver again = Item(buildings, 2);
        COleDispatchDriver sameId = Item(buildings, 3);
        COleDispatchDriver noId = Item(buildings, 4);
        // Two reads of the same key give two dispatch objects, so the equal identities below do
        // not come from one shared pointer.
        EXPECT_NE(first.m_lpDispatch, again.m_lpDispatch);
        // Kept until the end of the block: after a release, the address could be reused and a
        // comparison with it would mean nothing.
        const ComPtr<IUnknown> held = identity(first);
        ASSERT_TRUE(held);
        EXPECT_EQ(identity(again).Get(), held.Get());
        EXPECT_EQ(identity(first).Get(), held.Get());
        EXPECT_NE(identity(sameId).Get(), held.Get());
        EXPECT_NE(identity(noId).Get(), held.Get());
        // Both temporaries live until the comparison is done, so one cannot take over the freed
        // address of the other.
        EXPECT_NE(identity(noId).Get(), identity(sameId).Get());
        // The identity is the object: it answers the object's members.
        COleDispatchDriver throughIdentity(held.As<IDispatch>(IID_IDispatch).Detach());
        EXPECT_EQ(IdOf(throughIdentity, "IBuilding"), 7);
    }
    EXPECT_EQ(Outstanding(), 0) << Report();
}

TEST_F(CallTest, ObjectsAnswerTheirInterfaceAndFontsTheFontInterface)
{
    // The three drawing objects cover a line, a label whose Font is the key of an IFont object,
    // and a label whose Font is a plain number.
    Serve(R"({"application": "app", "objects": {
      "app": {"interface": "IKelto", "Buildings": ["b"]},
      "b": {"interface": "IBuilding", "Stories": ["s"]},
      "s": {"interface": "IStory", "DrawingObjects": ["line", "lab", "labNoFont"]},
      "line": {"interface": "ILine", "X1": 2.5},
      "lab": {"interface": "ILabel", "Caption": "Wohnen", "Font": "font"},
      "labNoFont": {"interface": "ILabel", "Font": 5},
      "font": {"interface": "IFont", "Name": "Arial", "Size": 12.5, "Bold": 3, "Weight": 700, "Italic": {"fail": true}}}})");
    {
        COleDispatchDriver app = Application();
        COleDispatchDriver s = FirstStory(app);
        COleDispatchDriver drawing = GetObject(s, Dispid("IStory", "DrawingObjects"));
        COleDispatchDriver line = Item(drawing, 1);
        COleDispatchDriver label = Item(drawing, 2);
        GUID iLine = Guid(host::FindHostInterface("ILine")->iid);
        GUID iLabel = Guid(host::FindHostInterface("ILabel")->iid);
        IUnknown* asked = nullptr;
        // Both objects come from the same collection, but a line answers only for ILine and
        // refuses ILabel. The reference of the successful query is released; the refused one
        // leaves nothing to release.
        EXPECT_EQ(line.m_lpDispatch->QueryInterface(iLine, reinterpret_cast<void**>(&asked)), S_OK);
        asked->Release();
        EXPECT_EQ(line.m_lpDispatch->QueryInterface(iLabel, reinterpret_cast<void**>(&asked)), E_NOINTERFACE);
        EXPECT_EQ(label.m_lpDispatch->QueryInterface(iLabel, reinterpret_cast<void**>(&asked)), S_OK);
        asked->Release();

        COleVariant fontValue;
        label.InvokeHelper(Dispid("ILabel", "Font"), DISPATCH_PROPERTYGET, VT_VARIANT, &fontValue, nullptr);
        ASSERT_EQ(fontValue.vt, VT_DISPATCH);
        IFont* font = nullptr;
        // The variant keeps its own reference to the font. This query adds a second one, which the
        // Release after the last getter gives back.
        ASSERT_EQ(fontValue.pdispVal->QueryInterface(IID_IFont, reinterpret_cast<void**>(&font)), S_OK);
        BSTR name = nullptr;
        ASSERT_EQ(font->get_Name(&name), S_OK);
        EXPECT_EQ(platform::com::Utf8FromBstr(name), "Arial");
        SysFreeString(name);
        CY size{};
        ASSERT_EQ(font->get_Size(&size), S_OK);
        // CY is a fixed-point number in units of one ten-thousandth: 12.5 * 10000 = 125000.
        EXPECT_EQ(size.int64, 125000);
        // bold turns the project's 3 into 1. italic starts at 9 because its member fails: the
        // getter returns E_FAIL for "fail": true and must not touch the output.
        BOOL bold = 0, italic = 9;
        EXPECT_EQ(font->get_Bold(&bold), S_OK);
        EXPECT_EQ(bold, 1);
        EXPECT_EQ(font->get_Italic(&italic), E_FAIL);
        EXPECT_EQ(italic, 9);
        SHORT weight = 0, charset = -1;
        EXPECT_EQ(font->get_Weight(&weight), S_OK);
        EXPECT_EQ(weight, 700);
        // The project sets no Charset, so the getter succeeds with 0 and overwrites the -1.
        EXPECT_EQ(font->get_Charset(&charset), S_OK);
        EXPECT_EQ(charset, 0);
        font->Release();

        COleDispatchDriver other = Item(drawing, 3);
        COleVariant notAFont;
        other.InvokeHelper(Dispid("ILabel", "Font"), DISPATCH_PROPERTYGET, VT_VARIANT, &notAFont, nullptr);
        // A Font of 5 names no object, so the variant must not claim to hold one; which type it
        // has instead is left open.
        EXPECT_NE(notAFont.vt, VT_DISPATCH);
    }
    EXPECT_EQ(Outstanding(), 0) << Report();
}

TEST_F(CallTest, CallsAreCountedAndLogged)
{
    // Drops what earlier calls may have logged, so that count and text below belong to this block
    // alone.
    KELTOSIM(KeltoSim_ClearCallLog)();
    {
        COleDispatchDriver app = Application();
        GetI4(app, Dispid("IKelto", "State"));
        std::string name;
        app.InvokeHelper(Dispid("IKelto", "WindowTypeName"), DISPATCH_METHOD, VT_BSTR, &name, VTS_I4, 3);
        COleDispatchDriver buildings = GetObject(app, Dispid("IKelto", "Buildings"));
        Count(buildings);
        Item(buildings, 2);
    }
    // State, WindowTypeName, Buildings, Count and Item make five. Fetching the application object
    // and releasing the drivers add nothing, and Item(2) counts although it yields no object.
    EXPECT_EQ(KELTOSIM(KeltoSim_CallCount)(), 5);
    // An entry is the path of the object, the member and any arguments in brackets. A collection
    // has no key of its own and is named by the member that returned it, as in
    // app.Buildings.Count.
    EXPECT_EQ(std::string(KELTOSIM(KeltoSim_CallLog)()),
              "app.State\napp.WindowTypeName(3)\napp.Buildings\napp.Buildings.Count\napp.Buildings.Item(2)\n");
    // Switches off only the text: the single State call that follows is still counted, while the
    // log stays empty. The log is cleared again first, or the five earlier calls would remain in
    // both.
    KELTOSIM(KeltoSim_SetCallLogging)(0);
    KELTOSIM(KeltoSim_ClearCallLog)();
    COleDispatchDriver app = Application();
    GetI4(app, Dispid("IKelto", "State"));
    EXPECT_EQ(KELTOSIM(KeltoSim_CallCount)(), 1);
    EXPECT_EQ(std::string(KELTOSIM(KeltoSim_CallLog)()), "");
}
