/*
 * Checks managementPayoutRow with one valid row and a table of edits to it, each paired with the
 * refusal text it must cause, or "accepted" where the edited row is still good.
 */
#include "main_runtime/catalogue/management_payouts.h"

#include <gtest/gtest.h>

#include "protocol/mutation_table.h"

namespace tovera::test {
namespace {

// Both nullable keys, category_id and reason, are null here, so the base row already covers their
// empty form. The amount is a text, and the time has a blank separator, a fraction and an offset.
Json payout() {
    return Json{{"id", "A1B2C3D4-0000-4000-8000-000000000001"},
                {"branch_id", "b0000000-0000-4000-8000-000000000002"},
                {"user_id", "d0000000-0000-4000-8000-000000000004"},
                {"category_id", nullptr},
                {"user_name", "Owner"},
                {"amount", "150"},
                {"reason", nullptr},
                {"submitted_at", "2025-02-27 10:00:00.5+02:00"}};
}

TEST(ManagementPayoutRow, ReadsTheEightKeysInOrderOfTheirChecks) {
    // The row comes back as it went in: the upper-case id isn't lowered.
    EXPECT_EQ(managementPayoutRow(payout()), payout());
    // Each edit has to start from a fresh valid row, or the extra key of the first case would
    // spoil all later ones. A key that is missing is a shape error, even category_id, which may be
    // null. Amounts take up to 15 whole digits and four decimals: 999999999999999.9999 passes,
    // while 1000000000000000, 1.12345, -1 and the JSON number 5 are refused.
    expectRefusals(payout(), managementPayoutRow,
                   {
                       {"extra key", [](Json& row) { row["note"] = "x"; }, "Unknown management payout row shape"},
                       {"no category", [](Json& row) { row.erase("category_id"); },
                        "Unknown management payout row shape"},
                       {[](Json& row) { row["id"] = "a1b2c3d400004000800000000001"; }, "Expected UUID id"},
                       {[](Json& row) { row["user_id"] = 4; }, "Expected string user_id"},
                       {[](Json& row) { row["category_id"] = "x"; }, "Expected UUID category_id"},
                       {"category", [](Json& row) { row["category_id"] = "e0000000-0000-4000-8000-000000000005"; },
                        "accepted"},
                       {"one decimal", [](Json& row) { row["amount"] = "1.5"; }, "accepted"},
                       {"four decimals", [](Json& row) { row["amount"] = "999999999999999.9999"; }, "accepted"},
                       {"minus", [](Json& row) { row["amount"] = "-1"; }, "A management payout needs its amount"},
                       {"five decimals", [](Json& row) { row["amount"] = "1.12345"; },
                        "A management payout needs its amount"},
                       {"16 digits", [](Json& row) { row["amount"] = "1000000000000000"; },
                        "A management payout needs its amount"},
                       {"number", [](Json& row) { row["amount"] = 5; }, "A management payout needs its amount"},
                       {"user name", [](Json& row) { row["user_name"] = nullptr; }, "Invalid management payout row"},
                       {"reason", [](Json& row) { row["reason"] = 1; }, "Invalid management payout row"},
                       {"a date", [](Json& row) { row["submitted_at"] = "2025-02-27"; }, "accepted"},
                       {"not a date", [](Json& row) { row["submitted_at"] = "yesterday"; },
                        "Invalid management payout row"},
                   });
}

}  // namespace
}  // namespace tovera::test
