// Typed values by address: the getters with the default chain, the setters that create what the
// address needs.
#include "ksclb/KSEnv.h"
#include "ksclb/KSEnvInternal.h"

namespace KS {

using envdetail::kSource;

// ---------------------------------------------------------------------------------------------
// Typed values

const CKSEnvDataElement* CKSEnv::ValueElement(const char* section, const char* path, EKSEnvError& e) const
{
    // Shared first step of most typed getters: it resolves the address and sorts the ways this can
    // fail, so that the getters only have to read the value.
    const CKSEnvElement* node = GetElement(section, path, true, true);
    if (node == nullptr) {
        // Only KSENV_FAILED passes through as it is. Any other last error left by the lookup
        // becomes KSENV_NOT_FOUND.
        e = SetLastError(GetLastError() == KSENV_FAILED ? KSENV_FAILED : KSENV_NOT_FOUND);
        return nullptr;
    }
    const CKSEnvDataElement* data = node->ToEnvDataElement();
    // The address exists but leads to an element without data, which is reported differently from
    // a missing one.
    if (data == nullptr) {
        e = SetLastError(KSENV_NOT_DATA);
        return nullptr;
    }
    // On success the last error is not touched here; GetLong, for one, records the outcome of its
    // own read afterwards.
    e = KSENV_OK;
    return data;
}

EKSEnvError CKSEnv::GetLong(const char* section, const char* path, long& value) const
{
    EKSEnvError e;
    const CKSEnvDataElement* data = ValueElement(section, path, e);
    // ValueElement sets e on every path, so e is defined whenever data is null.
    return data != nullptr ? SetLastError(data->GetLong(value)) : e;
}

long CKSEnv::GetLong(const char* section, const char* path) const
{
    // Returned when the address has no data element. A stored 0 looks the same, so only the last
    // error tells the two apart.
    long value = 0;
    GetLong(section, path, value);
    return value;
}

EKSEnvError CKSEnv::GetDouble(const char* section, const char* path, double& value) const
{
    EKSEnvError e;
    const CKSEnvDataElement* data = ValueElement(section, path, e);
    return data != nullptr ? SetLastError(data->GetDouble(value)) : e;
}

double CKSEnv::GetDouble(const char* section, const char* path) const
{
    // As with GetLong, 0.0 may be a stored value or a failed lookup, and the last error decides.
    double value = 0.0;
    GetDouble(section, path, value);
    return value;
}

EKSEnvError CKSEnv::GetString(const char* section, const char* path, long size, char* buf) const
{
    EKSEnvError e;
    const CKSEnvDataElement* data = ValueElement(section, path, e);
    if (data == nullptr)
        return e;
    // The size is signed here but unsigned in the element. A negative one would turn into a huge
    // buffer size in the cast, so it is refused first.
    return SetLastError(size < 0 ? KSENV_FAILED : data->GetString(static_cast<unsigned long>(size), buf));
}

const char* CKSEnv::GetString(const char* section, const char* path) const
{
    EKSEnvError e;
    const CKSEnvDataElement* data = ValueElement(section, path, e);
    // Null stands for a failed lookup, whose reason ValueElement has put into the last error.
    if (data == nullptr)
        return nullptr;
    SetLastError(KSENV_OK);
    return data->GetString();
}

EKSEnvError CKSEnv::GetBinary(const char* section, const char* path, long* len, char* buf) const
{
    EKSEnvError e;
    const CKSEnvDataElement* data = ValueElement(section, path, e);
    return data != nullptr ? SetLastError(data->GetBinary(len, buf)) : e;
}

EKSEnvError CKSEnv::GetLongs(const char* section, const char* path, long& count, long* out) const
{
    EKSEnvError e;
    const CKSEnvDataElement* data = ValueElement(section, path, e);
    if (data == nullptr) {
        // A failed lookup sets the count to 0, so a caller that loops over it without looking at
        // the error handles no stale entries.
        count = 0;
        return e;
    }
    return SetLastError(data->GetLongs(count, out));
}

EKSEnvError CKSEnv::GetDoubles(const char* section, const char* path, long& count, double* out) const
{
    EKSEnvError e;
    const CKSEnvDataElement* data = ValueElement(section, path, e);
    if (data == nullptr) {
        // Cleared for the same reason as in GetLongs.
        count = 0;
        return e;
    }
    return SetLastError(data->GetDoubles(count, out));
}

EKSEnvError CKSEnv::GetStrings(const char* section, const char* path, long& count, long size,
                               char** out) const
{
    EKSEnvError e;
    const CKSEnvDataElement* data = ValueElement(section, path, e);
    if (data == nullptr) {
        count = 0;
        return e;
    }
    return data->GetStrings(count, size, out);
}

EKSEnvError CKSEnv::GetArraySize(const char* section, const char* path, bool exact, long& count,
                                 long& maxLen) const
{
    // The caller chooses exact here, while ValueElement fixes it to true, so the lookup and the
    // data test are done in this method.
    const CKSEnvElement* node = GetElement(section, path, exact, true);
    if (node == nullptr) {
        const EKSEnvError e = GetLastError();
        // A missing node must not be reported as KSENV_OK, so a lookup that left no error behind
        // becomes KSENV_FAILED.
        return e != KSENV_OK ? e : SetLastError(KSENV_FAILED);
    }
    const CKSEnvDataElement* data = node->ToEnvDataElement();
    if (data == nullptr)
        return SetLastError(KSENV_NOT_DATA);
    return SetLastError(data->GetArraySize(count, maxLen));
}

unsigned long CKSEnv::GetDataLength(const char* section, const char* path, bool exact) const
{
    const CKSEnvDataElement* data = GetDataElement(section, path, exact, true);
    // 0 is also the answer when there is no data element at the address.
    return data != nullptr ? data->GetDataLength() : 0;
}

EKSEnvError CKSEnv::SetLong(const char* section, const char* path, long value)
{
    // The pattern of all the setters: fetch the data element or create it, then let it store the
    // value. A null element means creation failed, and the last error tells why.
    CKSEnvDataElement* data = GetOrCreateEnvDataElement(section, path);
    return data != nullptr ? SetLastError(data->SetLong(value)) : GetLastError();
}

EKSEnvError CKSEnv::SetDouble(const char* section, const char* path, double value)
{
    CKSEnvDataElement* data = GetOrCreateEnvDataElement(section, path);
    return data != nullptr ? SetLastError(data->SetDouble(value)) : GetLastError();
}

EKSEnvError CKSEnv::SetString(const char* section, const char* path, const char* value)
{
    // Refused before the path is made: a refused value adds no element either.
    if (value != nullptr && !envdetail::ValueFits(value))
        return KSENV_SYNTAX;
    // A null value skips the check above and is left to the element's SetString.
    CKSEnvDataElement* data = GetOrCreateEnvDataElement(section, path);
    return data != nullptr ? data->SetString(value) : GetLastError();
}

EKSEnvError CKSEnv::SetBinary(const char* section, const char* path, unsigned long len, const char* data)
{
    // The length may not exceed 2147483647, the largest signed 32-bit number. A null pointer is
    // accepted only with length 0. Testing before the element is fetched means that a refused call
    // creates nothing.
    if (len > 0x7FFFFFFFUL || (data == nullptr && len > 0))
        return SetLastError(KSENV_FAILED);
    CKSEnvDataElement* element = GetOrCreateEnvDataElement(section, path);
    return element != nullptr ? SetLastError(element->SetBinary(len, data)) : GetLastError();
}

EKSEnvError CKSEnv::SetLongs(const char* section, const char* path, long count, const long* values)
{
    // Tested before the path is made, so an empty or missing array adds no element. There is no
    // way to store zero values here.
    if (count < 1 || values == nullptr)
        return SetLastError(KSENV_FAILED);
    CKSEnvDataElement* data = GetOrCreateEnvDataElement(section, path);
    return data != nullptr ? SetLastError(data->SetLongs(count, values)) : GetLastError();
}

EKSEnvError CKSEnv::SetDoubles(const char* section, const char* path, long count, const double* values)
{
    // Same order as in SetLongs: a refused call leaves the environment as it was.
    if (count < 1 || values == nullptr)
        return SetLastError(KSENV_FAILED);
    CKSEnvDataElement* data = GetOrCreateEnvDataElement(section, path);
    return data != nullptr ? SetLastError(data->SetDoubles(count, values)) : GetLastError();
}

EKSEnvError CKSEnv::SetStrings(const char* section, const char* path, long count, const char** texts)
{
    if (count < 1 || texts == nullptr)
        return SetLastError(KSENV_FAILED);
    // The texts are judged in their joined form, and before the path is made, so a refused list
    // adds no element. The test of count and texts must come first, because JoinTexts works on
    // both. Bad arguments give KSENV_FAILED, an unfit text KSENV_SYNTAX.
    if (!envdetail::ValueFits(envdetail::JoinTexts(count, texts)))
        return SetLastError(KSENV_SYNTAX);
    CKSEnvDataElement* data = GetOrCreateEnvDataElement(section, path);
    return data != nullptr ? SetLastError(data->SetStrings(count, texts)) : GetLastError();
}

} // namespace KS
