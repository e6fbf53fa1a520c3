#pragma once

#include "protocol/core/json.h"

namespace tovera {

// One "pos.management_payouts" row, checked and returned unchanged: exactly
// id, branch_id, user_id, category_id, user_name, amount, reason and
// submitted_at. Fails with "Unknown management payout row shape",
// "Expected string <key>", "Expected UUID <key>", "A management payout needs
// its amount" or "Invalid management payout row".
const Json& managementPayoutRow(const Json& row);

}  // namespace tovera
