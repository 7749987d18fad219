#pragma once
// Helpers for the users of HostMembers.def: walking a member's parameter list.
//
//   HOST_EACH(Apply, (Params))  Apply(Type, name[, Proxy]) for every parameter, side by side;
//                               Apply writes its own separator in front (", x")
//   HOST_DROP_FIRST(...)        drops what comes before the first comma (that leading separator)

#define HOST_CAT(a, b) HOST_CAT_(a, b)
#define HOST_CAT_(a, b) a##b
#define HOST_UNPAREN(...) __VA_ARGS__
#define HOST_NTH_(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, n, ...) n
#define HOST_COUNT(...) HOST_NTH_(__VA_ARGS__ __VA_OPT__(, ) 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define HOST_EACH(Apply, Params) HOST_APPLY(HOST_CAT(HOST_EACH_, HOST_COUNT Params), Apply, HOST_UNPAREN Params)
#define HOST_APPLY(Macro, ...) Macro(__VA_ARGS__)
#define HOST_EACH_0(Apply, ...)
#define HOST_EACH_1(Apply, p) Apply p
#define HOST_EACH_2(Apply, p, ...) Apply p HOST_EACH_1(Apply, __VA_ARGS__)
#define HOST_EACH_3(Apply, p, ...) Apply p HOST_EACH_2(Apply, __VA_ARGS__)
#define HOST_EACH_4(Apply, p, ...) Apply p HOST_EACH_3(Apply, __VA_ARGS__)
#define HOST_EACH_5(Apply, p, ...) Apply p HOST_EACH_4(Apply, __VA_ARGS__)
#define HOST_EACH_6(Apply, p, ...) Apply p HOST_EACH_5(Apply, __VA_ARGS__)
#define HOST_EACH_7(Apply, p, ...) Apply p HOST_EACH_6(Apply, __VA_ARGS__)
#define HOST_EACH_8(Apply, p, ...) Apply p HOST_EACH_7(Apply, __VA_ARGS__)
#define HOST_EACH_9(Apply, p, ...) Apply p HOST_EACH_8(Apply, __VA_ARGS__)
#define HOST_EACH_10(Apply, p, ...) Apply p HOST_EACH_9(Apply, __VA_ARGS__)
#define HOST_EACH_11(Apply, p, ...) Apply p HOST_EACH_10(Apply, __VA_ARGS__)
#define HOST_EACH_12(Apply, p, ...) Apply p HOST_EACH_11(Apply, __VA_ARGS__)
#define HOST_DROP_FIRST(...) HOST_DROP_FIRST_(__VA_ARGS__)
#define HOST_DROP_FIRST_(first, ...) __VA_ARGS__
