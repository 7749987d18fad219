// Fuzz target: the text form of entry sets.
// Input: the text.
// Property: read into a dynamic set and into a fixed set of 20 entries, a result of 0 writes a
// text that reads back to an equal set (an empty set: to an empty set of stored size 0) and the
// same text; any other result is a position from
// 1 to the text's length + 1 and leaves the set empty; isValidAWLString agrees with the dynamic
// reading.
#include "fuzz/FuzzSupport.h"
#include "ksStandard/KSAWL.h"

#include <string>

namespace {

using ksfuzz::Check;

void CheckReading(KS::CAWL& set, const KS::CKSString& text)
{
    const unsigned short result = set.Init(text);
    if (result != 0) {
        Check(result >= 1 && result <= text.GetLength() + 1, "error position within the text");
        Check(set.isEmpty() && !set.isAllSet(), "a failed reading leaves the set empty");
        return;
    }
    KS::CKSString written;
    set.toStr(written);
    KS::CAWL reread;
    Check(reread.Init(written) == 0, "the written text reads again", written.c_str());
    // An empty text reads to a set of stored size 0, which differs from an empty fixed set.
    if (set.isEmpty())
        Check(reread.isEmpty() && reread.Size() == 0, "the empty text reads to an empty set", written.c_str());
    else
        Check(reread == set, "the written text reads to an equal set", written.c_str());
    KS::CKSString again;
    reread.toStr(again);
    Check(again == written, "the text is stable", written.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const KS::CKSString text(bytes.c_str()); // the text ends at a NUL byte, as every C text does
    KS::CAWL dynamic;
    CheckReading(dynamic, text);
    KS::CAWL fixed(20);
    CheckReading(fixed, text);
    Check(KS::CAWL::isValidAWLString(text) == (KS::CAWL().Init(text) == 0), "isValidAWLString agrees");
    return 0;
}
