/*
 * Drives the simulated host through automation and checks its event connections, client
 * registration, shutdown and reference counts. A test advises a sink at the application, fires
 * events or ends the host through the KeltoSim_ functions, and then reads what the sink recorded.
 * Creator and host each hold a reference of their own, so a sink on the heap lives until both are
 * released, in either order. Drivers have to let go of their objects before Outstanding() is
 * compared with 0, which is why they are released by hand, deleted or closed in a block.
 */
#include "hostsim/tests/SimFixture.h"

#include <vector>

using namespace simtest;

namespace {

GUID EventInterface() { return Guid(host::HostEventInterfaceId()); }

// An event sink as the exporter has one: an automation object that answers the host's event
// interface and records the events' DISPIDs.
class Sink : public CCmdTarget {
public:
    explicit Sink(bool* destroyed = nullptr) : m_destroyed(destroyed)
    {
        EnableAutomation();
        AddDispatchInterface(EventInterface());
    }
    ~Sink() override
    {
        // The flag lets a test see the deletion without touching the freed sink, so the bool must
        // outlive the sink.
        if (m_destroyed)
            *m_destroyed = true;
    }
    std::vector<DISPID> events;

protected:
    HRESULT OnInvoke(DISPID dispid, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*) override
    {
        events.push_back(dispid);
        return S_OK;
    }

private:
    bool* m_destroyed;
};

} // namespace

TEST_F(SimTest, EventsReachTheAdvisedSinksByDispid)
{
    COleDispatchDriver app = Application();
    Sink sink;
    DWORD cookie = 0;
    // GetIDispatch(FALSE) adds no reference; the TRUE after it makes the connection take its own.
    ASSERT_TRUE(AfxConnectionAdvise(app.m_lpDispatch, EventInterface(), sink.GetIDispatch(FALSE), TRUE, &cookie));
    EXPECT_EQ(KELTOSIM(KeltoSim_AdvisedSinks)(), 1);
    auto fire = KELTOSIM(KeltoSim_FireEvent);
    // The result is the number of sinks reached: 1 while advised, 0 after the unadvise, and -1 for
    // a name that is no event.
    EXPECT_EQ(fire("ProgramExit"), 1);
    EXPECT_EQ(fire("ProjectClosed"), 1);
    EXPECT_EQ(fire("NewCurrentProject"), 1);
    EXPECT_EQ(fire("ProgrammEnde"), -1);
    EXPECT_EQ(sink.events, (std::vector<DISPID>{1, 18, 24}));

    const IID other{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    DWORD refused = 0;
    EXPECT_FALSE(AfxConnectionAdvise(app.m_lpDispatch, other, sink.GetIDispatch(FALSE), TRUE, &refused));

    ASSERT_TRUE(AfxConnectionUnadvise(app.m_lpDispatch, EventInterface(), sink.GetIDispatch(FALSE), TRUE, cookie));
    EXPECT_EQ(fire("ProgramExit"), 0);
    EXPECT_EQ(sink.events.size(), 3u);
    // The sink is on the stack with its creation reference alone; a reference left in the host
    // would point to a dead object after the test.
    EXPECT_EQ(sink.ReferenceCount(), 1u);
}

TEST_F(SimTest, EitherRegistrationCanBeAcceptedRefusedOrFailed)
{
    COleDispatchDriver app = Application();
    DISPID registerEx = Dispid("IKelto", "RegisterClientEx");
    DISPID registerOld = Dispid("IKelto", "RegisterClient");
    auto registerNew = [&] {
        // 5 is neither result, so a 0 or 1 afterwards proves that the call wrote its answer.
        BOOL ok = 5;
        app.InvokeHelper(registerEx, DISPATCH_METHOD, VT_BOOL, &ok, VTS_I4 VTS_BSTR VTS_BSTR, 0, "KtHxmExport",
                         "{D0A1C2B3-0000-4000-8000-000000000001}");
        return ok;
    };
    auto registerPlain = [&] {
        BOOL ok = 5;
        app.InvokeHelper(registerOld, DISPATCH_METHOD, VT_BOOL, &ok, VTS_I4 VTS_BSTR, 0, "KtHxmExport");
        return ok;
    };
    EXPECT_EQ(registerNew(), 1);
    EXPECT_EQ(registerPlain(), 1);
    auto set = KELTOSIM(KeltoSim_SetRegistration);
    // The mode is kept per method: 1 makes the call answer 0, 2 makes it throw. RegisterClient
    // goes on accepting while RegisterClientEx refuses.
    ASSERT_EQ(set("RegisterClientEx", 1), 0);
    EXPECT_EQ(registerNew(), 0);
    EXPECT_EQ(registerPlain(), 1);
    ASSERT_EQ(set("RegisterClientEx", 2), 0);
    ASSERT_EQ(set("RegisterClient", 1), 0);
    EXPECT_THROW(registerNew(), COleDispatchException);
    EXPECT_EQ(registerPlain(), 0);
    ASSERT_EQ(set("RegisterClient", 2), 0);
    EXPECT_THROW(registerPlain(), COleDispatchException);
    EXPECT_EQ(set("Register", 1), -1);
    EXPECT_EQ(set("RegisterClient", 3), -1);
    // Accepted calls alone are listed, in call order: of three RegisterClientEx calls one, of four
    // RegisterClient calls two.
    EXPECT_EQ(std::string(KELTOSIM(KeltoSim_RegisteredClients)()),
              "RegisterClientEx 0 \"KtHxmExport\" \"{D0A1C2B3-0000-4000-8000-000000000001}\"\n"
              "RegisterClient 0 \"KtHxmExport\"\n"
              "RegisterClient 0 \"KtHxmExport\"\n");
}

TEST_F(SimTest, AnEndedHostAnswersNoMoreAndLetsItsSinksGo)
{
    bool destroyed = false;
    auto* sink = new Sink(&destroyed);
    COleDispatchDriver app = Application();
    COleDispatchDriver buildings = GetObject(app, Dispid("IKelto", "Buildings"));
    DWORD cookie = 0;
    ASSERT_TRUE(AfxConnectionAdvise(app.m_lpDispatch, EventInterface(), sink->GetIDispatch(FALSE), TRUE, &cookie));
    sink->ExternalRelease(); // only the host holds it now

    EXPECT_EQ(KELTOSIM(KeltoSim_FireEvent)("ProgramExit"), 1);
    KELTOSIM(KeltoSim_EndHost)();
    // The host's reference was the last one, so ending the host deletes the sink; the pointer must
    // not be used from here on.
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(KELTOSIM(KeltoSim_AdvisedSinks)(), 0);
    for (DISPID id : {Dispid("IKelto", "ProgramVersion"), Dispid("IKelto", "Logoff")}) {
        try {
            GetI4(app, id);
            ADD_FAILURE() << id;
        } catch (const COleException& e) {
            EXPECT_EQ(e.m_sc, RPC_E_DISCONNECTED);
        }
    }
    // Objects fetched before the end are cut off as well, not just the application.
    EXPECT_THROW(Count(buildings), COleException);
    COleDispatchDriver again;
    COleException error;
    EXPECT_FALSE(again.CreateDispatch(kProgID, &error));
    EXPECT_EQ(error.m_sc, RPC_E_DISCONNECTED);

    // Left to the end of the scope, these releases would come after the count below.
    buildings.ReleaseDispatch();
    app.ReleaseDispatch(); // releasing still works
    EXPECT_EQ(Outstanding(), 0) << Report();
}

TEST_F(SimTest, NoReferencesAreOutstandingAfterADisconnect)
{
    Serve(SampleText());
    bool destroyed = false;
    {
        // Connect: create, advise (the host's reference keeps the sink), register, version, name.
        auto* app = new COleDispatchDriver;
        ASSERT_TRUE(app->CreateDispatch(kProgID));
        auto* sink = new Sink(&destroyed);
        DWORD cookie = 0;
        ASSERT_TRUE(AfxConnectionAdvise(app->m_lpDispatch, EventInterface(), sink->GetIDispatch(FALSE), TRUE, &cookie));
        BOOL registered = 0;
        app->InvokeHelper(Dispid("IKelto", "RegisterClientEx"), DISPATCH_METHOD, VT_BOOL, &registered,
                          VTS_I4 VTS_BSTR VTS_BSTR, 0, "KtHxmExport", "{D0A1C2B3-0000-4000-8000-000000000001}");
        ASSERT_EQ(registered, 1);
        EXPECT_EQ(GetI4(*app, Dispid("IKelto", "ProgramVersion")) >> 16, 8);
        EXPECT_EQ(GetText(*app, Dispid("IKelto", "ProgramName")), "Kelto");
        {
            COleDispatchDriver buildings = GetObject(*app, Dispid("IKelto", "Buildings"));
            COleDispatchDriver building = Item(buildings, 1);
            // The copy takes a reference of its own, hence the 2 reported for building1. With the
            // application and the collection that makes at least 4 outstanding.
            COleDispatchDriver held(building);
            EXPECT_GT(Outstanding(), 3);
            EXPECT_NE(Report().find("building1 (IBuilding): 2"), std::string::npos) << Report();
        }
        // Disconnect: unadvise, release the sink, log off, release the application.
        ASSERT_TRUE(AfxConnectionUnadvise(app->m_lpDispatch, EventInterface(), sink->GetIDispatch(FALSE), TRUE, cookie));
        // The connection's reference went with the unadvise, so this releases the last one and
        // deletes the sink.
        sink->ExternalRelease();
        app->InvokeHelper(Dispid("IKelto", "Logoff"), DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
        delete app;
    }
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(KELTOSIM(KeltoSim_AdvisedSinks)(), 0);
    EXPECT_EQ(Outstanding(), 0) << Report();
    EXPECT_EQ(Report(), "");
}
