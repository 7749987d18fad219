// Must not compile: a CKSString given to a C variadic function.
#include "ksStandard/KSString.h"

void Report(int count, ...);

void Use()
{
    const KS::CKSString name("x");
    Report(1, name);
}
