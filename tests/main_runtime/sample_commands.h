#pragma once

#include <cstdint>
#include <string>

#include "main_runtime/write/branch_writer.h"

// Commands for the write-path tests, the crash child and the benchmark.
namespace tovera::test {

// The n-th identifier of a test, as UUID text.
std::string testUuid(std::int64_t n);

// A command of the given type for request n; its operation id is the
// identifier 100000 + n.
MainCommitIntent commandIntent(const std::string& type, const std::string& version, std::int64_t request,
                               const std::string& actor = "MAIN_ORDER/test");
// Writes `documents` evidence documents; its payload names the operation and
// its result the local sequence.
CommitBody evidenceBody(int documents = 3);

}  // namespace tovera::test
