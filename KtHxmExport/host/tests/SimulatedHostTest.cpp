// The proxies and the event sink against the simulated host with its sample project: the walk
// of the project's structure answers with the tables' types, the events arrive, and after the
// disconnection the host holds no reference of ours. The build registers the simulated host
// (target KeltoSim); without it the test fails.
#include "KtHxmExport/host/HostArrays.h"
#include "KtHxmExport/host/HostFont.h"
#include "KtHxmExport/host/KeltoEventSink.h"
#include "KtHxmExport/host/KeltoProxies.h"
#include "platform/com/ClassRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host::test {
namespace {

constexpr const char* kProgId = "Kelto.Application.1";

template <typename F>
F SimFunction(const char* name)
{
    return platform::com::FindServerFunction<F>(kProgId, name);
}

class Owner final : public CKtHostEventOwner {
public:
    std::vector<std::string> events;
    void OnHostProgramExit() override { events.push_back("ProgramExit"); }
    void OnHostProjectClosed() override { events.push_back("ProjectClosed"); }
    void OnHostNewCurrentProject() override { events.push_back("NewCurrentProject"); }
};

// Reads what the exporter reads of a wall and its openings; returns the number of walls.
int ReadWalls(IStory& story)
{
    int walls = 0;
    story.GetWalls().ForEach([&](IWall& wall) {
        ++walls;
        EXPECT_GT(wall.GetID(), 0);
        float x1, y1, x2, y2;
        try {
            wall.GetPosition(x1, y1, x2, y2);
        } catch (const COleDispatchException&) {
            // The sample holds a wall whose position the host cannot give.
        }
        LONG style = -1, color = -1;
        wall.GetHatch(style, color);
        wall.GetStory().IsValid();
        wall.GetWallSegments().ForEach([](IWallSegment& segment) {
            segment.GetID();
            segment.GetWallSide();
            segment.GetLambdaValues().ForEach([](ILambdaH& value) { value.GetHeight(); });
        });
        wall.GetWindows().ForEach([](IWindow& window) {
            window.GetID();
            try {
                if (window.MacroWindow())
                    ReadTextArray(window.MacroText());
            } catch (const COleDispatchException&) {
                // The sample holds a window whose macro text the host cannot give.
            }
        });
        wall.GetDoors().ForEach([](IDoor& door) { door.GetID(); });
    });
    return walls;
}

TEST(SimulatedHost, SampleProjectIsReadAndNoReferenceIsLeft)
{
    ASSERT_FALSE(platform::com::ServerModulePath(kProgId).empty()) << "the simulated host is not registered";
    auto outstanding = SimFunction<long (*)()>("KeltoSim_OutstandingReferences");
    auto fire = SimFunction<int (*)(const char*)>("KeltoSim_FireEvent");
    ASSERT_NE(outstanding, nullptr);
    ASSERT_NE(fire, nullptr);

    Owner owner;
    {
        IKelto kelto;
        ASSERT_TRUE(kelto.CreateDispatch(kProgId));
        CKtEventSinkPtr sink = MakeKeltoEventSink(&owner);
        ASSERT_TRUE(sink->Advise(kelto));
        EXPECT_EQ(kelto.RegisterClientEx(0, "KtHxmExport", "{test}"), 1);

        EXPECT_FALSE(kelto.GetProgramName().empty());
        EXPECT_GT(kelto.GetProgramVersion(), 0);
        IProject project = kelto.GetActiveProject();
        ASSERT_TRUE(project.IsValid());
        EXPECT_FALSE(project.GetName().empty());
        ReadFloatArray(kelto.GeodeticPoints());

        int buildings = 0;
        int walls = 0;
        kelto.GetBuildings().ForEach([&](IBuilding& building) {
            ++buildings;
            EXPECT_GT(building.GetID(), 0);
            ReadObjectArray<IObject3D>(building.Objects());
            building.GetStories().ForEach([&](IStory& story) {
                EXPECT_EQ(story.GetBuilding().GetID(), building.GetID());
                walls += ReadWalls(story);
            });
        });
        EXPECT_GE(buildings, 2);
        EXPECT_GT(walls, 0);

        EXPECT_EQ(fire("ProjectClosed"), 1);
        EXPECT_EQ(fire("NewCurrentProject"), 1);
        EXPECT_EQ(owner.events, (std::vector<std::string>{"ProjectClosed", "NewCurrentProject"}));

        ASSERT_TRUE(sink->Unadvise(kelto));
        kelto.Logoff();
        EXPECT_EQ(fire("ProgramExit"), 0);
    }
    EXPECT_EQ(owner.events.size(), 2u);
    EXPECT_EQ(outstanding(), 0) << "references left on the host after the disconnection";
}

} // namespace
} // namespace host::test
