#pragma once
// The exporter's receiver of the host's events. The host calls it through its event connection
// point by DISPID; each event is forwarded to the owner, the main dialog.
//
// The sink is reference-counted: its creator holds one reference (CKtEventSinkPtr releases it),
// and while it is advised the host's connection holds another, so a call that the host makes
// during or after the disconnection never reaches a freed sink. Unadvise detaches the owner
// first: an event that arrives afterwards is accepted and reaches nobody.
#include "platform/com/CmdTarget.h"

#include <memory>

// What the host's events call: the main dialog derives from it.
class CKtHostEventOwner {
public:
    virtual void OnHostProgramExit() = 0;       // "ProgramExit"
    virtual void OnHostProjectClosed() = 0;     // "ProjectClosed"
    virtual void OnHostNewCurrentProject() = 0; // "NewCurrentProject"

protected:
    ~CKtHostEventOwner() = default;
};

class CKtKeltoEventSink : public CCmdTarget {
public:
    // Gives back the creator's reference; the sink is deleted with its last reference.
    struct Releaser {
        void operator()(CKtKeltoEventSink* sink) const;
    };

    CKtKeltoEventSink();                                  // without owner: events do nothing
    explicit CKtKeltoEventSink(CKtHostEventOwner* owner); // not owned

    // The identifier of the host's event interface, which the sink answers.
    static const IID& EventInterfaceId();

    CKtHostEventOwner* GetOwner() const { return m_owner; }
    // From now on no event reaches the owner.
    void DetachOwner() { m_owner = nullptr; }

    // Advises the sink on the host's event connection point; the connection keeps a reference on
    // the sink until Unadvise. FALSE when the host has no such connection point or refuses; also
    // when the sink is advised already.
    BOOL Advise(LPUNKNOWN host);
    // Detaches the owner, then unadvises. FALSE when the sink was not advised or the host refuses.
    BOOL Unadvise(LPUNKNOWN host);
    bool IsAdvised() const { return m_cookie != 0; }

protected:
    ~CKtKeltoEventSink() override = default;
    HRESULT OnInvoke(DISPID dispid, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo) override;

private:
    CKtHostEventOwner* m_owner = nullptr;
    DWORD m_cookie = 0;
};

// The creator's reference on a sink.
using CKtEventSinkPtr = std::unique_ptr<CKtKeltoEventSink, CKtKeltoEventSink::Releaser>;

// A new sink with the owner, held by its creator's reference.
CKtEventSinkPtr MakeKeltoEventSink(CKtHostEventOwner* owner);
