// Must not compile: a CKSString given to the checked formatting functions.
#include "ksStandard/KSString.h"

void Use()
{
    const KS::CKSString name("x");
    KS::CKSString text;
    text.Format("%s", name);
}
