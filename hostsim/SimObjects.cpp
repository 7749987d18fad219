// The automation objects of the simulated host: objects of the project and collections.
#include "hostsim/SimObjects.h"

#include "hostsim/CallSampler.h"
#include "hostsim/SimHost.h"
#include "platform/com/OleException.h"
#include "platform/com/SafeArray.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <new>
#include <utility>

namespace hostsim {
namespace {

using host::HostMember;
using host::MemberKind;
using host::ResultShape;
namespace vt = host::vt;
using platform::com::BstrFromUtf8;

const GUID kCollectionIid = [] {
    const host::HostInterface* collection = host::FindHostInterface("IObjectCollection");
    return collection ? InterfaceId(*collection) : GUID_NULL;
}();

// The application's interface, whose registrations and log-off the host answers itself.
const host::HostInterface* const kApplicationInterface = host::FindHostInterface("IKelto");

bool IsByRef(uint16_t param) { return (param & vt::ByRef) != 0; }
uint16_t Base(uint16_t param) { return static_cast<uint16_t>(param & ~vt::ByRef); }
// The VARTYPE in which a table type travels (a narrow text travels as a BSTR).
VARTYPE Travels(uint16_t type) { return type == vt::Text ? VARTYPE{VT_BSTR} : static_cast<VARTYPE>(type); }

// The argument of parameter i (in call order) among the reversed arguments.
VARIANT& Argument(DISPPARAMS* params, size_t i) { return params->rgvarg[params->cArgs - 1 - i]; }

// %g keeps six significant digits and drops trailing zeros: 2.50 becomes "2.5" and 1234567 becomes
// "1.23457e+06". Two different arguments can therefore look alike in the log.
std::string FormatNumber(double d)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", d);
    return buffer;
}

std::string FormatArgument(const VARIANT& v)
{
    if (v.vt & VT_BYREF)
        return "&";
    switch (v.vt) {
    case VT_BSTR: return "\"" + platform::com::Utf8FromBstr(v.bstrVal) + "\"";
    case VT_DISPATCH:
    case VT_UNKNOWN: return v.punkVal ? "object" : "null";
    case VT_EMPTY: return "empty";
    default: {
        // The remaining types go through a double, so a BOOL that is true shows as -1. What cannot
        // be converted shows as "?". A double owns nothing, so d needs no VariantClear.
        VARIANT d;
        VariantInit(&d);
        if (FAILED(VariantChangeType(&d, &v, 0, VT_R8)))
            return "?";
        return FormatNumber(d.dblVal);
    }
    }
}

void LogCall(const std::string& target, const char* member, DISPPARAMS* params, bool method)
{
    Host& host = Host::Instance();
    host.CountCall();
    if (!host.Logging())
        return;
    std::string line = target + "." + member;
    // A method gets parentheses even without arguments, a property only when it was given some:
    // "wall1.Thickness", but "story1.Walls.Item(2)".
    if (method || (params && params->cArgs > 0)) {
        line += "(";
        for (UINT i = 0; params && i < params->cArgs; ++i)
            line += (i ? ", " : "") + FormatArgument(Argument(params, i));
        line += ")";
    }
    host.Log(std::move(line));
}

// The member that answers dispid for the kinds in flags (a method call may also reach a get).
const HostMember* FindMember(const host::HostInterface& iface, DISPID dispid, WORD flags)
{
    // When a client passes both flags and the DISPID has a row of each kind, the method wins. A
    // pure property get never reaches a method row.
    if (flags & DISPATCH_METHOD)
        if (const HostMember* m = host::FindHostMember(iface, dispid, MemberKind::Method))
            return m;
    if (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))
        if (const HostMember* m = host::FindHostMember(iface, dispid, MemberKind::Get))
            return m;
    return nullptr;
}

// Checks the call against its table row before anything is answered, so that the later steps can
// index the arguments and write through them. The number of arguments must match exactly; there
// are no optional ones.
HRESULT CheckArguments(const HostMember& m, DISPPARAMS* params, UINT* argErr)
{
    if (params && params->cNamedArgs > 0)
        return DISP_E_NONAMEDARGS;
    UINT count = params ? params->cArgs : 0;
    if (count != m.paramCount)
        return DISP_E_BADPARAMCOUNT;
    for (size_t i = 0; i < count; ++i) {
        const VARIANT& arg = Argument(params, i);
        uint16_t param = m.params[i];
        bool fits = true;
        if (IsByRef(param)) {
            // The answer is written straight through the caller's pointer, without conversion, so
            // the type must be exact: a VT_R8 | VT_BYREF argument for an R4 output is refused.
            fits = arg.vt == (Travels(Base(param)) | VT_BYREF) && arg.byref != nullptr;
        } else if (param == vt::DISPATCH) {
            fits = arg.vt == VT_DISPATCH || arg.vt == VT_UNKNOWN || arg.vt == VT_EMPTY;
        } else if (param != vt::VARIANT) {
            // A trial conversion only: the caller's argument stays as it is, and the converted
            // copy is cleared because it may own a string.
            VARIANT converted;
            VariantInit(&converted);
            fits = SUCCEEDED(VariantChangeType(&converted, &arg, 0, Travels(param)));
            VariantClear(&converted);
        }
        if (!fits) {
            // argErr counts in the reversed order of rgvarg: with three arguments, a misfit in the
            // first one (i = 0) is reported as 2.
            if (argErr)
                *argErr = static_cast<UINT>(count - 1 - i);
            return DISP_E_TYPEMISMATCH;
        }
    }
    return S_OK;
}

bool Matches(const Value& expected, const VARIANT& arg, uint16_t param)
{
    switch (expected.type) {
    case Value::Type::Number: {
        VARIANT d;
        VariantInit(&d);
        if (FAILED(VariantChangeType(&d, &arg, 0, VT_R8)))
            return false;
        // Compares truth, not value: VARIANT_TRUE converts to -1 and still matches an expected 1.
        if (param == vt::BOOL)
            return (d.dblVal != 0) == (expected.number != 0);
        return d.dblVal == expected.number;
    }
    case Value::Type::Text:
        return arg.vt == VT_BSTR && platform::com::Utf8FromBstr(arg.bstrVal) == expected.text;
    default:
        return true; // objects and the like are not compared
    }
}

// The first case whose arguments all match gives the answer, so the order of the cases counts;
// when none matches, the member's general answer is used.
const Answer& ChooseAnswer(const MemberSetting& s, DISPPARAMS* params)
{
    for (const Case& c : s.cases) {
        bool all = true;
        // c.args holds by-value arguments only, so next moves apart from i. For parameters (I4, R4
        // | ByRef, BOOL), args[0] is compared with parameter 0 and args[1] with parameter 2. A
        // case needs an entry for each by-value parameter.
        size_t next = 0;
        for (int i = 0; i < s.member->paramCount && all; ++i) {
            if (IsByRef(s.member->params[i]))
                continue;
            all = Matches(c.args[next++], Argument(params, static_cast<size_t>(i)), s.member->params[i]);
        }
        if (all)
            return c.answer;
    }
    return s.answer;
}

HRESULT Fail(const Failure& f, EXCEPINFO* info)
{
    // Other statuses go back as they are. Only DISP_E_EXCEPTION comes with a filled EXCEPINFO,
    // whose strings the caller then has to free, as FontProperty does.
    if (f.status != DISP_E_EXCEPTION)
        return f.status;
    COleDispatchException e(f.description, 0, 0);
    e.m_scError = E_FAIL;
    return platform::com::FillExcepInfo(info, e, "Kelto");
}

SAFEARRAY* MakeArray(VARTYPE type, const Value& v)
{
    // Each bound is an element count followed by a lower bound. There is room for two dimensions,
    // so dimCount must not be above 2.
    SAFEARRAYBOUND bounds[2];
    for (int d = 0; d < v.dimCount; ++d)
        bounds[d] = {v.dims[d], v.lowerBounds[d]};
    SAFEARRAY* array = SafeArrayCreate(type, v.dimCount, bounds);
    if (!array)
        return nullptr;
    void* data = nullptr;
    SafeArrayAccessData(array, &data);
    // The numbers are copied flat into the array's storage, so they must already be in its storage
    // order and no more than the product of the dimensions. Types other than R4 and R8 are written
    // as LONG.
    for (size_t i = 0; i < v.numbers.size(); ++i) {
        switch (type) {
        case VT_R4: static_cast<float*>(data)[i] = static_cast<float>(v.numbers[i]); break;
        case VT_R8: static_cast<double*>(data)[i] = v.numbers[i]; break;
        default: static_cast<LONG*>(data)[i] = static_cast<LONG>(v.numbers[i]); break;
        }
    }
    SafeArrayUnaccessData(array);
    return array;
}

SAFEARRAY* MakeTextArray(const Value& v)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(v.texts.size()));
    for (size_t i = 0; array && i < v.texts.size(); ++i) {
        LONG at = static_cast<LONG>(i);
        platform::com::Bstr text(v.texts[i]);
        SafeArrayPutElement(array, &at, text.get());
    }
    return array;
}

SAFEARRAY* MakeObjectArray(const std::shared_ptr<const Project>& project, const Value& v)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_DISPATCH, 0, static_cast<ULONG>(v.objects.size()));
    for (size_t i = 0; array && i < v.objects.size(); ++i) {
        if (v.objects[i] < 0)
            continue; // an element that holds no object
        LONG at = static_cast<LONG>(i);
        IDispatch* object = SimObject::Create(project, v.objects[i]);
        // The array takes its own reference, so the one from Create is given back afterwards.
        SafeArrayPutElement(array, &at, object);
        object->Release();
    }
    return array;
}

// The name that a collection answer carries ("story1.Walls", "story1.Polygon#1" for the first
// by-reference output), made only when a collection is made, not on every call.
struct AnswerLabel {
    // A reference, not a copy: the label must not outlive the ObjectData whose key it names.
    // AnswerMember builds it as a temporary for a single call.
    const std::string& key;
    const char* member;
    size_t output = 0; // the by-reference output, counted from 1; 0 for the result

    std::string Text() const
    {
        std::string text = key + "." + member;
        if (output > 0)
            text += "#" + std::to_string(output);
        return text;
    }
};

// A variant whose content the tables leave open.
void MakeAnyVariant(const std::shared_ptr<const Project>& project, const Value& v, VARIANT& out)
{
    // out has to be an initialised VT_EMPTY variant, because Empty, Null and an object index below
    // zero leave it untouched. An array that could not be made also ends as VT_EMPTY, so vt does
    // not announce an array that is not there.
    switch (v.type) {
    case Value::Type::Number: out.vt = VT_R8; out.dblVal = v.number; break;
    case Value::Type::Text: out.vt = VT_BSTR; out.bstrVal = BstrFromUtf8(v.text); break;
    case Value::Type::Numbers: out.parray = MakeArray(v.elementType, v); out.vt = out.parray ? VT_ARRAY | v.elementType : VT_EMPTY; break;
    case Value::Type::Texts: out.parray = MakeTextArray(v); out.vt = out.parray ? VT_ARRAY | VT_BSTR : VT_EMPTY; break;
    case Value::Type::Object:
        if (v.object >= 0) {
            out.vt = VT_DISPATCH;
            out.pdispVal = SimObject::Create(project, v.object);
        }
        break;
    case Value::Type::Objects:
        out.parray = MakeObjectArray(project, v);
        out.vt = out.parray ? VT_ARRAY | VT_DISPATCH : VT_EMPTY;
        break;
    case Value::Type::Empty:
    case Value::Type::Null: break;
    }
}

// The value of a member's result (or of a by-reference parameter) as a variant; an unset value
// gives the type's empty value.
void MakeVariant(const std::shared_ptr<const Project>& project, const Value& v, uint16_t type, ResultShape shape,
                 const AnswerLabel& label, VARIANT& out)
{
    VariantInit(&out);
    switch (shape) {
    case ResultShape::Collection:
        out.vt = VT_DISPATCH;
        // Null gives a null pointer, whereas another value without objects gives a real collection
        // whose Count is 0.
        out.pdispVal = v.type == Value::Type::Null ? nullptr : SimCollection::Create(project, v.objects, label.Text());
        return;
    case ResultShape::ObjectArray:
        if (v.type == Value::Type::Empty && type == vt::VARIANT) {
            Value none;
            none.type = Value::Type::Objects;
            MakeAnyVariant(project, none, out); // an empty array
            return;
        }
        MakeAnyVariant(project, v, out);
        return;
    case ResultShape::NumberArray:
    case ResultShape::TextArray:
        MakeAnyVariant(project, v, out);
        return;
    case ResultShape::Object:
    case ResultShape::AnyObject:
        if (type == vt::VARIANT) {
            MakeAnyVariant(project, v, out);
            return;
        }
        out.vt = VT_DISPATCH;
        out.pdispVal = v.object >= 0 ? SimObject::Create(project, v.object) : nullptr;
        return;
    case ResultShape::Plain:
        break;
    }
    // A value that is not a number counts as 0, so an unset numeric or BOOL member answers 0 or
    // false.
    double n = v.type == Value::Type::Number ? v.number : 0;
    switch (type) {
    case vt::I2: out.vt = VT_I2; out.iVal = static_cast<SHORT>(n); break;
    case vt::I4: out.vt = VT_I4; out.lVal = static_cast<LONG>(n); break;
    case vt::R4: out.vt = VT_R4; out.fltVal = static_cast<float>(n); break;
    case vt::R8: out.vt = VT_R8; out.dblVal = n; break;
    // CY is an integer in ten-thousandths: 8.25 becomes 82500. llround keeps a product such as
    // 82499.9999 from being cut to 82499.
    case vt::CY: out.vt = VT_CY; out.cyVal.int64 = static_cast<int64_t>(std::llround(n * 10000.0)); break;
    case vt::BOOL: out.vt = VT_BOOL; out.boolVal = static_cast<VARIANT_BOOL>(n); break;
    case vt::BSTR:
    case vt::Text: out.vt = VT_BSTR; out.bstrVal = BstrFromUtf8(v.text); break;
    case vt::DISPATCH:
        out.vt = VT_DISPATCH;
        out.pdispVal = v.object >= 0 ? SimObject::Create(project, v.object) : nullptr;
        break;
    default: MakeAnyVariant(project, v, out); break;
    }
}

// Writes one by-reference output into the caller's variable, releasing what it held.
void WriteOutput(const std::shared_ptr<const Project>& project, const Value& v, uint16_t param, VARIANT& arg,
                 const AnswerLabel& label)
{
    uint16_t base = Base(param);
    ResultShape shape = ResultShape::Plain;
    // For a DISPATCH output the value decides: a list of objects becomes one collection, anything
    // else a single object or null.
    if (base == vt::DISPATCH)
        shape = v.type == Value::Type::Objects ? ResultShape::Collection : ResultShape::AnyObject;
    VARIANT value;
    MakeVariant(project, v, base, shape, label, value);
    // value owns what MakeVariant put in it. The string, object and variant cases move that into
    // the caller's variable and return before the final VariantClear, which would free it under
    // the caller. They also release the old content, so the caller must pass initialised
    // variables, for instance a null BSTR.
    switch (base) {
    case vt::I2: *arg.piVal = value.iVal; break;
    case vt::I4: *arg.plVal = value.lVal; break;
    case vt::R4: *arg.pfltVal = value.fltVal; break;
    case vt::R8: *arg.pdblVal = value.dblVal; break;
    case vt::BOOL: *arg.pboolVal = value.boolVal; break;
    case vt::BSTR:
        SysFreeString(*arg.pbstrVal);
        *arg.pbstrVal = value.bstrVal;
        return;
    case vt::DISPATCH:
        if (*arg.ppdispVal)
            (*arg.ppdispVal)->Release();
        *arg.ppdispVal = value.pdispVal;
        return;
    case vt::VARIANT:
        VariantClear(arg.pvarVal);
        *arg.pvarVal = value;
        return;
    default: break;
    }
    VariantClear(&value);
}

HRESULT AnswerMember(const std::shared_ptr<const Project>& project, const ObjectData& data, const HostMember& m,
                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* info)
{
    const MemberSetting* setting = data.Find(&m);
    // A failure is returned before any output is written, so the caller's variables keep their
    // content.
    if (setting && setting->failure)
        return Fail(*setting->failure, info);
    // A member that the project does not set still succeeds: the outputs stay untouched and the
    // result is its type's empty value.
    static const Answer kNothing;
    const Answer& answer = setting ? ChooseAnswer(*setting, params) : kNothing;
    size_t output = 0;
    for (int i = 0; i < m.paramCount; ++i) {
        if (!IsByRef(m.params[i]))
            continue;
        // output counts only by-reference parameters and moves on even when nothing is written, so
        // outputs[1] stays with the second one. A missing or unset entry leaves the caller's
        // variable alone.
        if (output < answer.outputs.size() && answer.outputs[output])
            WriteOutput(project, *answer.outputs[output], m.params[i], Argument(params, static_cast<size_t>(i)),
                        AnswerLabel{data.key, m.name, output + 1});
        ++output;
    }
    if (result && m.result != vt::Void)
        MakeVariant(project, answer.result, m.result, m.shape, AnswerLabel{data.key, m.name}, *result);
    return S_OK;
}

// The two client registrations and the log-off answer as a running host does, unless the
// project sets them.
bool AnswerBuiltIn(const ObjectData& data, const HostMember& m, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* info, HRESULT& hr)
{
    if (data.iface != kApplicationInterface || data.Find(&m))
        return false;
    std::string_view name = m.name;
    if (name == "Logoff") {
        hr = S_OK;
        return true;
    }
    if (name != "RegisterClientEx" && name != "RegisterClient")
        return false;
    Host& host = Host::Instance();
    Registration mode = host.RegistrationMode(name == "RegisterClientEx");
    if (mode == Registration::Fail) {
        hr = Fail({DISP_E_EXCEPTION, "registration failed"}, info);
        return true;
    }
    // Only an accepted registration is recorded; a refused one answers VARIANT_FALSE with S_OK, so
    // the client must read the result and not just the status.
    if (mode == Registration::Accept) {
        std::string line(name);
        for (UINT i = 0; i < params->cArgs; ++i)
            line += " " + FormatArgument(Argument(params, i));
        host.AddClient(line);
    }
    if (result) {
        VariantInit(result);
        result->vt = VT_BOOL;
        result->boolVal = mode == Registration::Accept ? VARIANT_TRUE : VARIANT_FALSE;
    }
    hr = S_OK;
    return true;
}

} // namespace

// ---- SimObjectBase ---------------------------------------------------------------------------

SimObjectBase::SimObjectBase() { Host::Instance().Track(*this); }

SimObjectBase::~SimObjectBase() { Host::Instance().Untrack(*this); }

bool SimObjectBase::TryAddReference()
{
    // Takes a reference only while the count is above zero. A plain increment could raise 0 to 1
    // after ReleaseReference has decided to delete the object. A failed exchange reloads refs, and
    // the loop tests it for zero again.
    for (ULONG refs = m_refs.load(); refs != 0;) {
        if (m_refs.compare_exchange_weak(refs, refs + 1))
            return true;
    }
    return false;
}

// A release is a call into the host as well: the object's end is the host's work.
ULONG SimObjectBase::ReleaseReference()
{
    const CallScope call;
    ULONG refs = --m_refs;
    if (refs == 0)
        delete this;
    return refs;
}

// ---- SimDispatch -----------------------------------------------------------------------------

HRESULT SimDispatch::GetTypeInfoCount(UINT* count)
{
    // No type information is offered: with a count of 0 here and E_NOTIMPL from GetTypeInfo and
    // GetIDsOfNames, clients must know the DISPIDs beforehand.
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT SimDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

HRESULT SimDispatch::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

// ---- SimObject -------------------------------------------------------------------------------

SimObject::SimObject(std::shared_ptr<const Project> project, int32_t index) : m_project(std::move(project)), m_index(index) {}

namespace {

// The identities of the project's objects that clients hold: per project and object, the one
// object that answers IUnknown for all that stand for it.
struct Identities {
    // Guards the map and the choice of the identity together, so two threads cannot each make
    // their own object the identity of the same project object.
    std::mutex mutex;
    // The project's address can serve as a key: the identity object holds a shared pointer to the
    // project, and its destructor erases the entry before that pointer is let go, so the address
    // is not reused while the entry exists.
    std::map<std::pair<const Project*, int32_t>, SimObject*> objects;
};

Identities& TheIdentities()
{
    static Identities identities;
    return identities;
}

} // namespace

SimObject::~SimObject()
{
    if (!m_isIdentity)
        return;
    Identities& identities = TheIdentities();
    std::lock_guard lock(identities.mutex);
    const auto found = identities.objects.find({m_project.get(), m_index});
    // Between the last release and this lock, Identity may have put another object in the entry.
    // That one must stay, so the entry goes only if it still names this object.
    if (found != identities.objects.end() && found->second == this)
        identities.objects.erase(found);
}

// COM clients tell objects apart by their IUnknown pointer, but each answer makes a new SimObject.
// Two of them for the same wall must therefore hand out one common pointer: the first object asked
// becomes the identity and answers for the others while it is referenced.
IUnknown* SimObject::Identity() noexcept
{
    Identities& identities = TheIdentities();
    std::lock_guard lock(identities.mutex);
    try {
        SimObject*& identity = identities.objects[{m_project.get(), m_index}];
        // One whose last reference is gone is on its way out: this object takes its place.
        if (identity == nullptr || !identity->TryAddReference()) {
            identity = this;
            m_isIdentity = true;
            // Matches the reference that TryAddReference takes on the other path, so the returned
            // pointer carries one new reference either way.
            AddRef();
        }
        return static_cast<IDispatch*>(identity);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

IDispatch* SimObject::Create(std::shared_ptr<const Project> project, int32_t index)
{
    return new SimObject(std::move(project), index);
}

std::string SimObject::Label() const { return Data().key + " (" + Data().iface->name + ")"; }

bool SimObject::IsApplication() const { return std::string_view(Data().iface->name) == "IKelto"; }

bool SimObject::IsFont() const { return std::string_view(Data().iface->name) == "IFont"; }

HRESULT SimObject::QueryInterface(REFIID iid, void** object)
{
    const CallScope call;
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Answered apart because the pointer may belong to another SimObject. Identity has already
    // added the reference, so the AddRef at the end must not run.
    if (iid == IID_IUnknown) {
        *object = Identity();
        return *object ? S_OK : E_OUTOFMEMORY;
    }
    const auto& further = Data().furtherIids;
    // IID_IFont is kept out of the comparison with the object's own identifier: an IFont client
    // calls through the IFont function table, so it needs the pointer cast to IFont further down.
    if (iid == IID_IDispatch || (iid == Data().iid && iid != IID_IFont) ||
        std::find(further.begin(), further.end(), iid) != further.end())
        *object = static_cast<IDispatch*>(this);
    else if (iid == IID_IConnectionPointContainer && IsApplication())
        *object = static_cast<IConnectionPointContainer*>(this);
    else if (iid == IID_IFont && IsFont())
        *object = static_cast<IFont*>(this);
    else if (iid == IID_IFontDisp && IsFont())
        *object = static_cast<IDispatch*>(this);
    if (!*object)
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

HRESULT SimObject::Invoke(DISPID dispid, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                          EXCEPINFO* info, UINT* argErr)
{
    const CallScope call;
    Host& host = Host::Instance();
    // Tested before the logging, so calls to an ended host are neither counted nor logged. Calls
    // refused later for their arguments do appear in the log.
    if (host.Ended())
        return RPC_E_DISCONNECTED;
    if (riid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    const ObjectData& data = Data();
    const HostMember* m = FindMember(*data.iface, dispid, flags);
    if (!m) {
        // An unknown DISPID is logged by its number, such as "wall1.#11", so the log shows what
        // the client asked for.
        LogCall(data.key, ("#" + std::to_string(dispid)).c_str(), params, (flags & DISPATCH_METHOD) != 0);
        return DISP_E_MEMBERNOTFOUND;
    }
    LogCall(data.key, m->name, params, m->kind == MemberKind::Method);
    HRESULT hr = CheckArguments(*m, params, argErr);
    if (FAILED(hr))
        return hr;
    if (AnswerBuiltIn(data, *m, params, result, info, hr))
        return hr;
    return AnswerMember(m_project, data, *m, params, result, info);
}

HRESULT SimObject::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    if (points)
        *points = nullptr;
    return E_NOTIMPL;
}

HRESULT SimObject::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    if (!point)
        return E_POINTER;
    *point = nullptr;
    Host& host = Host::Instance();
    if (host.Ended())
        return RPC_E_DISCONNECTED;
    if (iid != host.EventInterface())
        return CONNECT_E_NOCONNECTION;
    // Each application object gives out the host's one connection point, so a sink advised through
    // one of them is known to the whole host. The added reference belongs to the caller.
    host.Events().AddRef();
    *point = &host.Events();
    return S_OK;
}

HRESULT SimObject::FontProperty(const char* member, VARIANT& value)
{
    // Initialised before the first early return, because the getters clear the variant after a
    // failure too.
    VariantInit(&value);
    Host& host = Host::Instance();
    if (host.Ended())
        return RPC_E_DISCONNECTED;
    const HostMember* m = host::FindHostMember(*Data().iface, member);
    if (!m)
        return E_NOTIMPL;
    LogCall(Data().key, m->name, nullptr, false);
    EXCEPINFO info{};
    HRESULT hr = AnswerMember(m_project, Data(), *m, nullptr, &value, &info);
    // IFont has no place for an EXCEPINFO, so its strings are freed here and the exception status
    // becomes a plain E_FAIL.
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    return hr == DISP_E_EXCEPTION ? E_FAIL : hr;
}

namespace {

template <typename T, typename Read>
HRESULT FontGetter(SimObject& font, HRESULT (SimObject::*property)(const char*, VARIANT&), const char* member, T* out,
                   Read read)
{
    if (!out)
        return E_POINTER;
    VARIANT value;
    HRESULT hr = (font.*property)(member, value);
    // read must copy plain data out: the variant is cleared right after, so a string taken this
    // way would be freed. That is why get_Name does not go through this function.
    if (SUCCEEDED(hr))
        *out = read(value);
    VariantClear(&value);
    return hr;
}

} // namespace

HRESULT SimObject::get_Name(BSTR* name)
{
    if (!name)
        return E_POINTER;
    VARIANT value;
    HRESULT hr = FontProperty("Name", value);
    *name = SUCCEEDED(hr) ? value.bstrVal : nullptr; // the string goes to the caller
    if (FAILED(hr))
        VariantClear(&value);
    return hr;
}

HRESULT SimObject::get_Size(CY* size)
{
    // A reader takes one field of the variant without looking at its type, so the table's result
    // type must fit: cyVal needs a CY row, as iVal in get_Weight needs an I2 row.
    return FontGetter(*this, &SimObject::FontProperty, "Size", size, [](const VARIANT& v) { return v.cyVal; });
}

HRESULT SimObject::get_Bold(BOOL* bold)
{
    return FontGetter(*this, &SimObject::FontProperty, "Bold", bold, [](const VARIANT& v) { return BOOL(v.boolVal != 0); });
}

HRESULT SimObject::get_Italic(BOOL* italic)
{
    return FontGetter(*this, &SimObject::FontProperty, "Italic", italic, [](const VARIANT& v) { return BOOL(v.boolVal != 0); });
}

HRESULT SimObject::get_Underline(BOOL* underline)
{
    return FontGetter(*this, &SimObject::FontProperty, "Underline", underline,
                      [](const VARIANT& v) { return BOOL(v.boolVal != 0); });
}

HRESULT SimObject::get_Strikethrough(BOOL* strikethrough)
{
    // The look-up by name is case-sensitive, so this spelling has to match the table's row and not
    // the name of the method.
    return FontGetter(*this, &SimObject::FontProperty, "StrikeThrough", strikethrough,
                      [](const VARIANT& v) { return BOOL(v.boolVal != 0); });
}

HRESULT SimObject::get_Weight(SHORT* weight)
{
    return FontGetter(*this, &SimObject::FontProperty, "Weight", weight, [](const VARIANT& v) { return v.iVal; });
}

HRESULT SimObject::get_Charset(SHORT* charset)
{
    return FontGetter(*this, &SimObject::FontProperty, "Charset", charset, [](const VARIANT& v) { return v.iVal; });
}

// ---- SimCollection ---------------------------------------------------------------------------

SimCollection::SimCollection(std::shared_ptr<const Project> project, std::vector<int32_t> items, std::string label)
    : m_project(std::move(project)), m_items(std::move(items)), m_label(std::move(label))
{
}

IDispatch* SimCollection::Create(std::shared_ptr<const Project> project, std::vector<int32_t> items, std::string label)
{
    return new SimCollection(std::move(project), std::move(items), std::move(label));
}

HRESULT SimCollection::QueryInterface(REFIID iid, void** object)
{
    const CallScope call;
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // A collection is its own identity: IUnknown gives this very object, unlike SimObject. The
    // GUID_NULL test matters when the table has no collection interface and kCollectionIid is
    // GUID_NULL, which must not become a valid request.
    if (iid != IID_IUnknown && iid != IID_IDispatch && (iid != kCollectionIid || iid == GUID_NULL))
        return E_NOINTERFACE;
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
}

HRESULT SimCollection::Invoke(DISPID dispid, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                              EXCEPINFO*, UINT* argErr)
{
    const CallScope call;
    if (Host::Instance().Ended())
        return RPC_E_DISCONNECTED;
    if (riid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    if (params && params->cNamedArgs > 0)
        return DISP_E_NONAMEDARGS;
    UINT count = params ? params->cArgs : 0;
    if (dispid == 1 && (flags & DISPATCH_PROPERTYGET)) {
        LogCall(m_label, "Count", params, false);
        if (count != 0)
            return DISP_E_BADPARAMCOUNT;
        if (result) {
            VariantInit(result);
            result->vt = VT_I4;
            result->lVal = static_cast<LONG>(m_items.size());
        }
        return S_OK;
    }
    // DISPID 0 is Item, reachable as a method or as a property. Other DISPIDs are turned down
    // without being counted or logged.
    if (dispid != 0 || !(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)))
        return DISP_E_MEMBERNOTFOUND;
    LogCall(m_label, "Item", params, true);
    if (count != 1)
        return DISP_E_BADPARAMCOUNT;
    VARIANT index;
    VariantInit(&index);
    if (FAILED(VariantChangeType(&index, &params->rgvarg[0], 0, VT_I4))) {
        if (argErr)
            *argErr = 0;
        return DISP_E_TYPEMISMATCH;
    }
    // Indexes start at 1: with three items, 1 to 3 are valid, 2 reads m_items[1], and 0 or 4 gives
    // DISP_E_BADINDEX.
    if (index.lVal < 1 || static_cast<size_t>(index.lVal) > m_items.size())
        return DISP_E_BADINDEX;
    int32_t item = m_items[static_cast<size_t>(index.lVal - 1)];
    // Each call makes a new object, even for an index asked before; a stored item below zero gives
    // a null object and still S_OK.
    if (result) {
        VariantInit(result);
        result->vt = VT_DISPATCH;
        result->pdispVal = item >= 0 ? SimObject::Create(m_project, item) : nullptr;
    }
    return S_OK;
}

} // namespace hostsim
