#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <set>

#include "main_runtime/full_sync/checkpoint_store.h"
#include "protocol/full_sync/checkpoint_context.h"
#include "protocol/full_sync/checkpoint_schemas.h"
#include "support/checkpoint_pages.h"

// A checkpoint that passes every installation check: this Main in its retail
// branch with a payment policy, one stock with two lots, orders, a product
// name and a loyalty snapshot with its block.
namespace tovera::test {

// Orders of the checkpoint that the killed installation child installs.
inline constexpr std::size_t kKilledInstallationOrders = 3000;

// Schemas of the datasets the installable checkpoint checks by schema.
CheckpointSchemas installationSchemas();

// Lot ids of checkpoint `n`: every checkpoint has lots of its own.
std::string installedLot(std::int64_t checkpoint, int lot);

// Checkpoint `n` of the context's store with `orders` orders, the first with
// this note and the others with a blank one. Its lots hold 3.5 and 2; its
// branch revision is 10 times `n`.
CheckpointPages installableCheckpoint(const CheckpointContext& context, std::int64_t n, std::size_t orders = 3,
                                      const std::string& firstNote = "");

// Adds a credit snapshot: its block and one customer account with this limit.
CheckpointPages& withCreditSnapshot(CheckpointPages& pages, const std::string& limit = "500");

// An order row of the installable checkpoint.
Json installedOrder(std::int64_t n, const std::string& note = "");

// Stages the manifest and every page but the missing ones; pages staged already stay.
void stagePages(CheckpointStore& store, const CheckpointContext& context, const CheckpointPages& pages,
                const std::set<int>& missing = {});

}  // namespace tovera::test
