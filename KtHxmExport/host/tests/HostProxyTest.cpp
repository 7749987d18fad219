// The typed proxies against a fake host object: conversions of results and parameters, object
// results and references, collection walks, by-reference outputs and failing calls.
#include "KtHxmExport/host/KeltoProxies.h"
#include "platform/com/testing/FakeDispatch.h"
#include "platform/com/Bstr.h"
#include "platform/com/OleException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace host::test {

using namespace comtest;

namespace {

using platform::com::ComPtr;

// A proxy of T over a fresh fake object; the proxy holds its own reference.
template <typename T>
T ProxyOf(const ComPtr<FakeDispatch>& object)
{
    // T takes over the pointer it is given and releases it at the end. Without this AddRef it
    // would give up the reference that object still counts on.
    object->AddRef();
    return T(object->AsDispatch());
}

TEST(HostProxy, ResultsAreConvertedToTheirTypes)
{
    auto object = FakeDispatch::Create();
    object->Returns(4, DISPATCH_PROPERTYGET, MakeI2(-1));            // IProject.Unit
    object->Returns(2, DISPATCH_PROPERTYGET, MakeI4(-123456));       // IProject.BackColorNight
    object->Returns(9, DISPATCH_PROPERTYGET, MakeR4(21.5f));         // IProject.PaperWidth
    object->Returns(11, DISPATCH_PROPERTYGET, MakeText("Müller-Haus"));  // IProject.Name
    IProject project = ProxyOf<IProject>(object);

    EXPECT_EQ(project.GetUnit(), -1);
    EXPECT_EQ(project.GetBackColorNight(), -123456);
    EXPECT_FLOAT_EQ(project.GetPaperWidth(), 21.5f);
    EXPECT_EQ(project.GetName(), "Müller-Haus");

    ASSERT_EQ(object->CallCount(), 4u);
    for (const auto& call : object->Calls()) {
        EXPECT_EQ(call.flags, DISPATCH_PROPERTYGET);
        EXPECT_TRUE(call.argTypes.empty());
    }
}

TEST(HostProxy, NumbersArriveConvertedFromOtherVariantTypes)
{
    auto object = FakeDispatch::Create();
    object->Returns(1, DISPATCH_PROPERTYGET, MakeR8(1234.25));     // IWindowConstruction.Breite (R8)
    object->Returns(30, DISPATCH_PROPERTYGET, MakeI2(7));          // AnzahlPfosten (I4) from an I2
    object->Returns(2, DISPATCH_PROPERTYGET, MakeI4(3));           // Hoehe (R8) from an I4
    // A result is tagged with the type the host chose. Reading the declared type's union member
    // straight from the last two answers would pick the wrong one, so the proxy has to convert.
    IWindowConstruction construction = ProxyOf<IWindowConstruction>(object);
    EXPECT_DOUBLE_EQ(construction.GetBreite(), 1234.25);
    EXPECT_EQ(construction.GetAnzahlPfosten(), 7);
    EXPECT_DOUBLE_EQ(construction.GetHoehe(), 3.0);
}

TEST(HostProxy, BoolResultsAreZeroOrOne)
{
    struct Case {
        COleVariant answer;
        BOOL expected;
    };
    // VARIANT_TRUE is -1, and a host may send other non-zero values or a plain integer. Code that
    // compares with 1 relies on the proxy turning -1, 5 and -7 alike into 1.
    Case cases[] = {
        {MakeBool(VARIANT_TRUE), 1},
        {MakeBool(VARIANT_FALSE), 0},
        {MakeBool(static_cast<VARIANT_BOOL>(5)), 1},
        {MakeI4(-7), 1},
        {MakeI4(0), 0},
    };
    for (const Case& c : cases) {
        auto object = FakeDispatch::Create();
        object->Returns(7, DISPATCH_PROPERTYGET, c.answer); // ITerrain.Transparent
        ITerrain terrain = ProxyOf<ITerrain>(object);
        EXPECT_EQ(terrain.GetTransparent(), c.expected) << "answer type " << c.answer.vt;
    }
}

TEST(HostProxy, MethodsPassTheirArgumentsInCallOrder)
{
    auto object = FakeDispatch::Create();
    // The BSTR arguments belong to the caller and are sure to last just for the call, so the
    // handler copies them.
    std::vector<std::u16string> texts;
    // Starts at -1 because the expected argument is 0; an untouched variable would otherwise pass.
    LONG first = -1;
    object->On(303, DISPATCH_METHOD, [&](std::vector<VARIANT*>& args, VARIANT* result, EXCEPINFO*) {
        // DISPPARAMS stores arguments last to first, but index 0 is the first argument of the call
        // here. The checks below would fail if the proxy packed them the wrong way round.
        first = args.at(0)->lVal;
        texts.emplace_back(platform::com::ViewOfBstr(args.at(1)->bstrVal));
        texts.emplace_back(platform::com::ViewOfBstr(args.at(2)->bstrVal));
        result->vt = VT_BOOL;
        result->boolVal = VARIANT_TRUE;
        return S_OK;
    });
    IKelto kelto = ProxyOf<IKelto>(object);
    EXPECT_EQ(kelto.RegisterClientEx(0, "KtHxmExport", "Exportfilter Ä"), 1);
    ASSERT_EQ(object->CallCount(), 1u);
    const auto& call = object->Calls()[0];
    EXPECT_EQ(call.dispid, 303);
    EXPECT_EQ(call.flags, DISPATCH_METHOD);
    EXPECT_EQ(call.argTypes, (std::vector<VARTYPE>{VT_I4, VT_BSTR, VT_BSTR}));
    EXPECT_EQ(first, 0);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], u"KtHxmExport");
    EXPECT_EQ(texts[1], u"Exportfilter Ä");
}

TEST(HostProxy, ValuesByValueKeepTheirTypes)
{
    auto object = FakeDispatch::Create();
    float tolerance1 = 0;
    float tolerance2 = 0;
    object->On(15, DISPATCH_METHOD, [&](std::vector<VARIANT*>& args, VARIANT*, EXCEPINFO*) {
        tolerance1 = args.at(0)->fltVal;
        tolerance2 = args.at(1)->fltVal;
        return S_OK; // no object: an invalid collection
    });
    IPlatform landing = ProxyOf<IPlatform>(object);
    auto polygons = landing.GetPolygonsWithHoles(0.02f, 0.02f);
    EXPECT_FALSE(polygons.IsValid());
    // The floats have to travel as VT_R4; widened to VT_R8, they would make fltVal above read the
    // wrong bytes.
    EXPECT_EQ(object->Calls().at(0).argTypes, (std::vector<VARTYPE>{VT_R4, VT_R4}));
    EXPECT_FLOAT_EQ(tolerance1, 0.02f);
    EXPECT_FLOAT_EQ(tolerance2, 0.02f);
}

TEST(HostProxy, ObjectResultsOwnTheirReference)
{
    auto story = FakeDispatch::Create();
    story->Returns(26, DISPATCH_PROPERTYGET, MakeI4(42)); // IStory.ID
    auto wall = FakeDispatch::Create();
    wall->Returns(7, DISPATCH_PROPERTYGET, MakeObject(story->AsDispatch())); // IWall.Story
    // Taken after the answer is prepared, so that references the fake wall keeps for it are
    // included.
    const ULONG before = story->Refs();
    {
        IWall proxy = ProxyOf<IWall>(wall);
        IStory result = proxy.GetStory();
        ASSERT_TRUE(result.IsValid());
        EXPECT_EQ(result.GetID(), 42);
        IStory copy = result;
        // One reference is for result and one for the copy; more would mean that the variant which
        // carried the answer had not let go of its own.
        EXPECT_EQ(story->Refs(), before + 2);
    }
    EXPECT_EQ(story->Refs(), before) << "every proxy released its reference";
    EXPECT_EQ(wall->Refs(), 1u);
}

TEST(HostProxy, AnEmptyObjectResultGivesAnInvalidProxy)
{
    // Three ways of answering no object: no value at all, VT_NULL, and an object variant with a
    // null pointer. The proxy treats none of them as an error.
    COleVariant empty;
    COleVariant null;
    null.vt = VT_NULL;
    COleVariant nullObject = MakeObject(nullptr);
    for (const VARIANT* answer : {static_cast<const VARIANT*>(&empty), static_cast<const VARIANT*>(&null),
                                  static_cast<const VARIANT*>(&nullObject)}) {
        auto wall = FakeDispatch::Create();
        wall->Returns(20, DISPATCH_PROPERTYGET, *answer); // IWall.VirtualWall
        IWall proxy = ProxyOf<IWall>(wall);
        EXPECT_FALSE(proxy.GetVirtualWall().IsValid()) << "answer type " << answer->vt;
    }
}

// A collection of fake items with IDs; null entries answer no object.
struct FakeCollection {
    ComPtr<FakeDispatch> collection = FakeDispatch::Create();
    std::vector<ComPtr<FakeDispatch>> items;
    // Replaceable, so that a test can report a count that does not match items.
    std::function<LONG()> count;
    std::vector<std::string> log; // "Count" and "Item n" in call order

    explicit FakeCollection(std::vector<LONG> ids)
    {
        for (LONG id : ids) {
            if (id == 0) {
                items.emplace_back();
                continue;
            }
            auto item = FakeDispatch::Create();
            item->Returns(10, DISPATCH_PROPERTYGET, MakeI4(id)); // IWall.ID
            items.push_back(item);
        }
        // This function and the two handlers below capture this, so a FakeCollection must stay
        // where it was built; a copy or move would leave them pointing at the old object.
        count = [this] { return static_cast<LONG>(items.size()); };
        collection->On(1, DISPATCH_PROPERTYGET, [this](std::vector<VARIANT*>&, VARIANT* result, EXCEPINFO*) {
            log.push_back("Count");
            result->vt = VT_I4;
            result->lVal = count();
            return S_OK;
        });
        collection->On(0, DISPATCH_METHOD, [this](std::vector<VARIANT*>& args, VARIANT* result, EXCEPINFO*) {
            const LONG index = args.at(0)->lVal;
            // Logged before the range check, so that a request outside the collection shows up as
            // well.
            log.push_back("Item " + std::to_string(index));
            if (index < 1 || index > static_cast<LONG>(items.size()))
                return DISP_E_BADINDEX;
            // VariantCopy adds the caller's reference; the temporary from MakeObject drops its own
            // at the end of the statement.
            if (items[index - 1])
                return VariantCopy(result, &static_cast<const VARIANT&>(MakeObject(items[index - 1]->AsDispatch())));
            // Success with an empty result stands for an item without object, as opposed to the
            // DISP_E_BADINDEX above.
            return S_OK;
        });
    }

    CHostCollection<IWall> Proxy() { return ProxyOf<CHostCollection<IWall>>(collection); }
};

TEST(HostCollection, WalksFromOneToCountReadingCountBeforeEveryItem)
{
    FakeCollection fake({11, 12, 13});
    std::vector<LONG> ids;
    fake.Proxy().ForEach([&](IWall& wall) { ids.push_back(wall.GetID()); });
    EXPECT_EQ(ids, (std::vector<LONG>{11, 12, 13}));
    // Three items take four counts: the last one still answers 3, which is below index 4 and ends
    // the walk.
    EXPECT_EQ(fake.log, (std::vector<std::string>{"Count", "Item 1", "Count", "Item 2", "Count", "Item 3", "Count"}));
}

TEST(HostCollection, SkipsItemsWithoutInterface)
{
    // Items 1 and 3 are answered without object. The walk passes over them instead of stopping or
    // handing the visitor an invalid proxy.
    FakeCollection fake({0, 21, 0, 22});
    std::vector<LONG> ids;
    fake.Proxy().ForEach([&](IWall& wall) { ids.push_back(wall.GetID()); });
    EXPECT_EQ(ids, (std::vector<LONG>{21, 22}));
}

TEST(HostCollection, EmptyOrNegativeCountAsksForNoItem)
{
    for (LONG count : {0, -3}) {
        FakeCollection fake({5});
        // items still has one entry, so a walk that ignored the count would find it; the log shows
        // that item 1 is not requested.
        fake.count = [count] { return count; };
        int visited = 0;
        fake.Proxy().ForEach([&](IWall&) { ++visited; });
        EXPECT_EQ(visited, 0);
        EXPECT_EQ(fake.log, (std::vector<std::string>{"Count"}));
    }
}

TEST(HostCollection, ACollectionThatShrinksStopsAtItsNewEnd)
{
    FakeCollection fake({1, 2, 3, 4});
    std::vector<LONG> ids;
    fake.Proxy().ForEach([&](IWall& wall) {
        ids.push_back(wall.GetID());
        // After item 1 three are left, so index 2 is still valid. After item 2 two are left, index
        // 3 lies beyond them and the walk ends. With a count read once up front, item 3 would be
        // requested and answered with DISP_E_BADINDEX.
        fake.items.pop_back(); // the host loses its last item while the walk runs
    });
    EXPECT_EQ(ids, (std::vector<LONG>{1, 2}));
}

TEST(HostCollection, AnInvalidCollectionContributesNothing)
{
    // ForEach on a proxy without object returns quietly, whereas GetID() on such a proxy throws.
    CHostCollection<IWall> none;
    int visited = 0;
    none.ForEach([&](IWall&) { ++visited; });
    EXPECT_EQ(visited, 0);
}

TEST(HostCollection, AVisitorReturningFalseStopsTheWalk)
{
    FakeCollection fake({1, 2, 3});
    std::vector<LONG> ids;
    fake.Proxy().ForEach([&](IWall& wall) {
        ids.push_back(wall.GetID());
        // True after the first wall, false after the second: the wall that stops the walk has
        // itself been visited, and item 3 is not.
        return ids.size() < 2;
    });
    EXPECT_EQ(ids, (std::vector<LONG>{1, 2}));
}

TEST(HostProxy, ByReferenceOutputsAreZeroedBeforeTheCall)
{
    auto object = FakeDispatch::Create();
    std::vector<float> seen;
    object->On(18, DISPATCH_METHOD, [&](std::vector<VARIANT*>& args, VARIANT* result, EXCEPINFO*) {
        for (VARIANT* arg : args) {
            seen.push_back(*arg->pfltVal);
            *arg->pfltVal = 1.5f;
        }
        result->vt = VT_BOOL;
        result->boolVal = VARIANT_TRUE;
        return S_OK;
    });
    IWall wall = ProxyOf<IWall>(object);
    // The 9s are stale values that the host must not see; it finds four zeros in their place.
    float x1 = 9, y1 = 9, x2 = 9, y2 = 9;
    EXPECT_EQ(wall.GetPosition(x1, y1, x2, y2), 1);
    EXPECT_EQ(seen, (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(object->Calls().at(0).argTypes, (std::vector<VARTYPE>(4, VT_R4 | VT_BYREF)));
    EXPECT_FLOAT_EQ(x1, 1.5f);
    EXPECT_FLOAT_EQ(y2, 1.5f);
}

TEST(HostProxy, BoolAndTextOutputsAreConvertedAndTheirStringsFreed)
{
    auto object = FakeDispatch::Create();
    object->On(29, DISPATCH_METHOD, [&](std::vector<VARIANT*>& args, VARIANT* result, EXCEPINFO*) {
        *args.at(0)->pboolVal = VARIANT_TRUE;
        *args.at(1)->plVal = 4;
        *args.at(2)->plVal = -2;
        // Arguments 0 to 2 are the flag and the two numbers, 3 to 8 the six texts. A string
        // already in an output would leak when the host stores its own, hence the null check.
        for (size_t i = 3; i < args.size(); ++i) {
            EXPECT_EQ(*args[i]->pbstrVal, nullptr) << "text output " << i << " not empty before the call";
            *args[i]->pbstrVal = platform::com::BstrFromUtf8("Text " + std::to_string(i));
        }
        result->vt = VT_BOOL;
        result->boolVal = VARIANT_TRUE;
        return S_OK;
    });
    IDoor door = ProxyOf<IDoor>(object);
    // The start values differ from the expected results, so an output that is not written back
    // shows. The host's VARIANT_TRUE is a 16-bit -1, which the proxy turns into BOOL 1.
    BOOL isExtended = 7;
    LONG type = 7, subType = 7;
    std::string names[6] = {"old", "old", "old", "old", "old", "old"};
    ASSERT_EQ(door.GetExtendedData(isExtended, type, subType, names[0], names[1], names[2], names[3], names[4],
                                   names[5]),
              1);
    EXPECT_EQ(isExtended, 1);
    EXPECT_EQ(type, 4);
    EXPECT_EQ(subType, -2);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(names[i], "Text " + std::to_string(i + 3));
    std::vector<VARTYPE> expected{VT_BOOL | VT_BYREF, VT_I4 | VT_BYREF, VT_I4 | VT_BYREF};
    expected.insert(expected.end(), 6, VT_BSTR | VT_BYREF);
    EXPECT_EQ(object->Calls().at(0).argTypes, expected);
}

TEST(HostProxy, OutputsAreReleasedWhenTheCallFails)
{
    auto points = FakeDispatch::Create();
    auto object = FakeDispatch::Create();
    object->On(25, DISPATCH_METHOD, [&](std::vector<VARIANT*>& args, VARIANT*, EXCEPINFO*) {
        // An output object comes with a reference for the caller. Since the call fails, the proxy
        // has to release it, or Refs() below would stay at 2.
        points->AddRef();
        *args.at(0)->ppdispVal = points->AsDispatch(); // filled, then the host fails
        *args.at(2)->pfltVal = 3.0f;
        return E_FAIL;
    });
    IDoor door = ProxyOf<IDoor>(object);
    // left's own reference brings the count of points to 2. Emptying left before the call takes it
    // to 1, the handler raises it to 2 again, and the clean-up after the failure returns it to 1.
    CHostCollection<IPoint2D> left(ProxyOf<CHostCollection<IPoint2D>>(points));
    CHostCollection<IPoint2D> right;
    float leftDepth = 5, rightDepth = 5;
    EXPECT_THROW(door.GetPolygons(left, right, leftDepth, rightDepth), COleException);
    EXPECT_FALSE(left.IsValid()) << "the output was emptied before the call";
    EXPECT_EQ(points->Refs(), 1u) << "the object put into the failed output was released";
    // The handler filled argument 2, leftDepth, and left argument 3 alone; rightDepth is 0 because
    // outputs are zeroed before the call, even for one that fails.
    EXPECT_FLOAT_EQ(rightDepth, 0.0f);
}

TEST(HostProxy, ObjectOutputsBecomeProxies)
{
    FakeCollection leftPoints({1});
    auto object = FakeDispatch::Create();
    object->On(17, DISPATCH_METHOD, [&](std::vector<VARIANT*>& args, VARIANT* result, EXCEPINFO*) {
        leftPoints.collection->AddRef();
        *args.at(0)->ppdispVal = leftPoints.collection->AsDispatch();
        *args.at(3)->pfltVal = 0.25f;
        result->vt = VT_BOOL;
        result->boolVal = VARIANT_TRUE;
        return S_OK;
    });
    IHole hole = ProxyOf<IHole>(object);
    CHostCollection<IPoint2D> left, right;
    float leftDepth = 0, rightDepth = 0;
    ASSERT_EQ(hole.GetPolygons(left, right, leftDepth, rightDepth), 1);
    EXPECT_TRUE(left.IsValid());
    // Argument 1 was not filled; a null output becomes an invalid proxy, not an error.
    EXPECT_FALSE(right.IsValid());
    EXPECT_EQ(left.GetCount(), 1);
    EXPECT_FLOAT_EQ(rightDepth, 0.25f);
}

TEST(HostProxy, FailingCallsRaiseTheClassLibrarysExceptions)
{
    auto object = FakeDispatch::Create();
    object->On(2, DISPATCH_PROPERTYGET, [](std::vector<VARIANT*>&, VARIANT*, EXCEPINFO*) {
        return DISP_E_MEMBERNOTFOUND;
    });
    object->On(3, DISPATCH_PROPERTYGET, [](std::vector<VARIANT*>&, VARIANT*, EXCEPINFO* info) {
        info->wCode = 1001;
        // The host allocates the description and the caller frees it. DISP_E_EXCEPTION is what
        // tells the caller to look into EXCEPINFO.
        info->bstrDescription = platform::com::BstrFromUtf8("Wand gelöscht");
        return DISP_E_EXCEPTION;
    });
    // GetID() wants a number, so the call itself succeeds and the conversion of this text fails
    // afterwards.
    object->Returns(10, DISPATCH_PROPERTYGET, MakeText("keine Zahl"));
    IWall wall = ProxyOf<IWall>(object);

    // Written as try and catch because the fields of the exception are checked; FAIL() leaves the
    // test if nothing was thrown.
    try {
        wall.GetType();
        FAIL() << "no exception";
    } catch (const COleException& e) {
        EXPECT_EQ(e.m_sc, DISP_E_MEMBERNOTFOUND);
    }
    try {
        wall.GetThickness();
        FAIL() << "no exception";
    } catch (const COleDispatchException& e) {
        EXPECT_EQ(e.m_wCode, 1001);
        EXPECT_EQ(e.m_strDescription, "Wand gelöscht");
    }
    EXPECT_THROW(wall.GetID(), COleException) << "a result that cannot be converted";
    EXPECT_THROW(IWall().GetID(), COleException) << "a proxy without object";
}

TEST(HostProxy, QueryAsAsksForTheHostInterface)
{
    auto line = FakeDispatch::Create();
    line->AnswerInterface(HostInterfaceId("ILine"));
    CHostProxy item = ProxyOf<CHostProxy>(line);
    EXPECT_TRUE(QueryAs<ILine>(item).IsValid());
    EXPECT_FALSE(QueryAs<IShape>(item).IsValid());
    EXPECT_FALSE(QueryAs<ILine>(CHostProxy()).IsValid());
    // One reference is held by line and one by item; the ILine proxy was a temporary and has given
    // back its own.
    EXPECT_EQ(line->Refs(), 2u) << "the answers were released";
}

TEST(HostProxy, MismatchedWrapperTypesAreRefusedBeforeTheCall)
{
    auto object = FakeDispatch::Create();
    IWall wall = ProxyOf<IWall>(object);
    // These are mistakes in wrapper code, not failures of the host, so they raise
    // std::logic_error: a wrong result type, then an argument too many, then three outputs where
    // GetPosition has four.
    EXPECT_THROW(Call<float>(wall, Row<"IWall", "Type">()), std::logic_error);
    EXPECT_THROW(Call<LONG>(wall, Row<"IWall", "Type">(), LONG{1}), std::logic_error);
    float x = 0;
    EXPECT_THROW(Call<AsBool>(wall, Row<"IWall", "GetPosition">(), OutR4(x), OutR4(x), OutR4(x)), std::logic_error);
    EXPECT_THROW(RequireHostMember("IWall", "NoSuchMember"), std::logic_error);
    // The checks have to come before the call: a host given mismatched outputs could write through
    // a pointer of the wrong type.
    EXPECT_EQ(object->CallCount(), 0u);
}

} // namespace
} // namespace host::test
