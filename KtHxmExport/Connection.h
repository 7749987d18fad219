#pragma once
// The connection to the running host application: its application object, the event sink
// advised on the host's events, the client registration, and the host's name and version.
#include "KtHxmExport/VersionInfo.h"
#include "KtHxmExport/host/KeltoEventSink.h"
#include "KtHxmExport/host/KeltoProxies.h"

#include <functional>
#include <memory>
#include <string>

class CKtConnection {
public:
    // Makes the host's application object in the driver; false when there is none.
    using HostFactory = std::function<bool(COleDispatchDriver& application)>;

    // Results of Connect and of the project queries.
    enum Result {
        Ok = 0,
        OutOfMemory = 1,
        HostFailed = 2,       // no host object, no registration accepted, or the host failed
        AlreadyConnected = 3,
        NotConnected = 4,
        AdviseFailed = 5,
        NoProject = 6,
        HostCallFailed = 7,   // a project query that the host did not answer (it has ended)
    };

    // The host's ProgID, the identifier with which the exporter registers as a client.
    static constexpr const char* kHostProgId = "Kelto.Application.1";
    static constexpr const char* kClientId = "{8E4B1D27-6A3C-4F95-B2D8-1C7E9A3F5B60}";

    // The default factory creates the host's application object by its ProgID.
    explicit CKtConnection(HostFactory factory = {});
    virtual ~CKtConnection();
    CKtConnection(const CKtConnection&) = delete;
    CKtConnection& operator=(const CKtConnection&) = delete;

    // Connects and registers with the owner as the receiver of the host's events (no owner: no
    // registration). Everything made on the way is undone when a step fails.
    int Connect(CKtHostEventOwner* owner);
    int Disconnect();

    // The host's application object; null while not connected.
    IKelto* GetApplication() const { return m_application.get(); }
    int GetProjectFileName(std::string& name);
    int IsProjectLoaded(bool& loaded);
    CVersionInfo GetHostVersion() const { return m_hostVersion; }
    // The first line of what the host said when it refused to be created (a project it cannot
    // load); empty when it said nothing or Connect did not fail so.
    const std::string& GetRefusalText() const { return m_refusal; }
    const std::string& GetHostName() const { return m_hostName; }

private:
    bool RegisterClient(IKelto& application) const;
    void Undo();

    HostFactory m_factory;
    std::unique_ptr<IKelto> m_application;
    CKtEventSinkPtr m_eventSink; // keeps its advise cookie
    std::string m_hostName;
    CVersionInfo m_hostVersion;
    std::string m_refusal;
};

// The application name under which the exporter registers: the application object's name, or
// "KtHxmExport" without one.
std::string ExporterApplicationName();
