// The labelings, cuts and dimension lines of the application stand under the story they name: the
// walk reads each of these collections once and hands every story its items, which must be the
// same, in the same order and with the same log lines, as the story's own scan of the collection.
#include "KtHxmExport/Walks.h"
#include "KtHxmExport/model/Building.h"
#include "KtHxmExport/model/Kelto.h"
#include "KtHxmExport/tests/ExportTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <sstream>

namespace {

using namespace exporttest;

class StoryItemsTest : public ExportWalkTest {
protected:
    void SetUp() override
    {
        SimHostTest::SetUp();
        project = BaseProject();
        json& objects = project["objects"];
        // Stories 5 and 6 share an ID: both take the items that name either.
        objects["s6"]["ID"] = 105;
        objects["orphan"] = {{"interface", "IStory"}, {"ID", 999}};
        // Items of every story, interleaved, with a null item, one without story and one of a
        // story in no building.
        const char* const owners[] = {"s4", "s1", "s6", "s1", "s2", "orphan", "s5", "s4", "s1"};
        struct Kind {
            const char* collection;
            const char* iface;
            const char* prefix;
        } kinds[] = {{"Labelings", "ILabeling", "l"}, {"Cuts", "ICut", "c"}, {"Dimensions", "IDimension", "m"}};
        int id = 1000;
        for (const Kind& kind : kinds) {
            json items = json::array();
            for (const char* owner : owners) {
                const std::string key = kind.prefix + std::to_string(++id);
                objects[key] = {{"interface", kind.iface}, {"ID", id}, {"Story", owner}};
                items.push_back(key);
            }
            const std::string none = kind.prefix + std::string("none");
            objects[none] = {{"interface", kind.iface}, {"ID", ++id}, {"Story", nullptr}};
            items.insert(items.begin() + 3, nullptr);
            items.insert(items.begin() + 5, none);
            objects["kelto"][kind.collection] = items;
        }
    }

    // The lines of the host's call log equal to `call`.
    static long Calls(const std::string& call)
    {
        std::istringstream lines(KELTOSIM(KeltoSim_CallLog)());
        long count = 0;
        for (std::string line; std::getline(lines, line);)
            count += line == call ? 1 : 0;
        return count;
    }

    json project;
};

TEST_F(StoryItemsTest, EveryStoryTakesTheItemsItsOwnScanGives)
{
    ExportProject(project);
    // Of the 9 items with a story the orphan's stands nowhere; those of s5 and s6 under both.
    EXPECT_EQ(CountElements(document, "ILabeling"), 10);
    EXPECT_EQ(CountElements(document, "ICut"), 10);
    EXPECT_EQ(CountElements(document, "IDimension"), 10);
    // Story by story, each in the collection's order.
    const int order[] = {2, 4, 9, 5, 1, 8, 3, 7, 3, 7};
    for (const auto& [kind, first] : {std::pair{"ILabeling", 1000}, {"ICut", 1010}, {"IDimension", 1020}}) {
        for (long i = 0; i < 10; ++i) {
            const std::string id = "[ID=" + std::to_string(first + order[i]) + "]";
            EXPECT_EQ(Element(kind, i).rfind(kind + id, 0), 0u) << Element(kind, i);
        }
    }

    // The buildings walked on their own: every story reads the collections itself.
    XML_DOMDocument alone = NewDocument();
    XML_DOMElement aloneRoot = alone.getDocumentElement();
    RecordingContext aloneContext;
    aloneContext.application = &application;
    IKelto kelto(application.m_lpDispatch, FALSE);
    kelto.GetBuildings().ForEach([&](IBuilding& building) {
        CKtBuilding model(building, &alone, &aloneRoot);
        ExportObject(aloneContext, &model);
    });

    ASSERT_EQ(CountElements(alone, "IBuilding"), 2);
    for (long b = 0; b < 2; ++b)
        EXPECT_EQ(Element("IBuilding", b), Outline(FindElement(alone, "IBuilding", b))) << b;
    ASSERT_FALSE(aloneContext.log.empty());
    EXPECT_NE(std::search(context.log.begin(), context.log.end(), aloneContext.log.begin(), aloneContext.log.end()),
              context.log.end())
        << context.LogText();
}

// Each collection is read once per walk, and again in the next walk: nothing is kept from one
// walk to the next (the host may change its objects in between), and the walk's end lets go of
// the items.
TEST_F(StoryItemsTest, EachCollectionIsReadOncePerWalk)
{
    Serve(project);
    context.application = &application;
    const long before = KELTOSIM(KeltoSim_OutstandingReferences)();
    auto kelto = MakeRootObject(&application, &document, &root);
    ASSERT_TRUE(kelto);
    kelto->SetRunState(&runState);
    KELTOSIM(KeltoSim_ClearCallLog)();
    ExportObject(context, kelto.get());
    for (const char* collection : {"kelto.Labelings", "kelto.Cuts", "kelto.Dimensions"})
        EXPECT_EQ(Calls(collection), 1) << collection;
    // The walk's end lets go of the items.
    EXPECT_EQ(KELTOSIM(KeltoSim_OutstandingReferences)(), before) << KELTOSIM(KeltoSim_OutstandingReport)();

    CKtProjectStructure structure;
    AnalyseObject(context, kelto.get(), structure);
    for (const char* collection : {"kelto.Labelings", "kelto.Cuts", "kelto.Dimensions"})
        EXPECT_EQ(Calls(collection), 2) << collection;
}

} // namespace
