#pragma once
// What the platform tests expect that differs between platforms by design, in one place.
#include <cstdlib>
#include <string>

namespace corvane::testing {

#ifdef _WIN32
/// A killed child ends with exit code 1 (TerminateProcess).
inline constexpr int kKilledExitCode = 1;
inline void set_env(const char* name, const char* value) { ::_putenv_s(name, value); }
#else
/// A killed child ends by SIGKILL, reported as 128 + 9.
inline constexpr int kKilledExitCode = 128 + 9;
inline void set_env(const char* name, const char* value) { ::setenv(name, value, 1); }
#endif

}  // namespace corvane::testing
