// Helpers shared by the DOS layer's sources (not for use outside
// platform/dos).
#pragma once
#include <string_view>

// ASCII comparison without regard to case (no locale).
bool DosEqualNoCase(std::string_view a, std::string_view b);

// The run-time error number for a failed host call's errno; fallback is the
// number used when errno says nothing more specific.
int DosErrorFromErrno(int err, int fallback);
