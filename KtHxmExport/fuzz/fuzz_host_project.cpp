// Fuzz target: the simulated host loads the input as a JSON project; the exporter's analysis
// walks an accepted one.
// Property: a refused project gets a message whose first line begins with the file's name; an
// accepted project is served, and the analysis walks it to its end or leaves it by a failed host
// call (as the project's "fail" settings ask), with every host object released afterwards.
#include "KtHxmExport/Walks.h"
#include "KtHxmExport/model/NestedWalk.h"
#include "fuzz/FuzzSupport.h"
#include "hostsim/KeltoSim.h"
#include "platform/com/Com.h"

#include <string>

namespace {

using ksfuzz::Check;

const char* const kProgID = "Kelto.Application.1";

template <typename F>
F Control(const char* name)
{
    F f = platform::com::FindServerFunction<F>(kProgID, name);
    Check(f != nullptr, "the simulated host is registered", name);
    return f;
}

#define KELTOSIM(name) Control<decltype(&name)>(#name)

// What the walk needs of a dialog: nothing is shown, nothing cancels.
class QuietContext final : public CKtWalkContext {
public:
    explicit QuietContext(COleDispatchDriver& application) : m_application(application) {}
    void PumpMessages() override {}
    bool IsCancelRequested() const override { return false; }
    COleDispatchDriver* GetApplication() const override { return &m_application; }
    void AddLogLine(const std::string&) override {}
    void StepProgress() override {}
    void SetProgressTotal(int) override {}

private:
    COleDispatchDriver& m_application;
};

void Walk(const std::string& file)
{
    COleDispatchDriver application;
    COleException error;
    Check(application.CreateDispatch(kProgID, &error), "an accepted project is served", file);
    QuietContext context(application);
    try {
        AnalyseProject(context);
    } catch (const CException&) {
        // a host call that the project makes fail ends the walk, as it ends a run
    } catch (const CKtNestingLimitExceeded&) {
        // groups or terrains nesting more members than a walk takes end it, as they end a run
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto load = KELTOSIM(KeltoSim_LoadProject);
    static const auto lastError = KELTOSIM(KeltoSim_LastError);
    static const auto outstanding = KELTOSIM(KeltoSim_OutstandingReferences);
    static const auto report = KELTOSIM(KeltoSim_OutstandingReport);
    static const bool quiet = (KELTOSIM(KeltoSim_SetCallLogging)(0), true);
    (void)quiet;

    const std::string file = ksfuzz::WriteFile("project.json", ksfuzz::AsText(data, size));
    if (load(file.c_str()) != 0) {
        const std::string message = lastError();
        const std::string firstLine = message.substr(0, message.find('\n'));
        Check(firstLine.starts_with(file + ": ") && firstLine.size() > file.size() + 2,
              "a refusal's first line names the file and what is wrong", message);
        return 0;
    }
    Walk(file);
    Check(outstanding() == 0, "the walk releases every host object", report());
    return 0;
}
