#pragma once

#include <string>

#include "support/sample_ids.h"

// The branch and feed position the fuzz target reads feed pages for; the seed
// corpus writes its pages for the same, so that they decode whole.
namespace tovera::fuzz {

inline const std::string& kFeedBranch = test::sample::kBranch;
inline constexpr const char* kFeedSince = "4";

}  // namespace tovera::fuzz
