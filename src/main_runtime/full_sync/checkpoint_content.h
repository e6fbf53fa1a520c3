#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "main_runtime/full_sync/grouped_checkpoint.h"
#include "protocol/core/json.h"

namespace tovera {

// A staged checkpoint read back: the credit and loyalty rows in page order,
// for their snapshots, and every other dataset grouped by record key.
struct CheckpointContent {
    std::map<std::string, std::vector<Json>, std::less<>> credit;
    GroupedCheckpoint grouped;
};

}  // namespace tovera
