#pragma once
// Support of the exporter's tests: the simulated host with a project of the test, a recording
// stand-in for the main dialog, and a compact text form of document elements.
#include "KSXML/XML_DOM.h"
#include "KSXML/XML_DOMUtilities.h"
#include "KtHxmExport/ExportRun.h"
#include "KtHxmExport/Walks.h"
#include "KtHxmExport/model/Kelto.h"
#include "KtHxmExport/model/RunState.h"
#include "hostsim/KeltoSim.h"
#include "ksStandard/KSString.h"
#include "platform/com/Com.h"
#include "platform/win/MessageBox.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace exporttest {

namespace fs = std::filesystem;
using json = nlohmann::json;

inline const char* const kProgID = "Kelto.Application.1";

template <typename F>
F SimControl(const char* name)
{
    F f = platform::com::FindServerFunction<F>(kProgID, name);
    if (!f)
        ADD_FAILURE() << name << ": " << platform::com::LastRegistryError();
    return f;
}

#define KELTOSIM(name) ::exporttest::SimControl<decltype(&name)>(#name)

// The simulated host as a test starts it (the bundled class registry, no project named by the
// environment, nothing loaded) and an empty folder of this process named `prefix`-<pid>.
inline fs::path FreshHostAndFolder(const std::string& prefix)
{
    unsetenv("KS_COM_REGISTRY");
    platform::com::ReloadClassRegistry();
    unsetenv("KELTO_PROJECT");
    KELTOSIM(KeltoSim_Reset)();
    const fs::path folder = fs::temp_directory_path() / (prefix + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// A small project: two buildings with three stories each, a chimney with texture on the first
// story, a dwelling that refers to a building, a story and a missing room collection item.
inline json BaseProject()
{
    json objects = {
        {"kelto",
         {{"interface", "IKelto"},
          {"ProgramName", "Kelto"},
          {"ProgramVersion", 524289},
          {"AllFloorsVisible", true},
          {"KeltoDirectory", "/opt/kelto"},
          {"AvailableWalls", 25},
          {"ActiveProject", "project"},
          {"Buildings", {"b1", "b2"}},
          {"Dwellings", {"d1"}}}},
        {"project",
         {{"interface", "IProject"},
          {"Name", "/home/planer/Haus.ktp"},
          {"ShortName", ""},
          {"PaperSize", -1},
          {"PaperWidth", 21.0},
          {"BackColorDay", 16777215}}},
        {"d1",
         {{"interface", "IDwelling"},
          {"Name", "Wohnung 1"},
          {"NotAssigned", false},
          {"Remark", "EG links"},
          {"Buildings", {"b1"}},
          {"Stories", {nullptr, "s1"}},
          {"Rooms", json::array()}}},
        {"tex1", {{"interface", "ITexture"}, {"Name", "ziegel.bmp"}, {"Angle", 0.5}, {"UseTexture", true}}},
        {"c1",
         {{"interface", "IChimney"},
          {"ID", 501},
          {"Type", 2},
          {"Width", 30.0},
          {"Story", "s1"},
          {"Texture", "tex1"},
          {"GetPosition", {{"result", true}, {"out", {120.5, 80.25}}}}}},
    };
    int storyId = 101;
    for (int b = 1; b <= 2; ++b) {
        json stories = json::array();
        for (int s = 1; s <= 3; ++s) {
            const std::string key = "s" + std::to_string(storyId - 100);
            stories.push_back(key);
            objects[key] = {{"interface", "IStory"},
                            {"ID", storyId},
                            {"Name", "Geschoss " + std::to_string(s)},
                            {"Building", "b" + std::to_string(b)}};
            ++storyId;
        }
        objects["b" + std::to_string(b)] = {{"interface", "IBuilding"},
                                            {"ID", 10 + b},
                                            {"Name", "Haus " + std::to_string(b)},
                                            {"Stories", stories}};
    }
    objects["s1"]["Chimneys"] = {"c1"};
    return {{"application", "kelto"}, {"objects", objects}};
}

// Makes a folder the current folder for its lifetime; the previous one comes back also when an
// assertion leaves the test early.
class InFolder {
public:
    explicit InFolder(const fs::path& folder) : m_previous(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(m_previous); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    fs::path m_previous;
};

// The simulated host serving the test's project.
class SimHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("KELTO_PROJECT");
        KELTOSIM(KeltoSim_Reset)();
        folder = fs::temp_directory_path() /
                 ("ks-export-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        application.ReleaseDispatch();
        KELTOSIM(KeltoSim_Reset)();
        fs::remove_all(folder);
    }

    // Serves the project and connects to the host.
    void Serve(const json& project)
    {
        const fs::path file = folder / "project.json";
        std::ofstream(file, std::ios::binary) << project.dump(1);
        ASSERT_EQ(KELTOSIM(KeltoSim_LoadProject)(file.string().c_str()), 0) << KELTOSIM(KeltoSim_LastError)();
        application.ReleaseDispatch();
        COleException error;
        ASSERT_TRUE(application.CreateDispatch(kProgID, &error)) << platform::com::DescribeHResult(error.m_sc);
    }

    fs::path folder;
    COleDispatchDriver application;
};

// The main dialog as the runs see it: records the log, the message boxes (answered from a
// queue, else with their default button), the busy state and the progress.
class RecordingContext final : public CKtExportContext {
public:
    void PumpMessages() override
    {
        ++pumps;
        if (onPump)
            onPump(pumps);
    }
    bool IsCancelRequested() const override { return cancel; }
    COleDispatchDriver* GetApplication() const override { return application; }
    void AddLogLine(const std::string& line) override { log.push_back(line); }
    void StepProgress() override { ++progressPosition; }
    void SetProgressTotal(int total) override { progressTotal = total; }
    std::string TakeFileName() override { return fileName; }
    void FocusFileName() override { fileNameFocused = true; }
    void ShowFileName(const std::string& path) override { shownFileName = path; }
    bool StoreObjectFilesChecked() override { return storeObjectFiles; }
    int MessageBox(const std::string& text, unsigned type) override
    {
        boxes.emplace_back(text, type);
        if (answers.empty())
            return platform::win::DefaultMessageBoxResult(type);
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void SetBusy(bool isBusy) override { busy.push_back(isBusy); }
    void ClearCancel() override { cancel = false; }
    int GetProgressTotal() const override { return progressTotal; }
    void SetProgressRange(int lower, int upper) override { range = {lower, upper}; }
    void ResetProgress() override
    {
        progressPosition = 0;
        ++progressResets;
    }
    std::string ExporterVersionText() override { return "13.0.2.0"; }
    void BeginSave() override
    {
        ++savesBegun;
        pumpsBeforeSave = pumps;
    }
    void ShowSaveProgress(int pos) override { saveProgress.push_back(pos); }

    // The log from the first line equal to `from` on (all of it for an empty text).
    bool LogHas(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
    std::string LogText() const
    {
        std::string text;
        for (const auto& line : log)
            text += line + "\n";
        return text;
    }

    COleDispatchDriver* application = nullptr;
    std::string fileName;
    bool storeObjectFiles = false;
    bool cancel = false;
    int savesBegun = 0;
    int pumpsBeforeSave = 0;
    std::vector<int> saveProgress;
    int pumps = 0;
    std::function<void(int)> onPump;
    std::vector<std::string> log;
    std::vector<std::pair<std::string, unsigned>> boxes;
    std::deque<int> answers;
    std::vector<bool> busy;
    bool fileNameFocused = false;
    std::string shownFileName;
    int progressPosition = 0;
    int progressTotal = 0;
    int progressResets = 0;
    std::pair<int, int> range{-1, -1};
};

inline std::string ToStd(const KS::CKSString& text)
{
    return std::string(text.c_str());
}

// The element in a compact form: Name[ID=5](child child), a text element as Name=text, an empty
// element as Name().
inline std::string Outline(const XML_DOMNode& node)
{
    KS::CKSString name;
    node.getNodeName(name);
    std::string result = ToStd(name);
    XML_DOMElement element(node);
    for (long i = 0; i < element.getNumAttributes(); ++i) {
        KS::CKSString attribute;
        KS::CKSString value;
        element.getAttributeNameAt(i, attribute);
        element.getAttributeValueAt(i, value);
        result += "[" + ToStd(attribute) + "=" + ToStd(value) + "]";
    }
    XML_DOMNodeList children;
    node.getChildNodes(children);
    const long count = children.length();
    if (count == 1) {
        XML_DOMNode child;
        children.item(0, child);
        if (child.getNodeType() == XML_DOM::TEXT_NODE) {
            KS::CKSString text;
            XML_DOMText(child).getValue(text);
            return result + "=" + ToStd(text);
        }
    }
    result += "(";
    for (long i = 0; i < count; ++i) {
        XML_DOMNode child;
        children.item(i, child);
        if (i > 0)
            result += " ";
        if (child.getNodeType() == XML_DOM::TEXT_NODE) {
            KS::CKSString text;
            XML_DOMText(child).getValue(text);
            result += "'" + ToStd(text) + "'";
        } else {
            result += Outline(child);
        }
    }
    return result + ")";
}

// The names of the element's children in order.
inline std::vector<std::string> ChildNames(const XML_DOMNode& node)
{
    std::vector<std::string> names;
    XML_DOMNodeList children;
    node.getChildNodes(children);
    for (long i = 0; i < children.length(); ++i) {
        XML_DOMNode child;
        children.item(i, child);
        KS::CKSString name;
        child.getNodeName(name);
        names.push_back(ToStd(name));
    }
    return names;
}

// The index-th element of that name in the document (depth-first order).
inline XML_DOMElement FindElement(const XML_DOMDocument& document, const char* name, long index = 0)
{
    XML_DOMNodeList list;
    document.getDocumentElement().getElementsByTagName(name, list);
    XML_DOMNode node;
    list.item(index, node);
    return XML_DOMElement(node);
}

inline long CountElements(const XML_DOMDocument& document, const char* name)
{
    XML_DOMNodeList list;
    return document.getDocumentElement().getElementsByTagName(name, list);
}

// A new document with the root "KeltoDataExchange".
inline XML_DOMDocument NewDocument()
{
    XML_DOMDocument document;
    XML_DOMUtilities::getUtilities(0)->createDocument("KeltoDataExchange", document);
    return document;
}

// Output and exit status of a shell command.
inline std::pair<std::string, int> RunCommand(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {"", -1};
    char buffer[4096];
    size_t read = 0;
    while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, read);
    const int status = pclose(pipe);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text as one shell word.
inline std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// The entry names of an archive in their order.
inline std::vector<std::string> ArchiveEntries(const fs::path& archive)
{
    const auto [output, status] = RunCommand("unzip -Z1 " + ShellQuote(archive.string()) + " 2>&1");
    EXPECT_EQ(status, 0) << output;
    std::vector<std::string> names;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        names.push_back(line);
    return names;
}

// Whether the entry is stored encrypted.
inline bool EntryEncrypted(const fs::path& archive, const std::string& entry)
{
    const auto [output, status] =
        RunCommand("unzip -Z -v " + ShellQuote(archive.string()) + " " + ShellQuote(entry) + " 2>&1");
    EXPECT_EQ(status, 0) << output;
    return output.find("file security status:") != std::string::npos &&
           output.find("not encrypted") == std::string::npos;
}

// The content of an entry, read with the password (a wrong password fails the read).
inline std::pair<std::string, int> ReadEntry(const fs::path& archive, const std::string& entry,
                                             const std::string& password = "wrong")
{
    return RunCommand("unzip -p -P " + ShellQuote(password) + " " + ShellQuote(archive.string()) + " " +
                      ShellQuote(entry) + " 2>/dev/null");
}

// The model tree of the served project written into a document by the export walk.
class ExportWalkTest : public SimHostTest {
protected:
    // Exports the served project into the document through the export walk.
    void ExportProject(const json& project)
    {
        Serve(project);
        context.application = &application;
        auto kelto = MakeRootObject(&application, &document, &root);
        ASSERT_TRUE(kelto);
        ReportLeftOutTo(context, runState);
        kelto->SetRunState(&runState);
        ExportObject(context, kelto.get());
    }
    // The element of the index-th object whose element name is `name`.
    std::string Element(const char* name, long index = 0) { return Outline(FindElement(document, name, index)); }

    XML_DOMDocument document = NewDocument();
    XML_DOMElement root = document.getDocumentElement();
    RecordingContext context;
    CKtRunState runState; // what the export walk gathered
};

} // namespace exporttest
