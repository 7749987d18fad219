#pragma once
// Connection points. Clients advise a sink on a source object's connection point for one
// interface and get a cookie back, which unadvises it again. Servers keep their sinks in a
// platform::com::ConnectionPoint and fire events through it.
#include "platform/com/ComPtr.h"
#include "platform/com/Interfaces.h"

#include <utility>
#include <vector>

// Advises sink on the connection point of source for iid. With addRef FALSE the connection does
// not keep the sink alive: the helper gives back the reference that the source took (the sink's
// owner must then unadvise before it destroys the sink). TRUE when advised.
BOOL AfxConnectionAdvise(LPUNKNOWN source, REFIID iid, LPUNKNOWN sink, BOOL addRef, DWORD* cookie);
// Undoes AfxConnectionAdvise with the same addRef value. TRUE when unadvised.
BOOL AfxConnectionUnadvise(LPUNKNOWN source, REFIID iid, LPUNKNOWN sink, BOOL addRef, DWORD cookie);

namespace platform::com {

// A server's connection point for one dispatch interface. Reference-counted; create it with
// Create, hold it with ComPtr. The container is not owned (the container owns the point and
// must outlive every use of GetConnectionPointContainer).
class ConnectionPoint final : public IConnectionPoint {
public:
    static ComPtr<ConnectionPoint> Create(IConnectionPointContainer* container, REFIID iid);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;     // cookies count up from 1
    HRESULT Unadvise(DWORD cookie) override;                    // CONNECT_E_NOCONNECTION when unknown
    HRESULT EnumConnections(IEnumConnections** connections) override; // E_NOTIMPL

    REFIID Iid() const { return m_iid; }
    size_t ConnectionCount() const { return m_sinks.size(); }
    // The advised sinks, each with a reference of its own (safe while sinks unadvise during a call).
    std::vector<ComPtr<IDispatch>> Sinks() const;
    // Calls Invoke(dispid, DISPATCH_METHOD, no arguments) on every sink advised when it starts;
    // returns the number of sinks called.
    int Fire(DISPID dispid);
    // Releases every sink (the source is going away).
    void DisconnectAll();
    // Disconnects the container: GetConnectionPointContainer answers E_UNEXPECTED afterwards.
    void DetachContainer() { m_container = nullptr; }

private:
    ConnectionPoint(IConnectionPointContainer* container, REFIID iid) : m_container(container), m_iid(iid) {}
    ~ConnectionPoint();

    ULONG m_refs = 1;
    IConnectionPointContainer* m_container;
    IID m_iid;
    DWORD m_nextCookie = 1;
    std::vector<std::pair<DWORD, IDispatch*>> m_sinks; // each holds one reference
};

} // namespace platform::com
