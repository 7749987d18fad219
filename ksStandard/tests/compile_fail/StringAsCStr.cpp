// Compiles: the same calls with c_str(). Shows that the failing sources fail for their reason.
#include "ksStandard/KSString.h"

void Report(int count, ...);

void Use()
{
    const KS::CKSString name("x");
    Report(1, name.c_str());
    KS::CKSString text;
    text.Format("%s", name.c_str());
}
