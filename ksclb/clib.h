#pragma once
/* System utilities of the flat interface. */
#include "ksclb/KsApi.h"

/* x rounded half up to a multiple of 10^p (p = -2: two decimal places); x itself when 10^p is
 * 0 or infinite. */
KSCLB_API double pround(double x, long p);
