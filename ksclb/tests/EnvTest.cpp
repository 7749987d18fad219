// The env functions over the store.
#include "ksclb/Env.h"
#include "ksclb/KSEnv.h"

#include "TestSupport.h"

#include "platform/win/DebugOutput.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

using platform::win::DebugOutputCapture;

namespace {

// Owns one environment for the length of a test. The constructor opens it and sets '/' as path
// delimiter, which the paths in these tests rely on, and the destructor closes it. A parent must
// be declared before its child: locals are destroyed in reverse order, so the child is then closed
// first, and env_close(parent, 0) returns -8 while a child is still open.
class Handle {
public:
    explicit Handle(long id = 0, KS_ENV parent = nullptr) : m_env(env_open(id, parent))
    {
        env_set_delimiter(m_env, '/');
    }
    ~Handle() { env_close(m_env, 0); }
    // A copy would hold the same pointer, and both destructors would close it.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    operator KS_ENV() const { return m_env; }

private:
    KS_ENV m_env;
};

using Calls = std::vector<std::pair<std::string, std::string>>;

int Record(KS_ENV, const char* section, const char* path, void* user)
{
    static_cast<Calls*>(user)->emplace_back(section != nullptr ? section : "<none>",
                                            path != nullptr ? path : "<none>");
    return 0;
}

std::string Text(KS_ENV env)
{
    char* text = env_write_to_string(env);
    std::string result = text != nullptr ? text : "<none>";
    env_free_string(text);
    return result;
}

} // namespace

TEST(EnvFunctions, ValuesCarryTheIdOfTheirEnvironment)
{
    Handle parent(7);
    Handle child(3, parent);
    ASSERT_EQ(env_put(parent, "s", "k", "v"), 0);
    char buf[8];
    // On success the result is the id of the environment that held the value. The child has no s/k
    // yet, so the lookup goes on to the parent and returns 7.
    EXPECT_EQ(env_get(child, "s", "k", 1, sizeof buf, buf), 7);
    EXPECT_STREQ(buf, "v");
    ASSERT_EQ(env_put_long(child, "s", "k", 5), 0);
    long v = 0;
    // The child's own entry now hides the parent's, so the id changes from 7 to 3.
    EXPECT_EQ(env_get_long(child, "s", "k", 1, &v), 3);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(env_get(child, "s", "none", 1, sizeof buf, buf), -4);
    // The number after the delimiter picks one of several elements with the same name. 99999999999
    // is beyond a 32-bit integer, and such an index is refused with -10 instead of counting as not
    // found (-4).
    EXPECT_EQ(env_get(child, "s", "k/99999999999", 1, sizeof buf, buf), -10);
    EXPECT_EQ(env_get_long(child, "s", "k/99999999999", 1, &v), -10);
    EXPECT_EQ(env_get(child, "s", nullptr, 1, sizeof buf, buf), -1);
    // The value "5" needs two bytes with its terminator, so a buffer of one gives -7.
    EXPECT_EQ(env_get(child, "s", "k", 1, 1, buf), -7);
    EXPECT_EQ(env_get(nullptr, "s", "k", 1, sizeof buf, buf), -10);
    const char* ref = nullptr;
    EXPECT_EQ(env_get_reference(child, "s", "k", 1, &ref), 3);
    // A value stored by env_put_long is also readable as text.
    EXPECT_STREQ(ref, "5");
    EXPECT_EQ(env_get_reference(nullptr, "s", "k", 1, &ref), -10);
    // The open child makes this close fail, so the parent stays valid and its Handle still has to
    // close it after the child's.
    EXPECT_EQ(env_close(parent, 0), -8);
}

TEST(EnvFunctions, PutRefusals)
{
    Handle env;
    // Has to exist before the first refused put, or the message would not be captured.
    DebugOutputCapture capture;
    EXPECT_EQ(env_put(env, "s", "", "v"), -6);
    EXPECT_NE(capture.Text().find("Empty path passed to env_put_core"), std::string::npos);
    EXPECT_EQ(env_put(env, "s", "k", nullptr), -10);
    EXPECT_EQ(env_put(nullptr, "s", "k", "v"), -10);
    EXPECT_EQ(env_put_bin(env, "s", "k", "ab", -1), -10);
    EXPECT_EQ(env_put_longs(env, "s", "k", 1, nullptr), -10);
    // The length 3 leaves out the literal's terminator but includes the zero byte in the middle,
    // which a text function would take for the end.
    ASSERT_EQ(env_put_bin(env, "s", "k", "a\0b", 3), 0);
    char out[8];
    // Passes the capacity in, 8 here, and receives the number of bytes stored, 3.
    long len = sizeof out;
    EXPECT_EQ(env_get_bin(env, "s", "k", 1, out, &len), 0);
    EXPECT_EQ(std::string(out, static_cast<size_t>(len)), std::string("a\0b", 3));
}

TEST(EnvFunctions, Iteration)
{
    Handle env;
    ASSERT_EQ(env_read_from_string("[s]\na =1\nb ={\n}\n", env), 0);
    char name[8], value[8];
    long id = -1;
    // The steps of an iteration return -1 for an element with a value and -2 for a block. The id
    // comes back through its own parameter, 0 here as the Handle was opened with the default id.
    EXPECT_EQ(env_get_first(env, "s", nullptr, 1, &id, sizeof name, name, sizeof value, value, nullptr), -1);
    EXPECT_STREQ(name, "a");
    EXPECT_STREQ(value, "1");
    EXPECT_EQ(id, 0);
    EXPECT_EQ(env_get_next(env, sizeof name, name, sizeof value, value, nullptr), -2);
    EXPECT_STREQ(name, "b");
    // The end is reported once with -4. After that no iteration is under way, and a further step
    // gives -10.
    EXPECT_EQ(env_get_next(env, sizeof name, name, sizeof value, value, nullptr), -4);
    EXPECT_EQ(env_get_next(env, sizeof name, name, sizeof value, value, nullptr), -10);

    // A start that finds nothing still starts an iteration: it ends at the next step.
    struct Start {
        const char* section;
        const char* path;
    };
    // The first start fails on a missing section, the second on a block that exists but is empty.
    for (const Start& start : {Start{"missing", nullptr}, Start{"s", "b"}}) {
        // Leaves a live iteration standing on a. If the failed start below did not replace it, the
        // next step would return b with -2 instead of -4.
        EXPECT_EQ(env_get_first(env, "s", nullptr, 1, nullptr, sizeof name, name, sizeof value, value, nullptr), -1);
        EXPECT_EQ(env_get_first(env, start.section, start.path, 1, nullptr, sizeof name, name, sizeof value, value,
                                nullptr),
                  -4)
            << start.section;
        EXPECT_EQ(env_get_next(env, sizeof name, name, sizeof value, value, nullptr), -4) << start.section;
        EXPECT_EQ(env_get_next(env, sizeof name, name, sizeof value, value, nullptr), -10) << start.section;
    }

    // An entry goes with its node, whatever destroys it.
    EXPECT_EQ(env_get_first(env, "s", nullptr, 1, nullptr, sizeof name, name, sizeof value, value, nullptr), -1);
    // Deletes the element the iteration stands on, so the next step gives -10 and does not move on
    // to b.
    ASSERT_EQ(env_delete(env, "s", "a"), 0);
    EXPECT_EQ(env_get_next(env, sizeof name, name, sizeof value, value, nullptr), -10);
    EXPECT_EQ(env_get_first(env, "s", nullptr, 1, nullptr, sizeof name, name, sizeof value, value, nullptr), -2);
    // Reading section s again destroys the b that the new iteration stands on, which ends it in
    // the same way.
    ASSERT_EQ(env_read_from_string("[s]\n", env), 0);
    EXPECT_EQ(env_get_next(env, sizeof name, name, sizeof value, value, nullptr), -10);
}

TEST(EnvFunctions, Positions)
{
    Handle env;
    ASSERT_EQ(env_read_from_string("[s]\na =1\nlonger ={\n}\n[t]\n", env), 0);
    char name[8], value[8];
    long id = -1;
    // Positions count from 1: a is 1 and longer is 2. Position 0 and position 3, one past the end,
    // both give -4 below.
    EXPECT_EQ(env_get_pos(env, "s", nullptr, 1, 1, &id, sizeof name, name, sizeof value, value), -1);
    EXPECT_STREQ(value, "1");
    // "longer" needs seven bytes and only four are offered. The call gives -7 and leaves an empty
    // name, not a cut one.
    EXPECT_EQ(env_get_pos(env, "s", nullptr, 1, 2, &id, 4, name, sizeof value, value), -7);
    EXPECT_STREQ(name, "");
    // Without a section the sections themselves are counted, so position 2 is t. The value buffer
    // may be null when its size is 0.
    EXPECT_EQ(env_get_pos(env, nullptr, nullptr, 1, 2, &id, sizeof name, name, 0, nullptr), -2);
    EXPECT_STREQ(name, "t");
    EXPECT_EQ(env_get_pos(env, "s", nullptr, 1, 0, &id, sizeof name, name, sizeof value, value), -4);
    EXPECT_EQ(env_get_pos(env, "s", nullptr, 1, 3, &id, sizeof name, name, sizeof value, value), -4);
    const char* n = nullptr;
    const char* v = nullptr;
    // The core variant sets pointers to name and value instead of filling buffers, so it takes no
    // sizes.
    EXPECT_EQ(env_get_core(env, "s", nullptr, 1, 1, &id, &n, &v), -1);
    EXPECT_STREQ(n, "a");
    EXPECT_STREQ(v, "1");
}

TEST(EnvFunctions, ChecksAndLists)
{
    Handle env;
    EXPECT_EQ(env_check(env, nullptr, nullptr, 1), -4);
    ASSERT_EQ(env_read_from_string("[s]\na =1\nbb ={\nc =2\n}\n", env), 0);
    // With no section given the environment itself is checked: -4 while it was empty, -2 now that
    // it has a section.
    EXPECT_EQ(env_check(env, nullptr, nullptr, 1), -2);
    EXPECT_EQ(env_check(env, "s", "a", 1), -1);
    EXPECT_EQ(env_check(env, "s", "bb", 1), -2);
    EXPECT_EQ(env_check(env, "s", "x", 1), -4);
    EXPECT_EQ(env_check(env, "s", nullptr, 1), -2);
    EXPECT_EQ(env_check(env, "u", nullptr, 1), -4);

    char buf[8];
    // Each name is followed by the separator, the last one too: "a;bb;" is five characters and
    // needs six bytes with the terminator. With five bytes the call fails and empties the buffer.
    EXPECT_EQ(env_list_elem_names(env, "s", nullptr, 1, ';', 6, buf), 0);
    EXPECT_STREQ(buf, "a;bb;");
    EXPECT_EQ(env_list_elem_names(env, "s", nullptr, 1, ';', 5, buf), -7);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(env_list_elem_names(nullptr, "s", nullptr, 1, ';', 6, buf), -10);
    // a holds a value and has no elements to list. The -2 is an error here, while env_check
    // returns the same number for a block.
    EXPECT_EQ(env_list_elem_names(env, "s", "a", 1, ';', 6, buf), -2);

    EXPECT_EQ(env_exist(env, "s", "bb/c", 1), 1);
    EXPECT_EQ(env_exist_data(env, "s", "bb", 1), 0);
    EXPECT_EQ(env_exist_block(env, "s", "bb", 1), 1);
    // The exist functions answer only 1 or 0, so a null environment gives 0 and not -10.
    EXPECT_EQ(env_exist(nullptr, "s", "bb", 1), 0);
    // Counts the direct elements a and bb; c lies one level deeper.
    EXPECT_EQ(env_count_elements(env, "s", nullptr, 1), 2);
    EXPECT_EQ(env_count_path(env, "s", "bb/c", 1), 1);
    EXPECT_EQ(env_data_length(env, "s", "a", 1), 1);
}

TEST(EnvFunctions, InsertBefore)
{
    Handle env;
    ASSERT_EQ(env_read_from_string("[s]\na =1\n[t]\n", env), 0);
    EXPECT_EQ(env_insert_before(env, "s", "a", "z"), 0);
    // With a null path a section is inserted, here r in front of t.
    EXPECT_EQ(env_insert_before(env, "t", nullptr, "r"), 0);
    // A ']' would end the name early in the written section header.
    EXPECT_EQ(env_insert_before(env, "t", nullptr, "bad]"), -10);
    EXPECT_EQ(env_insert_before(env, "s", "none", "z"), -4);
    EXPECT_EQ(env_insert_before(env, "none", nullptr, "z"), -4);
    // Also proves that the three refused inserts changed nothing.
    EXPECT_EQ(Text(env), "[s]\r\n  z =\r\n  a =1\r\n[r]\r\n[t]\r\n");
}

TEST(EnvFunctions, TraversalAndLeaves)
{
    Handle env;
    ASSERT_EQ(env_read_from_string("[s]\na =1\nb ={\nc =2\n}\n", env), 0);
    Calls calls;
    // Visits only the direct elements, each with its number among those of the same name; c inside
    // b is not visited.
    EXPECT_EQ(env_traverse(env, "s", nullptr, 1, Record, &calls), 0);
    EXPECT_EQ(calls, (Calls{{"s", "a/1"}, {"s", "b/1"}}));
    // Record appends, so the list must be emptied between traversals.
    calls.clear();
    EXPECT_EQ(env_traverse(env, nullptr, nullptr, 1, Record, &calls), 0);
    EXPECT_EQ(calls, (Calls{{"s", "<none>"}}));
    calls.clear();
    // Descends into blocks and reports only elements with values, by full path. The block b gets
    // no call of its own.
    EXPECT_EQ(env_traverse_leafs(env, Record, &calls), 0);
    EXPECT_EQ(calls, (Calls{{"s", "a/1"}, {"s", "b/1/c/1"}}));
    EXPECT_EQ(env_traverse(nullptr, "s", nullptr, 1, Record, &calls), -10);
    EXPECT_EQ(env_traverse(env, "none", nullptr, 1, Record, &calls), -4);
}

TEST(EnvFunctions, Sinks)
{
    struct Case {
        int mode;
        const char* expected;
    };
    // Both sides have a, only the source has b and only the target has c. Mode 0 keeps the
    // target's a and adds b; 1 appends both, so a appears twice; 2 overwrites a in place and adds
    // b; 3 overwrites a but adds nothing.
    const Case cases[] = {
        {0, "[s]\r\n  a =dest\r\n  c =3\r\n  b =2\r\n"},
        {1, "[s]\r\n  a =dest\r\n  c =3\r\n  a =1\r\n  b =2\r\n"},
        {2, "[s]\r\n  a =1\r\n  c =3\r\n  b =2\r\n"},
        {3, "[s]\r\n  a =1\r\n  c =3\r\n"},
    };
    for (const Case& c : cases) {
        // A sink changes its target, so each mode needs a fresh pair.
        Handle src, dest;
        ASSERT_EQ(env_read_from_string("[s]\na =1\nb =2\n", src), 0);
        ASSERT_EQ(env_read_from_string("[s]\na =dest\nc =3\n", dest), 0);
        EXPECT_EQ(env_sink(dest, src, c.mode), 0) << c.mode;
        EXPECT_EQ(Text(dest), c.expected) << c.mode;
    }
    Handle self;
    ASSERT_EQ(env_read_from_string("[s]\na =1\nb ={\nc =2\n}\n", self), 0);
    // Source and target are the same, so the walk must not follow the elements it appends. Values
    // are appended once, while the block b is merged into itself and therefore gets a second c,
    // not a second b.
    EXPECT_EQ(env_sink(self, self, 1), 0);
    EXPECT_EQ(Text(self), "[s]\r\n  a =1\r\n  b ={\r\n    c =2\r\n    c =2\r\n  }\r\n  a =1\r\n");
    Handle other;
    EXPECT_EQ(env_sink(other, self, 9), -10);
}

TEST(EnvFunctions, CopyBlock)
{
    Handle src, dest;
    ASSERT_EQ(env_read_from_string("[s]\nb ={\nc =2\nd ={\ne =3\n}\n}\n", src), 0);
    EXPECT_EQ(env_copy_block(dest, src, "s", "b", 2), 0);
    EXPECT_EQ(Text(dest), "[s]\r\n  b ={\r\n    c =2\r\n    d ={\r\n      e =3\r\n    }\r\n  }\r\n");
    // Copies the block b/d under another section and path, creating t and x on the way; the
    // contents of d end up directly in x/y.
    EXPECT_EQ(env_copy_block_to(dest, src, "t", "x/y", "s", "b/d", 2), 0);
    long v = 0;
    // A successful read returns an environment id, which may be 0, so success is tested as not
    // negative.
    EXPECT_GE(env_get_long(dest, "t", "x/y/e", 1, &v), 0);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(env_copy_block(dest, src, "s", "none", 2), -10);
}

TEST(EnvFunctions, DataVersionAndDelimiter)
{
    Handle env;
    // Left at -1 the four would add up to -4, so the sum of 0 shows that the call wrote them.
    long a = -1, b = -1, c = -1, d = -1;
    env_get_data_version(env, &a, &b, &c, &d);
    EXPECT_EQ(a + b + c + d, 0);
    ASSERT_EQ(env_set_data_version(env, 1, 2, 3, 4), 0);
    env_get_data_version(env, &a, &b, &c, nullptr);
    EXPECT_EQ(c, 3);
    char buf[64];
    // The version is kept as an ordinary entry, its four numbers joined by commas.
    EXPECT_EQ(env_get_string(env, "_Ks_Data_Version_Info_", "Version", 1, sizeof buf, buf), 0);
    EXPECT_STREQ(buf, "1,2,3,4");

    EXPECT_EQ(env_get_delimiter(nullptr), '@');
    EXPECT_STREQ(env_get_str_delimiter(nullptr), "@");
    // Returns the delimiter it replaces, the '/' set by Handle.
    EXPECT_EQ(env_set_delimiter(env, '.'), '/');
    // The closing nullptr ends the variable argument list. A null environment, as below, falls
    // back to '@'.
    EXPECT_EQ(env_create_path(env, sizeof buf, buf, "a", "b", nullptr), 0);
    EXPECT_STREQ(buf, "a.b");
    EXPECT_EQ(env_create_path(nullptr, sizeof buf, buf, "a", "b", nullptr), 0);
    EXPECT_STREQ(buf, "a@b");
    EXPECT_EQ(env_CheckSectionName("a]"), 0);
    EXPECT_EQ(env_CheckSectionName(""), 1);
}

TEST(EnvFunctions, TextAndMissingHandles)
{
    ksclb::test::TempDir dir;
    Handle env;
    ASSERT_EQ(env_put(env, "s", "k", "1"), 0);
    const std::string path = dir.File("e.env");
    // The file writers return 1 for success and 0 for failure, whereas the readers return 0 for
    // success.
    EXPECT_EQ(env_write_file(path.c_str(), env), 1);
    // The file has plain line feeds, while env_write_to_string ends its lines with \r\n.
    EXPECT_EQ(dir.Read("e.env"), "[s]\n  k =1\n");
    EXPECT_EQ(env_write_file_ex(path.c_str(), env, 0), 1);
    Handle back;
    EXPECT_EQ(env_read_file(path.c_str(), back), 0);
    EXPECT_GT(env_get_file_mtime(back), 0);
    EXPECT_EQ(env_read_file_ex(path.c_str(), nullptr, 2), -10);
    EXPECT_EQ(env_read_from_string("[s]", nullptr), -10);
    EXPECT_EQ(env_write_file(path.c_str(), nullptr), 0);
    EXPECT_EQ(env_write_to_string(nullptr), nullptr);
    EXPECT_EQ(env_open_subenv(nullptr, "s", nullptr, 1), nullptr);
    EXPECT_EQ(env_create_subenv(nullptr, "s", "x"), nullptr);
    EXPECT_EQ(env_detach_default_chain(nullptr), nullptr);
    EXPECT_EQ(env_close(nullptr, 1), 0);
    EXPECT_EQ(env_delete(nullptr, "s", nullptr), -10);
    EXPECT_EQ(env_check(nullptr, "s", nullptr, 1), -10);
}

namespace {

// Every byte alone, at the start and at the end of a value, and random blobs of a fixed seed.
std::vector<std::string> Blobs()
{
    std::vector<std::string> blobs;
    for (int b = 0; b < 256; ++b) {
        // Built by count, so that the zero byte also gives a string of length one.
        const std::string c(1, static_cast<char>(b));
        blobs.push_back(c);
        blobs.push_back(c + "xy");
        blobs.push_back("xy" + c);
    }
    // The fixed seed repeats the same blobs on every run with the same standard library, so the
    // index in a failure message identifies a blob.
    std::mt19937 random(20261213);
    // Length 0 is included, which tests empty values.
    std::uniform_int_distribution<int> length(0, 300);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 2000; ++i) {
        std::string blob(static_cast<size_t>(length(random)), '\0');
        for (char& c : blob)
            c = static_cast<char>(byte(random));
        blobs.push_back(blob);
    }
    return blobs;
}

// Expects blob i under the name "v" plus i, as the test below stores it. ASSERT_EQ leaves only
// this function, so the caller goes on with its next check.
void ExpectBlobs(KS_ENV env, const std::vector<std::string>& blobs, const char* how)
{
    std::vector<char> buffer(1000);
    for (size_t i = 0; i < blobs.size(); ++i) {
        // Must be set again for each blob, because env_get_bin replaces the capacity with the
        // length it read.
        long length = static_cast<long>(buffer.size());
        ASSERT_EQ(env_get_bin(env, "s", ("v" + std::to_string(i)).c_str(), 1, buffer.data(), &length), 0)
            << how << " " << i;
        EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(length)), blobs[i]) << how << " " << i;
    }
}

} // namespace

TEST(EnvFunctions, BinaryValuesReadBackThroughTextsAndFiles)
{
    const std::vector<std::string> blobs = Blobs();
    Handle env;
    for (size_t i = 0; i < blobs.size(); ++i) {
        ASSERT_EQ(env_put_bin(env, "s", ("v" + std::to_string(i)).c_str(), blobs[i].data(),
                              static_cast<long>(blobs[i].size())),
                  0)
            << i;
    }
    ksclb::test::TempDir dir;
    const std::string file = dir.File("blobs.env");
    // Each form is written with and without wrapping and read into a new environment, so nothing
    // from an earlier round can hide a loss.
    for (int wrap : {0, 1}) {
        char* text = env_write_to_string_ex(env, wrap);
        ASSERT_NE(text, nullptr) << wrap;
        Handle fromText;
        EXPECT_EQ(env_read_from_string_ex(text, fromText, 2), 0) << wrap;
        env_free_string(text);
        ExpectBlobs(fromText, blobs, wrap != 0 ? "wrapped text" : "text");

        ASSERT_EQ(env_write_file_ex(file.c_str(), env, wrap), 1) << wrap;
        Handle fromFile;
        EXPECT_EQ(env_read_file_ex(file.c_str(), fromFile, 2), 0) << wrap;
        ExpectBlobs(fromFile, blobs, wrap != 0 ? "wrapped file" : "file");
    }
}
