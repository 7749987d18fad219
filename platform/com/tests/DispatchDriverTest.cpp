/*
 * Drives COleDispatchDriver against a FakeDispatch on the stack and checks both ends of a call:
 * what the handler receives, and what the caller gets back as result, output or exception.
 * InvokeHelper reads a string of parameter codes in step with its variable arguments and calls
 * Invoke, which passes the call to the handler that the test installed. Reference counts run
 * alongside: Outstanding() is 0 when AddRef and Release balance, and -1 after one Release too
 * many. The last test covers the stored error description instead.
 */
#include "platform/com/Com.h"
#include "platform/com/testing/FakeDispatch.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform::com;
using comtest::FakeDispatch;

namespace {

// Answers every call with a copy of `value`.
FakeDispatch::RawHandler Answer(const VARIANT& value)
{
    COleVariant copy(value);
    return [copy](DISPID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*) {
        if (result)
            VariantCopy(result, &copy);
        return S_OK;
    };
}

// Writes the whole 64-bit value and lets `vt` decide how much of it is read: on a little-endian
// machine Value(VT_I2, 65535) has iVal -1. It suits plain numbers and the empty types; with
// VT_BSTR or VT_DISPATCH the destructor would take the bits for a pointer to free or release.
COleVariant Value(VARTYPE vt, LONGLONG bits)
{
    COleVariant v;
    v.vt = vt;
    v.llVal = bits;
    return v;
}

} // namespace

TEST(DispatchDriver, ArgumentsArriveInReverseOrderWithTheirTypes)
{
    std::vector<COleVariant> seen;
    FakeDispatch host([&](DISPID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*) {
        for (UINT i = 0; i < p->cArgs; ++i)
            seen.emplace_back(p->rgvarg[i]);
        return S_OK;
    });
    FakeDispatch object;
    COleDispatchDriver driver(&host, FALSE);
    // Codes and arguments must agree in order and number. Variable arguments are promoted, so the
    // value for VTS_R4 travels as a double and the one for VTS_I2 as an int; the driver has to
    // fetch the promoted type and narrow it.
    driver.InvokeHelper(29, DISPATCH_METHOD, VT_EMPTY, nullptr,
                        VTS_I4 VTS_R4 VTS_BOOL VTS_BSTR VTS_WBSTR VTS_I2 VTS_R8 VTS_DISPATCH, 7, 1.5, 2,
                        "Stütze", u"breit", -1, 0.125, static_cast<IDispatch*>(&object));
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_EQ(host.lastDispid, 29);
    EXPECT_EQ(host.lastFlags, DISPATCH_METHOD);
    // rgvarg[0] is the last argument.
    EXPECT_EQ(seen[7].vt, VT_I4);
    EXPECT_EQ(seen[7].lVal, 7);
    EXPECT_EQ(seen[6].vt, VT_R4);
    EXPECT_EQ(seen[6].fltVal, 1.5f);
    EXPECT_EQ(seen[5].vt, VT_BOOL);
    // The argument was 2; it has to arrive as VARIANT_TRUE, which is -1, not as a 16-bit 2.
    EXPECT_EQ(seen[5].boolVal, VARIANT_TRUE);
    EXPECT_EQ(seen[4].vt, VT_BSTR); // a narrow text reaches the server as a BSTR
    EXPECT_EQ(Utf8FromBstr(seen[4].bstrVal), "Stütze");
    EXPECT_EQ(Utf8FromBstr(seen[3].bstrVal), "breit");
    EXPECT_EQ(seen[2].vt, VT_I2);
    EXPECT_EQ(seen[2].iVal, -1);
    EXPECT_EQ(seen[1].dblVal, 0.125);
    EXPECT_EQ(seen[0].vt, VT_DISPATCH);
    EXPECT_EQ(seen[0].pdispVal, &object);
    // The recorded copy of the object argument holds a reference of its own, which has to go
    // before the count can show whether the driver gave back the call's.
    seen.clear();
    EXPECT_EQ(object.Outstanding(), 0); // the call's own reference was given back
    EXPECT_EQ(host.Outstanding(), 0);
}

TEST(DispatchDriver, ByReferenceOutputsAreFilledAndBoolNormalised)
{
    FakeDispatch host([](DISPID, WORD, DISPPARAMS* p, VARIANT* result, EXCEPINFO*) {
        // Arguments in reverse: BSTR*, BOOL*, R8*, R4*, I4*.
        if (p->cArgs != 5)
            return DISP_E_BADPARAMCOUNT;
        *p->rgvarg[4].plVal = 12;
        *p->rgvarg[3].pfltVal = 2.5f;
        *p->rgvarg[2].pdblVal = -0.5;
        *p->rgvarg[1].pboolVal = 7; // a host that sends some other non-zero value
        SysFreeString(*p->rgvarg[0].pbstrVal);
        *p->rgvarg[0].pbstrVal = BstrFromUtf8("Süd");
        result->vt = VT_BOOL;
        result->boolVal = -2;
        return S_OK;
    });
    COleDispatchDriver driver(&host, FALSE);
    LONG i4 = 0;
    float r4 = 0;
    double r8 = 0;
    // BOOL is an int, but pboolVal points at a 16-bit VARIANT_BOOL. If the host wrote straight
    // into `flag`, half of it would stay unwritten and the 7 would come back as it is, so the
    // value has to be translated after the call.
    BOOL flag = 0;
    BSTR text = nullptr;
    BOOL ok = 5;
    driver.InvokeHelper(20, DISPATCH_METHOD, VT_BOOL, &ok, VTS_PI4 VTS_PR4 VTS_PR8 VTS_PBOOL VTS_PBSTR, &i4, &r4, &r8,
                        &flag, &text);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(i4, 12);
    EXPECT_EQ(r4, 2.5f);
    EXPECT_EQ(r8, -0.5);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(Utf8FromBstr(text), "Süd");
    SysFreeString(text);
}

TEST(DispatchDriver, ResultsAreConvertedToTheTypeAskedFor)
{
    struct Case {
        const char* name;
        COleVariant answer;
        VARTYPE vtRet;
        double expected;
    } cases[] = {
        {"I2 for I4", Value(VT_I2, static_cast<uint16_t>(-1)), VT_I4, -1},
        {"I4 for I2", Value(VT_I4, 300), VT_I2, 300},
        {"R8 for R4", COleVariant(0.75), VT_R4, 0.75},
        {"text for I4", COleVariant("31"), VT_I4, 31},
        {"BOOL 2 is 1", Value(VT_BOOL, 2), VT_BOOL, 1},
        {"I4 -5 as BOOL is 1", Value(VT_I4, static_cast<uint32_t>(-5)), VT_BOOL, 1},
        {"BOOL false", Value(VT_BOOL, 0), VT_BOOL, 0},
    };
    for (auto& c : cases) {
        FakeDispatch host(Answer(c.answer));
        COleDispatchDriver driver(&host, FALSE);
        // No case expects -999, so a vtRet without a branch in the switch fails its check instead
        // of passing by chance.
        double got = -999;
        switch (c.vtRet) {
        case VT_I2: { SHORT v = 0; driver.InvokeHelper(1, DISPATCH_PROPERTYGET, VT_I2, &v, nullptr); got = v; break; }
        case VT_I4: { LONG v = 0; driver.InvokeHelper(1, DISPATCH_PROPERTYGET, VT_I4, &v, nullptr); got = v; break; }
        case VT_R4: { float v = 0; driver.InvokeHelper(1, DISPATCH_PROPERTYGET, VT_R4, &v, nullptr); got = v; break; }
        case VT_BOOL: { BOOL v = 9; driver.InvokeHelper(1, DISPATCH_PROPERTYGET, VT_BOOL, &v, nullptr); got = v; break; }
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }

    FakeDispatch texts(Answer(COleVariant(12.5)));
    COleDispatchDriver driver(&texts, FALSE);
    std::string s;
    driver.InvokeHelper(2, DISPATCH_PROPERTYGET, VT_BSTR, &s, nullptr);
    EXPECT_EQ(s, "12.5");
}

TEST(DispatchDriver, ObjectResultsAreNewReferencesOrNull)
{
    FakeDispatch item;
    VARIANT d;
    VariantInit(&d);
    d.vt = VT_DISPATCH;
    d.pdispVal = &item;
    FakeDispatch host(Answer(d));
    COleDispatchDriver driver(&host, FALSE);
    // Measured, not assumed to be 1: each copy of the handler also copies the variant inside it,
    // with one more reference to the object.
    const long held = item.Outstanding(); // the host's own reference
    IDispatch* got = nullptr;
    driver.InvokeHelper(15, DISPATCH_PROPERTYGET, VT_DISPATCH, &got, nullptr);
    EXPECT_EQ(got, &item);
    EXPECT_EQ(item.Outstanding(), held + 1);
    {
        COleDispatchDriver proxy(got); // takes the reference over
        // Trace of the count: `proxy` owns the reference from `got` (held + 1), this copy adds one
        // (held + 2) and the assignment another (held + 3). Self-assignment must change nothing.
        // The scope's end gives back all three, so `got` must not be released again.
        COleDispatchDriver copy(proxy);
        EXPECT_EQ(item.Outstanding(), held + 2);
        COleDispatchDriver assigned;
        assigned = copy;
        assigned = assigned;
        EXPECT_EQ(item.Outstanding(), held + 3);
    }
    EXPECT_EQ(item.Outstanding(), held);

    for (VARTYPE empty : {VT_EMPTY, VT_NULL}) {
        host.SetHandler(Answer(Value(empty, 0)));
        IDispatch* none = &item;
        driver.InvokeHelper(15, DISPATCH_PROPERTYGET, VT_DISPATCH, &none, nullptr);
        EXPECT_EQ(none, nullptr);
    }
    host.SetHandler(Answer(COleVariant(LONG{3})));
    EXPECT_THROW(driver.InvokeHelper(15, DISPATCH_PROPERTYGET, VT_DISPATCH, &got, nullptr), COleException);
}

TEST(DispatchDriver, FailuresRaiseTheTwoExceptionKinds)
{
    // Dispid 1 fails with a bare code, the others with DISP_E_EXCEPTION and a filled EXCEPINFO,
    // whose strings then belong to the caller.
    FakeDispatch host([](DISPID dispid, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO* info) {
        if (dispid == 1)
            return DISP_E_MEMBERNOTFOUND;
        info->wCode = 1001;
        info->bstrDescription = BstrFromUtf8("Wand nicht gefunden");
        info->bstrSource = BstrFromUtf8("Kelto");
        return DISP_E_EXCEPTION;
    });
    COleDispatchDriver driver(&host, FALSE);
    LONG value = 0;
    try {
        driver.InvokeHelper(1, DISPATCH_PROPERTYGET, VT_I4, &value, nullptr);
        FAIL();
    } catch (const COleException& e) {
        EXPECT_EQ(e.m_sc, DISP_E_MEMBERNOTFOUND);
        EXPECT_NE(std::string(e.what()).find("0x80020003"), std::string::npos);
    }
    try {
        driver.InvokeHelper(2, DISPATCH_PROPERTYGET, VT_I4, &value, nullptr);
        FAIL();
    } catch (const COleDispatchException& e) {
        EXPECT_EQ(e.m_wCode, 1001);
        EXPECT_EQ(e.m_strDescription, "Wand nicht gefunden");
        EXPECT_EQ(e.m_strSource, "Kelto");
        EXPECT_STREQ(e.what(), "Wand nicht gefunden");
        // Room for four characters and the terminator, so the description has to be cut and still
        // end in a zero.
        char buffer[5];
        EXPECT_TRUE(e.GetErrorMessage(buffer, sizeof buffer));
        EXPECT_STREQ(buffer, "Wand");
    }
    COleDispatchDriver empty;
    try {
        empty.InvokeHelper(1, DISPATCH_PROPERTYGET, VT_I4, &value, nullptr);
        FAIL();
    } catch (const COleException& e) {
        EXPECT_EQ(e.m_sc, E_POINTER);
    }
    // An unknown parameter code is refused before the call, and nothing leaks.
    EXPECT_THROW(driver.InvokeHelper(3, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_BSTR "\x30", "x", 1), COleException);
    // Dispids 1 and 2 reached the host. The call through the empty driver had no host to reach,
    // and the unknown code stopped the last one before Invoke.
    EXPECT_EQ(host.calls, 2);
}

TEST(DispatchDriver, AttachDetachAndRelease)
{
    FakeDispatch host;
    host.AddRef();
    COleDispatchDriver driver;
    driver.AttachDispatch(&host);
    EXPECT_EQ(static_cast<LPDISPATCH>(driver), &host);
    LPDISPATCH detached = driver.DetachDispatch();
    EXPECT_EQ(driver.m_lpDispatch, nullptr);
    EXPECT_EQ(host.Outstanding(), 1);
    driver.AttachDispatch(detached, FALSE);
    driver.ReleaseDispatch(); // no auto-release: the reference stays
    EXPECT_EQ(host.Outstanding(), 1);
    driver.AttachDispatch(detached, TRUE);
    // Pointer and auto-release flag have to move together: with the pointer left behind, one
    // reference could be released twice; with the flag lost, the release below would leave the
    // count at 1.
    COleDispatchDriver moved(std::move(driver));
    EXPECT_EQ(driver.m_lpDispatch, nullptr);
    moved.ReleaseDispatch();
    EXPECT_EQ(host.Outstanding(), 0);
}

// A server's description of a refused creation reaches the caller as an error object's text
// would: well-formed UTF-8 (bytes of a file that are not become U+FFFD), taken once.
TEST(ErrorDescription, IsWellFormedTextTakenOnce)
{
    // A broken byte gets a U+FFFD of its own. \xFF and \xFE never occur in UTF-8, and \xC3 opens a
    // two-byte sequence that the text ends before completing.
    const std::pair<std::string, std::string> cases[] = {
        {"Projekt kaputt", "Projekt kaputt"},
        {"last read: '\"\xFF\xFE'", "last read: '\"\uFFFD\uFFFD'"},
        {"Stütze \xC3", "Stütze \uFFFD"},
        {"", ""},
    };
    for (const auto& [description, taken] : cases) {
        platform::com::SetErrorDescription(description);
        EXPECT_EQ(platform::com::TakeErrorDescription(), taken) << description;
        EXPECT_EQ(platform::com::TakeErrorDescription(), "");
    }
}
