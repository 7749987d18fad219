// The exception family: base message, composed string messages, copies, catching by base.
#include "ksStandard/KSException.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace KS;

namespace {

// A derived exception that builds its message with the protected base operations.
class CollectingException : public CKSBaseException {
public:
    CollectingException() = default;
    explicit CollectingException(const CKSString& text) : CKSBaseException(text) {}
    void Add(const char* text) { Append(text); }
};

} // namespace

// Append adds to the end of the text, and each copy owns its text: "c" added to the original does
// not reach the copy until the assignment.
TEST(KSException, BaseMessageIsBuiltByAppend)
{
    CollectingException e;
    EXPECT_TRUE(e.Message().IsEmpty());
    e.Add("a");
    e.Add("b");
    EXPECT_STREQ(e.Message().c_str(), "ab");
    CollectingException copy(e);
    e.Add("c");
    EXPECT_STREQ(copy.Message().c_str(), "ab");
    copy = e;
    EXPECT_STREQ(copy.Message().c_str(), "abc");
    // The literal is converted to a CKSString for the explicit constructor.
    EXPECT_STREQ(CollectingException("given").Message().c_str(), "given");
}

// The same exception type is caught through two different bases, and both give the composed
// message.
TEST(KSException, ThrownInTheLibraryCaughtByTheBase)
{
    try {
        (void)CKSString("12a").ToLong();
        // Reached only when nothing was thrown; without it a conversion that accepted "12a" would
        // pass unnoticed.
        FAIL() << "no exception";
    } catch (const CKSBaseException& e) {
        // Trailing text makes the whole conversion fail; the leading 12 is not returned.
        EXPECT_STREQ(e.Message().c_str(), "CKSStringConvertException in ConvertIntValue: String='12a'");
        // Catching by reference keeps the thrown object's own type, so the cast back succeeds.
        EXPECT_NE(dynamic_cast<const CKSStringConvertException*>(&e), nullptr);
    }
    try {
        (void)CKSString("9999999999").ToLong();
        FAIL() << "no exception";
    } catch (const CKSStringBaseException& e) {
        // This input is all digits but exceeds 2147483647, so the message names the allowed range
        // instead of only quoting the string.
        EXPECT_STREQ(e.Message().c_str(),
                     "CKSStringConvertException in ConvertIntValue: '9999999999' nicht im "
                     "Wertebereich [-2147483648...2147483647].");
        EXPECT_STREQ(e.FunctionName().c_str(), "ConvertIntValue");
        EXPECT_STREQ(e.ClassName().c_str(), "CKSStringConvertException");
    }
}

TEST(KSException, CopyOutlivesTheOriginal)
{
    // The original lives on the heap so that reset can destroy it while the copy is still in use;
    // a copy that pointed into it would be left dangling.
    auto original = std::make_unique<CKSStringException>("KS::CKSString::Reserve",
                                                         "Nicht genügend Speicher verfügbar");
    const CKSStringException copy(*original);
    const CKSString before = original->Message();
    original.reset();
    EXPECT_STREQ(copy.Message().c_str(), before.c_str());
    EXPECT_STREQ(copy.Message().c_str(),
                 "CKSStringException in KS::CKSString::Reserve: Nicht genügend Speicher verfügbar");

    // Assignment must replace function name, text and argument together, or the message would mix
    // "f" with "other".
    CKSStringConvertException convert("f", "String=%1!s!", "x");
    const CKSStringConvertException other("g", "other", "");
    convert = other;
    EXPECT_STREQ(convert.Message().c_str(), "CKSStringConvertException in g: other");
}

TEST(KSException, MessageFallsBackToTheRawTextWhenFormattingFails)
{
    // The text asks for a second argument but only one is given, so formatting fails. Message then
    // returns the prefix with the unformatted text and does not throw, which lets a handler call
    // it without a further try block.
    const CKSStringConvertException broken("KS::Test", "Wert %2 fehlt", "x");
    CKSString message;
    EXPECT_NO_THROW(message = broken.Message());
    EXPECT_STREQ(message.c_str(), "CKSStringConvertException in KS::Test: Wert %2 fehlt");
    const CKSStringConvertException fine("KS::Test", "Wert %1!s!", "x");
    EXPECT_STREQ(fine.Message().c_str(), "CKSStringConvertException in KS::Test: Wert x");
}
