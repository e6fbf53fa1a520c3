/*
 * Checks that credit and loyalty snapshots survive storage in a migrated database, and what is
 * offered from them afterwards. A directive in JSON is parsed by fromDirective, written for one
 * branch, and read back for comparison. Several tests then put a damaged document under the same
 * kind and branch, which must read as no snapshot at all. The payment method tests skip storage
 * and work straight from a parsed snapshot.
 */
#include "main_runtime/credit/credit_snapshot.h"

#include <gtest/gtest.h>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/loyalty/loyalty_settings.h"
#include "main_runtime/loyalty/loyalty_snapshot.h"
#include "main_runtime/migrated_database.h"

namespace tovera {
namespace {

const std::string kBranch = "b0000000-0000-4000-8000-000000000002";
const std::string kOnAccount = "6f1c1f7e-7c53-4c43-9a3d-1d6a1d2f0b11";
// Sixty-four characters, the same length as the fingerprint in the other snapshot directives of
// these tests.
const std::string kFingerprint(64, 'a');

// Both methods carry the same id, so only system_key tells them apart. The argument changes the
// status of the ON_ACCOUNT method alone; POINTS stays active.
Json creditDirective(const char* onAccountStatus = "ACTIVE") {
    return {{"type", "CREDIT_SNAPSHOT"},
            {"schema_version", "1"},
            {"fingerprint", kFingerprint},
            {"as_of", "2026-03-01T08:00:00Z"},
            {"basis", {{"synced", "08:00"}}},
            {"payment_methods",
             {{{"id", kOnAccount}, {"display_name", "On account"}, {"status", onAccountStatus},
               {"system_key", "ON_ACCOUNT"}},
              {{"id", kOnAccount}, {"display_name", "Points"}, {"status", "ACTIVE"}, {"system_key", "POINTS"}}}},
            {"customers", Json::array()},
            {"companies", Json::array()},
            {"products", Json::array()}};
}

// The settings differ from the defaults in each field the tests compare after storing, so a read
// that silently fell back to defaults would be noticed.
Json loyaltyDirective(bool enabled, const char* methodStatus) {
    return {{"type", "LOYALTY_SNAPSHOT"},
            {"schema_version", "1"},
            {"fingerprint", kFingerprint},
            {"as_of", "2026-03-01T08:00:00Z"},
            {"settings",
             {{"enabled", enabled}, {"earn_amount", "10.0000"}, {"point_value", "0.5000"}, {"min_points", "5"},
              {"expiry_months", 6}, {"medicines_allowed", true}}},
            {"payment_method", {{"id", kOnAccount}, {"display_name", "Points"}, {"status", methodStatus}}},
            {"customers", Json::array()}};
}

class StoredSnapshots : public test::MigratedDatabaseTest {};

TEST_F(StoredSnapshots, CreditSnapshotIsStoredWholeAndReadBack) {
    EXPECT_FALSE(readCreditSnapshot(db_, kBranch));
    // The mark is added before writing, to prove that applied operations are stored together with
    // the directive. Losing them would lose track of what the snapshot already includes.
    const CreditSnapshot snapshot = CreditSnapshot::fromDirective(creditDirective()).marked({"op-1"});
    writeCreditSnapshot(db_, kBranch, snapshot);
    const std::optional<CreditSnapshot> read = readCreditSnapshot(db_, kBranch);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->toJson(), snapshot.toJson());
    EXPECT_EQ(read->appliedMarks(), (std::set<std::string>{"op-1"}));

    // The same kind and branch are written again, so these texts take the place of the good
    // snapshot. The first has the right type but lacks the other fields; the second is valid JSON
    // but not an object. Neither may throw.
    LocalDocuments(db_).put("MAIN_CREDIT_SNAPSHOT", kBranch, R"({"type":"CREDIT_SNAPSHOT"})");
    EXPECT_FALSE(readCreditSnapshot(db_, kBranch));
    LocalDocuments(db_).put("MAIN_CREDIT_SNAPSHOT", kBranch, "[]");
    EXPECT_FALSE(readCreditSnapshot(db_, kBranch));
}

TEST_F(StoredSnapshots, OnlyAnActiveCreditMethodIsOffered) {
    const auto method = creditPaymentMethod(CreditSnapshot::fromDirective(creditDirective()), "ON_ACCOUNT");
    ASSERT_TRUE(method);
    // The directive gives only id, name, status and system key. The kind and gives_change are
    // filled in by creditPaymentMethod, and the status is not carried over.
    EXPECT_EQ(method->toJson().dump(), R"({"id":")" + kOnAccount +
                                           R"(","name":"On account","kind":"DEFERRED_COLLECTION",)"
                                           R"("gives_change":false,"system_key":"ON_ACCOUNT"})");
    EXPECT_FALSE(creditPaymentMethod(CreditSnapshot::fromDirective(creditDirective("STOPPED")), "ON_ACCOUNT"));
    // POINTS is active in this very snapshot and still refused, so being listed is not enough.
    // INSURANCE is refused because the directive has no such method.
    EXPECT_FALSE(creditPaymentMethod(CreditSnapshot::fromDirective(creditDirective()), "POINTS"));
    EXPECT_FALSE(creditPaymentMethod(CreditSnapshot::fromDirective(creditDirective()), "INSURANCE"));
}

TEST_F(StoredSnapshots, LoyaltySettingsComeFromTheStoredSnapshotOnly) {
    // Nothing is stored yet, so these are the defaults: the programme is off, and the remaining
    // fields still hold usable values.
    const LoyaltySnapshot::Settings none = loyaltySettingsOf(db_, kBranch);
    EXPECT_FALSE(none.enabled);
    EXPECT_EQ(moneyText(none.earnAmount), "100.0000");
    EXPECT_EQ(moneyText(none.pointValue), "1.0000");
    EXPECT_EQ(none.minPoints, 10);
    EXPECT_EQ(none.expiryMonths, 2);
    EXPECT_FALSE(none.medicinesAllowed);

    const LoyaltySnapshot snapshot = LoyaltySnapshot::fromDirective(loyaltyDirective(true, "ACTIVE"));
    writeLoyaltySnapshot(db_, kBranch, snapshot);
    EXPECT_EQ(readLoyaltySnapshot(db_, kBranch)->toJson(), snapshot.toJson());
    EXPECT_TRUE(loyaltySettingsOf(db_, kBranch).medicinesAllowed);
    EXPECT_EQ(loyaltySettingsOf(db_, kBranch).minPoints, 5);

    Json invalid = loyaltyDirective(true, "ACTIVE");
    // A text where a boolean belongs makes the whole snapshot unreadable. The settings then return
    // to the defaults, so medicinesAllowed is false although the stored JSON says true.
    invalid["settings"]["enabled"] = "yes";
    LocalDocuments(db_).put("MAIN_LOYALTY_SNAPSHOT", kBranch, invalid.dump());
    EXPECT_FALSE(readLoyaltySnapshot(db_, kBranch));
    EXPECT_FALSE(loyaltySettingsOf(db_, kBranch).medicinesAllowed);
}

TEST_F(StoredSnapshots, PointsAreOfferedOnlyByAnActiveMethodOfAnEnabledProgramme) {
    // The directive holds neither a kind nor a system key for its method, so both come from
    // pointsMethod. The two refusals below each break one condition while the other still holds.
    const auto offered = pointsMethod(LoyaltySnapshot::fromDirective(loyaltyDirective(true, "ACTIVE")));
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->kind(), "IMMEDIATE_DISBURSEMENT");
    EXPECT_EQ(offered->systemKey(), "POINTS");
    EXPECT_FALSE(offered->givesChange());
    EXPECT_FALSE(pointsMethod(LoyaltySnapshot::fromDirective(loyaltyDirective(false, "ACTIVE"))));
    EXPECT_FALSE(pointsMethod(LoyaltySnapshot::fromDirective(loyaltyDirective(true, "STOPPED"))));
}

}  // namespace
}  // namespace tovera
