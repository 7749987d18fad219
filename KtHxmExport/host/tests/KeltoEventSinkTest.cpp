// The host event sink: forwarding of the three events, advice on the host's connection point,
// and its lifetime around a disconnection.
#include "KtHxmExport/host/KeltoEventSink.h"
#include "platform/com/testing/FakeDispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host::test {

using namespace comtest;

namespace {

// Keeps the names of the events in the order they arrive, so a test can compare the whole vector
// and catch a missing, doubled or wrong event at once.
class RecordingOwner final : public CKtHostEventOwner {
public:
    std::vector<std::string> events;
    // Runs after the event has been recorded, so a test can act from inside the handler; left
    // empty, nothing runs.
    std::function<void()> onExit;

    void OnHostProgramExit() override
    {
        events.push_back("ProgramExit");
        if (onExit)
            onExit();
    }
    void OnHostProjectClosed() override { events.push_back("ProjectClosed"); }
    void OnHostNewCurrentProject() override { events.push_back("NewCurrentProject"); }
};

// Calls the sink through its IDispatch with no arguments, as an automation host does for an event.
// GetIDispatch(FALSE) adds no reference, so none is released here.
HRESULT Fire(CKtKeltoEventSink& sink, DISPID dispid, WORD flags = DISPATCH_METHOD)
{
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXCEPINFO info{};
    return sink.GetIDispatch(FALSE)->Invoke(dispid, IID_NULL, 0, flags, &none, nullptr, &info, nullptr);
}

TEST(KeltoEventSink, ForwardsEachEventToItsOwner)
{
    struct Case {
        DISPID dispid;
        const char* event;
    };
    const Case cases[] = {{1, "ProgramExit"}, {18, "ProjectClosed"}, {24, "NewCurrentProject"}};
    for (const Case& c : cases) {
        // A fresh owner and sink for each case, so the vector must hold exactly the one event
        // fired.
        RecordingOwner owner;
        CKtEventSinkPtr sink = MakeKeltoEventSink(&owner);
        EXPECT_EQ(Fire(*sink, c.dispid), S_OK);
        EXPECT_EQ(owner.events, std::vector<std::string>{c.event});
    }
}

TEST(KeltoEventSink, WithoutOwnerAcceptsEveryEvent)
{
    CKtEventSinkPtr sink(new CKtKeltoEventSink());
    for (DISPID dispid : {1, 18, 24})
        EXPECT_EQ(Fire(*sink, dispid), S_OK);
}

TEST(KeltoEventSink, OtherCallsAreNotEvents)
{
    RecordingOwner owner;
    CKtEventSinkPtr sink = MakeKeltoEventSink(&owner);
    // DISPID 2 belongs to none of the three events, which are 1, 18 and 24.
    EXPECT_EQ(Fire(*sink, 2), DISP_E_MEMBERNOTFOUND);
    // DISPID 1 is an event, but only as a method call: the flags count as well as the ID.
    EXPECT_EQ(Fire(*sink, 1, DISPATCH_PROPERTYGET), DISP_E_MEMBERNOTFOUND);
    EXPECT_TRUE(owner.events.empty());
}

TEST(KeltoEventSink, AnswersTheHostsEventInterface)
{
    CKtEventSinkPtr sink = MakeKeltoEventSink(nullptr);
    IDispatch* answer = nullptr;
    // Asks for the ID of the event interface itself, not for IID_IDispatch; the answer must be the
    // same pointer as the plain dispatch. The query adds a reference, hence the Release at the
    // end.
    ASSERT_EQ(sink->ExternalQueryInterface(CKtKeltoEventSink::EventInterfaceId(), reinterpret_cast<void**>(&answer)),
              S_OK);
    EXPECT_EQ(answer, sink->GetIDispatch(FALSE));
    answer->Release();
}

TEST(KeltoEventSink, TheHostsConnectionKeepsTheSinkAliveUntilUnadvise)
{
    auto host = FakeDispatch::Create();
    host->OfferEvents(CKtKeltoEventSink::EventInterfaceId());
    RecordingOwner owner;
    CKtEventSinkPtr sink = MakeKeltoEventSink(&owner);
    ASSERT_TRUE(sink->Advise(host->AsDispatch()));
    EXPECT_TRUE(sink->IsAdvised());
    // One reference is the local pointer, the other belongs to the host's connection.
    EXPECT_EQ(sink->ReferenceCount(), 2u);
    EXPECT_FALSE(sink->Advise(host->AsDispatch())) << "advised once only";

    // Fire returns how many sinks it reached: 1 while connected, 0 after Unadvise.
    EXPECT_EQ(host->Events()->Fire(18), 1);
    EXPECT_EQ(owner.events, std::vector<std::string>{"ProjectClosed"});

    ASSERT_TRUE(sink->Unadvise(host->AsDispatch()));
    EXPECT_EQ(sink->ReferenceCount(), 1u);
    EXPECT_EQ(host->Events()->Fire(18), 0);
    // Unadvise also makes the sink forget its owner, which the next test depends on.
    EXPECT_EQ(sink->GetOwner(), nullptr);
}

TEST(KeltoEventSink, ALateEventAfterDisconnectReachesNoOwner)
{
    auto host = FakeDispatch::Create();
    host->OfferEvents(CKtKeltoEventSink::EventInterfaceId());
    auto owner = std::make_unique<RecordingOwner>();
    CKtEventSinkPtr sink = MakeKeltoEventSink(owner.get());
    ASSERT_TRUE(sink->Advise(host->AsDispatch()));

    // The host took its sinks for a call before the exporter disconnected.
    auto pending = host->Events()->Sinks();
    ASSERT_EQ(pending.size(), 1u);
    sink->Unadvise(host->AsDispatch());
    sink.reset();   // the exporter gives up its reference
    owner.reset();  // and the dialog is gone

    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // The reference in pending still keeps the sink alive, but Unadvise has cleared its owner. The
    // call must therefore return S_OK without touching the deleted RecordingOwner.
    EXPECT_EQ(pending[0]->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
    pending.clear(); // the last reference: the sink is deleted now
}

TEST(KeltoEventSink, TheOwnerMayDisconnectWhileItHandlesAnEvent)
{
    auto host = FakeDispatch::Create();
    host->OfferEvents(CKtKeltoEventSink::EventInterfaceId());
    RecordingOwner owner;
    CKtEventSinkPtr sink = MakeKeltoEventSink(&owner);
    ASSERT_TRUE(sink->Advise(host->AsDispatch()));
    // The handler drops both the connection and the test's own reference while the sink is still
    // inside Invoke, so the sink has to outlive both until that call returns.
    owner.onExit = [&] {
        sink->Unadvise(host->AsDispatch());
        sink.reset();
    };
    EXPECT_EQ(host->Events()->Fire(1), 1);
    EXPECT_EQ(owner.events, std::vector<std::string>{"ProgramExit"});
    EXPECT_EQ(host->Events()->ConnectionCount(), 0u);
}

TEST(KeltoEventSink, AHostWithoutEventsRefusesTheAdvice)
{
    auto host = FakeDispatch::Create();
    CKtEventSinkPtr sink = MakeKeltoEventSink(nullptr);
    // OfferEvents was not called, so there is no connection point to advise on. The count of 1 at
    // the end shows that the failed calls left no reference behind.
    EXPECT_FALSE(sink->Advise(host->AsDispatch()));
    EXPECT_FALSE(sink->Advise(nullptr));
    EXPECT_FALSE(sink->Unadvise(host->AsDispatch()));
    EXPECT_EQ(sink->ReferenceCount(), 1u);
}

} // namespace
} // namespace host::test
