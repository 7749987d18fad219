#pragma once
// Export marker of the flat C interface of libksclb.so.
#ifdef __cplusplus
#define KS_EXTERN_C extern "C"
#else
#define KS_EXTERN_C
#endif
#define KSCLB_API KS_EXTERN_C __attribute__((visibility("default")))
/* Exported C++ names of the library. */
#define KSCLB_CXX_API __attribute__((visibility("default")))
