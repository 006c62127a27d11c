#pragma once
// Shared by the engine tests: temporary folders and file helpers.
#include "support/temp_files.hpp"

namespace corvane::engine::testing {

using corvane::testing::read_file;
using corvane::testing::write_file;

class TempFolder : public corvane::testing::TempFolder {
public:
    TempFolder() : corvane::testing::TempFolder("corvane-engine-") {}
};

}  // namespace corvane::engine::testing
