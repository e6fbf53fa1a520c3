#pragma once

#include <chrono>
#include <string>

#include "main_runtime/storage/main_storage.h"

// Finished counter sales written straight into a Main database as the write
// path leaves them, for the benchmarks over a long history.
namespace tovera::bench {

// Long bulk jobs run far longer than the test runner's default bound.
inline constexpr std::chrono::minutes kLongJob{30};

// Writes sales 1 to `sales`, each with its order document and its four
// commands (open, approval, payment, closure) answered APPLIED, and sets the
// last local sequence to the last command's; answers that sequence. The
// caller installs a checkpoint incorporating it.
std::string writeFinishedSales(MainStorage& storage, int sales);

}  // namespace tovera::bench
