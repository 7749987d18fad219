#pragma once
// The mechanism under the typed host proxies. A proxy holds one dispatch pointer of a host object
// and offers one wrapper per member of its interface; a wrapper names its row of the member
// tables and makes exactly one call with the row's DISPID, kind, result type and parameter types:
//
//     LONG IWall::GetType() { return host::Call<LONG>(*this, host::Row<"IWall", "Type">()); }
//
// Results come back converted: I2 as SHORT, I4 as LONG, R4 as float, R8 as double, BOOL as 0 or 1
// (any non-zero value is 1), BSTR as UTF-8 text, an object as a new proxy that owns the reference
// (not valid when the host has no such object), a VARIANT as an owning COleVariant.
// By-reference outputs go through the Out* adapters: each sets the caller's variable to 0 (0.0,
// the empty text, no object) before the call, releases what the host put there whatever the
// call's outcome, and normalises BOOL outputs to 0 or 1.
// A failing call raises COleDispatchException or COleException (from the dispatch driver); the
// wrappers catch nothing. A wrapper whose C++ types do not fit its row throws std::logic_error
// before anything is sent.
#include "hostapi/HostMemberTable.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/DispatchDriver.h"
#include "platform/com/Variant.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

// The base of every typed proxy: a dispatch driver with the validity test.
class CHostProxy : public COleDispatchDriver {
public:
    CHostProxy() = default;
    // Takes over the reference that dispatch carries.
    explicit CHostProxy(LPDISPATCH dispatch, BOOL autoRelease = TRUE) : COleDispatchDriver(dispatch, autoRelease) {}

    // Valid when it holds a dispatch pointer; an empty object result gives a proxy that is not.
    bool IsValid() const { return m_lpDispatch != nullptr; }
};

// A host collection: Count and the 1-based Item.
class IObjectCollection : public CHostProxy {
public:
    using CHostProxy::CHostProxy;
    static constexpr const char* kInterfaceName = "IObjectCollection";

    LONG GetCount();
    CHostProxy Item(LONG index);
};

// A collection whose items are read through the proxy T.
template <typename T>
class CHostCollection : public IObjectCollection {
public:
    using IObjectCollection::IObjectCollection;

    T Item(LONG index) { return T(IObjectCollection::Item(index).DetachDispatch()); }

    // Walks the items from 1 to Count. Count is read again before every item, so a collection that
    // shrinks stops at its new end; items without an interface are skipped. A collection that is
    // not valid contributes nothing. The visitor takes T&; when it returns bool, false stops the
    // walk.
    template <typename Visit>
    void ForEach(Visit&& visit)
    {
        if (!IsValid())
            return;
        for (LONG index = 1; index <= GetCount(); ++index) {
            T item = Item(index);
            if (!item.IsValid())
                continue;
            if constexpr (std::is_same_v<std::invoke_result_t<Visit&, T&>, bool>) {
                if (!visit(item))
                    return;
            } else {
                visit(item);
            }
        }
    }
};

namespace host {

// A member or interface name as a template argument.
template <size_t N>
struct FixedName {
    char text[N];
    constexpr FixedName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

// The row of `member` in the member table of `iface`; std::logic_error when there is none.
const HostMember& RequireHostMember(std::string_view iface, std::string_view member);

// The row, looked up once per wrapper.
template <FixedName Iface, FixedName Member>
const HostMember& Row()
{
    static const HostMember& row = RequireHostMember(Iface.text, Member.text);
    return row;
}

// The interface identifier that the member tables give for a host interface;
// std::logic_error for an interface without one.
IID HostInterfaceId(std::string_view iface);

// The object's interface `iid` as a new dispatch reference, or null when the object is empty or
// does not answer it.
LPDISPATCH QueryDispatch(const COleDispatchDriver& object, REFIID iid);

// The object as a proxy of the host interface T (T::kInterfaceName), asked by QueryInterface;
// not valid when the object does not support that interface.
template <typename T>
T QueryAs(const COleDispatchDriver& object)
{
    static const IID iid = HostInterfaceId(T::kInterfaceName);
    return T(QueryDispatch(object, iid));
}

// The result kind of a BOOL member (BOOL and LONG are the same C++ type).
struct AsBool {};

// What host::Call is asked for to return R from a row of result type Code.
template <typename R, uint16_t Code>
using CallAs = std::conditional_t<Code == vt::BOOL, AsBool, R>;

// A plain member of the host interface Proxy (a value without parameters), named at compile time
// (host::members in KeltoProxies.h) for the model's lists of members written under their own name.
template <typename Proxy>
struct PlainMember {
    const char* name;
    uint16_t result;               // the row's vt code
    const HostMember& (*row)();    // the row, looked up once
};

// ---- By-reference outputs ----------------------------------------------------------------

class OutParam {
public:
    OutParam() = default;
    OutParam(const OutParam&) = delete;
    OutParam& operator=(const OutParam&) = delete;
};

// A number output: the host writes straight into the caller's variable.
template <typename T, uint16_t Code>
class OutNumber : public OutParam {
public:
    static constexpr uint16_t kCode = Code;
    explicit OutNumber(T& target) : m_target(target) { m_target = T{}; }
    T* Pass() { return &m_target; }
    void Commit() {}

private:
    T& m_target;
};

using OutR4 = OutNumber<float, vt::R4 | vt::ByRef>;
using OutR8 = OutNumber<double, vt::R8 | vt::ByRef>;
using OutI4 = OutNumber<LONG, vt::I4 | vt::ByRef>;

class OutBool : public OutParam {
public:
    static constexpr uint16_t kCode = vt::BOOL | vt::ByRef;
    explicit OutBool(BOOL& target) : m_target(target) { m_target = 0; }
    ~OutBool() { m_target = m_target != 0 ? 1 : 0; }
    BOOL* Pass() { return &m_target; }
    void Commit() {}

private:
    BOOL& m_target;
};

class OutText : public OutParam {
public:
    static constexpr uint16_t kCode = vt::BSTR | vt::ByRef;
    explicit OutText(std::string& target) : m_target(target) { m_target.clear(); }
    BSTR* Pass() { return m_text.out(); }
    void Commit() { m_target = m_text.utf8(); }

private:
    std::string& m_target;
    platform::com::Bstr m_text; // freed whatever the call's outcome
};

template <typename T>
class OutObject : public OutParam {
public:
    static constexpr uint16_t kCode = vt::DISPATCH | vt::ByRef;
    explicit OutObject(T& target) : m_target(target) { m_target.ReleaseDispatch(); }
    IDispatch** Pass() { return m_object.Put(); }
    void Commit() { m_target.AttachDispatch(m_object.Detach(), TRUE); }

private:
    T& m_target;
    platform::com::ComPtr<IDispatch> m_object; // released unless handed to the target
};

class OutVariant : public OutParam {
public:
    static constexpr uint16_t kCode = vt::VARIANT | vt::ByRef;
    explicit OutVariant(COleVariant& target) : m_target(target) { m_target.Clear(); }
    VARIANT* Pass() { return &m_target; }
    void Commit() {}

private:
    COleVariant& m_target; // the caller's variant owns what the host puts there
};

// ---- The call -----------------------------------------------------------------------------

namespace detail {

template <typename A>
constexpr bool kIsOut = std::is_base_of_v<OutParam, std::remove_cvref_t<A>>;

// Whether an argument of C++ type A may stand for the table's parameter code.
template <typename A>
bool ArgFits(uint16_t code)
{
    using T = std::remove_cvref_t<A>;
    if constexpr (kIsOut<T>)
        return code == T::kCode;
    else if constexpr (std::is_same_v<T, LONG>)
        return code == vt::I4 || code == vt::BOOL;
    else if constexpr (std::is_same_v<T, float>)
        return code == vt::R4;
    else if constexpr (std::is_same_v<T, const char*>)
        return code == vt::Text;
    else if constexpr (std::is_same_v<T, LPDISPATCH>)
        return code == vt::DISPATCH;
    else
        static_assert(!sizeof(T), "argument type without a host parameter type");
}

// What the dispatch driver's variable arguments receive for an argument.
template <typename A>
auto Pass(A& arg)
{
    using T = std::remove_cvref_t<A>;
    if constexpr (kIsOut<T>)
        return arg.Pass();
    else if constexpr (std::is_same_v<T, float>)
        return static_cast<double>(arg);
    else if constexpr (std::is_same_v<T, LONG>)
        return static_cast<int>(arg);
    else
        return arg;
}

template <typename A>
void Commit(A& arg)
{
    if constexpr (kIsOut<A>)
        arg.Commit();
}

template <typename R>
constexpr uint16_t ResultCode()
{
    if constexpr (std::is_void_v<R>)
        return vt::Void;
    else if constexpr (std::is_same_v<R, SHORT>)
        return vt::I2;
    else if constexpr (std::is_same_v<R, LONG>)
        return vt::I4;
    else if constexpr (std::is_same_v<R, float>)
        return vt::R4;
    else if constexpr (std::is_same_v<R, double>)
        return vt::R8;
    else if constexpr (std::is_same_v<R, std::string>)
        return vt::BSTR;
    else if constexpr (std::is_same_v<R, AsBool>)
        return vt::BOOL;
    else if constexpr (std::is_same_v<R, COleVariant>)
        return vt::VARIANT;
    else if constexpr (std::is_base_of_v<CHostProxy, R>)
        return vt::DISPATCH;
    else
        static_assert(!sizeof(R), "result type without a host result type");
}

// std::logic_error naming the row when the C++ types of a wrapper do not fit it.
[[noreturn]] void ThrowMismatch(const HostMember& row, const char* what);

// The parameter bytes of a row for the dispatch driver (codes in call order, 0-terminated).
struct ParamBytes {
    explicit ParamBytes(const HostMember& row);
    BYTE bytes[kMaxMemberParams + 1] = {};
};

inline WORD Flags(const HostMember& row)
{
    return row.kind == MemberKind::Method ? DISPATCH_METHOD : DISPATCH_PROPERTYGET;
}

template <typename R, typename... A>
void CheckCall(const HostMember& row)
{
    if (row.result != ResultCode<R>())
        ThrowMismatch(row, "result type");
    if (row.paramCount != sizeof...(A))
        ThrowMismatch(row, "number of arguments");
    int index = 0;
    const bool fits = (ArgFits<A>(row.params[index++]) && ...);
    if (!fits)
        ThrowMismatch(row, "argument type");
}

} // namespace detail

// Calls a member as its row gives it and returns the converted result (see the top of this file).
template <typename R, typename... A>
auto Call(COleDispatchDriver& driver, const HostMember& row, A&&... args)
{
    detail::CheckCall<R, A...>(row);
    const detail::ParamBytes params(row);
    const WORD flags = detail::Flags(row);
    if constexpr (std::is_void_v<R>) {
        driver.InvokeHelper(row.dispid, flags, VT_EMPTY, nullptr, params.bytes, detail::Pass(args)...);
        (detail::Commit(args), ...);
    } else if constexpr (std::is_same_v<R, AsBool>) {
        BOOL value = 0;
        driver.InvokeHelper(row.dispid, flags, VT_BOOL, &value, params.bytes, detail::Pass(args)...);
        (detail::Commit(args), ...);
        return static_cast<BOOL>(value != 0 ? 1 : 0);
    } else if constexpr (std::is_same_v<R, COleVariant>) {
        COleVariant value;
        driver.InvokeHelper(row.dispid, flags, VT_VARIANT, static_cast<VARIANT*>(&value), params.bytes,
                            detail::Pass(args)...);
        (detail::Commit(args), ...);
        return value;
    } else if constexpr (std::is_base_of_v<CHostProxy, R>) {
        platform::com::ComPtr<IDispatch> object;
        driver.InvokeHelper(row.dispid, flags, VT_DISPATCH, object.Put(), params.bytes, detail::Pass(args)...);
        (detail::Commit(args), ...);
        return R(object.Detach());
    } else {
        R value{};
        driver.InvokeHelper(row.dispid, flags, static_cast<VARTYPE>(row.result), &value, params.bytes,
                            detail::Pass(args)...);
        (detail::Commit(args), ...);
        return value;
    }
}

} // namespace host
