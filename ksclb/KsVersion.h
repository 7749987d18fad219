#pragma once
// The suite's version text ("13.002"), worked out once per process from the version of the
// library build.
#include "ksclb/KsApi.h"

// Writes at most size-1 characters of the version text and a terminator into buffer and returns
// buffer; with size below 2 (or no buffer) nothing is written and NULL is returned.
KSCLB_API char* ks_get_velmar_version(char* buffer, unsigned size);
