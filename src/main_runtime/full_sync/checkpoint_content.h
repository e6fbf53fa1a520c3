#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "main_runtime/full_sync/grouped_checkpoint.h"
#include "protocol/core/json.h"

namespace tovera {

// What an installation keeps of a staged checkpoint while it writes the rows:
// the credit and loyalty rows in page order, for their snapshots, and the
// datasets the content checks read, grouped by record key.
struct CheckpointContent {
    std::map<std::string, std::vector<Json>, std::less<>> credit;
    GroupedCheckpoint grouped;
};

}  // namespace tovera
