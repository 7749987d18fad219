#pragma once
// libksclb.so: the base function library. Free functions with C linkage, grouped by prefix,
// returning int status codes (0 success, negative failure).
#include "ksclb/KsVersion.h"
