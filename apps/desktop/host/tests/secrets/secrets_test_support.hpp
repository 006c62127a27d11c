#pragma once
// Shared by the secrets tests: a temporary folder and the guard that keeps keyring tests off the
// user's own Secret Service or Credential Manager.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/temp_files.hpp"

namespace corvane::secrets::testing {

using corvane::testing::read_file;
using corvane::testing::write_file;

class TempFolder : public corvane::testing::TempFolder {
public:
    TempFolder() : corvane::testing::TempFolder("corvane-secrets-") {}
};

// with-keyring.sh sets this (and scripts/test-windows, whose Wine prefix has a Credential Manager of
// its own); without it the tests would write into the user's real keyring.
#define CORVANE_REQUIRE_PRIVATE_KEYRING()                                                                 \
    do {                                                                                                  \
        if (!std::getenv("CORVANE_PRIVATE_KEYRING"))                                                      \
            GTEST_SKIP() << "run under apps/desktop/host/tests/with-keyring.sh (private Secret Service)"; \
    } while (0)

}  // namespace corvane::secrets::testing
