#pragma once
// Text forms of env values (internal): the number grammar of the readers, the written forms of
// numbers and arrays, and the binary form ENV_BIN.
#include "ksclb/KSEnv.h"

#include <cstddef>
#include <string>

namespace KS::envconvert {

// Scalars: 0, -5 when the text is no number of the kind. The number is stored in `value` as
// soon as it has been read, before the rest of the text is checked. Longs saturate at the
// 32-bit limits.
EKSEnvError ParseLong(const char* text, long& value);
EKSEnvError ParseDouble(const char* text, double& value);
// Arrays: `count` is the room of `out` in values on entry, the number read on success;
// -5 syntax, -7 more values than room (both with count 0).
EKSEnvError ParseLongs(const char* text, long& count, long* out);
EKSEnvError ParseDoubles(const char* text, long& count, double* out);

bool FitsLong32(long value);
std::string FormatLong(long value);
std::string FormatDouble(double value);
std::string FormatFloat(float value);
std::string FormatLongs(long count, const long* values);
std::string FormatDoubles(long count, const double* values);

// The binary form of len bytes into out (room BinaryRoom(len)); returns the text length. The
// form is version 2, or version 3 (which adds the code of a tab) for bytes that end in a tab.
size_t BinaryRoom(size_t len);
size_t EncodeBinary(const char* data, size_t len, char* out);
// Decodes a value into buf; *len is the room in and the byte count out.
EKSEnvError DecodeBinary(const char* text, long* len, char* buf);

} // namespace KS::envconvert
