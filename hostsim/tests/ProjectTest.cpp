/*
 * Checks which project files the simulated host loads, what it then serves, and how it refuses the
 * others. Most tests change the sample's text or generate a project, write it to the test's folder
 * and load it in one of two ways. KeltoSim_LoadProject returns -1 and leaves its message in
 * KeltoSim_LastError; creating the application loads the file named by KELTO_PROJECT, fails with
 * E_FAIL and prints the message to standard error. Tests that read objects keep their drivers in
 * an inner block, so that all are released before Outstanding() is compared with 0.
 */
#include "hostsim/tests/AllocationLimit.h"
#include "hostsim/tests/SimFixture.h"
#include "hostsim/tools/ProjectGenerator.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace simtest;

namespace {

// Replaces the first occurrence of `from` in text.
std::string ReplaceFirst(std::string text, const std::string& from, const std::string& to)
{
    size_t at = text.find(from);
    // A pattern missing from the sample is reported here and the text comes back unchanged;
    // otherwise a case would quietly run with an intact project.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The text with the array that follows the first `"key": [` replaced by `to`.
std::string ReplaceArray(std::string text, const std::string& key, const std::string& to)
{
    // The match needs exactly one space after the colon. The bracket is searched for but not
    // counted in start, so that open lands on it: for GeodeticPoints, 18 characters after the
    // match.
    const std::string start = "\"" + key + "\": ";
    const size_t at = text.find(start + "[");
    EXPECT_NE(at, std::string::npos) << key;
    if (at == std::string::npos)
        return text;
    const size_t open = at + start.size();
    size_t end = open;
    // Finds the bracket that closes the array by counting depth. For "[[1], [2]]" the depth runs
    // 1, 2, 1, 2, 1, 0 and the loop stops with end at index 9, on the last bracket. Brackets
    // inside strings count too, so the array must not hold unbalanced ones there.
    for (int depth = 0; end < text.size(); ++end) {
        depth += text[end] == '[' ? 1 : text[end] == ']' ? -1 : 0;
        if (depth == 0)
            break;
    }
    // The + 1 takes the closing bracket along: in the example above 10 characters go, both outer
    // brackets included.
    text.replace(open, end + 1 - open, to);
    return text;
}

// A pipe from a child process to the test.
class Pipe {
public:
    // Has to be constructed before the child starts, so that both processes hold the same two
    // ends.
    Pipe()
    {
        if (::pipe(m_ends) != 0)
            ADD_FAILURE() << "no pipe: " << std::strerror(errno);
    }
    ~Pipe()
    {
        CloseWriting();
        if (m_ends[0] >= 0)
            ::close(m_ends[0]);
    }
    // A copy would close the same descriptors a second time.
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    // In the child: writes the text, at most what the pipe holds without a reader.
    void Write(const std::string& text) const
    {
        // The test reads only after the child has ended, so a write that filled the pipe would
        // wait forever. 4000 bytes stay below the 4096 that Linux writes to a pipe in one piece,
        // so a short write need not be handled.
        const size_t size = std::min<size_t>(text.size(), 4000);
        // _exit leaves without running the exit handlers and buffers copied from the test process;
        // the code 124 then shows up in the test as a result other than 0.
        if (::write(m_ends[1], text.data(), size) != static_cast<ssize_t>(size))
            ::_exit(124);
    }
    // In the test, after the child ended: all it wrote.
    std::string ReadAll()
    {
        // read reports the end only when no process holds the writing end any more. The child's
        // went with its exit; without closing this one the loop below would block.
        CloseWriting();
        std::string text;
        char buffer[4096];
        for (ssize_t got; (got = ::read(m_ends[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(got));
        return text;
    }

private:
    void CloseWriting()
    {
        if (m_ends[1] >= 0)
            ::close(m_ends[1]);
        // ReadAll and the destructor both come through here. The -1 keeps the second call from
        // closing a descriptor number that may have been given out again by then.
        m_ends[1] = -1;
    }

    int m_ends[2] = {-1, -1};
};

} // namespace

TEST_F(SimTest, SampleIsTheDefaultProjectAndHoldsTwoBuildingsWithStoriesAndWalls)
{
    // A null file name stands for the default project.
    ASSERT_EQ(KELTOSIM(KeltoSim_LoadProject)(nullptr), 0) << KELTOSIM(KeltoSim_LastError)();
    EXPECT_TRUE(std::string(KELTOSIM(KeltoSim_ProjectFile)()).ends_with("hostsim-projects/sample.json"));
    KELTOSIM(KeltoSim_Reset)(); // the application's creation loads the default project by itself
    {
        COleDispatchDriver app = Application();
        EXPECT_EQ(GetText(app, Dispid("IKelto", "ProgramName")), "Kelto");
        // The high word holds the 8: a value of 0x00080000, for instance, shifted by 16 gives 8.
        EXPECT_EQ(GetI4(app, Dispid("IKelto", "ProgramVersion")) >> 16, 8);
        COleDispatchDriver project = GetObject(app, Dispid("IKelto", "ActiveProject"));
        ASSERT_TRUE(project.m_lpDispatch);
        EXPECT_TRUE(GetText(project, Dispid("IProject", "Name")).ends_with(".ktp"));

        COleDispatchDriver buildings = GetObject(app, Dispid("IKelto", "Buildings"));
        ASSERT_EQ(Count(buildings), 2);
        std::set<LONG> ids;
        int walls = 0;
        // The host's collections count from 1, so the last index is Count itself.
        for (LONG b = 1; b <= Count(buildings); ++b) {
            COleDispatchDriver building = Item(buildings, b);
            ids.insert(GetI4(building, Dispid("IBuilding", "ID")));
            COleDispatchDriver stories = GetObject(building, Dispid("IBuilding", "Stories"));
            EXPECT_GE(Count(stories), 1);
            for (LONG s = 1; s <= Count(stories); ++s) {
                COleDispatchDriver story = Item(stories, s);
                ids.insert(GetI4(story, Dispid("IStory", "ID")));
                COleDispatchDriver back = GetObject(story, Dispid("IStory", "Building"));
                // The way back from a story is compared by ID, which holds even if the host hands
                // out another interface pointer for the same building.
                EXPECT_EQ(GetI4(back, Dispid("IBuilding", "ID")), GetI4(building, Dispid("IBuilding", "ID")));
                COleDispatchDriver wallList = GetObject(story, Dispid("IStory", "Walls"));
                for (LONG w = 1; w <= Count(wallList); ++w, ++walls) {
                    COleDispatchDriver wall = Item(wallList, w);
                    ids.insert(GetI4(wall, Dispid("IWall", "ID")));
                    // Starting at 0 makes the check below fail if the call leaves the variable
                    // untouched.
                    float thickness = 0;
                    wall.InvokeHelper(Dispid("IWall", "Thickness"), DISPATCH_PROPERTYGET, VT_R4, &thickness, nullptr);
                    EXPECT_GT(thickness, 0.0f);
                }
            }
        }
        EXPECT_GE(walls, 8);
        // The set drops duplicates, so the sizes agree only if no ID occurs twice: two buildings,
        // three stories and, say, 8 walls need 13 different IDs. The sum also fixes the number of
        // stories at three.
        EXPECT_EQ(ids.size(), static_cast<size_t>(2 + walls + 3)); // every object has an ID of its own
    }
    EXPECT_EQ(Outstanding(), 0) << Report();
}

TEST_F(SimTest, FilesWithAFaultAreRefusedWithAMessageThatNamesIt)
{
    const std::string sample = SampleText();
    // Each case makes one change to a fresh copy of the sample. The numbers lie just or far
    // outside their type: 40000 is above the I2 maximum of 32767, 1e39 above the roughly 3.4e38 of
    // a float, and 1e12 is too large for a character code, while the 70 before it is a valid one.
    // The message must name where the fault is as well as what it is, so most cases ask for the
    // object's key or the member together with the reason.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> message; // parts the message must hold
    } cases[] = {
        {"misspelled member", ReplaceFirst(sample, "\"Thickness\": 31.0", "\"Thicknes\": 31.0"),
         {"\"wall1_1_1\"", "IWall", "\"Thicknes\""}},
        {"unknown interface", ReplaceFirst(sample, "\"interface\": \"IProject\"", "\"interface\": \"IProjekt\""),
         {"\"project\"", "\"IProjekt\""}},
        {"text for a number", ReplaceFirst(sample, "\"State\": 1", "\"State\": \"eins\""),
         {"\"kelto\"", "\"State\"", "erwartet eine Zahl"}},
        {"fraction for I4", ReplaceFirst(sample, "\"State\": 1", "\"State\": 1.5"), {"\"State\"", "erwartet eine ganze Zahl"}},
        {"I2 out of range", ReplaceFirst(sample, "\"Unit\": 1", "\"Unit\": 40000"), {"\"Unit\"", "-32768"}},
        {"R4 array element out of range", ReplaceFirst(sample, "101.5", "1e39"), {"\"GeodeticPoints\"", "einfacher Genauigkeit"}},
        {"array type that is no text",
         ReplaceArray(sample, "GeodeticPoints", "{\"type\": 5, \"values\": [[1, 2, 3]]}"),
         {"\"kelto\"", "\"GeodeticPoints\"", "\"type\"", "5"}},
        {"character code out of range",
         ReplaceFirst(sample, "\"FENSTER Wohnen#Breite=101#Hoehe=138#Sprossen=2x3#\"", "70, 1e12"),
         {"\"MacroText\"", "ganze Zahl"}},
        {"dangling reference", ReplaceFirst(sample, "\"ActiveProject\": \"project\"", "\"ActiveProject\": \"projekt\""),
         {"\"ActiveProject\"", "\"projekt\""}},
        {"reference of another interface",
         ReplaceFirst(sample, "\"ActiveProject\": \"project\"", "\"ActiveProject\": \"building1\""),
         {"\"ActiveProject\"", "IProject", "IBuilding"}},
        {"too many outputs", ReplaceFirst(sample, "\"out\": [\n", "\"out\": [1, 2, 3, 4, 5,\n"),
         {"\"GetPosition\"", "4 Referenzparameter"}},
        {"no application", ReplaceFirst(sample, "\"application\": \"kelto\"", "\"application\": \"project\""),
         {"\"application\"", "IKelto"}},
        {"not JSON", sample.substr(0, sample.size() / 2), {"keine gültige JSON-Datei (Syntaxfehler in Zeile "}},
    };
    for (const auto& c : cases) {
        std::string file = Write("broken.json", c.text);
        // broken.json is written anew for each case, so the message has to come from the load just
        // made.
        EXPECT_EQ(KELTOSIM(KeltoSim_LoadProject)(file.c_str()), -1) << c.name;
        std::string message = KELTOSIM(KeltoSim_LastError)();
        EXPECT_NE(message.find(file), std::string::npos) << c.name << ": " << message;
        for (const auto& part : c.message)
            EXPECT_NE(message.find(part), std::string::npos) << c.name << ": \"" << part << "\" not in: " << message;
    }
}

TEST_F(SimTest, ARefusedProjectIsNotServed)
{
    std::string file = Write("broken.json", ReplaceFirst(SampleText(), "\"Thickness\": 31.0", "\"Thicknes\": 31.0"));
    setenv("KELTO_PROJECT", file.c_str(), 1);
    COleDispatchDriver app;
    COleException error;
    // The host prints the reason while the application is being created, so capturing has to start
    // before the call; fetching the text ends it.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(app.CreateDispatch(kProgID, &error));
    std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(error.m_sc, E_FAIL);
    EXPECT_NE(shown.find("\"Thicknes\""), std::string::npos) << shown;
    // A creation that fails must not leave a reference behind.
    EXPECT_EQ(Outstanding(), 0);
}

// A project that KELTO_PROJECT names where another user could change it (their folder) is not
// served: the host says why, in German, and the connection fails.
TEST_F(SimTest, AProjectThatAnotherUserCanChangeIsNotServed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root (the other user is nobody)";
    const std::filesystem::path theirs = folder / "theirs";
    std::filesystem::create_directories(theirs);
    // Only the folder is given away; the file written into it next belongs to root. Whoever owns
    // the folder can still replace the file, and that alone has to be enough for the refusal.
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    const std::string file = (theirs / "project.json").string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the host opens it.
    std::ofstream(file, std::ios::binary) << SampleText();
    setenv("KELTO_PROJECT", file.c_str(), 1);
    COleDispatchDriver app;
    COleException error;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(app.CreateDispatch(kProgID, &error));
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(error.m_sc, E_FAIL);
    EXPECT_NE(shown.find("anderer Benutzer"), std::string::npos) << shown;
    EXPECT_NE(shown.find(file), std::string::npos) << shown;
    EXPECT_EQ(Outstanding(), 0);
}

// Whatever makes a project fail to load (a number beyond the range of a double, no memory for a
// large project), the host refuses it with a message whose first line names the file and what
// is wrong; the connection fails, and the program goes on.
TEST_F(SimTest, EveryFailureToLoadIsARefusalThatNamesTheFile)
{
    const std::string sample = SampleText();
    // A project of some megabytes, loaded where no allocation may take more than one.
    const std::string large = ReplaceFirst(sample, "{", "{\"comment\": \"" + std::string(4 << 20, 'x') + "\",");
    struct Case {
        const char* name;
        std::string text;
        // The comment in the large project has 4 << 20, or 4194304, characters, and its case
        // allows 1 << 20, or 1048576, bytes per allocation: a buffer for the whole text cannot be
        // had. The two number cases need no limit, since 1e400 is beyond the largest double of
        // about 1.8e308 anyway.
        size_t allocationLimit; // 0: none
        const char* reason;
    } cases[] = {
        {"number beyond double", ReplaceFirst(sample, "\"Area\": 122.5", "\"Area\": 1e400"), 0, "außerhalb des Bereichs"},
        {"negative number beyond double", ReplaceFirst(sample, "\"Area\": 122.5", "\"Area\": -1e400"), 0, "außerhalb des Bereichs"},
        {"no memory for a large project", large, 1 << 20, "nicht ausreichend Arbeitsspeicher"},
    };
    for (const auto& c : cases) {
        const std::string file = Write("refused.json", c.text);
        setenv("KELTO_PROJECT", file.c_str(), 1);
        COleDispatchDriver app;
        COleException error;
        testing::internal::CaptureStderr();
        // Both results are kept in variables and checked after the block, so that the test's own
        // messages and strings are not built under the limit. loaded starts as 0, the value of
        // success, so that -1 can only come from the load.
        bool connected = false;
        int loaded = 0;
        {
            // An optional, because the limit applies from construction to the end of the block and
            // two of the cases must run without one.
            std::optional<ScopedAllocationLimit> limit;
            if (c.allocationLimit != 0)
                limit.emplace(c.allocationLimit);
            connected = app.CreateDispatch(kProgID, &error);
            loaded = KELTOSIM(KeltoSim_LoadProject)(file.c_str());
        }
        const std::string shown = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(connected) << c.name;
        EXPECT_EQ(error.m_sc, E_FAIL) << c.name;
        // Without a line break find returns npos, and substr then takes the whole text.
        const std::string firstLine = shown.substr(0, shown.find('\n'));
        EXPECT_NE(firstLine.find(file), std::string::npos) << c.name << ": " << shown;
        EXPECT_NE(firstLine.find(c.reason), std::string::npos) << c.name << ": " << shown;

        EXPECT_EQ(loaded, -1) << c.name;
        const std::string message = KELTOSIM(KeltoSim_LastError)();
        // rfind with position 0 can match at the start only, so this asks whether the message
        // begins with the file's name.
        EXPECT_EQ(message.rfind(file + ": ", 0), 0u) << c.name << ": " << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << c.name << ": " << message;
    }
    EXPECT_EQ(Outstanding(), 0);
}

// With too little memory for a large project (a limit on the address space, as `ulimit -v` sets
// it), the load ends in the refusal, wherever the memory runs out - in reading the file, in
// building an object's value or in reading it into the project: what was built so far is freed
// without asking for memory (the program ended in std::terminate).
TEST_F(SimTest, ALargeProjectUnderALowMemoryLimitIsRefused)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory does not fit under the limits";
#endif
    // 24 buildings of 20 stories make 480 stories, each with the default contents of ProjectSize.
    hostsim::ProjectSize size;
    size.buildings = 24;
    size.storiesPerBuilding = 20;
    const std::string file = Write("large.json", hostsim::GenerateProject(size));
    // Both functions are fetched before a child exists, so the child merely calls them and a
    // failed lookup is reported in the test itself.
    const auto load = KELTOSIM(KeltoSim_LoadProject);
    const auto lastError = KELTOSIM(KeltoSim_LastError);
    ASSERT_TRUE(load && lastError);
    // Different limits let the memory run out at different points of the load. The shift turns MiB
    // into bytes: 60 << 20 is 62914560.
    for (const size_t mib : {60, 80, 100, 120}) {
        Pipe pipe;
        // The lambda runs in the child, where a failed expectation would not reach this process.
        // So the outcome travels as the exit code, 0 for a refusal, and the message through the
        // pipe, which is new for each limit.
        const ChildEnd end = RunWithAddressSpaceLimit(mib << 20, [&] {
            const int loaded = load(file.c_str());
            pipe.Write(lastError());
            return loaded == -1 ? 0 : 1;
        });
        const std::string message = pipe.ReadAll();
        EXPECT_TRUE(end.exited) << mib << " MiB: the child was ended by signal " << end.signal;
        // After a signal there is no exit code and perhaps no message; checking them would only
        // repeat the failure.
        if (!end.exited)
            continue;
        EXPECT_EQ(end.code, 0) << mib << " MiB: the project was not refused";
        EXPECT_EQ(message.rfind(file + ": ", 0), 0u) << mib << " MiB: " << message;
        EXPECT_NE(message.find("nicht ausreichend Arbeitsspeicher"), std::string::npos) << mib << " MiB: " << message;
    }
}

// Lists and objects nest at most 256 levels deep (the file's outermost object is level 1): a
// deeper value is refused with a message that names the file, however deep it goes, and a
// project just at the bound loads.
TEST_F(SimTest, ValuesNestedBeyondTheBoundAreRefused)
{
    const std::string sample = SampleText();
    // Three levels give "[[[]]]".
    const auto arrays = [](size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    // Needs at least one level, which is "{}"; three give {"a": {"a": {}}}. The loop starts at 1
    // because the innermost object is added after it.
    const auto objects = [](size_t levels) {
        std::string text;
        for (size_t i = 1; i < levels; ++i)
            text += "{\"a\": ";
        return text + "{}" + std::string(levels - 1, '}');
    };
    const auto mixed = [](size_t levels) { // lists and objects in turn, the innermost empty
        std::string opening, closing;
        for (size_t i = 0; i < levels; ++i) {
            // Even indexes open a list, odd ones an object. An object takes a key only if another
            // level follows, as a key without a value would be a syntax error: three levels give
            // [{"a": []}], two give [{}].
            const bool list = i % 2 == 0;
            opening += list ? "[" : (i + 1 < levels ? "{\"a\": " : "{");
            // The closing signs go in front, since the level opened last closes first.
            closing.insert(0, list ? "]" : "}");
        }
        return opening + closing;
    };
    // "comment" is a member of the outermost object: its value starts at level 2.
    const auto commented = [&](const std::string& value) { return ReplaceFirst(sample, "{", "{\"comment\": " + value + ","); };
    // The outermost object adds one level to each comment: 255 levels in the value make 256 and
    // load, 256 make 257 and are refused. The cases with 100000 levels are there for code that
    // recurses once per level, which could run out of stack instead of refusing.
    struct Case {
        const char* name;
        std::string text;
        bool loads;
    } cases[] = {
        {"arrays at the bound", commented(arrays(255)), true},
        {"objects at the bound", commented(objects(255)), true},
        {"arrays beyond the bound", commented(arrays(256)), false},
        {"objects beyond the bound", commented(objects(256)), false},
        {"lists and objects in turn at the bound", commented(mixed(255)), true},
        {"lists and objects in turn beyond the bound", commented(mixed(256)), false},
        {"a member's value 100000 levels deep", ReplaceFirst(sample, "\"Width\": 101.0", "\"Width\": " + arrays(100000)), false},
        {"objects 100000 levels deep", commented(objects(100000)), false},
    };
    for (const auto& c : cases) {
        const std::string file = Write("deep.json", c.text);
        const int loaded = KELTOSIM(KeltoSim_LoadProject)(file.c_str());
        const std::string message = KELTOSIM(KeltoSim_LastError)();
        EXPECT_EQ(loaded, c.loads ? 0 : -1) << c.name << ": " << message;
        // A project that loads has no message to check.
        if (c.loads)
            continue;
        EXPECT_EQ(message.rfind(file + ": ", 0), 0u) << c.name << ": " << message;
        EXPECT_NE(message.find("tiefer als 256 Ebenen verschachtelt"), std::string::npos) << c.name << ": " << message;
    }
}

// A key given twice keeps its last value, whatever the first one held.
TEST_F(SimTest, AKeyGivenTwiceKeepsItsLastValue)
{
    // The earlier values differ from the last ones in kind or would not work: objects is first a
    // number, then holds only an IWall; application first names "gone", which the last objects no
    // longer has; app is first 1, its interface IWall and its ProgramName a nested list. Keeping
    // or merging any of them would spoil the load or the name read below.
    Serve(R"({"objects": 3, "objects": {"gone": {"interface": "IWall"}}, "comment": [[{"a": [1, {"b": 2}]}]],
              "comment": "again", "application": "gone", "application": "app",
              "objects": {"app": 1, "app": {"interface": "IWall", "interface": "IKelto", "ProgramName": [["first"]],
              "ProgramName": "last"}}})");
    {
        COleDispatchDriver app = Application();
        EXPECT_EQ(GetText(app, Dispid("IKelto", "ProgramName")), "last");
    }
    EXPECT_EQ(Outstanding(), 0) << Report();
}

// A project names a regular file: a folder, a named pipe without a writer or a device that
// never ends is refused at once, without a byte read, as the project named by KELTO_PROJECT too.
TEST_F(SimTest, AProjectThatIsNoRegularFileIsRefused)
{
    const std::filesystem::path pipe = folder / "pipe.json";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::filesystem::path subfolder = folder / "folder.json";
    std::filesystem::create_directories(subfolder);
    // Each path would trap a plain read in its own way: opening a pipe without a writer blocks, a
    // folder opens but cannot be read as a file, and /dev/zero delivers bytes without end. A host
    // that read first would hang here rather than fail.
    for (const std::filesystem::path& path : {pipe, subfolder, std::filesystem::path("/dev/zero")}) {
        EXPECT_EQ(KELTOSIM(KeltoSim_LoadProject)(path.c_str()), -1) << path;
        const std::string message = KELTOSIM(KeltoSim_LastError)();
        EXPECT_EQ(message.rfind(path.string() + ": ", 0), 0u) << message;
        EXPECT_NE(message.find("keine reguläre Datei"), std::string::npos) << message;

        // The same path again, now through the application's creation, which must refuse it too.
        setenv("KELTO_PROJECT", path.c_str(), 1);
        COleDispatchDriver app;
        COleException error;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(app.CreateDispatch(kProgID, &error)) << path;
        const std::string shown = testing::internal::GetCapturedStderr();
        EXPECT_EQ(error.m_sc, E_FAIL) << path;
        EXPECT_NE(shown.find(path.string() + ": "), std::string::npos) << shown;
    }
    EXPECT_EQ(Outstanding(), 0);
}

TEST_F(SimTest, GeneratedProjectsLoadWithTheirSize)
{
    // In order: 3 buildings, 2 stories each, 5 walls per story, 2 windows per wall and 4 rooms per
    // story, the same numbers as in the tool's options below.
    hostsim::ProjectSize size{3, 2, 5, 2, 4};
    Serve(hostsim::GenerateProject(size));
    {
        COleDispatchDriver app = Application();
        COleDispatchDriver buildings = GetObject(app, Dispid("IKelto", "Buildings"));
        ASSERT_EQ(Count(buildings), 3);
        // The last building, story and wall are taken, so the contents must reach the end of each
        // collection and not just its first item.
        COleDispatchDriver third = Item(buildings, 3);
        COleDispatchDriver stories = GetObject(third, Dispid("IBuilding", "Stories"));
        ASSERT_EQ(Count(stories), 2);
        COleDispatchDriver story = Item(stories, 2);
        COleDispatchDriver walls = GetObject(story, Dispid("IStory", "Walls"));
        COleDispatchDriver rooms = GetObject(story, Dispid("IStory", "Rooms"));
        EXPECT_EQ(Count(walls), 5);
        EXPECT_EQ(Count(rooms), 4);
        COleDispatchDriver wall = Item(walls, 5);
        COleDispatchDriver windows = GetObject(wall, Dispid("IWall", "Windows"));
        EXPECT_EQ(Count(windows), 2);
    }
    EXPECT_EQ(Outstanding(), 0) << Report();

    // The tool writes the same project.
    std::string file = (folder / "generated.json").string();
    std::string command = std::string(HOSTSIM_GEN) + " --buildings 3 --stories 2 --walls 5 --windows 2 --rooms 4 -o " + file;
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The tool ends its output with a line break that GenerateProject does not add.
    EXPECT_EQ(ReadText(file), hostsim::GenerateProject(size) + "\n");
    EXPECT_EQ(KELTOSIM(KeltoSim_LoadProject)(file.c_str()), 0) << KELTOSIM(KeltoSim_LastError)();
    // A count that is no number must end the tool with a code other than 0; its complaint is
    // dropped to keep the test's output readable.
    EXPECT_NE(std::system((std::string(HOSTSIM_GEN) + " --walls many 2>/dev/null").c_str()), 0);
    // A project that does not reach its file whole is a failure, standard output or -o alike.
    for (const char* output : {" > /dev/full", " -o /dev/full"}) {
        // Writes to /dev/full fail as on a full disk. The message goes to a file of its own, so it
        // can be read although standard output is redirected in the first case.
        const std::string failing = std::string(HOSTSIM_GEN) + " --buildings 1" + output + " 2>" + file + ".err";
        const int status = std::system(failing.c_str());
        // system returns a wait status, not the exit code: an exit with 1 arrives as 256 on Linux.
        // WEXITSTATUS has a meaning only after a normal exit, hence this check first.
        ASSERT_TRUE(WIFEXITED(status)) << output;
        EXPECT_EQ(WEXITSTATUS(status), 1) << output;
        EXPECT_NE(ReadText(file + ".err").find("hostsim-gen: cannot write "), std::string::npos) << output;
    }
}

TEST_F(SimTest, ProjectFolderInATextIsTheFolderOfTheProjectFile)
{
    // The placeholder appears twice in one text, and both must be replaced. The name without
    // braces is no placeholder and has to come through as written.
    Serve(R"({"application": "app", "objects": {"app": {"interface": "IKelto",
              "KeltoDirectory": "${PROJECT_DIR}/objekte:${PROJECT_DIR}", "ProgramName": "$PROJECT_DIR"}}})");
    {
        COleDispatchDriver app = Application();
        const std::string folderText = folder.string();
        EXPECT_EQ(GetText(app, Dispid("IKelto", "KeltoDirectory")), folderText + "/objekte:" + folderText);
        EXPECT_EQ(GetText(app, Dispid("IKelto", "ProgramName")), "$PROJECT_DIR");
    }
    EXPECT_EQ(Outstanding(), 0) << Report();
}

TEST_F(SimTest, SampleObjectFilesLieBesideTheBundledProject)
{
    {
        // Nothing is served before this, so the application's creation loads the default project.
        COleDispatchDriver app = Application();
        COleDispatchDriver constructors = GetObject(app, Dispid("IKelto", "ObjectConstructors"));
        ASSERT_EQ(Count(constructors), 4);
        for (LONG i = 1; i <= Count(constructors); ++i) {
            COleDispatchDriver constructor = Item(constructors, i);
            const std::filesystem::path file = GetText(constructor, Dispid("IObjectConstructor", "FileName"));
            EXPECT_TRUE(file.is_absolute()) << file;
            // Two steps up from the file lies the project folder, so each object file sits in a
            // direct subfolder of hostsim-projects.
            EXPECT_EQ(file.parent_path().parent_path().filename(), "hostsim-projects") << file;
            EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
        }
    }
    EXPECT_EQ(Outstanding(), 0) << Report();
}

// Every kind the generator makes comes out as many times as asked, read through the host; the
// tool's options give the same project.
TEST_F(SimTest, GeneratedProjectsHoldEveryKindAsOftenAsAsked)
{
    // 2 buildings of 2 stories make 4 stories, the factor for the collections that belong to the
    // whole application. The counts differ where possible, so that mixed-up kinds show.
    hostsim::ProjectSize size{2, 2, 3, 1, 1};
    size.ceilingsPerStory = 2;
    size.storyOpeningsPerStory = 3;
    size.roofsPerStory = 2;
    size.roofWindowsPerRoof = 3;
    size.dormersPerRoof = 2;
    size.stairCasesPerStory = 3;
    size.landingsPerStory = 2;
    size.objects3DPerStory = 3;
    size.chimneysPerStory = 4;
    size.linesPerStory = 2;
    size.shapesPerStory = 3;
    size.labelsPerStory = 1;
    size.annotationsPerStory = 5;
    size.objectConstructors = 2;
    size.terrains = 3;
    size.dwellings = 2;
    const std::string text = hostsim::GenerateProject(size);
    Serve(text);
    {
        COleDispatchDriver app = Application();
        COleDispatchDriver buildings = GetObject(app, Dispid("IKelto", "Buildings"));
        // The last building and its last story are read, so the expected counts hold for the end
        // of the project too.
        COleDispatchDriver building = Item(buildings, 2);
        COleDispatchDriver stories = GetObject(building, Dispid("IBuilding", "Stories"));
        COleDispatchDriver story = Item(stories, 2);
        COleDispatchDriver roofs = GetObject(story, Dispid("IStory", "Roofs"));
        COleDispatchDriver roof = Item(roofs, 2);
        COleDispatchDriver ceilings = GetObject(story, Dispid("IStory", "Ceilings"));
        COleDispatchDriver ceiling = Item(ceilings, 2);
        COleDispatchDriver terrain = GetObject(app, Dispid("IKelto", "Terrain"));
        ASSERT_TRUE(terrain.m_lpDispatch);
        const WORD get = DISPATCH_PROPERTYGET;
        // Counts that are not simply a field of size: the 6 drawing objects are 2 lines, 3 shapes
        // and 1 label; labelings, cuts and dimensions are 5 for each of the 4 stories, so 20 each;
        // and the second of the two ceilings has 1 of the story's 3 openings.
        struct Case {
            // Points to a driver of the enclosing block, so the table takes no references that
            // would have to be released.
            COleDispatchDriver* parent;
            const char* iface;
            const char* member;
            // Platforms and Dwellings are called as methods, the others read as properties.
            WORD kind;
            LONG expected;
        } cases[] = {
            {&story, "IStory", "Ceilings", get, 2},
            {&ceiling, "ICeiling", "Openings", get, 1},
            {&story, "IStory", "CeilingOpenings", get, 3},
            {&story, "IStory", "Roofs", get, 2},
            {&roof, "IRoof", "RoofWindows", get, 3},
            {&roof, "IRoof", "Gauben", get, 2},
            {&story, "IStory", "StairCases", get, 3},
            {&story, "IStory", "Platforms", DISPATCH_METHOD, 2},
            {&story, "IStory", "Chimneys", get, 4},
            {&story, "IStory", "DrawingObjects", get, 6},
            {&app, "IKelto", "Labelings", get, 20},
            {&app, "IKelto", "Cuts", get, 20},
            {&app, "IKelto", "Dimensions", get, 20},
            {&app, "IKelto", "ObjectConstructors", get, 2},
            {&app, "IKelto", "Terrains", get, 3},
            {&app, "IKelto", "Dwellings", DISPATCH_METHOD, 2},
            {&terrain, "ITerrain", "SubTerrains", get, 1},
        };
        for (const auto& c : cases) {
            COleDispatchDriver collection = GetObject(*c.parent, Dispid(c.iface, c.member), c.kind);
            ASSERT_TRUE(collection.m_lpDispatch) << c.member;
            EXPECT_EQ(Count(collection), c.expected) << c.member;
        }
        // The 3D objects of all 8 stories, made from the two constructors in turn.
        COleDispatchDriver constructors = GetObject(app, Dispid("IKelto", "ObjectConstructors"));
        // 4 stories with 3 objects each give 12, shared equally by 2 constructors: 6 for each.
        for (LONG n = 1; n <= 2; ++n) {
            COleDispatchDriver constructor = Item(constructors, n);
            COleDispatchDriver objects = GetObject(constructor, Dispid("IObjectConstructor", "Objects"));
            EXPECT_EQ(Count(objects), 6) << n;
        }
        // The annotations name their story: the last five of each collection this one.
        COleDispatchDriver labelings = GetObject(app, Dispid("IKelto", "Labelings"));
        // Items 16 to 20 come from the fourth story, the one held in story, so the last labeling
        // must lead back to its ID.
        COleDispatchDriver last = Item(labelings, 20);
        COleDispatchDriver owner = GetObject(last, Dispid("ILabeling", "Story"));
        EXPECT_EQ(GetI4(owner, Dispid("IStory", "ID")), GetI4(story, Dispid("IStory", "ID")));
    }
    EXPECT_EQ(Outstanding(), 0) << Report();

    const std::string file = (folder / "every-kind.json").string();
    // Each option repeats a field set above. Whoever adds a field to size has to add its option
    // here, or the comparison of the two texts below fails.
    const std::string command = std::string(HOSTSIM_GEN) +
                                " --buildings 2 --stories 2 --walls 3 --windows 1 --rooms 1 --ceilings 2 "
                                "--slabopenings 3 --roofs 2 --roofwindows 3 --dormers 2 --staircases 3 --landings 2 "
                                "--objects3d 3 --chimneys 4 --lines 2 --shapes 3 --labels 1 --annotations 5 "
                                "--constructors 2 --terrains 3 --dwellings 2 -o " +
                                file;
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadText(file), text + "\n");
}
