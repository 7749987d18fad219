#pragma once
/* Small system services: waiting and beeping, the environment, NaN and infinity tests, rounding,
 * signs, trigonometry in degrees with exact quarter angles, and CKSWinError, a system error code
 * with its message text. */
#include "ksclb/KsApi.h"

KSCLB_API void ks_wait(long milliseconds);
/* A BEL to the terminal (/dev/tty): 1, or 0 without one. */
KSCLB_API int ks_tone(void);
KSCLB_API int ks_beep(void);
KSCLB_API void ks_pause(void);
KSCLB_API const char* ks_getenv(const char* name, const char* fallback);
/* 0, or the errno of the failed change. */
KSCLB_API int ks_putenv(const char* name, const char* value);
KSCLB_API int ks_isnan(double value);
KSCLB_API int ks_isinf(double value);
/* floor(x / 10^p + 0.5) * 10^p: half up to a multiple of 10^p. */
KSCLB_API double pround(double x, long p);
/* x half up to `digits` significant digits; 0, NaN and infinity stay as they are. */
KSCLB_API double RoundSig(double x, long digits);
KSCLB_API double FloatToDouble(float f);
KSCLB_API long lsgn(long value);
KSCLB_API double fsgn(double value);
KSCLB_API double sin_deg(double degrees);
KSCLB_API double cos_deg(double degrees);
KSCLB_API double tan_deg(double degrees);
KSCLB_API double asin_deg(double x);
KSCLB_API double acos_deg(double x);
KSCLB_API double atan_deg(double x);
KSCLB_API double atan2_deg(double y, double x);

#ifdef __cplusplus
#include <string>

class KSCLB_CXX_API CKSWinError {
public:
    CKSWinError(unsigned long code = 0) : m_code(code) {}
    CKSWinError& operator=(unsigned long code)
    {
        m_code = code;
        return *this;
    }
    void SetCode(unsigned long code) { m_code = code; }
    unsigned long GetCode() const { return m_code; }
    operator unsigned long() const { return m_code; }

    /* The system's text for the code (errno) with a line end; "" for an unknown code. */
    static std::string GetFormattedMsg(unsigned long code);
    std::string GetFormattedMsg() const { return GetFormattedMsg(m_code); }

private:
    unsigned long m_code;
};
#endif
