#pragma once

#include <string>

#include "main_runtime/runtime/runtime_fixture.h"
#include "support/seeded_main_database.h"

namespace tovera::test {

// The Main of the runtime fixture carrying a seeded catalogue and its lots
// under its own scope, with payments under the installed policy and no
// payment terminal.
class SellingRuntimeTest : public MainRuntimeTest {
protected:
    void SetUp() override { SetUp(SeededMainDatabase()); }
    void SetUp(const SeededMainDatabase& seed);

    // The seed's text with its store identifiers replaced by the fixture's.
    std::string inScope(std::string text) const;
};

}  // namespace tovera::test
