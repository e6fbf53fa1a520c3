/*
 * Checks that a branch's loyalty settings come from its stored snapshot, and that a snapshot which
 * is missing or cannot be read gives one fixed set of fallback values. Each test stores a
 * document, or none, and reads it back through a storage transaction.
 */
#include "main_runtime/loyalty/loyalty_settings.h"

#include <gtest/gtest.h>

#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

Json settingsJson() {
    return {{"enabled", true},          {"medicines_allowed", true}, {"earn_amount", "50.0000"},
            {"point_value", "0.5000"}, {"min_points", "-3"},        {"expiry_months", 6}};
}

// The rest of the snapshot stays well formed, so a fallback result can only be caused by the
// settings passed in.
Json snapshotWith(const Json& settings) {
    return {{"type", "LOYALTY_SNAPSHOT"}, {"schema_version", "1"}, {"fingerprint", std::string(64, 'a')},
            {"as_of", "2025-03-01T00:00:00Z"}, {"settings", settings}, {"payment_method", nullptr},
            {"customers", Json::array()}};
}

class LoyaltySettingsTest : public SeededMainTest {
protected:
    LoyaltySnapshot::Settings stored() {
        return runTask(storage_->read([](StorageTransaction& transaction) {
            return loyaltySettingsOf(transaction.connection(), SeededMainDatabase::scope().branchId());
        }));
    }
};

TEST_F(LoyaltySettingsTest, ReadsTheStoredSnapshotsSettings) {
    putDocument("MAIN_LOYALTY_SNAPSHOT", sample::kBranchId, snapshotWith(settingsJson()));
    const LoyaltySnapshot::Settings settings = stored();
    EXPECT_TRUE(settings.enabled);
    EXPECT_TRUE(settings.medicinesAllowed);
    EXPECT_EQ(settings.earnAmount, Money("50.0000").units());
    EXPECT_EQ(settings.pointValue, Money("0.5000").units());
    // A negative minimum is kept as stored: the reader checks that the text is an integer, not its
    // range.
    EXPECT_EQ(settings.minPoints, BigInteger(-3));
    EXPECT_EQ(settings.expiryMonths, 6);
}

TEST_F(LoyaltySettingsTest, UnreadableOrMissingSnapshotsGiveTheUnknownSettings) {
    const auto unknown = [](const LoyaltySnapshot::Settings& settings) {
        EXPECT_FALSE(settings.enabled);
        EXPECT_FALSE(settings.medicinesAllowed);
        EXPECT_EQ(settings.earnAmount, Money("100.0000").units());
        EXPECT_EQ(settings.pointValue, Money("1.0000").units());
        EXPECT_EQ(settings.minPoints, BigInteger(10));
        EXPECT_EQ(settings.expiryMonths, 2);
    };
    // Nothing has been stored yet, so this is the missing snapshot.
    unknown(stored());

    const std::vector<std::pair<const char*, std::function<void(Json&)>>> faults = {
        {"switch as text", [](Json& s) { s["medicines_allowed"] = "true"; }},
        {"months as text", [](Json& s) { s["expiry_months"] = "6"; }},
        {"money with five decimals", [](Json& s) { s["earn_amount"] = "1.00001"; }},
        {"points not an integer", [](Json& s) { s["min_points"] = "1.5"; }},
        {"missing point value", [](Json& s) { s.erase("point_value"); }},
    };
    // Each fault spoils one field of a good copy, yet the fallback is expected for the whole set.
    // The enabled switch, for example, must read false although the stored value is true.
    for (const auto& [fault, mutate] : faults) {
        Json settings = settingsJson();
        mutate(settings);
        putDocument("MAIN_LOYALTY_SNAPSHOT", sample::kBranchId, snapshotWith(settings));
        // The expectations sit in a shared lambda, so a failure there would not show which fault
        // caused it without this trace.
        SCOPED_TRACE(fault);
        unknown(stored());
    }
}

}  // namespace
}  // namespace tovera::test
