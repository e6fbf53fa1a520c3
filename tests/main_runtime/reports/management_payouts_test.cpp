/*
 * Exercises the two steps that gather management payouts: fullSyncPayouts, which reads the
 * installed rows from storage, and knownPayouts, which merges stored payouts over such a list. The
 * payout builder makes the rows for both, and idsOf flattens a result to id and amount, so one
 * vector comparison covers order and content. The merge test works on plain lists and needs no
 * database.
 */
#include "main_runtime/reports/management_payouts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

// Amounts are text. A test that must tell two versions of one id apart passes another amount, as
// 12.50 against the default 10.00.
Json payout(const std::string& id, const std::string& submittedAt, const char* amount = "10.00") {
    return Json{{"id", id},           {"branch_id", sample::kBranchId}, {"user_id", countedId(0x50, 1)},
                {"category_id", nullptr}, {"user_name", "Owner"},       {"amount", amount},
                {"reason", nullptr},      {"submitted_at", submittedAt}};
}

std::vector<std::string> idsOf(const std::vector<Json>& rows) {
    std::vector<std::string> ids;
    for (const Json& row : rows) ids.push_back(row.at("id").get<std::string>() + " " + row.at("amount").get<std::string>());
    return ids;
}

class FullSyncPayoutsTest : public SeededMainTest {};

TEST_F(FullSyncPayoutsTest, ReadsTheInstalledRowsBySubmittedAtText) {
    // Seeded as 1, 2, 3 and expected as 2, 3, 1, so neither insertion order nor id order would
    // pass.
    seed.with("pos.management_payouts", payout(countedId(0x51, 1), "2025-03-01T10:00:00+02:00"))
        .with("pos.management_payouts", payout(countedId(0x51, 2), "2025-03-01 07:30:00Z"))
        .with("pos.management_payouts", payout(countedId(0x51, 3), "2025-03-01T09:00:00Z"));
    install();
    // By text, not by time: 10:00+02:00 is 08:00 UTC, yet it sorts after 09:00Z.
    EXPECT_EQ(idsOf(runTask(fullSyncPayouts(*storage_))),
              (std::vector<std::string>{countedId(0x51, 2) + " 10.00", countedId(0x51, 3) + " 10.00",
                                        countedId(0x51, 1) + " 10.00"}));
}

TEST_F(FullSyncPayoutsTest, ARowThatIsNoObjectFailsTheRead) {
    install();
    // The stored JSON is an array. One such row fails the whole read instead of being skipped.
    installRow("pos.management_payouts", Json::array({1}), "[\"x\"]");
    EXPECT_THROW(runTask(fullSyncPayouts(*storage_)), FormatException);
}

TEST(KnownPayoutsTest, AStoredPayoutReplacesTheCheckpointsInPlaceIgnoringLetterCase) {
    const std::string first = "a1b2c3d4-0000-4000-8000-000000000001";
    const std::vector<Json> fullSync = {payout(first, "2025-03-01T08:00:00Z"),
                                        payout(countedId(0x51, 2), "2025-03-01T09:00:00Z")};
    // Payout 3 comes first here yet ends last: it matches no checkpoint row, so it is appended.
    // The upper-case id matches row 0 and takes over that position with its own spelling and
    // amount.
    const std::vector<Json> stored = {payout(countedId(0x51, 3), "2025-03-01T10:00:00Z"),
                                      payout("A1B2C3D4-0000-4000-8000-000000000001", "2025-03-01T08:00:00Z", "12.50")};
    EXPECT_EQ(idsOf(knownPayouts(stored, fullSync)),
              (std::vector<std::string>{"A1B2C3D4-0000-4000-8000-000000000001 12.50", countedId(0x51, 2) + " 10.00",
                                        countedId(0x51, 3) + " 10.00"}));
    EXPECT_TRUE(knownPayouts({}, {}).empty());
}

}  // namespace
}  // namespace tovera::test
