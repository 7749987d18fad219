/*
 * Stores the divisor of the parse bounds, taking 0 as 1.
 */
#include "KSXML/testing/XML_TestBounds.h"

#include "KSXML/XML_XercesGuard.h"

#include <algorithm>

namespace XML_Guard {

void ScaleBoundsForTesting(unsigned divisor)
{
    BoundsDivisor = std::max(divisor, 1u);
}

} // namespace XML_Guard
