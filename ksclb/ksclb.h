#pragma once
/* libksclb.so: the base function library. Free functions with C linkage, grouped by prefix,
 * returning int status codes (0 success, negative failure); texts go into buffers that the
 * caller owns and sizes. */
#include "ksclb/Calc.h"
#include "ksclb/Clock.h"
#include "ksclb/Env.h"
#include "ksclb/Fio.h"
#include "ksclb/clib.h"
#include "ksclb/Hash.h"
#include "ksclb/Heap.h"
#include "ksclb/Ini.h"
#include "ksclb/ksHelp.h"
#include "ksclb/KSFileName.h"
#include "ksclb/Ks.h"
#include "ksclb/KsConfig.h"
#include "ksclb/KsVersion.h"
#include "ksclb/List.h"
#include "ksclb/Mini.h"
#include "ksclb/Scan.h"
#include "ksclb/Str.h"
#include "ksclb/Wu.h"
