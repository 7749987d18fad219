// Connection points: the client helpers that advise and unadvise a sink, and the server's
// connection point that keeps the advised sinks and fires events to them.
#include "platform/com/ConnectionPoint.h"

#include <algorithm>

namespace {

// Asks the source for its container, then the container for the point of iid. The result is empty
// when source is null or either step fails; the container's reference is dropped on return.
platform::com::ComPtr<IConnectionPoint> FindPoint(LPUNKNOWN source, REFIID iid)
{
    using platform::com::ComPtr;
    if (!source)
        return {};
    ComPtr<IConnectionPointContainer> container;
    if (FAILED(source->QueryInterface(IID_IConnectionPointContainer, container.PutVoid())))
        return {};
    ComPtr<IConnectionPoint> point;
    if (FAILED(container->FindConnectionPoint(iid, point.Put())))
        return {};
    return point;
}

} // namespace

BOOL AfxConnectionAdvise(LPUNKNOWN source, REFIID iid, LPUNKNOWN sink, BOOL addRef, DWORD* cookie)
{
    if (!sink || !cookie)
        return FALSE;
    auto point = FindPoint(source, iid);
    if (!point || FAILED(point->Advise(sink, cookie)))
        return FALSE;
    // With a sink count of 1, Advise raises it to 2 and this brings it back to 1.
    if (!addRef)
        sink->Release(); // the connection shall not keep the sink alive
    return TRUE;
}

BOOL AfxConnectionUnadvise(LPUNKNOWN source, REFIID iid, LPUNKNOWN sink, BOOL addRef, DWORD cookie)
{
    if (!sink)
        return FALSE;
    auto point = FindPoint(source, iid);
    if (!point)
        return FALSE;
    // This must come before Unadvise: a sink at count 1 goes to 2 and back to 1, where otherwise
    // the source's release would destroy it.
    if (!addRef)
        sink->AddRef(); // give back the reference that the source will release
    // A failed Unadvise has released nothing, so the reference added above is taken back.
    if (FAILED(point->Unadvise(cookie))) {
        if (!addRef)
            sink->Release();
        return FALSE;
    }
    return TRUE;
}

namespace platform::com {

ComPtr<ConnectionPoint> ConnectionPoint::Create(IConnectionPointContainer* container, REFIID iid)
{
    // A new point already counts 1 for its creator. Attach takes that reference over; the ComPtr
    // constructor would add a second one that nobody releases.
    return ComPtr<ConnectionPoint>::Attach(new ConnectionPoint(container, iid));
}

ConnectionPoint::~ConnectionPoint() { DisconnectAll(); }

HRESULT ConnectionPoint::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
        *object = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG ConnectionPoint::AddRef() { return ++m_refs; }

ULONG ConnectionPoint::Release()
{
    ULONG refs = --m_refs;
    if (refs == 0)
        delete this;
    return refs;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid)
{
    if (!iid)
        return E_POINTER;
    *iid = m_iid;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container)
{
    if (!container)
        return E_POINTER;
    *container = m_container;
    // After DetachContainer the caller gets a null pointer together with the error.
    if (!m_container)
        return E_UNEXPECTED;
    m_container->AddRef();
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie)
{
    if (!cookie)
        return E_POINTER;
    *cookie = 0;
    if (!sink)
        return E_POINTER;
    // The pointer comes back untyped and is cast to IDispatch below, so a sink must answer m_iid
    // with a dispatch interface.
    void* events = nullptr;
    if (FAILED(sink->QueryInterface(m_iid, &events)) || !events)
        return CONNECT_E_CANNOTCONNECT;
    // The reference of QueryInterface is the one the connection keeps.
    *cookie = m_nextCookie++;
    // Numbering starts at 1, which leaves the 0 stored above to mean no connection. Unadvise does
    // not free a number for reuse: after 1 and 2, the next is 3 even if 1 is gone.
    m_sinks.emplace_back(*cookie, static_cast<IDispatch*>(events));
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie)
{
    auto it = std::find_if(m_sinks.begin(), m_sinks.end(), [&](const auto& s) { return s.first == cookie; });
    if (it == m_sinks.end())
        return CONNECT_E_NOCONNECTION;
    IDispatch* sink = it->second;
    // The entry goes first, so a sink that calls back from its Release no longer finds itself in
    // the list.
    m_sinks.erase(it);
    sink->Release(); // last: the sink may go away now
    return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections)
{
    if (connections)
        *connections = nullptr;
    return E_NOTIMPL;
}

std::vector<ComPtr<IDispatch>> ConnectionPoint::Sinks() const
{
    std::vector<ComPtr<IDispatch>> sinks;
    sinks.reserve(m_sinks.size());
    for (const auto& s : m_sinks)
        sinks.emplace_back(s.second);
    return sinks;
}

int ConnectionPoint::Fire(DISPID dispid)
{
    int called = 0;
    // The loop runs over a copy that holds references, so a sink unadvised by an earlier one is
    // still called, and one advised meanwhile is not. Invoke's status is ignored: a sink that
    // fails is counted too.
    for (const auto& sink : Sinks()) {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        EXCEPINFO info{};
        UINT argErr = 0;
        sink->Invoke(dispid, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, &info, &argErr);
        // Strings that a sink puts into the exception record belong to the caller, which has to
        // free them.
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrHelpFile);
        ++called;
    }
    return called;
}

void ConnectionPoint::DisconnectAll()
{
    // The list is emptied before the first Release, so an Unadvise made from within one finds no
    // entry and cannot release a sink twice.
    auto sinks = std::move(m_sinks);
    m_sinks.clear();
    for (const auto& s : sinks)
        s.second->Release();
}

} // namespace platform::com
