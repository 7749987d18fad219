/*
 * Tests how sinks are connected to an event source and how these connections keep objects alive.
 * Source, on the stack, offers one connection point; the Advise calls register a sink there and
 * return a cookie, Fire calls the sinks' Invoke, and Unadvise needs that cookie to end the
 * connection. FakeDispatch serves as the sink where references and calls are counted. Counter is a
 * heap object that is both a sink and an automation object, and the last test follows its
 * reference count from creation to destruction.
 */
#include "platform/com/Com.h"
#include "platform/com/testing/FakeDispatch.h"

#include <gtest/gtest.h>

using namespace platform::com;
using comtest::FakeDispatch;

namespace {

const IID kEvents{0x6B1C3F2A, 0x11D2, 0x4E5B, {0x9A, 0x01, 0x3C, 0x44, 0x5D, 0x66, 0x77, 0x88}};

// A source object with one connection point for kEvents.
class Source final : public IConnectionPointContainer {
public:
    // The point gets a plain pointer back to this object and takes no reference on it: refs is
    // still 1 at the end of the first test. A counted one would form a cycle with the member
    // point.
    Source() : point(ConnectionPoint::Create(this, kEvents)) {}
    // A client may still hold the point it got from FindConnectionPoint, so the way back to this
    // object is cut before it goes.
    ~Source() { point->DetachContainer(); }
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IConnectionPointContainer) {
            *object = static_cast<IConnectionPointContainer*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** found) override
    {
        *found = nullptr;
        if (iid != kEvents)
            return CONNECT_E_NOCONNECTION;
        point->AddRef();
        *found = point.Get();
        return S_OK;
    }
    ULONG refs = 1;
    ComPtr<ConnectionPoint> point;
};

} // namespace

TEST(ConnectionPoint, AdviseHoldsTheSinkUntilUnadvise)
{
    Source source;
    FakeDispatch sink;
    sink.AnswerInterface(kEvents);
    DWORD first = 0, second = 0;
    ASSERT_TRUE(AfxConnectionAdvise(&source, kEvents, &sink, TRUE, &first));
    ASSERT_TRUE(AfxConnectionAdvise(&source, kEvents, &sink, TRUE, &second));
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    // Each connection holds its own reference, even for the same sink: m_refs is 3, less the
    // holder's one.
    EXPECT_EQ(sink.Outstanding(), 2);
    EXPECT_EQ(source.point->Fire(18), 2);
    EXPECT_EQ(sink.calls, 2);
    EXPECT_EQ(sink.lastDispid, 18);

    EXPECT_TRUE(AfxConnectionUnadvise(&source, kEvents, &sink, TRUE, first));
    EXPECT_FALSE(AfxConnectionUnadvise(&source, kEvents, &sink, TRUE, first)); // the cookie is gone
    EXPECT_EQ(sink.Outstanding(), 1);
    EXPECT_EQ(source.point->Unadvise(12345), CONNECT_E_NOCONNECTION);
    source.point->DisconnectAll();
    EXPECT_EQ(sink.Outstanding(), 0);
    EXPECT_EQ(source.point->Fire(18), 0);
    EXPECT_EQ(source.refs, 1u);
}

TEST(ConnectionPoint, AdviseWithoutReferenceGivesItBack)
{
    Source source;
    FakeDispatch sink;
    sink.AnswerInterface(kEvents);
    DWORD cookie = 0;
    // With FALSE the helper gives back the reference that the connection took, and Unadvise with
    // FALSE restores it before the point releases it. Both calls must therefore pass the same
    // flag, or the count ends up wrong.
    ASSERT_TRUE(AfxConnectionAdvise(&source, kEvents, &sink, FALSE, &cookie));
    EXPECT_EQ(sink.Outstanding(), 0);
    ASSERT_TRUE(AfxConnectionUnadvise(&source, kEvents, &sink, FALSE, cookie));
    EXPECT_EQ(sink.Outstanding(), 0);
    EXPECT_EQ(source.point->ConnectionCount(), 0u);
}

TEST(ConnectionPoint, RefusedConnections)
{
    Source source;
    FakeDispatch plain; // does not answer the event interface
    // A value other than zero shows that the refused Advise resets the cookie.
    DWORD cookie = 77;
    EXPECT_EQ(source.point->Advise(&plain, &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(plain.Outstanding(), 0);
    const IID other{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_FALSE(AfxConnectionAdvise(&source, other, &plain, TRUE, &cookie));
    FakeDispatch notASource;
    // OfferEvents was not called on this object, so its QueryInterface refuses the container
    // interface.
    EXPECT_FALSE(AfxConnectionAdvise(&notASource, kEvents, &plain, TRUE, &cookie));

    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(source.point->GetConnectionPointContainer(&container), S_OK);
    EXPECT_EQ(container, &source);
    container->Release();
    IID iid{};
    source.point->GetConnectionInterface(&iid);
    EXPECT_EQ(iid, kEvents);
}

namespace {

class Counter : public CCmdTarget {
public:
    // The count of destroyed objects lives with the test, since it is read after the object is
    // gone.
    explicit Counter(int* destroyed) : m_destroyed(destroyed)
    {
        EnableAutomation();
        AddDispatchInterface(kEvents);
    }
    ~Counter() override { ++*m_destroyed; }
    int events = 0;

protected:
    HRESULT OnInvoke(DISPID dispid, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*) override
    {
        // The exception doesn't cross Invoke as such: it reaches the caller as error information,
        // from which InvokeHelper throws a COleDispatchException with the same code and text.
        if (dispid == 99)
            AfxThrowOleDispatchException(7, "kaputt");
        if (dispid != 1)
            return DISP_E_MEMBERNOTFOUND;
        ++events;
        return S_OK;
    }

private:
    int* m_destroyed;
};

} // namespace

TEST(CmdTarget, AutomationObjectLivesByItsReferences)
{
    int destroyed = 0;
    auto* target = new Counter(&destroyed);
    Source source;
    DWORD cookie = 0;
    ASSERT_TRUE(AfxConnectionAdvise(&source, kEvents, target->GetIDispatch(FALSE), TRUE, &cookie));
    // One reference is the creator's from construction, the other the connection's.
    EXPECT_EQ(target->ReferenceCount(), 2u);
    target->ExternalRelease(); // the creator lets go: the connection keeps it alive
    EXPECT_EQ(destroyed, 0);
    source.point->Fire(1);
    EXPECT_EQ(target->events, 1);

    // The driver takes over the reference that GetIDispatch(TRUE) adds, and ReleaseDispatch gives
    // it back: the count goes from 1 to 2 and back to 1.
    COleDispatchDriver driver(target->GetIDispatch(TRUE));
    try {
        driver.InvokeHelper(99, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
        FAIL();
    } catch (const COleDispatchException& e) {
        EXPECT_EQ(e.m_wCode, 7);
        EXPECT_EQ(e.m_strDescription, "kaputt");
    }
    EXPECT_THROW(driver.InvokeHelper(2, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr), COleException);
    driver.ReleaseDispatch();

    IUnknown* unknown = nullptr;
    EXPECT_EQ(target->ExternalQueryInterface(IID_IFont, reinterpret_cast<void**>(&unknown)), E_NOINTERFACE);
    // This drops the last reference and deletes the target, so nothing may use target afterwards.
    ASSERT_TRUE(AfxConnectionUnadvise(&source, kEvents, target->GetIDispatch(FALSE), TRUE, cookie));
    EXPECT_EQ(destroyed, 1);
}
