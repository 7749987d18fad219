#pragma once
// How a line of HostMembers.def becomes a typed proxy wrapper: its name, its result type, its
// parameter declarations and the arguments it hands to host::Call. Used by KeltoProxies.h, its
// definitions and the wrappers' test.
#include "hostapi/HostMemberMacros.h"

// A property get `X` is the wrapper GetX(), a method `X` the wrapper X(...).
#define HOST_WRAPPER(Kind, Name) HOST_WRAPPER_##Kind(Name)
#define HOST_WRAPPER_Get(Name) Get##Name
#define HOST_WRAPPER_Method(Name) Name

// The C++ result type: values as host::Call returns them, objects as proxies of the row's
// interface, collections as CHostCollection<item proxy>, VARIANT results as COleVariant.
#define HOST_RESULT(Result, Shape, Target) HOST_RESULT_##Result(Shape, Target)
#define HOST_RESULT_Void(Shape, Target) void
#define HOST_RESULT_I2(Shape, Target) SHORT
#define HOST_RESULT_I4(Shape, Target) LONG
#define HOST_RESULT_R4(Shape, Target) float
#define HOST_RESULT_R8(Shape, Target) double
#define HOST_RESULT_BOOL(Shape, Target) BOOL
#define HOST_RESULT_BSTR(Shape, Target) std::string
#define HOST_RESULT_VARIANT(Shape, Target) COleVariant
#define HOST_RESULT_DISPATCH(Shape, Target) HOST_OBJECT_##Shape(Target)
#define HOST_OBJECT_Object(Target) Target
#define HOST_OBJECT_Collection(Target) CHostCollection<HOST_OR_PROXY(Target)>
#define HOST_OBJECT_AnyObject(Target) HOST_OR_PROXY(Target)
#define HOST_OR_PROXY(...) HOST_OR_PROXY_(__VA_ARGS__ __VA_OPT__(, ) CHostProxy)
#define HOST_OR_PROXY_(first, ...) first

// The type that host::Call is asked for.
#define HOST_CALL_TYPE(Result, Shape, Target) host::CallAs<HOST_RESULT(Result, Shape, Target), host::vt::Result>

// One parameter of the declaration (with a leading comma; see HOST_DROP_FIRST).
#define HOST_DECL(Type, name, ...) , HOST_TYPE_##Type(__VA_ARGS__) name
#define HOST_TYPE_I4(...) LONG
#define HOST_TYPE_R4(...) float
#define HOST_TYPE_BOOL(...) BOOL
#define HOST_TYPE_Text(...) const char*
#define HOST_TYPE_I4Out(...) LONG&
#define HOST_TYPE_R4Out(...) float&
#define HOST_TYPE_R8Out(...) double&
#define HOST_TYPE_BOOLOut(...) BOOL&
#define HOST_TYPE_BSTROut(...) std::string&
#define HOST_TYPE_VARIANTOut(...) COleVariant&
#define HOST_TYPE_ObjectOut(Proxy) Proxy&
#define HOST_DECLS(Params) HOST_DROP_FIRST(HOST_EACH(HOST_DECL, Params))

// One argument of the call (with a leading comma): outputs go through their Out* adapter.
#define HOST_PASS(Type, name, ...) , HOST_PASS_##Type(name, __VA_ARGS__)
#define HOST_PASS_I4(name, ...) name
#define HOST_PASS_R4(name, ...) name
#define HOST_PASS_BOOL(name, ...) name
#define HOST_PASS_Text(name, ...) name
#define HOST_PASS_I4Out(name, ...) host::OutI4(name)
#define HOST_PASS_R4Out(name, ...) host::OutR4(name)
#define HOST_PASS_R8Out(name, ...) host::OutR8(name)
#define HOST_PASS_BOOLOut(name, ...) host::OutBool(name)
#define HOST_PASS_BSTROut(name, ...) host::OutText(name)
#define HOST_PASS_VARIANTOut(name, ...) host::OutVariant(name)
#define HOST_PASS_ObjectOut(name, Proxy) host::OutObject<Proxy>(name)
