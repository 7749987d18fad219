/*
 * Runs CKtConnection against a simulated host and checks what each way of connecting, querying and
 * disconnecting returns and leaves behind. Connect obtains the application, registers the client
 * if there is an owner, and advises an event sink that passes host events on to that owner.
 * Disconnect or the destructor undoes this, and a Connect that fails has to undo its own steps.
 * The simulated host is shared by the tests, so the fixture sets it up anew before each one.
 */
#include "KtHxmExport/Connection.h"

#include "SimulatedHost.h"
#include "platform/com/CmdTarget.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records the host events that reach it.
class EventOwner final : public CKtHostEventOwner {
public:
    void OnHostProgramExit() override { events.push_back("ProgramExit"); }
    void OnHostProjectClosed() override { events.push_back("ProjectClosed"); }
    void OnHostNewCurrentProject() override { events.push_back("NewCurrentProject"); }
    std::vector<std::string> events;
};

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One test points this variable at a path that does not exist, and the setting outlasts
        // that test. It has to be removed before the registry is reloaded.
        unsetenv("KS_COM_REGISTRY");
        platform::com::ReloadClassRegistry();
        simhost::UseProject("haus-ktp.json");
    }

    // Nothing of the exporter stays with the host.
    static void ExpectNothingHeld()
    {
        // Also called while a connection whose Connect failed still exists, so the cleanup has to
        // come from Connect itself and not from the destructor.
        EXPECT_EQ(simhost::AdvisedSinks(), 0);
        EXPECT_EQ(simhost::OutstandingReferences(), 0) << simhost::OutstandingReport();
    }

    // Outlives the connections, which are locals of the test bodies and hold a pointer to it.
    EventOwner owner;
};

// A host application object without connection points: advising on it fails.
class HostWithoutEvents : public CCmdTarget {
public:
    // Provides the IDispatch that the test hands to the connection.
    HostWithoutEvents() { EnableAutomation(); }
};

} // namespace

TEST_F(ConnectionTest, ConnectsRegistersAndReadsNameAndVersion)
{
    CKtConnection connection;
    ASSERT_EQ(connection.Connect(&owner), CKtConnection::Ok);
    EXPECT_NE(connection.GetApplication(), nullptr);
    EXPECT_EQ(connection.GetHostName(), "Kelto");
    EXPECT_EQ(connection.GetHostVersion(), CVersionInfo(7u, 2u));
    EXPECT_EQ(simhost::AdvisedSinks(), 1);
    EXPECT_EQ(simhost::RegisteredClients(),
              std::string("RegisterClientEx 0 \"KtHxmExport\" \"") + CKtConnection::kClientId + "\"\n");
    // The refused second call leaves the first connection working, as the queries below show.
    EXPECT_EQ(connection.Connect(&owner), CKtConnection::AlreadyConnected);

    std::string name;
    bool loaded = false;
    EXPECT_EQ(connection.GetProjectFileName(name), CKtConnection::Ok);
    EXPECT_EQ(name, "/home/planer/Projekte/Haus.ktp");
    EXPECT_EQ(connection.IsProjectLoaded(loaded), CKtConnection::Ok);
    EXPECT_TRUE(loaded);

    EXPECT_EQ(connection.Disconnect(), CKtConnection::Ok);
    EXPECT_EQ(connection.GetApplication(), nullptr);
    EXPECT_NE(simhost::CallLog().find("Logoff"), std::string::npos) << simhost::CallLog();
    ExpectNothingHeld();
    EXPECT_EQ(connection.IsProjectLoaded(loaded), CKtConnection::NotConnected);
    // The value was true from the query above, so a query that fails must itself write false.
    EXPECT_FALSE(loaded);
    EXPECT_EQ(connection.GetProjectFileName(name), CKtConnection::NotConnected);
}

TEST_F(ConnectionTest, RegistrationFallsBackToTheOlderFormOrFails)
{
    struct Case {
        int newer, older; // 0 accept, 1 refuse, 2 fail with an exception
        int result;
        const char* registered;
    };
    // For example, {2, 0} makes the newer form throw and the older one accept: Connect still
    // returns Ok, and only the RegisterClient line is recorded.
    const Case cases[] = {
        {1, 0, CKtConnection::Ok, "RegisterClient 0 \"KtHxmExport\"\n"},
        {2, 0, CKtConnection::Ok, "RegisterClient 0 \"KtHxmExport\"\n"},
        {1, 1, CKtConnection::HostFailed, ""},
        {2, 2, CKtConnection::HostFailed, ""},
        {1, 2, CKtConnection::HostFailed, ""},
    };
    for (const Case& c : cases) {
        simhost::UseProject("haus-ktp.json");
        simhost::SetRegistration("RegisterClientEx", c.newer);
        simhost::SetRegistration("RegisterClient", c.older);
        {
            // The inner scope ends the connection before the last check of the case. After a
            // successful Connect it is the destructor that gives everything back.
            CKtConnection connection;
            EXPECT_EQ(connection.Connect(&owner), c.result) << c.newer << c.older;
            // Both forms were asked, the newer first; only an accepted one registered.
            const std::string calls = simhost::CallLog();
            const size_t newer = calls.find("RegisterClientEx(0, \"KtHxmExport\"");
            // The parenthesis straight after the name keeps this search from matching
            // RegisterClientEx.
            const size_t older = calls.find("RegisterClient(0, \"KtHxmExport\")");
            EXPECT_NE(newer, std::string::npos) << calls;
            EXPECT_NE(older, std::string::npos) << calls;
            EXPECT_LT(newer, older) << calls;
            EXPECT_EQ(simhost::RegisteredClients(), c.registered);
            if (c.result != CKtConnection::Ok) {
                EXPECT_EQ(connection.GetApplication(), nullptr);
                EXPECT_EQ(connection.GetHostVersion(), CVersionInfo());
                ExpectNothingHeld();
            }
        }
        ExpectNothingHeld();
    }
}

TEST_F(ConnectionTest, WithoutOwnerNoRegistrationIsMade)
{
    CKtConnection connection;
    // A null owner drops only the registration; the sink is still advised, so the event below
    // counts one receiver.
    ASSERT_EQ(connection.Connect(nullptr), CKtConnection::Ok);
    EXPECT_EQ(simhost::RegisteredClients(), "");
    EXPECT_EQ(simhost::FireEvent("ProjectClosed"), 1); // reaches the sink, and nobody behind it
}

TEST_F(ConnectionTest, HostThatIsNotThereFailsTheConnection)
{
    // Takes effect only with the reload that follows; the next SetUp undoes it.
    setenv("KS_COM_REGISTRY", "/nonexistent", 1);
    platform::com::ReloadClassRegistry();
    CKtConnection connection;
    EXPECT_EQ(connection.Connect(&owner), CKtConnection::HostFailed);
    EXPECT_EQ(connection.GetApplication(), nullptr);
    bool loaded = true;
    EXPECT_EQ(connection.IsProjectLoaded(loaded), CKtConnection::NotConnected);
    EXPECT_FALSE(loaded);
    // Disconnecting without a connection counts as success.
    EXPECT_EQ(connection.Disconnect(), CKtConnection::Ok);
}

TEST_F(ConnectionTest, AdviseThatFailsLeavesNothingBehind)
{
    // The test holds the object's first reference, to see the count afterwards.
    auto* host = new HostWithoutEvents;
    {
        // The function passed here supplies the application in place of the usual lookup.
        // GetIDispatch(TRUE) adds a reference that the attached driver owns, so the count goes
        // from 1 to 2 and must be back at 1 once Connect has failed.
        CKtConnection connection([&](COleDispatchDriver& application) {
            application.AttachDispatch(host->GetIDispatch(TRUE));
            return true;
        });
        EXPECT_EQ(connection.Connect(&owner), CKtConnection::AdviseFailed);
        EXPECT_EQ(connection.GetApplication(), nullptr);
        EXPECT_EQ(host->ReferenceCount(), 1u) << "the connection kept a reference on the host";
    }
    // Gives up the test's own reference, the last one; host must not be used after this.
    EXPECT_EQ(host->ExternalRelease(), 0u);
}

TEST_F(ConnectionTest, HostThatFailsItsVersionGivesNoConnection)
{
    simhost::UseProject("version-fails.json");
    CKtConnection connection;
    EXPECT_EQ(connection.Connect(&owner), CKtConnection::HostFailed);
    EXPECT_EQ(connection.GetApplication(), nullptr);
    ExpectNothingHeld();
    // The host had accepted the client: it is logged off again.
    const std::string calls = simhost::CallLog();
    // Has to come before the order check: a missing Logoff would give npos, the largest value, and
    // the comparison would pass.
    EXPECT_NE(calls.find("Logoff"), std::string::npos) << calls;
    EXPECT_LT(calls.find("RegisterClientEx"), calls.find("Logoff")) << calls;
}

TEST_F(ConnectionTest, ProjectQueriesWithoutProjectOrWithAnEndedHost)
{
    simhost::UseProject("no-project.json");
    CKtConnection connection;
    ASSERT_EQ(connection.Connect(&owner), CKtConnection::Ok);
    EXPECT_EQ(connection.GetHostVersion(), CVersionInfo(8u, 0u));
    std::string name = "unchanged";
    bool loaded = true;
    // Having no project is an error for the file name, which stays untouched, but a valid answer
    // for IsProjectLoaded, which returns Ok with false.
    EXPECT_EQ(connection.GetProjectFileName(name), CKtConnection::NoProject);
    EXPECT_EQ(name, "unchanged");
    EXPECT_EQ(connection.IsProjectLoaded(loaded), CKtConnection::Ok);
    EXPECT_FALSE(loaded);

    // The host ends: the queries report it, and the connection closes without a fault.
    simhost::EndHost();
    // The result is HostCallFailed and not NotConnected, because the connection has not been
    // closed yet.
    EXPECT_EQ(connection.GetProjectFileName(name), CKtConnection::HostCallFailed);
    // Set to true again so that the check below proves the failing call writes false.
    loaded = true;
    EXPECT_EQ(connection.IsProjectLoaded(loaded), CKtConnection::HostCallFailed);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(connection.Disconnect(), CKtConnection::Ok);
    EXPECT_EQ(connection.GetApplication(), nullptr);
}

TEST_F(ConnectionTest, HostEventsReachTheOwnerUntilDisconnected)
{
    CKtConnection connection;
    ASSERT_EQ(connection.Connect(&owner), CKtConnection::Ok);
    for (const char* event : {"ProjectClosed", "NewCurrentProject", "ProgramExit"})
        EXPECT_EQ(simhost::FireEvent(event), 1) << event;
    EXPECT_EQ(owner.events, (std::vector<std::string>{"ProjectClosed", "NewCurrentProject", "ProgramExit"}));

    connection.Disconnect();
    // No sink is left to receive the event, so the owner's list stays at three entries.
    EXPECT_EQ(simhost::FireEvent("ProjectClosed"), 0);
    EXPECT_EQ(owner.events.size(), 3u);
}

TEST_F(ConnectionTest, DestructorDisconnects)
{
    {
        CKtConnection connection;
        ASSERT_EQ(connection.Connect(&owner), CKtConnection::Ok);
        // Shows that a sink was there, so its absence after the scope is the destructor's work.
        EXPECT_EQ(simhost::AdvisedSinks(), 1);
    }
    ExpectNothingHeld();
    EXPECT_NE(simhost::CallLog().find("Logoff"), std::string::npos);
}
