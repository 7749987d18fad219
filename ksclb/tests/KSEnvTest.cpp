// The env store: tree, paths, values, default chain, sub-environments and the text format.
#include "ksclb/Env.h"
#include "ksclb/KSEnv.h"
#include "ksclb/KSEnvDataConvert.h"

#include "TestSupport.h"

#include "platform/win/DebugOutput.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace KS;
using ksclb::test::TempDir;
using platform::win::DebugOutputCapture;

namespace {

// Destroys the environment alone; its defaults stay (second argument false). DestroyEnv refuses an
// environment that views or others still use, and that result is dropped here, so a test has to
// destroy views before the owning EnvPtr goes out of scope.
struct EnvDeleter {
    void operator()(CKSEnv* env) const { CKSEnv::DestroyEnv(env, false); }
};
using EnvPtr = std::unique_ptr<CKSEnv, EnvDeleter>;

EnvPtr NewEnv(long id = 0, CKSEnv* parent = nullptr, char delimiter = '/')
{
    EnvPtr env(CKSEnv::CreateEnv(id, parent));
    env->SetDelimiter(delimiter);
    return env;
}

std::string Written(const CKSEnv& env, bool wrap)
{
    char* text = env.WriteString(wrap);
    if (text == nullptr)
        return "<none>";
    std::string result = text;
    CKSEnv::FreeString(text);
    return result;
}

// The tree as one line per node: level, kind, name, value.
void Dump(const CKSEnvElement* node, int level, std::string& out)
{
    // Walks the siblings in a loop and recurses for the children of a block, so the recursion is
    // as deep as the tree. Blocks get no closing line: the blanks at the start of a line give the
    // level.
    for (; node != nullptr; node = node->GetSuccElem()) {
        out += std::string(static_cast<size_t>(level), ' ');
        out += node->GetName() != nullptr ? node->GetName() : "<nameless>";
        if (const CKSEnvDataElement* d = node->ToEnvDataElement()) {
            out += d->GetString() != nullptr ? "=" + std::string(d->GetString()) : "=<none>";
            out += "\n";
        } else {
            out += "{\n";
            Dump(node->ToEnvBlock()->GetFirstElement(), level + 1, out);
        }
    }
}

std::string Dump(const CKSEnv& env)
{
    std::string out;
    Dump(env.GetFirstSection(), 0, out);
    return out;
}

std::string Read(const std::string& text, CKSEnv::EEnvReadMode mode, EKSEnvError* result = nullptr)
{
    EnvPtr env = NewEnv();
    const EKSEnvError e = env->ReadString(text.c_str(), mode);
    if (result != nullptr)
        *result = e;
    return Dump(*env);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Element tree

TEST(KSEnvTree, NameRules)
{
    // A refused name leaves the new element without a name, and that null is what callers have to
    // test for. The rules differ by kind: '=' is refused for a data element but allowed for a
    // section, ']' is refused for a section, and an empty section name is valid.
    CKSEnvDataElement refused("a=b", "1");
    EXPECT_EQ(refused.GetName(), nullptr);
    CKSEnvSection empty("");
    EXPECT_STREQ(empty.GetName(), "");
    CKSEnvSection bracket("a]b");
    EXPECT_EQ(bracket.GetName(), nullptr);

    CKSEnvBlock block("b");
    // From the successful insertion on the block owns the child and deletes it with itself, which
    // is why the test has no delete for it.
    auto* child = new CKSEnvDataElement("c", "1");
    ASSERT_TRUE(block.InsertElement(child));
    EXPECT_FALSE(child->SetName("x=y"));
    EXPECT_STREQ(child->GetName(), "c");
    CKSEnvSection section("s");
    EXPECT_TRUE(section.SetName("x=y"));
    EXPECT_FALSE(section.SetName("x]"));
    EXPECT_FALSE(child->SetName(nullptr));

    // A rename re-files the child under its new name.
    EXPECT_TRUE(child->SetName("a-longer-name"));
    EXPECT_EQ(block.GetElement("a-longer-name"), child);
    EXPECT_EQ(block.GetElement("c"), nullptr);
    EXPECT_TRUE(child->SetName("z"));
    EXPECT_EQ(block.GetElement("z"), child);
    EXPECT_EQ(block.GetElement("a-longer-name"), nullptr);
}

TEST(KSEnvTree, ChildrenByNameAndIndex)
{
    CKSEnvBlock block("b");
    auto* x1 = new CKSEnvDataElement("x", "1");
    auto* y = new CKSEnvDataElement("y", "2");
    auto* x2 = new CKSEnvDataElement("x", "3");
    ASSERT_TRUE(block.InsertElement(x1));
    ASSERT_TRUE(block.InsertElement(y));
    ASSERT_TRUE(block.InsertElement(x2));
    // The index counts from 1 among the children of the same name, so y is not counted between the
    // two x. 0 is taken as 1, and an index past the last gives null.
    EXPECT_EQ(block.GetElement("x", 2), x2);
    EXPECT_EQ(block.GetElement("x", 0), x1);
    EXPECT_EQ(block.GetElement("x", 1), x1);
    EXPECT_EQ(block.GetElement("x", 3), nullptr);
    EXPECT_EQ(block.GetElemCount("x"), 2);
    EXPECT_EQ(block.GetElemCount(), 3);
    EXPECT_EQ(block.GetDataElement("y"), y);
    EXPECT_EQ(block.GetBlock("y"), nullptr);
    std::vector<std::string> names;
    block.GetElemNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"x", "y", "x"}));

    // Before x2 in the chain and, among the x, before it in the index.
    auto* x3 = new CKSEnvDataElement("x", "4");
    ASSERT_TRUE(block.InsertElementBefore(x3, x2));
    EXPECT_EQ(block.GetElement("x", 2), x3);
    EXPECT_EQ(y->GetSuccElem(), x3);
    EXPECT_EQ(x3->GetSuccElem(), x2);

    // With false the element is unlinked and handed back instead of deleted: its parent and
    // successor are cleared, and the caller deletes it below. A second removal fails, also with
    // true, since x1 is no child any more.
    ASSERT_TRUE(block.RemoveElement(x1, false));
    EXPECT_EQ(x1->GetParent(), nullptr);
    EXPECT_EQ(x1->GetSuccElem(), nullptr);
    EXPECT_EQ(block.GetFirstElement(), y);
    EXPECT_FALSE(block.RemoveElement(x1, true));
    delete x1;

    auto* w = new CKSEnvBlock("w");
    ASSERT_TRUE(block.ReplaceElement(x2, w));
    EXPECT_EQ(x3->GetSuccElem(), w);
    EXPECT_EQ(block.GetBlock("w"), w);
    EXPECT_EQ(block.GetElemCount("x"), 1);
}

// Lookups by name and index count in the order the children were filed: in small and large
// blocks, read or built, and after edits that file a child out of chain order.
TEST(KSEnvTree, LookupsCountInFilingOrderAtEverySize)
{
    using Filed = std::map<std::string, std::vector<const CKSEnvElement*>>;
    // Compares the block with a model that lists the children of each name in filing order: every
    // position from 1 to the count, the position behind it, which must give null, and the total
    // over all names.
    const auto expectLookups = [](const CKSEnvBlock& block, const Filed& filed, const std::string& where) {
        size_t total = 0;
        for (const auto& [name, children] : filed) {
            const char* n = name.c_str();
            EXPECT_EQ(block.GetElemCount(n), static_cast<long>(children.size())) << where << name;
            for (size_t i = 0; i < children.size(); ++i)
                EXPECT_EQ(block.GetElement(n, static_cast<long>(i + 1)), children[i]) << where << name << i + 1;
            EXPECT_EQ(block.GetElement(n, static_cast<long>(children.size() + 1)), nullptr) << where << name;
            total += children.size();
        }
        EXPECT_EQ(block.GetElemCount(), static_cast<long>(total)) << where;
    };
    // The names go round x, y, z: children 0, 3, 6 are x and children 1, 4, 7 are y. The edits
    // below rely on it to know which name the second and third child have.
    const auto nameOf = [](int i) { return std::string(1, "xyz"[i % 3]); };
    for (const int size : {3, 16, 17, 40}) {
        for (const bool read : {false, true}) {
            const std::string where = std::to_string(size) + (read ? " read, " : " built, ");
            EnvPtr env = NewEnv();
            CKSEnvBlock* block = nullptr;
            if (read) {
                std::string text = "[s]\n";
                for (int i = 0; i < size; ++i)
                    text += nameOf(i) + " =" + std::to_string(i) + "\n";
                ASSERT_EQ(env->ReadString(text.c_str(), CKSEnv::ENV_READ_AUTO), KSENV_OK);
                block = env->GetSection("s");
            } else {
                block = env->InsertSection("s");
                for (int i = 0; i < size; ++i)
                    ASSERT_TRUE(block->InsertElement(new CKSEnvDataElement(nameOf(i).c_str(), "v")));
            }
            ASSERT_NE(block, nullptr);
            // Taken from the chain, which is right just here: before the edits chain order and
            // filing order are the same. From here on the model is changed by hand along with the
            // block.
            Filed filed;
            for (const CKSEnvElement* c = block->GetFirstElement(); c != nullptr; c = c->GetSuccElem())
                filed[c->GetName()].push_back(c);
            expectLookups(*block, filed, where);

            // The first y removed and a y appended.
            CKSEnvElement* first = block->GetFirstElement();
            // The second child is the first y. With size 3 it is the only one, so the appended
            // element then becomes y number 1.
            ASSERT_TRUE(block->RemoveElement(first->GetSuccElem(), true));
            filed["y"].erase(filed["y"].begin());
            auto* appended = new CKSEnvDataElement("y", "new");
            ASSERT_TRUE(block->InsertElement(appended));
            filed["y"].push_back(appended);
            expectLookups(*block, filed, where + "removed and appended");

            // The first x renamed to x: filed again after all x, its place in the chain kept.
            ASSERT_TRUE(first->SetName("x"));
            // Setting the same name is no empty step: the child leaves the front of the x and is
            // filed again at their end. With three x the lookup order 1, 2, 3 becomes 2, 3, 1.
            filed["x"].erase(filed["x"].begin());
            filed["x"].push_back(first);
            EXPECT_EQ(block->GetFirstElement(), first);
            expectLookups(*block, filed, where + "renamed");

            // The first z replaced by an x, which is filed after all x.
            auto* replacement = new CKSEnvDataElement("x", "r");
            // With the first y gone, the first child is followed by the first z. In the chain the
            // new x takes that place, while a lookup by name finds it as the last x.
            ASSERT_TRUE(block->ReplaceElement(first->GetSuccElem(), replacement));
            filed["z"].erase(filed["z"].begin());
            filed["x"].push_back(replacement);
            EXPECT_EQ(first->GetSuccElem(), replacement);
            expectLookups(*block, filed, where + "replaced");
        }
    }
}

// A refused insertion changes nothing on either side: the element keeps its parent, as the check
// of inner shows, and one without a parent stays with the caller.
TEST(KSEnvTree, InsertionsRefuseWhatWouldBreakTheTree)
{
    CKSEnvBlock outer("outer");
    auto* inner = new CKSEnvBlock("inner");
    ASSERT_TRUE(outer.InsertElement(inner));
    EXPECT_FALSE(outer.InsertElement(inner));          // already a child
    EXPECT_FALSE(inner->InsertElement(inner));         // itself
    EXPECT_FALSE(inner->InsertElement(&outer));        // an ancestor (and no parent)
    CKSEnvBlock other("other");
    auto* theirs = new CKSEnvDataElement("t", "1");
    ASSERT_TRUE(other.InsertElement(theirs));
    EXPECT_FALSE(outer.InsertElement(theirs));         // a child of another block
    EXPECT_FALSE(outer.InsertElementBefore(theirs, inner));
    EXPECT_FALSE(outer.ReplaceElement(inner, theirs));
    EXPECT_FALSE(outer.ReplaceElement(inner, nullptr));
    EXPECT_FALSE(outer.ReplaceElement(inner, inner));
    EXPECT_FALSE(outer.ReplaceElement(inner, &outer));
    EnvPtr env = NewEnv();
    CKSEnvSection* section = env->InsertSection("s");
    EXPECT_FALSE(outer.InsertElement(section));        // a section of an environment
    EXPECT_EQ(inner->GetParent(), &outer);

    // 256 levels at most: a section and 255 blocks below it.
    CKSEnvBlock* current = section;
    // The section is level 1, and the loop adds levels 2 to 256. The data element after it would
    // be level 257 and is refused, so the limit counts leaves as well as blocks. As it was not
    // taken over, the test deletes it.
    for (int level = 2; level <= kEnvMaxDepth; ++level) {
        auto* b = new CKSEnvBlock("b");
        ASSERT_TRUE(current->InsertElement(b)) << level;
        current = b;
    }
    auto* tooDeep = new CKSEnvDataElement("d", "1");
    EXPECT_FALSE(current->InsertElement(tooDeep));
    delete tooDeep;
}

TEST(KSEnvTree, CreateNewElementFillsPlaceholders)
{
    EnvPtr env = NewEnv();
    // x/3 names the third x in s. The setter creates the missing ones before it, since an index
    // counts real children: two data elements without a value, then the third with 5.
    ASSERT_EQ(env->SetLong("s", "x/3", 5), KSENV_OK);
    const CKSEnvBlock* s = env->GetSection("s");
    ASSERT_EQ(s->GetElemCount("x"), 3);
    EXPECT_EQ(s->GetDataElement("x", 1)->GetString(), nullptr);
    EXPECT_EQ(s->GetDataElement("x", 2)->GetString(), nullptr);
    EXPECT_STREQ(s->GetDataElement("x", 3)->GetString(), "5");

    // The same for a path that ends in a block: the element asked for is a block, while the ones
    // filled in before it are data elements.
    ASSERT_NE(env->CreateSubenv("s", "y/3"), nullptr);
    EXPECT_NE(s->GetBlock("y", 3), nullptr);
    EXPECT_NE(s->GetDataElement("y", 2), nullptr);
}

TEST(KSEnvTree, DataElementValues)
{
    CKSEnvDataElement e("k", "12x");
    long l = 0;
    // A syntax error still stores the number read so far, 12 for "12x"; the overload without a
    // status gives the same 12. Text that does not start with a number gives 0.
    EXPECT_EQ(e.GetLong(l), KSENV_SYNTAX);
    EXPECT_EQ(l, 12);
    EXPECT_EQ(e.GetLong(), 12);
    ASSERT_EQ(e.SetString("x12"), KSENV_OK);
    EXPECT_EQ(e.GetLong(), 0);

    CKSEnvDataElement none("k", static_cast<const char*>(nullptr));
    EXPECT_EQ(none.GetString(), nullptr);
    EXPECT_EQ(none.GetLong(l), KSENV_FAILED);
    EXPECT_EQ(none.GetDataLength(), 0u);

    // The strings are joined with commas and the commas inside them are not marked, so two strings
    // go in and three come out.
    const char* texts[] = {"a,b", "c"};
    ASSERT_EQ(e.SetStrings(2, texts), KSENV_OK);
    EXPECT_STREQ(e.GetString(), "a,b,c");
    char b0[4], b1[4], b2[4];
    char* out[] = {b0, b1, b2};
    long count = 3;
    ASSERT_EQ(e.GetStrings(count, 4, out), KSENV_OK);
    EXPECT_EQ(count, 3);
    EXPECT_STREQ(b1, "b");
    count = 2;
    EXPECT_EQ(e.GetStrings(count, 4, out), KSENV_SMALL_BUFFER);
    long maxLen = 0;
    ASSERT_EQ(e.GetArraySize(count, maxLen), KSENV_OK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(maxLen, 1);

    ASSERT_EQ(e.SetString("abc"), KSENV_OK);
    char small[4];
    EXPECT_EQ(e.GetString(3, small), KSENV_SMALL_BUFFER);
    EXPECT_EQ(e.GetString(4, small), KSENV_OK);
    EXPECT_STREQ(small, "abc");
    // The new text lies inside the buffer that is being overwritten. A setter that freed or
    // cleared the old value first would read from it too late.
    EXPECT_EQ(e.SetString(e.GetString() + 1), KSENV_OK); // its own text
    EXPECT_STREQ(e.GetString(), "bc");

    CKSEnvDataElement f("f", 1.5f);
    EXPECT_STREQ(f.GetString(), "1.500000");
    CKSEnvDataElement d("d", 0.1);
    EXPECT_STREQ(d.GetString(), "0.1");
    CKSEnvDataElement n("n", -7L);
    EXPECT_STREQ(n.GetString(), "-7");
}

// ---------------------------------------------------------------------------------------------
// Conversions

TEST(KSEnvConvert, Longs)
{
    struct Case {
        const char* text;
        EKSEnvError result;
        long value;
    };
    // Blanks may stand around the number, and what follows a line feed is ignored. Other text
    // behind it is a syntax error that still delivers the leading number: "1.0" gives 1, "0x10"
    // gives 0. Numbers out of range are held at the 32-bit limits and count as success.
    const Case cases[] = {
        {"42", KSENV_OK, 42},          {" \t42 \t", KSENV_OK, 42},   {"42\nrest", KSENV_OK, 42},
        {"42\r", KSENV_OK, 42},        {"+7", KSENV_OK, 7},          {"-7", KSENV_OK, -7},
        {"4 2", KSENV_SYNTAX, 4},      {"42x", KSENV_SYNTAX, 42},    {"", KSENV_SYNTAX, 0},
        {"0x10", KSENV_SYNTAX, 0},     {"1.0", KSENV_SYNTAX, 1},     {"-", KSENV_SYNTAX, 0},
        {"99999999999", KSENV_OK, INT32_MAX}, {"-99999999999999999999999", KSENV_OK, INT32_MIN},
    };
    for (const Case& c : cases) {
        long v = 0;
        EXPECT_EQ(KS::envconvert::ParseLong(c.text, v), c.result) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        // A value stores only what env text carries back: no blanks around it.
        CKSEnvDataElement e("k", static_cast<const char*>(nullptr));
        // strchr also finds the terminator of its search text, so an empty string would count as
        // blank without the second test.
        const bool blanksAround = std::strchr(" \t", c.text[0]) != nullptr && c.text[0] != '\0';
        ASSERT_EQ(e.SetString(c.text), blanksAround ? KSENV_SYNTAX : KSENV_OK) << c.text;
        if (blanksAround)
            continue;
        v = 0;
        EXPECT_EQ(e.GetLong(v), c.result) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    CKSEnvDataElement e("k", "1");
    // Storing is stricter than reading: a number beyond 32 bits is refused here, whereas ParseLong
    // cuts it to the limit. The cast makes the limit a long before 1 is added.
    EXPECT_EQ(e.SetLong(static_cast<long>(INT32_MAX) + 1), KSENV_FAILED);
    EXPECT_EQ(e.SetLong(INT32_MIN), KSENV_OK);
    EXPECT_STREQ(e.GetString(), "-2147483648");
}

TEST(KSEnvConvert, Doubles)
{
    struct Case {
        const char* text;
        EKSEnvError result;
        double value;
    };
    // D and d are exponent letters like E. An exponent letter without digits is passed over ("1e"
    // is 1), but with a sign and no digits it is a syntax error. A comma ends the number, so "1,5"
    // gives 1 with an error.
    const Case cases[] = {
        {"1.5", KSENV_OK, 1.5},   {".5", KSENV_OK, 0.5},      {"5.", KSENV_OK, 5.0},
        {"1e3", KSENV_OK, 1000},  {"1.5E-3", KSENV_OK, 0.0015}, {"2D2", KSENV_OK, 200},
        {"2d-1", KSENV_OK, 0.2},  {"-7", KSENV_OK, -7},       {"1e", KSENV_OK, 1},
        {"2.E", KSENV_OK, 2},     {".", KSENV_SYNTAX, 0},     {"1e+", KSENV_SYNTAX, 1},
        {"nan", KSENV_SYNTAX, 0}, {"1,5", KSENV_SYNTAX, 1},
    };
    for (const Case& c : cases) {
        CKSEnvDataElement e("k", c.text);
        double v = 0;
        EXPECT_EQ(e.GetDouble(v), c.result) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
    CKSEnvDataElement e("k", "1.5");
    float f = 0;
    EXPECT_EQ(e.GetFloat(f), KSENV_OK);
    EXPECT_FLOAT_EQ(f, 1.5f);
    ASSERT_EQ(e.SetString("x"), KSENV_OK);
    EXPECT_EQ(e.GetFloat(f), KSENV_SYNTAX);
    EXPECT_FLOAT_EQ(f, 1.5f); // written only on success
}

TEST(KSEnvConvert, Arrays)
{
    long out[3] = {};
    CKSEnvDataElement e("k", "1, 2 ,3");
    long count = 3;
    EXPECT_EQ(e.GetLongs(count, out), KSENV_OK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(out[2], 3);
    count = 2;
    // count falls to 0 when the room is too small and also on a syntax error, so no part of the
    // list counts as read. The comma at the end is such an error here, while ini_read_longs passes
    // over it.
    EXPECT_EQ(e.GetLongs(count, out), KSENV_SMALL_BUFFER);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(e.SetString("1,2,"), KSENV_OK);
    count = 3;
    EXPECT_EQ(e.GetLongs(count, out), KSENV_SYNTAX);
    EXPECT_EQ(count, 0);

    const long longs[] = {1, 2, 3};
    ASSERT_EQ(e.SetLongs(3, longs), KSENV_OK);
    EXPECT_STREQ(e.GetString(), "1,2,3");
    const long tooBig[] = {1, static_cast<long>(INT32_MAX) + 1};
    EXPECT_EQ(e.SetLongs(2, tooBig), KSENV_FAILED);
    EXPECT_EQ(e.SetLongs(0, longs), KSENV_FAILED);
    const double doubles[] = {0.1, 2};
    ASSERT_EQ(e.SetDoubles(2, doubles), KSENV_OK);
    EXPECT_STREQ(e.GetString(), "0.1,2");
    double d[2] = {};
    count = 2;
    EXPECT_EQ(e.GetDoubles(count, d), KSENV_OK);
    EXPECT_DOUBLE_EQ(d[0], 0.1);
}

TEST(KSEnvConvert, Binary)
{
    // In order: a plain letter, NUL, an underscore and a line feed. The letter stays, the others
    // become _0, __ and _n, so the text has no character that ends a string or a line.
    const char bytes[] = {0x41, 0x00, 0x5F, 0x0A};
    CKSEnvDataElement e("k", "");
    ASSERT_EQ(e.SetBinary(4, bytes), KSENV_OK);
    // The literal is split because a hex escape takes all hex digits that follow: "\xD0A" would be
    // one escape and not \xD0 and the letter A.
    EXPECT_EQ(std::string(e.GetString()), std::string("2\xD0" "A_0___n"));
    char buf[8];
    // GetBinary asks for one byte more than the data: 4 bytes need room for 5, though the length
    // given back is 4.
    long len = 5;
    ASSERT_EQ(e.GetBinary(&len, buf), KSENV_OK);
    EXPECT_EQ(len, 4);
    EXPECT_EQ(std::string(buf, 4), std::string(bytes, 4));
    len = 4;
    EXPECT_EQ(e.GetBinary(&len, buf), KSENV_SMALL_BUFFER);
    len = 0;
    EXPECT_EQ(e.GetBinary(&len, buf), KSENV_SMALL_BUFFER);

    // Every byte survives the text format.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    ASSERT_EQ(e.SetBinary(all.size(), all.data()), KSENV_OK);
    EnvPtr env = NewEnv();
    ASSERT_EQ(env->SetString("s", "k", e.GetString()), KSENV_OK);
    EnvPtr back = NewEnv();
    ASSERT_EQ(back->ReadString(Written(*env, true).c_str(), CKSEnv::ENV_READ_AUTO), KSENV_OK);
    std::vector<char> decoded(300);
    len = 300;
    ASSERT_EQ(back->GetBinary("s", "k", &len, decoded.data()), KSENV_OK);
    EXPECT_EQ(std::string(decoded.data(), static_cast<size_t>(len)), all);

    struct Case {
        const char* text;
        long room;
        EKSEnvError result;
        std::string bytes;
    };
    // The two characters in front choose the set of escapes; without them the text is taken as it
    // stands. An escape the version does not know, or an underscore at the end, gives a NUL byte.
    // An unknown version fails as a whole.
    const Case cases[] = {
        {"hello", 6, KSENV_OK, "hello"},
        {"hello", 5, KSENV_SMALL_BUFFER, ""},         // no room for the terminator
        {"1\xD0" "a_A", 8, KSENV_OK, std::string("a\0", 2)}, // version 1 has no _A
        {"2\xD0" "a_A", 8, KSENV_OK, "a\x1A"},
        {"2\xD0" "a_", 8, KSENV_OK, std::string("a\0", 2)},  // a final '_'
        {"2\xD0" "a_q", 8, KSENV_OK, std::string("a\0", 2)},
        {"3\xD0" "a_t", 8, KSENV_OK, "a\t"},               // version 3 adds the tab
        {"2\xD0" "a_t", 8, KSENV_OK, std::string("a\0", 2)}, // which version 2 does not know
        {"4\xD0" "a", 8, KSENV_FAILED, ""},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(e.SetString(c.text), KSENV_OK);
        len = c.room;
        EXPECT_EQ(e.GetBinary(&len, buf), c.result) << c.text;
        if (c.result == KSENV_OK) {
            EXPECT_EQ(std::string(buf, static_cast<size_t>(len)), c.bytes) << c.text;
        }
    }
    EXPECT_EQ(e.SetBinary(static_cast<unsigned long>(-1L), bytes), KSENV_FAILED);

    // A tab at the end, which the text would cut, is escaped (version 3); anywhere else, and in
    // every other value, the form is version 2 as before.
    const struct {
        std::string bytes;
        std::string text;
    } forms[] = {
        {"a\t", "3\xD0" "a_t"},
        {"\t\t", "3\xD0" "\t_t"},
        {"\ta", "2\xD0" "\ta"},
        {"a ", "2\xD0" "a_p"},
    };
    for (const auto& form : forms) {
        ASSERT_EQ(e.SetBinary(form.bytes.size(), form.bytes.data()), KSENV_OK);
        EXPECT_EQ(std::string(e.GetString()), form.text);
    }
}

// ---------------------------------------------------------------------------------------------
// Store

TEST(KSEnvStore, PathsParse)
{
    struct Case {
        const char* path;
        const char* printed;
        size_t count;
    };
    // A number behind a name is its index, and index 1 is not printed. A number in first place or
    // behind an index is a name: "a/2/3" is the second a and in it an element called 3. Empty
    // pieces and "a=b", which is no valid name, are passed over, and index 0 means 1.
    const Case cases[] = {
        {"a/2/b", "a/2/b", 2}, {"a/1/b", "a/b", 2}, {"a//b", "a/b", 2}, {"a/b/", "a/b", 2},
        {"a/2/3", "a/2/3", 2}, {"7", "7", 1},       {"", "", 0},        {"a=b/c", "c", 1},
        {"a/0", "a", 1},
    };
    for (const Case& c : cases) {
        const CKSEnv::CKSEnvPath p("s", c.path, '/');
        EXPECT_EQ(p.Print(), c.printed) << c.path;
        EXPECT_EQ(p.Count(), c.count) << c.path;
        EXPECT_TRUE(p.Valid()) << c.path;
    }
    // 4294967297 is 2^32 + 1 and would turn into index 1 if it were cut to 32 bits. The path is
    // marked invalid instead.
    EXPECT_FALSE(CKSEnv::CKSEnvPath("s", "a/4294967297", '/').Valid());
    EXPECT_EQ(CKSEnv::CKSEnvPath("a]", "x", '/').Section(), "");
    EXPECT_EQ(CKSEnv::CKSEnvPath("s", "x", '/')[5].name, "");
}

TEST(KSEnvStore, NewEnvironment)
{
    EnvPtr env(CKSEnv::CreateEnv(3, nullptr));
    EXPECT_EQ(env->GetDelimiter(), '@');
    EXPECT_STREQ(env->GetStrDelimiter(), "@");
    EXPECT_EQ(env->GetFileMTime(), -1);
    EXPECT_EQ(env->GetLastError(), KSENV_OK);
    EXPECT_EQ(env->GetElement(nullptr, nullptr), nullptr);
    EXPECT_EQ(env->GetLastError(), KSENV_OK);
    EXPECT_EQ(env->SetDelimiter('\0'), '@');
    EXPECT_EQ(env->GetDelimiter(), '@');
    EXPECT_EQ(env->GetID(), 3);
}

TEST(KSEnvStore, SettersCreateAndReplace)
{
    EnvPtr env = NewEnv();
    // Creates s, the block a and three b, of which the third holds 5. The first b exists without a
    // value, so reading it is KSENV_FAILED and not KSENV_NOT_FOUND; a exists but is a block, which
    // is KSENV_NOT_DATA.
    ASSERT_EQ(env->SetLong("s", "a/b/3", 5), KSENV_OK);
    EXPECT_EQ(env->GetLong("s", "a/b/3"), 5);
    long v = 0;
    EXPECT_EQ(env->GetLong("s", "a/b", v), KSENV_FAILED);
    EXPECT_EQ(env->GetLastError(), KSENV_FAILED);
    EXPECT_EQ(env->GetLong("s", "nothing", v), KSENV_NOT_FOUND);
    EXPECT_EQ(env->GetLong("s", "a", v), KSENV_NOT_DATA);

    ASSERT_EQ(env->SetLong("s", "a", 1), KSENV_OK); // the block a goes
    EXPECT_EQ(env->GetLong("s", "a"), 1);
    EXPECT_EQ(env->GetElement("s", "a/b"), nullptr);
    EXPECT_EQ(env->SetString("s", nullptr, "x"), KSENV_FAILED); // a section is no value
    // 2^32 would be 0 as a 32-bit index. Setter and getter refuse the whole path rather than use
    // another element.
    EXPECT_EQ(env->SetLong("s", "a/4294967296", 1), KSENV_FAILED);
    EXPECT_EQ(env->GetLong("s", "a/4294967296", v), KSENV_FAILED);
    // An index far out would fill the block with placeholders. With no p there yet, 100001 is
    // accepted, which makes 100000 placeholders, and 100002 is not.
    EXPECT_EQ(env->SetLong("s", "p/100002", 1), KSENV_FAILED);
    EXPECT_EQ(env->SetLong("s", "p/100001", 1), KSENV_OK);
    EXPECT_EQ(env->SetLong("s", "big", static_cast<long>(INT32_MAX) + 1), KSENV_FAILED);

    ASSERT_EQ(env->SetString("s", "t", "text"), KSENV_OK);
    EXPECT_STREQ(env->GetString("s", "t"), "text");
    char buf[4];
    EXPECT_EQ(env->GetString("s", "t", 4, buf), KSENV_SMALL_BUFFER);
    EXPECT_EQ(env->GetDataLength("s", "t", true), 4u);
    const char* texts[] = {"x", "yy"};
    ASSERT_EQ(env->SetStrings("s", "l", 2, texts), KSENV_OK);
    long count = 0, maxLen = 0;
    EXPECT_EQ(env->GetArraySize("s", "l", true, count, maxLen), KSENV_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(maxLen, 2);
    EXPECT_EQ(env->SetLongs("s", "n", 0, nullptr), KSENV_FAILED);
}

TEST(KSEnvStore, ExactAndSearchLookup)
{
    EnvPtr env = NewEnv();
    // There are two blocks a, one inside x that stands first in the text and one directly in s,
    // and three b with the values deep, 1 and 2. The exact lookup takes each name of the path one
    // level deeper from the section; the search (false) also finds names further down.
    ASSERT_EQ(env->ReadString("[s]\n x ={\n  a ={\n   b =deep\n  }\n }\n a ={\n  y ={\n   b =1\n  }\n  b =2\n }\n",
                              CKSEnv::ENV_READ_AUTO),
              KSENV_OK);
    EXPECT_STREQ(env->GetString("s", "a/b"), "2");
    EXPECT_EQ(env->GetElement("s", "b"), nullptr);
    const CKSEnvElement* found = env->GetElement("s", "a/b", false);
    ASSERT_NE(found, nullptr);
    // The first a breadth-first is the one directly in s; in it b is found on its own level
    // before the b inside y.
    EXPECT_STREQ(found->ToEnvDataElement()->GetString(), "2");
    found = env->GetElement("s", "y/b", false);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->ToEnvDataElement()->GetString(), "1");
    EXPECT_EQ(env->GetElement("s", "y/b", true), nullptr);
    // CountElements counts the children of the element a path leads to: x and a in s, y and b in
    // a, and the sections when neither section nor path is given. CountPath counts the elements
    // the path itself names, one a.
    EXPECT_EQ(env->CountElements("s", nullptr, true), 2);
    EXPECT_EQ(env->CountElements(nullptr, nullptr, true), 1);
    EXPECT_EQ(env->CountElements("s", "a", true), 2);
    EXPECT_EQ(env->CountPath("s", "a", true), 1);
}

TEST(KSEnvStore, Positions)
{
    EnvPtr env = NewEnv();
    ASSERT_EQ(env->ReadString("[s]\na =1\nb =2\n[t]\n", CKSEnv::ENV_READ_AUTO), KSENV_OK);
    EXPECT_STREQ(env->GetPosElement("s", nullptr, 2)->GetName(), "b");
    EXPECT_STREQ(env->GetPosElement(nullptr, nullptr, 2)->GetName(), "t");
    EXPECT_EQ(env->GetPosElement("s", nullptr, 3), nullptr);
    DebugOutputCapture capture;
    EXPECT_EQ(env->GetPosElement(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(env->GetLastError(), KSENV_NOT_FOUND);
    EXPECT_NE(capture.Text().find("szSection == NIL and pos == 0"), std::string::npos);
}

TEST(KSEnvStore, DefaultChain)
{
    CKSEnv* a = CKSEnv::CreateEnv(7, nullptr);
    CKSEnv* b = CKSEnv::CreateEnv(8, a);
    // a is the default of b: what b does not hold is looked up in a. That makes a used by b, so
    // destroying a is refused. Setting k on b stores it in b, and the 42 in a is still there
    // further down.
    ASSERT_EQ(a->SetLong("s", "k", 42), KSENV_OK);
    EXPECT_EQ(b->GetLong("s", "k"), 42);
    EXPECT_EQ(CKSEnv::DestroyEnv(a, false), KSENV_DEPENDANTS);
    ASSERT_EQ(b->SetLong("s", "k", 1), KSENV_OK);
    EXPECT_EQ(b->GetLong("s", "k"), 1);

    // A chain that would lead back is refused.
    a->AttachAsLastDefault(b);
    EXPECT_EQ(a->GetDefaultEnv(), nullptr);
    b->AttachAsLastDefault(b);
    EXPECT_EQ(a->GetDefaultEnv(), nullptr);

    // A default that another environment still uses stays, and the chain reports it.
    CKSEnv* c = CKSEnv::CreateEnv(9, a);
    // True destroys the defaults too. b itself is gone after this call and must not be used, while
    // a is kept because c uses it; the status reports that.
    EXPECT_EQ(CKSEnv::DestroyEnv(b, true), KSENV_DEPENDANTS);
    EXPECT_EQ(a->GetLong("s", "k"), 42);
    EXPECT_EQ(c->DetachDefaultChain(), a);
    EXPECT_EQ(CKSEnv::DestroyEnv(c, true), KSENV_OK);
    EXPECT_EQ(CKSEnv::DestroyEnv(a, true), KSENV_OK);
}

TEST(KSEnvStore, LongDefaultChains)
{
    // Lookups and destruction walk the chain without recursing: 60,000 environments, each the
    // default of the next; a value only the first holds is found from the last, and a missing
    // one is not found, with the error on every environment of the chain.
    constexpr int kChain = 60000;
    // chain[i] is the default of chain[i + 1], so the value at the front lies 59,999 steps from
    // the last environment, a depth at which a lookup that called itself for each step could run
    // out of stack.
    std::vector<CKSEnv*> chain{CKSEnv::CreateEnv(1, nullptr)};
    ASSERT_EQ(chain.front()->SetLong("s", "k", 42), KSENV_OK);
    for (int i = 1; i < kChain; ++i)
        chain.push_back(CKSEnv::CreateEnv(i + 1, chain.back()));
    CKSEnv* last = chain.back();
    EXPECT_EQ(last->GetLong("s", "k"), 42);
    EXPECT_EQ(last->GetElement("s", "missing"), nullptr);
    EXPECT_EQ(last->GetLastError(), KSENV_NOT_FOUND);
    EXPECT_EQ(chain[kChain / 2]->GetLastError(), KSENV_NOT_FOUND);
    EXPECT_EQ(last->GetPosElement("s", nullptr, 1, true), chain.front()->GetElement("s", "k"));
    EXPECT_EQ(last->GetPosElement("s", nullptr, 2, true), nullptr);
    // A view on the last environment looks through its owner's chain too.
    ASSERT_EQ(last->SetLong("t", "b@c", 1), KSENV_OK);
    // The path above uses '@', because these environments come from CreateEnv directly and keep
    // its delimiter.
    CKSEnv* view = last->OpenSubenv("t", "b", true);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetElement(nullptr, "missing"), nullptr);
    EXPECT_EQ(view->GetLong(nullptr, "c"), 1);
    // The view has to go first, otherwise the owner would count as still in use and its
    // destruction would be refused.
    EXPECT_EQ(CKSEnv::DestroyEnv(view, false), KSENV_OK);
    EXPECT_EQ(CKSEnv::DestroyEnv(last, true), KSENV_OK);
}

TEST(KSEnvStore, DefaultChainThatLeadsBackThroughAViewEnds)
{
    // A view on an environment made that environment's default: the chain leads back to the
    // view. A lookup that misses ends with nothing found instead of going round.
    EnvPtr env = NewEnv();
    ASSERT_EQ(env->SetLong("s", "a/b", 1), KSENV_OK);
    CKSEnv* view = env->OpenSubenv("s", "a", true);
    ASSERT_NE(view, nullptr);
    env->AttachAsLastDefault(view);
    // The attach may be refused or accepted. The lookups run just when it was accepted, and the
    // point then is that they return at all.
    if (env->GetDefaultEnv() == view) {
        EXPECT_EQ(env->GetElement("s", "missing"), nullptr);
        EXPECT_EQ(env->GetLastError(), KSENV_NOT_FOUND);
        EXPECT_EQ(view->GetElement(nullptr, "missing"), nullptr);
        EXPECT_EQ(env->GetPosElement("s", "a/b", 1, true), nullptr);
        env->DetachDefaultChain();
    }
    EXPECT_EQ(CKSEnv::DestroyEnv(view, false), KSENV_OK);
}

TEST(KSEnvStore, SubEnvironments)
{
    EnvPtr env = NewEnv();
    ASSERT_EQ(env->SetLong("s", "a/b", 1), KSENV_OK);
    CKSEnv* sub = env->OpenSubenv("s", "a", true);
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->IsSubEnv());
    EXPECT_EQ(sub->GetDelimiter(), '/');
    // A view starts at its root, so the section argument means nothing to it and paths are
    // relative: c/2 in the view is a/c/2 for the owner.
    EXPECT_EQ(sub->GetLong("ignored", "b"), 1);
    EXPECT_EQ(sub->SetLong(nullptr, "c/2", 3), KSENV_OK);
    EXPECT_EQ(env->GetLong("s", "a/c/2"), 3);
    EXPECT_EQ(sub->DeleteSection("s"), KSENV_FAILED);
    EXPECT_EQ(sub->ReadString("[x]", CKSEnv::ENV_READ_AUTO), KSENV_FAILED);
    EXPECT_EQ(CKSEnv::DestroyEnv(env.get(), false), KSENV_DEPENDANTS);

    // A node replaced under views takes them along, whoever replaces it: the owner turning the
    // block into a data element, or one view turning its data element into a block again.
    CKSEnv* twin = env->OpenSubenv("s", "a", true);
    ASSERT_NE(twin, nullptr);
    // Replaces the block a by a data element, so the node both views were opened on is gone. They
    // must point to the new node, where a null path reads the value of the root itself.
    ASSERT_EQ(env->SetLong("s", "a", 5), KSENV_OK);
    for (CKSEnv* view : {sub, twin}) {
        EXPECT_EQ(view->GetSubEnvRootElement(), env->GetElement("s", "a"));
        EXPECT_EQ(view->GetLong(nullptr, nullptr), 5);
    }
    // The other direction: setting b below a root that holds a value turns the root into a block,
    // done through one view and seen by the twin.
    ASSERT_EQ(sub->SetLong(nullptr, "b", 1), KSENV_OK);
    EXPECT_EQ(env->GetLong("s", "a/b"), 1);
    for (CKSEnv* view : {sub, twin}) {
        EXPECT_EQ(view->GetSubEnvRootElement(), env->GetElement("s", "a"));
        EXPECT_EQ(view->GetLong(nullptr, "b"), 1);
    }
    EXPECT_EQ(CKSEnv::DestroyEnv(twin, false), KSENV_OK);

    // A view whose node the owner deletes is empty, not dangling.
    ASSERT_EQ(env->Delete("s", "a"), KSENV_OK);
    long v = 0;
    // The view stays usable as an object: reads find nothing, and a setter fails instead of
    // creating the node again.
    EXPECT_EQ(sub->GetLong(nullptr, "b", v), KSENV_NOT_FOUND);
    EXPECT_EQ(sub->SetLong(nullptr, "b", 1), KSENV_FAILED);
    EXPECT_EQ(sub->GetSubEnvRootElement(), nullptr);
    EXPECT_EQ(CKSEnv::DestroyEnv(sub, false), KSENV_OK);

    CKSEnv* other = env->CreateSubenv("s", "n/m");
    ASSERT_NE(other, nullptr);
    // Reading a text replaces the whole content, so the nodes n and m go although the new text has
    // a section s too.
    ASSERT_EQ(env->ReadString("[s]\n", CKSEnv::ENV_READ_AUTO), KSENV_OK);
    EXPECT_EQ(other->GetElement(nullptr, nullptr), nullptr);
    EXPECT_EQ(CKSEnv::DestroyEnv(other, false), KSENV_OK);
    // release gives up the ownership first, else the EnvPtr would destroy the environment a second
    // time. With the views gone the call succeeds, where it was refused above.
    EXPECT_EQ(CKSEnv::DestroyEnv(env.release(), false), KSENV_OK);
}

TEST(KSEnvStore, SubEnvironmentDeleteKeepsTheOwnersData)
{
    // Deleting by section alone deletes a section, which a sub-environment has not: it refuses,
    // and the owner's node under the view stays whole.
    struct Case {
        const char* name;
        int (*remove)(CKSEnv* sub);
    };
    const Case cases[] = {
        {"Delete", [](CKSEnv* sub) { return static_cast<int>(sub->Delete("s", nullptr)); }},
        {"env_delete", [](CKSEnv* sub) { return env_delete(sub, "s", nullptr); }},
        // Paths that name no element lead to the view's root: refused as no path is.
        {"Delete \"\"", [](CKSEnv* sub) { return static_cast<int>(sub->Delete("s", "")); }},
        {"Delete /", [](CKSEnv* sub) { return static_cast<int>(sub->Delete(nullptr, "/")); }},
        {"env_delete =", [](CKSEnv* sub) { return env_delete(sub, nullptr, "="); }},
        {"env_delete //", [](CKSEnv* sub) { return env_delete(sub, "s", "//"); }},
    };
    for (const Case& c : cases) {
        EnvPtr env = NewEnv();
        ASSERT_EQ(env->SetLong("s", "a/b", 1), KSENV_OK);
        CKSEnv* sub = env->OpenSubenv("s", "a", true);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(c.remove(sub), KSENV_FAILED) << c.name;
        EXPECT_EQ(sub->GetLastError(), KSENV_FAILED) << c.name;
        EXPECT_EQ(Dump(*env), "s{\n a{\n  b=1\n") << c.name;
        EXPECT_EQ(sub->GetLong(nullptr, "b"), 1) << c.name;
        // A path inside the view still deletes there.
        EXPECT_EQ(sub->Delete("s", "b"), KSENV_OK) << c.name;
        EXPECT_EQ(Dump(*env), "s{\n a{\n") << c.name;
        EXPECT_EQ(CKSEnv::DestroyEnv(sub, false), KSENV_OK);
    }
}

TEST(KSEnvStore, DeleteAndRename)
{
    EnvPtr env = NewEnv();
    ASSERT_EQ(env->ReadString("[s]\na =1\nb =2\n[t]\n", CKSEnv::ENV_READ_AUTO), KSENV_OK);
    EXPECT_EQ(env->Rename("s", "a", "x=y"), KSENV_FAILED);
    EXPECT_EQ(env->Rename("s", "a", "c"), KSENV_OK);
    EXPECT_EQ(env->GetLong("s", "c"), 1);
    // Without a path the section itself is meant, both for Rename and for Delete below. A path
    // without a section fails, and with neither Delete empties the environment.
    EXPECT_EQ(env->Rename("s", nullptr, "u"), KSENV_OK);
    EXPECT_EQ(env->Delete("u", "b"), KSENV_OK);
    EXPECT_EQ(env->Delete("u", "b"), KSENV_NOT_FOUND);
    EXPECT_EQ(env->Delete("t", nullptr), KSENV_OK);
    EXPECT_EQ(env->Delete(nullptr, "c"), KSENV_FAILED);
    EXPECT_EQ(Dump(*env), "u{\n c=1\n");
    EXPECT_EQ(env->Delete(nullptr, nullptr), KSENV_OK);
    EXPECT_EQ(env->GetFirstSection(), nullptr);
}

TEST(KSEnvStore, BuildPath)
{
    char buf[8] = "zzzzzzz";
    // ab/cd has 5 characters and needs 6 with the terminator. One byte less gives an empty text,
    // not a shortened path, which could name another element. The null pointer ends the list of
    // names.
    EXPECT_EQ(CKSEnv::BuildPath('/', 6, buf, "ab", "cd", nullptr), KSENV_OK);
    EXPECT_STREQ(buf, "ab/cd");
    EXPECT_EQ(CKSEnv::BuildPath('/', 5, buf, "ab", "cd", nullptr), KSENV_SMALL_BUFFER);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(CKSEnv::BuildPath('/', 0, buf, "ab", nullptr), KSENV_SMALL_BUFFER);
    EXPECT_EQ(CKSEnv::BuildPath('/', 8, buf, nullptr), KSENV_OK);
}

// ---------------------------------------------------------------------------------------------
// Text format

// Nodes that were read keep their names and values through every edit, as long as the texts
// they hand out were valid before: a text set no longer than the old one goes into the old
// buffer; a node moved out of its environment outlives it, edited and finally deleted.
TEST(KSEnvText, ReadNodesKeepTheirTextsThroughEdits)
{
    EnvPtr env = NewEnv();
    ASSERT_EQ(env->ReadString("[sect]\nblock ={\n  key =abcdef\n}\nother =1\n", CKSEnv::ENV_READ_AUTO), KSENV_OK);
    CKSEnvSection* section = env->GetSection("sect");
    ASSERT_NE(section, nullptr);
    CKSEnvBlock* block = section->GetBlock("block");
    ASSERT_NE(block, nullptr);
    CKSEnvDataElement* key = block->GetDataElement("key");
    ASSERT_NE(key, nullptr);

    // Kept to compare addresses: it must stay the element's text as long as new values fit into
    // the space of the six characters read.
    const char* value = key->GetString();
    ASSERT_EQ(key->SetString("abc"), KSENV_OK);
    EXPECT_EQ(key->GetString(), value);
    EXPECT_STREQ(value, "abc");
    // "123456" is as long as the "abcdef" that was read, though longer than the "abc" in between:
    // what counts is the space, not the current length.
    ASSERT_EQ(key->SetLong(123456), KSENV_OK);
    EXPECT_EQ(key->GetString(), value);
    EXPECT_STREQ(value, "123456");
    ASSERT_EQ(key->SetString("a value longer than the one that was read"), KSENV_OK);
    EXPECT_STREQ(key->GetString(), "a value longer than the one that was read");
    ASSERT_EQ(key->SetBinary(3, "xyz"), KSENV_OK);
    char bytes[16] = {};
    long length = sizeof bytes;
    ASSERT_EQ(key->GetBinary(&length, bytes), KSENV_OK);
    EXPECT_EQ(std::string(bytes, static_cast<size_t>(length)), "xyz");

    const char* name = key->GetName();
    // Names follow the same rule as values: a shorter one goes into the old buffer. A longer one
    // also has to be found under the new name.
    ASSERT_TRUE(key->SetName("ke"));
    EXPECT_EQ(key->GetName(), name);
    EXPECT_STREQ(name, "ke");
    ASSERT_TRUE(key->SetName("a-name-longer-than-it-was"));
    EXPECT_EQ(block->GetDataElement("a-name-longer-than-it-was"), key);
    ASSERT_TRUE(block->SetName("b"));
    ASSERT_TRUE(section->SetName("a-section-name-longer-than-it-was"));
    EXPECT_EQ(env->GetSection("a-section-name-longer-than-it-was"), section);

    // Out of the environment, which goes, and into another one.
    CKSEnvDataElement* other = section->GetDataElement("other");
    ASSERT_NE(other, nullptr);
    // With false the nodes pass to the test. They were read with the environment, and after its
    // end their names and values must not depend on it.
    ASSERT_TRUE(section->RemoveElement(block, false));
    ASSERT_TRUE(section->RemoveElement(other, false));
    env.reset();
    EXPECT_STREQ(block->GetName(), "b");
    EXPECT_STREQ(other->GetString(), "1");
    EXPECT_EQ(block->GetDataElement("a-name-longer-than-it-was"), key);
    EnvPtr second = NewEnv();
    // Inserting hands block to the second environment, which deletes it with key inside. other
    // goes nowhere and is deleted at the end.
    ASSERT_TRUE(second->InsertSection("t")->InsertElement(block));
    ASSERT_EQ(second->Rename("t", "b", "renamed"), KSENV_OK);
    EXPECT_EQ(second->GetDataElement("t", "renamed/a-name-longer-than-it-was"), key);
    ASSERT_EQ(other->SetString("2"), KSENV_OK);
    EXPECT_STREQ(other->GetString(), "2");
    delete other;
}

TEST(KSEnvText, GoldenReads)
{
    struct Case {
        const char* name;
        std::string text;
        CKSEnv::EEnvReadMode mode;
        std::string tree;
    };
    // Text in front of the first section is dropped. In wrapped mode a backslash at the end of a
    // line, also with blanks behind it, joins the next line and vanishes; two directly at the end
    // stand for one backslash and end the value. ENV_READ_AUTO obeys the header line: NOT_WRAPPED
    // turns joining off, an unknown word leaves it on. ENV_READ_WRAPPED joins whatever the header
    // says.
    const Case cases[] = {
        {"blanks", "junk\n[s]\na =1\n b ={\n  c = x y \n }\n", CKSEnv::ENV_READ_AUTO, "s{\n a=1\n b{\n  c=x y\n"},
        {"crlf", "junk\r\n[s]\r\na =1\r\n b ={\r\n  c = x y \r\n }\r\n", CKSEnv::ENV_READ_AUTO,
         "s{\n a=1\n b{\n  c=x y\n"},
        {"comment", "[s]\n; note\n  ;also\nk =v;w\n", CKSEnv::ENV_READ_AUTO, "s{\n k=v;w\n"},
        {"join", "[s]\nk =ab\\\ncd\n", CKSEnv::ENV_READ_WRAPPED, "s{\n k=abcd\n"},
        {"join-spaces", "[s]\nk =ab\\   \ncd\n", CKSEnv::ENV_READ_WRAPPED, "s{\n k=abcd\n"},
        {"double-backslash", "[s]\nk =ab\\\\\ncd =1\n", CKSEnv::ENV_READ_WRAPPED, "s{\n k=ab\\\n cd=1\n"},
        {"double-backslash-spaces", "[s]\nk =ab\\\\ \ncd\n", CKSEnv::ENV_READ_WRAPPED, "s{\n k=abcd\n"},
        {"unwrapped", "[s]\nk =ab\\\ncd =1\n", CKSEnv::ENV_READ_NOT_WRAPPED, "s{\n k=ab\\\n cd=1\n"},
        {"no-join-then-join", "[s]\nk =a\\ \\\nb\n", CKSEnv::ENV_READ_WRAPPED, "s{\n k=a\\ b\n"},
        {"comment-after-join", "[s]\nk =a\\\n;b\n", CKSEnv::ENV_READ_WRAPPED, "s{\n k=a;b\n"},
        {"escapes", "[s<<\\n>>t]\nn<<\\r>>m =a<<\\n>>b\n", CKSEnv::ENV_READ_AUTO, "s\nt{\n n\rm=a\nb\n"},
        {"header-unwrapped", "__KS_ENV_READ_MODE__=NOT_WRAPPED\n[s]\nk =a\\\nb =1\n", CKSEnv::ENV_READ_AUTO,
         "s{\n k=a\\\n b=1\n"},
        {"header-other", "__KS_ENV_READ_MODE__=WHATEVER\n[s]\nk =a\\\nb\n", CKSEnv::ENV_READ_AUTO,
         "s{\n k=ab\n"},
        {"header-kept-mode", "__KS_ENV_READ_MODE__=NOT_WRAPPED\n[s]\nk =a\\\nb\n", CKSEnv::ENV_READ_WRAPPED,
         "s{\n k=ab\n"},
        {"duplicates", "[s]\nk =1\nk =2\n[s]\n", CKSEnv::ENV_READ_AUTO, "s{\n k=1\n k=2\ns{\n"},
        {"empty-value", "[s]\nk =\nl =\n", CKSEnv::ENV_READ_AUTO, "s{\n k=\n l=\n"},
        {"same-line", "[s] a =1\n b ={ c =2\n}\n", CKSEnv::ENV_READ_AUTO, "s{\n a=1\n b{\n  c=2\n"},
        {"bracket-in-comment", "; [x]\n[s]\n", CKSEnv::ENV_READ_AUTO, "s{\n"},
        {"empty", "", CKSEnv::ENV_READ_AUTO, ""},
    };
    for (const Case& c : cases) {
        EKSEnvError e = KSENV_FAILED;
        EXPECT_EQ(Read(c.text, c.mode, &e), c.tree) << c.name;
        EXPECT_EQ(e, KSENV_OK) << c.name;
    }
}

TEST(KSEnvText, SyntaxErrors)
{
    struct Case {
        const char* text;
        const char* message;
        std::string kept;
    };
    // What was complete before the error stays: in the first text s is kept and t is dropped; in
    // the second the open block takes its section with it; in the third s is complete when the
    // stray brace comes.
    const Case cases[] = {
        {"[s]\na =1\n[t]\nb\n", "Equal sign expected", "s{\n a=1\n"},
        {"[s]\nb ={\n c =1\n", "Cbracesymbol expected", ""},
        {"[s]\n}\n", "Section expected", "s{\n"},
    };
    for (const Case& c : cases) {
        DebugOutputCapture capture;
        EKSEnvError e = KSENV_OK;
        EXPECT_EQ(Read(c.text, CKSEnv::ENV_READ_AUTO, &e), c.kept) << c.text;
        EXPECT_EQ(e, KSENV_SYNTAX) << c.text;
        EXPECT_NE(capture.Text().find(c.message), std::string::npos) << capture.Text();
    }
    std::string deep = "[s]\n";
    for (int i = 0; i < kEnvMaxDepth; ++i)
        deep += "b ={\n";
    EKSEnvError e = KSENV_OK;
    Read(deep, CKSEnv::ENV_READ_AUTO, &e);
    EXPECT_EQ(e, KSENV_SYNTAX);
}

TEST(KSEnvText, GoldenWrites)
{
    EnvPtr env = NewEnv();
    ASSERT_EQ(env->SetLong("s", "k", 1), KSENV_OK);
    EXPECT_EQ(Written(*env, false), "__KS_ENV_READ_MODE__=NOT_WRAPPED\r\n[s]\r\n  k =1\r\n");
    EXPECT_EQ(Written(*env, true), "[s]\r\n  k =1\r\n");

    ASSERT_EQ(env->SetString("s", "b/c", "x\ny\\"), KSENV_OK);
    ASSERT_NE(env->CreateSubenv("s", "p/3"), nullptr); // placeholders p, p and a block p
    // A line break becomes <<\n>> and the backslash at the end is doubled, as a single one would
    // join the next line on reading. Placeholders are written as "p =", like an empty value, so
    // the difference between the two is lost in the text.
    EXPECT_EQ(Written(*env, true),
              "[s]\r\n  k =1\r\n  b ={\r\n    c =x<<\\n>>y\\\\\r\n  }\r\n  p =\r\n  p =\r\n  p ={\r\n  }\r\n");
    // Unwrapped output keeps one backslash.
    EXPECT_NE(Written(*env, false).find("c =x<<\\n>>y\\\r\n"), std::string::npos);
}

TEST(KSEnvText, LongValuesBreakAndComeBack)
{
    EnvPtr env = NewEnv();
    const std::string value(200, 'v');
    ASSERT_EQ(env->SetString("s", "k", value.c_str()), KSENV_OK);
    const std::string text = Written(*env, true);
    const std::string expected = "[s]\r\n  k =" + value.substr(0, 84) + "\\\r\n" + value.substr(84, 90) +
                                 "\\\r\n" + value.substr(174) + "\r\n";
    // The indent, the name and " =" take 5 characters of the first line, which then holds 84 of
    // the value. After it come a line of 90 and the remaining 26: 84 + 90 + 26 = 200.
    EXPECT_EQ(text, expected);
    for (auto mode : {CKSEnv::ENV_READ_WRAPPED, CKSEnv::ENV_READ_AUTO}) {
        EnvPtr back = NewEnv();
        ASSERT_EQ(back->ReadString(text.c_str(), mode), KSENV_OK);
        EXPECT_EQ(back->GetString("s", "k"), value);
    }
    // Breaks never fall behind a backslash, and backslashes with blanks survive.
    const std::string tricky = std::string(83, 'a') + "\\ \\\\ b" + std::string(100, '\\') + " x";
    // After 83 letters the first backslash is character 84, where the value above was broken. A
    // break right behind it would give two backslashes at the end of the line, which read as one
    // and end the value.
    ASSERT_EQ(env->SetString("s", "k", tricky.c_str()), KSENV_OK);
    ASSERT_EQ(env->SetString("s", ";c", "1"), KSENV_OK);
    EnvPtr back = NewEnv();
    ASSERT_EQ(back->ReadString(Written(*env, true).c_str(), CKSEnv::ENV_READ_AUTO), KSENV_OK);
    EXPECT_EQ(back->GetString("s", "k"), tricky);
    EXPECT_STREQ(back->GetString("s", ";c"), "1");
}

TEST(KSEnvText, Files)
{
    TempDir dir;
    EnvPtr env = NewEnv();
    ASSERT_EQ(env->SetString("s", "k", "v"), KSENV_OK);
    const std::string path = dir.File("env.txt");
    ASSERT_TRUE(env->WriteFile(path.c_str(), false));
    EXPECT_EQ(dir.Read("env.txt"), "__KS_ENV_READ_MODE__=NOT_WRAPPED\n[s]\n  k =v\n");
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(env->WriteFile(path.c_str(), true));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The second write must not reset the mode: a new file in place of the old one needs the 0640
    // set above.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    EnvPtr back = NewEnv();
    ASSERT_EQ(back->ReadFile(path.c_str(), CKSEnv::ENV_READ_AUTO), KSENV_OK);
    EXPECT_EQ(back->GetFileMTime(), static_cast<long>(st.st_mtime));
    EXPECT_STREQ(back->GetString("s", "k"), "v");

    EXPECT_EQ(back->ReadFile(dir.File("missing").c_str(), CKSEnv::ENV_READ_AUTO), KSENV_FAILED);
    EXPECT_EQ(back->GetFirstSection(), nullptr);
    dir.Write("nul.txt", std::string("[s]\nk =a\0b\n", 11));
    // The length 11 is given above because the text has a NUL inside, which would end a plain C
    // string after 8 characters. ReadFile refuses the file instead of taking the part before the
    // NUL.
    EXPECT_EQ(back->ReadFile(dir.File("nul.txt").c_str(), CKSEnv::ENV_READ_AUTO), KSENV_SYNTAX);

    // A file that cannot be replaced keeps its content.
    EXPECT_FALSE(env->WriteFile(dir.File("no/such/folder/x").c_str(), true));
    CKSEnv* sub = env->OpenSubenv("s", "k", true);
    EXPECT_FALSE(sub->WriteFile(path.c_str(), true));
    EXPECT_EQ(dir.Read("env.txt"), "[s]\n  k =v\n");
    CKSEnv::DestroyEnv(sub, false);
}

namespace {

// The named-file readers of the store: the class and the env function.
struct FileReader {
    const char* name;
    EKSEnvError (*read)(CKSEnv& env, const std::string& path);
};
const FileReader kFileReaders[] = {
    {"ReadFile", [](CKSEnv& env, const std::string& path) { return env.ReadFile(path.c_str(), CKSEnv::ENV_READ_AUTO); }},
    {"env_read_file",
     [](CKSEnv& env, const std::string& path) { return static_cast<EKSEnvError>(env_read_file(path.c_str(), &env)); }},
};

// Writes text into a named pipe once a reader opens it, and ends also when no reader stays.
class PipeWriter {
public:
    // The thread starts inside the initializer list and uses m_path at once. The text moves into
    // the lambda, so it does not depend on the constructor's argument.
    PipeWriter(std::string path, std::string text)
        : m_path(std::move(path)), m_thread([this, text = std::move(text)] { Run(text); })
    {
    }
    ~PipeWriter()
    {
        // A reader of our own lets the writer's open return if nobody opened the pipe.
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // Joined while fd is still open: closing it first could take the reader away before the
        // writer's open returned, and the join would then wait for ever.
        m_thread.join();
        if (fd >= 0)
            ::close(fd);
    }
    PipeWriter(const PipeWriter&) = delete;
    PipeWriter& operator=(const PipeWriter&) = delete;

private:
    void Run(const std::string& text) const
    {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        // Writing to a pipe whose reader has gone raises SIGPIPE, which would end the whole test
        // process. Blocked in this thread, the write fails with an error instead and the signal
        // stays pending.
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
            ::close(fd);
        }
        // A write after the reader went raised SIGPIPE for this thread only: take it back.
        const timespec none{};
        // The zero timeout makes this a poll: it takes a pending SIGPIPE away and ends when there
        // is none.
        while (sigtimedwait(&pipe, nullptr, &none) == SIGPIPE) {
        }
    }

    // Declared before m_thread, since members are initialized in this order and the thread reads
    // the path as soon as it runs.
    std::string m_path;
    std::thread m_thread;
};

} // namespace

TEST(KSEnvText, ReadersRefuseWhatIsNotARegularFile)
{
    TempDir dir;
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.MakeDir("folder");
    for (const FileReader& reader : kFileReaders) {
        for (const std::string& path : {fifo, std::string("/dev/null"), std::string("/dev/zero"), folder}) {
            // Started for the other paths too, where nobody under test opens the pipe and the
            // destructor has to release it. For the pipe itself it offers valid text to a reader
            // that does open it, so the refusal can not come from missing data.
            PipeWriter writer(fifo, "[s]\nk =1\n");
            EnvPtr env = NewEnv();
            ASSERT_EQ(env->SetLong("old", "k", 1), KSENV_OK);
            EXPECT_EQ(reader.read(*env, path), KSENV_FAILED) << reader.name << " " << path;
            EXPECT_EQ(Dump(*env), "") << reader.name << " " << path;
            EXPECT_EQ(env->GetFileMTime(), -1) << reader.name << " " << path;
        }
    }
}

TEST(KSEnvText, ReadersSurviveFilesLargerThanMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer does not run under an address space limit";
#else
    TempDir dir;
    // A sparse file far larger than the limit below, and than any env text.
    const std::string sparse = dir.File("sparse");
    {
        const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 3LL << 30), 0);
        ::close(fd);
    }
    // Text larger than the room left under the limit.
    const std::string large = dir.File("large");
    {
        std::ofstream out(large, std::ios::binary);
        // A little over 1 MiB, written 32 times: twice the 16 MiB the child gets. The text has no
        // '=' and would be a syntax error once parsed, so the expected KSENV_FAILED shows that
        // loading ended before that.
        const std::string line = "[s]\n" + std::string(1 << 20, 'a') + "\n";
        for (int i = 0; i < 32; ++i)
            out << line;
    }
    struct Case {
        const std::string& path;
        EKSEnvError result;
    };
    const std::string zero = "/dev/zero";
    const Case cases[] = {{zero, KSENV_FAILED}, {sparse, KSENV_FAILED}, {large, KSENV_FAILED}};
    for (const FileReader& reader : kFileReaders) {
        for (const Case& c : cases) {
            // A hard limit lowered this way can not be raised again by an ordinary process, so it
            // is set in a child.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // The child may use 16 MiB more address space than it has now.
                long pages = 0;
                std::ifstream("/proc/self/statm") >> pages;
                // The first number in statm is the size of the process in pages; times the page
                // size it gives the address space in use, to which 16 MiB are added.
                const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
                                     (16u << 20);
                const rlimit rl{limit, limit};
                // 2 keeps a failed setup apart from 1, a wrong result. _exit ends the child
                // without running the exit handlers inherited from the parent.
                if (::setrlimit(RLIMIT_AS, &rl) != 0)
                    ::_exit(2);
                EnvPtr env(CKSEnv::CreateEnv(0, nullptr));
                const EKSEnvError e = reader.read(*env, c.path);
                ::_exit(e == c.result && env->GetFirstSection() == nullptr ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status)) << reader.name << " " << c.path << " signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), 0) << reader.name << " " << c.path;
        }
    }
#endif
}

namespace {

// One section between two others, as s holding a =1, the tested entry and z =2; the tested
// section, name or value is given (none: a plain one). False when the store itself refuses
// the name.
bool BuildAround(CKSEnv& env, const std::string* section, const std::string* name, const std::string* value)
{
    // False where the store refuses a name or a value.
    const auto put = [](CKSEnvBlock& block, const std::string& n, const std::string& v) {
        // Created without a value, so that the name is judged first by GetName and the text then
        // by SetString, which reports a refusal.
        auto* e = new CKSEnvDataElement(n.c_str(), static_cast<const char*>(nullptr));
        if (e->GetName() == nullptr || e->SetString(v.c_str()) != KSENV_OK) {
            delete e;
            return false;
        }
        // The block owns the element once it is inserted. Otherwise it is deleted here, and the
        // comma expression makes the result false.
        return block.InsertElement(e) || (delete e, false);
    };
    // The neighbours are there to be damaged: a section, name or value that spills over on reading
    // changes s0, s9, a or z, and the dumps differ.
    CKSEnvSection* before = env.InsertSection("s0");
    CKSEnvSection* s = env.InsertSection(section != nullptr ? section->c_str() : "s");
    CKSEnvSection* after = env.InsertSection("s9");
    if (before == nullptr || s == nullptr || after == nullptr)
        return false;
    return put(*before, "k0", "v0") && put(*s, "a", "1") &&
           put(*s, name != nullptr ? *name : "k", value != nullptr ? *value : "v") && put(*s, "z", "2") &&
           put(*after, "k9", "9");
}

enum class Field { Section, Name, Value };
enum class Place { Start, Middle, End };

// What no form of the text can carry: blanks around a text (the reader drops them), and at the
// start of a name '[' and '}' (a section, a block's end), in unwrapped text ';' (a comment), and
// at the start of a value '{' (a block).
bool Uncarried(Field field, Place place, unsigned char byte, bool wrap)
{
    if ((byte == ' ' || byte == '\t') && place != Place::Middle)
        return true;
    if (place != Place::Start)
        return false;
    if (field == Field::Name)
        return byte == '[' || byte == '}' || (byte == ';' && !wrap);
    return field == Field::Value && byte == '{';
}

// Either the environment reads back as it was, in the same mode, or WriteString and WriteFile
// refuse it and the file stays. Written files are compared only when asked (the text is the
// same but for CR LF line ends; files are slower).
void ExpectBackOrRefused(const CKSEnv& env, bool wrap, bool refusalExpected, const TempDir& dir,
                         const std::string& label, bool viaFile)
{
    DebugOutputCapture capture;
    char* text = env.WriteString(wrap);
    // Frees the text through FreeString on each way out, including the early returns of the ASSERT
    // macros. A null text is left alone.
    std::unique_ptr<char[], void (*)(char*)> owned(text, CKSEnv::FreeString);
    EXPECT_EQ(text == nullptr, refusalExpected) << label;
    if (text == nullptr) {
        EXPECT_EQ(env.GetLastError(), KSENV_SYNTAX) << label;
        // The report names where the element is.
        EXPECT_NE(capture.Text().find("Can not be written as env text:["), std::string::npos) << label;
        const std::string path = dir.Write("env.txt", "[old]\n");
        EXPECT_FALSE(env.WriteFile(path.c_str(), wrap)) << label;
        EXPECT_EQ(dir.Read("env.txt"), "[old]\n") << label;
        return;
    }
    EnvPtr back = NewEnv();
    ASSERT_EQ(back->ReadString(text, CKSEnv::ENV_READ_AUTO), KSENV_OK) << label;
    EXPECT_EQ(Dump(*back), Dump(env)) << label;
    if (!viaFile)
        return;
    const std::string path = dir.Write("env.txt", "[old]\n");
    ASSERT_TRUE(env.WriteFile(path.c_str(), wrap)) << label;
    EnvPtr fromFile = NewEnv();
    ASSERT_EQ(fromFile->ReadFile(path.c_str(), CKSEnv::ENV_READ_AUTO), KSENV_OK) << label;
    EXPECT_EQ(Dump(*fromFile), Dump(env)) << label;
}

} // namespace

TEST(KSEnvText, EveryByteAnywhereReadsBackOrIsRefused)
{
    TempDir dir;
    for (const bool wrap : {true, false}) {
        for (const Field field : {Field::Section, Field::Name, Field::Value}) {
            for (const Place place : {Place::Start, Place::Middle, Place::End}) {
                // NUL is left out, as it ends the C strings passed in. 2 modes, 3 fields, 3 places
                // and 255 bytes make 4590 combinations, which is why the slower file test is kept
                // to a few bytes.
                for (int b = 1; b <= 255; ++b) {
                    const char c = static_cast<char>(b);
                    const std::string text = place == Place::Start    ? std::string(1, c) + "ab"
                                             : place == Place::Middle ? std::string("a") + c + "b"
                                                                      : std::string("ab") + c;
                    EnvPtr env = NewEnv();
                    const std::string label = "byte " + std::to_string(b) + " field " +
                                              std::to_string(static_cast<int>(field)) + " place " +
                                              std::to_string(static_cast<int>(place)) + " wrap " +
                                              std::to_string(wrap);
                    const bool uncarried = Uncarried(field, place, static_cast<unsigned char>(b), wrap);
                    const bool built =
                        BuildAround(*env, field == Field::Section ? &text : nullptr,
                                    field == Field::Name ? &text : nullptr, field == Field::Value ? &text : nullptr);
                    // A value that env text cannot carry is refused where it is set; names the
                    // store refuses (']' in a section, '=' in a name) are skipped.
                    if (field == Field::Value) {
                        // Holds in both directions: a carried value must be accepted and an
                        // uncarried one refused by SetString already, so no such value gets as far
                        // as the writer.
                        EXPECT_EQ(!built, uncarried) << label;
                    }
                    if (!built)
                        continue;
                    // Through a file, too, for the characters of the format and the ends of the
                    // byte ranges (files are slower; the text is the same).
                    const bool viaFile = std::strchr(" \t[]{}=;\\<>\n\r\x01\x7F\x80\xFF", b) != nullptr;
                    ExpectBackOrRefused(*env, wrap, uncarried, dir, label, viaFile);
                }
            }
        }
    }
}

TEST(KSEnvText, LongLinesAndEscapeLikeTextsReadBackOrAreRefused)
{
    // Every byte but NUL in turn, from 1 up, ending in 'x' (no trailing blank).
    const auto bytes = [](size_t n) {
        std::string t;
        // Byte values run from 1 to 255 and start again, so texts longer than 255 have the line
        // breaks, brackets and backslashes several times, at different places of the output lines.
        for (size_t i = 0; i + 1 < n; ++i)
            t.push_back(static_cast<char>(1 + i % 255));
        t.push_back('x');
        return t;
    };
    struct Case {
        Field field;
        std::string text;
        bool refused;
    };
    std::vector<Case> cases;
    for (const size_t n : {2047u, 2048u, 5000u}) {
        cases.push_back({Field::Value, std::string(n, 'x'), false});
        cases.push_back({Field::Value, bytes(n), false});
        cases.push_back({Field::Value, std::string(n - 1, 'x') + "\\", false});
        cases.push_back({Field::Name, std::string(n, 'n'), false});
        cases.push_back({Field::Section, std::string(n, 's'), false});
    }
    // A text that holds an escape as it stands would come back as a line break; a line break,
    // and escape-like texts around it, come back.
    cases.push_back({Field::Value, "a<<\\n>>b", true});
    cases.push_back({Field::Value, "<<\\r>>", true});
    cases.push_back({Field::Name, "k<<\\n>>", true});
    cases.push_back({Field::Section, "s<<\\r>>", true});
    // Here a real line break stands between << and >>, not a backslash and a letter. It is written
    // as <<<<\n>>>> and comes back, as the inner escape is what the reader replaces.
    cases.push_back({Field::Value, "<<\n>>", false});
    cases.push_back({Field::Value, "<<\\\n\r>>", false});
    cases.push_back({Field::Value, "<<\\n>\n", false});
    cases.push_back({Field::Value, "\n{x =1", false});
    // A backslash before blanks at the end joined the next line in wrapped text; blanks at the
    // end never come back.
    cases.push_back({Field::Value, "x\\ ", true});
    cases.push_back({Field::Value, "x\\  y", false});
    cases.push_back({Field::Value, "x\\\\", false});
    TempDir dir;
    for (const Case& c : cases) {
        for (const bool wrap : {true, false}) {
            EnvPtr env = NewEnv();
            const bool built = BuildAround(*env, c.field == Field::Section ? &c.text : nullptr,
                                           c.field == Field::Name ? &c.text : nullptr,
                                           c.field == Field::Value ? &c.text : nullptr);
            // Values are refused where they are set, names where they are written.
            if (c.field == Field::Value) {
                EXPECT_EQ(!built, c.refused) << c.text.substr(0, 40);
                if (!built)
                    continue;
            }
            ASSERT_TRUE(built);
            ExpectBackOrRefused(*env, wrap, c.refused, dir,
                                c.text.substr(0, 40) + " (" + std::to_string(c.text.size()) + ") wrap " +
                                    std::to_string(wrap),
                                true);
        }
    }
}

TEST(KSEnvText, BlockNamesFollowTheRulesOfNames)
{
    struct Case {
        const char* name;
        bool refusedWrapped;
        bool refusedUnwrapped;
    };
    const Case cases[] = {
        {"}x", true, true}, {"[b", true, true}, {"b ", true, true},
        {";b", false, true}, {"{b", false, false}, {"b\\", false, false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        for (const bool wrap : {true, false}) {
            EnvPtr env = NewEnv();
            const std::string at = std::string(c.name) + "/x";
            ASSERT_EQ(env->SetString("s", "a", "1"), KSENV_OK);
            ASSERT_EQ(env->SetString("s", at.c_str(), "1"), KSENV_OK) << c.name;
            ASSERT_EQ(env->SetString("s", "z", "2"), KSENV_OK);
            ExpectBackOrRefused(*env, wrap, wrap ? c.refusedWrapped : c.refusedUnwrapped, dir,
                                std::string(c.name) + " wrap " + std::to_string(wrap), true);
        }
    }
}

TEST(KSEnvText, WriterNamesTheElementItRefuses)
{
    EnvPtr env = NewEnv();
    ASSERT_EQ(env->SetString("s", "a/b/2", "1"), KSENV_OK);
    // Turns the second b from a value into a block with the name }c in it. The store takes that
    // name; the writer does not.
    ASSERT_EQ(env->SetString("s", "a/b/2/}c", "1"), KSENV_OK);
    DebugOutputCapture capture;
    EXPECT_EQ(Written(*env, true), "<none>");
    // The report gives the section in brackets and then the path with its index, in the form a
    // caller would pass it.
    EXPECT_NE(capture.Text().find("[s] a/b/2/}c"), std::string::npos) << capture.Text();
    // A value that would read back as a block is refused where it is set, and adds nothing.
    ASSERT_EQ(env->Delete("s", "a"), KSENV_OK);
    const std::string before = Dump(*env);
    // The brace in front would read as the start of a block. The path a/b/2 does not exist at this
    // point, and the unchanged dump shows that no block or placeholder stays behind.
    EXPECT_EQ(env->SetString("s", "a/b/2", "{1B4E28BA-2FA1-11D2-883F-0016D3CCA427}"), KSENV_SYNTAX);
    EXPECT_EQ(Dump(*env), before);
    // The same after another character is written and comes back.
    ASSERT_EQ(env->SetString("s", "id", "x{1B4E28BA}"), KSENV_OK);
    EnvPtr back = NewEnv();
    ASSERT_EQ(back->ReadString(Written(*env, true).c_str(), CKSEnv::ENV_READ_AUTO), KSENV_OK);
    EXPECT_EQ(Dump(*back), Dump(*env));
}

TEST(KSEnvText, ValuesTheWriterCannotCarryAreRefusedWhereTheyAreSet)
{
    // Every setter of a text value refuses what env text would not bring back, so one such
    // value never costs the writing of the whole store.
    const char* uncarried[] = {"Meier ", " Meier", "Meier\t", "{x}", "a<<\\n>>b", "<<\\r>>"};
    TempDir dir;
    for (const char* value : uncarried) {
        EnvPtr env = NewEnv();
        ASSERT_EQ(env->SetString("s", "name", "Meier"), KSENV_OK);
        const std::string before = Dump(*env);
        EXPECT_EQ(env->SetString("s", "name", value), KSENV_SYNTAX) << value;
        // The path is new, so a setter that created the block before it judged the value would
        // leave new behind.
        EXPECT_EQ(env->SetString("s", "new/leaf", value), KSENV_SYNTAX) << value;
        // The list is joined to one text, where blanks and braces matter just at its two ends. A
        // value with its trouble in front goes first, the others go last: "Meier " as second
        // string gives "a,Meier ", which ends in a blank.
        const char* pair[] = {value, "b"};
        const char* pairBack[] = {"a", value};
        EXPECT_EQ(env->SetStrings("s", "list", 2, value[0] == '{' || value[0] == ' ' ? pair : pairBack),
                  KSENV_SYNTAX)
            << value;
        EXPECT_EQ(Dump(*env), before) << value;
        CKSEnvDataElement element("k", "kept");
        EXPECT_EQ(element.SetString(value), KSENV_SYNTAX) << value;
        EXPECT_STREQ(element.GetString(), "kept") << value;
        // The store that was accepted is written and reads back.
        ASSERT_EQ(env->SetString("s", "other", "x y"), KSENV_OK);
        const std::string path = dir.Write("env.txt", "");
        ASSERT_TRUE(env->WriteFile(path.c_str(), true)) << value;
        EnvPtr back = NewEnv();
        ASSERT_EQ(back->ReadFile(path.c_str(), CKSEnv::ENV_READ_AUTO), KSENV_OK);
        EXPECT_EQ(Dump(*back), Dump(*env)) << value;
    }
}

TEST(KSEnvText, FilesAreWrittenOnlyWithinTheBoundOfTheirReader)
{
    // 63 MiB written with escapes grows beyond the 64 MiB that ReadFile reads: refused, the
    // file kept; the same text as a string is still given.
    TempDir dir;
    const std::string path = dir.Write("env.txt", "[old]\n");
    EnvPtr env = NewEnv();
    // One character in 64 becomes a line feed, 1,032,192 in all. Each is written as the six
    // characters <<\n>>, 5 more than before, which adds 5,160,960 bytes where 1,048,576 were left.
    std::string value(63u << 20, 'x');
    for (size_t i = 0; i < value.size(); i += 64)
        value[i] = '\n';
    ASSERT_EQ(env->SetString("s", "k", value.c_str()), KSENV_OK);
    EXPECT_FALSE(env->WriteFile(path.c_str(), false));
    EXPECT_EQ(dir.Read("env.txt"), "[old]\n");
    // Just inside the bound it is written and reads back.
    value.assign((64u << 20) - 64, 'y');
    // The header line, [s], the name and the line ends add 43 bytes to the value, so the file
    // stays 21 bytes below 64 MiB.
    ASSERT_EQ(env->SetString("s", "k", value.c_str()), KSENV_OK);
    ASSERT_TRUE(env->WriteFile(path.c_str(), false));
    EnvPtr back = NewEnv();
    ASSERT_EQ(back->ReadFile(path.c_str(), CKSEnv::ENV_READ_AUTO), KSENV_OK);
    EXPECT_EQ(back->GetDataLength("s", "k", true), static_cast<unsigned long>(value.size()));
}

TEST(KSEnvText, LineBreaksAndSpecialCharactersComeBack)
{
    struct Case {
        const char* section;
        const char* path;
        const char* value;
    };
    const Case cases[] = {
        {"s", "k", "v\n[evil]\nx =1"},
        {"s", "k", "a\r\n}\r\n"},
        {"s", "k\n[evil]", "1"},
        {"s\n[t", "k", "1"},
        {"s", "a[b]{c}=", nullptr},
        {"s", "k", "}"},
        {"s", "k", ";x"},
        {"s", ";c", "1"},
        {"s", "k", "<<\\x>>"},
    };
    for (const Case& c : cases) {
        for (const bool wrap : {true, false}) {
            EnvPtr env = NewEnv();
            if (c.value == nullptr) {
                // '=' is no name character: the element is refused, nothing to write.
                EXPECT_NE(env->SetString(c.section, c.path, "1"), KSENV_OK);
                continue;
            }
            if (!wrap && c.path[0] == ';')
                continue; // unwrapped text cannot carry it (see above)
            ASSERT_EQ(env->SetString(c.section, c.path, c.value), KSENV_OK) << c.path;
            // An element behind the tested one shows whether the reader took up the next line in
            // the right place.
            ASSERT_EQ(env->SetLong(c.section, "z", 2), KSENV_OK);
            EnvPtr back = NewEnv();
            ASSERT_EQ(back->ReadString(Written(*env, wrap).c_str(), CKSEnv::ENV_READ_AUTO), KSENV_OK) << c.path;
            EXPECT_EQ(Dump(*back), Dump(*env)) << c.path << " wrap " << wrap;
        }
    }
}
