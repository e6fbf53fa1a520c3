#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "main_runtime/storage/main_storage.h"
#include "protocol/full_sync/checkpoint_context.h"
#include "protocol/full_sync/checkpoint_schemas.h"
#include "support/checkpoint_pages.h"

// A small checkpoint of one store for the staging tests, the killed staging
// child and the benchmark.
namespace tovera::test {

// Orders of the checkpoint that the killed staging child stages.
inline constexpr std::size_t kKilledStagingOrders = 3000;

// Schemas of the two datasets the fixture checks by schema: identity.branches and pos.orders.
CheckpointSchemas stagingSchemas();

// The capture request of checkpoint `n` of the store, in the session of activeMainLogin.
CheckpointContext stagingContext(const MainStoreScope& scope, std::int64_t n = 1, int retryCount = 0);

// `n`-th order row of the store.
Json orderRow(std::int64_t n);

// The store's branch row, `orders` order rows and one page of each dataset
// with a reader of its own, of credit and of loyalty (with their blocks).
CheckpointPages stagingCheckpoint(const CheckpointContext& context, std::size_t orders = 1000);

// The staged page texts of a checkpoint by page number.
std::map<int, std::string> stagedPageTexts(MainStorage& storage, const std::string& checkpointId);

}  // namespace tovera::test
