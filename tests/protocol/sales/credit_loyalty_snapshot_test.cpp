/*
 * Tests the credit and loyalty snapshots, which can be built from a directive, from their own
 * stored JSON or from a checkpoint block with dataset rows. Two directive builders give valid
 * input holding deliberate oddities, such as the same customer twice in different letter case. The
 * fault tables copy that input, break one thing and compare the refusal text. The checkpoint
 * builders reuse the same directives, so the result of fromCheckpoint can be compared with that of
 * fromDirective. Applied marks are optional and come from the directive or from marked(), not from
 * a checkpoint.
 */
#include <gtest/gtest.h>

#include "protocol/core/text.h"
#include "protocol/sales/credit_snapshot.h"
#include "protocol/sales/loyalty_snapshot.h"
#include "support/refusal.h"
#include "support/sample_ids.h"

namespace tovera {
namespace {

using test::formatRefusal;
using test::NamedMutation;
namespace sample = test::sample;

// Letter case matters: 64 lower-case characters pass, while the same length of 'F' is refused in
// the tests below.
const std::string kFingerprint(64, 'f');
// Upper case on purpose, so that the tests can show ids being brought to lower case before they
// are compared.
const std::string kUpperCustomer = "A0000000-0000-4000-8000-00000000000C";

// The upper-case customer and its lower-case twin are one account, with another customer between
// them to make the order visible. The CASH method has an id that is no UUID, and the applied marks
// mix upper-case text with a number. Dropping any of these would leave a rule in the tests below
// unproved.
Json creditDirective() {
    return {{"type", "CREDIT_SNAPSHOT"},
            {"schema_version", "1"},
            {"fingerprint", kFingerprint},
            {"as_of", "2024-05-01T10:00:00Z"},
            {"basis", {{"synced", "10:00"}}},
            {"payment_methods",
             {{{"id", sample::kOther}, {"display_name", "On account"}, {"status", "ACTIVE"}, {"system_key", "ON_ACCOUNT"}},
              {{"id", "not-checked"}, {"display_name", "Cash"}, {"status", "ACTIVE"}, {"system_key", "CASH"}}}},
            {"customers",
             {{{"customer_id", kUpperCustomer}, {"credit_limit", "500"}, {"balance", "20.5"}},
              {{"customer_id", sample::kUserId}, {"credit_limit", "1"}, {"balance", "0"}},
              {{"customer_id", lowerAscii(kUpperCustomer)}, {"credit_limit", "600"}, {"balance", "30"}}}},
            {"companies",
             {{{"id", sample::kPharmacyId}, {"name_en", "Care"}, {"discount_percent", "12.5"},
               {"approval_required", true}, {"charges_market_price", false}, {"status", "STOPPED"}}}},
            {"products", {{{"product_id", sample::kBranchId}, {"latest_market_price", "7.25"}}}},
            {"main_applied_before", {"AB", 5}},
            {"main_applied_exact", true}};
}

// Both customer rows name the same customer. The second has the text "yes" for active and no
// last_purchase_on, so the test can tell whether a later row replaces the earlier one whole or is
// merged into it.
Json loyaltyDirective() {
    return {{"type", "LOYALTY_SNAPSHOT"},
            {"schema_version", "1"},
            {"fingerprint", kFingerprint},
            {"as_of", "2024-05-01T10:00:00+02:00"},
            {"settings",
             {{"enabled", true}, {"earn_amount", "100.0000"}, {"point_value", "1.0000"}, {"min_points", "10"},
              {"expiry_months", 2}, {"medicines_allowed", false}}},
            {"payment_method", {{"id", sample::kOther}, {"display_name", "Points"}, {"status", "ACTIVE"}}},
            {"customers",
             {{{"customer_id", kUpperCustomer}, {"active", true}, {"balance", "-3"}, {"last_purchase_on", nullptr}},
              {{"customer_id", lowerAscii(kUpperCustomer)}, {"active", "yes"}, {"balance", "40"},
               {"expires_on", "2024-07-01"}}}}};
}

TEST(CreditSnapshot, ReadsTheDirectiveKeepingOrderAndLastFigures) {
    const CreditSnapshot snapshot = CreditSnapshot::fromDirective(creditDirective());
    EXPECT_EQ(snapshot.synced(), "10:00");
    // The CASH method is left out, and its malformed id does not stop the read.
    ASSERT_EQ(snapshot.paymentMethods().size(), 1u);
    EXPECT_EQ(snapshot.paymentMethods()[0].systemKey, "ON_ACCOUNT");
    // Three rows give two accounts, since the first and third ids differ just in letter case.
    ASSERT_EQ(snapshot.accounts().size(), 2u);
    // The account keeps the place of its first row but takes the figures of its last: limit 600
    // and balance 30, not 500 and 20.5. In units of a ten-thousandth, 600 becomes 6000000.
    EXPECT_EQ(snapshot.accounts()[0].first, lowerAscii(kUpperCustomer));
    EXPECT_EQ(snapshot.accounts()[0].second.limit, BigInteger(6000000));
    EXPECT_EQ(snapshot.accounts()[0].second.balance, BigInteger(300000));
    // A stopped company stays in the list and is marked inactive.
    EXPECT_FALSE(snapshot.companies()[0].active);
    EXPECT_EQ(snapshot.marketPrices()[0].second, BigInteger(72500));
    // Marks are brought to lower-case text, so "AB" becomes "ab" and the number 5 becomes "5".
    EXPECT_EQ(snapshot.appliedMarks(), (std::set<std::string>{"ab", "5"}));
    EXPECT_TRUE(snapshot.exact());
}

TEST(CreditSnapshot, RefusesWhatTheDirectiveGetsWrong) {
    // Each entry holds a label, a change to a good directive and the expected outcome. Spaces
    // around a percent are allowed, while "-1" gets the range message. The long percent lies
    // between 0 and 100 in value, yet it has over two million decimals (1 << 21) and is refused
    // for its length.
    const std::vector<NamedMutation> faults = {
        {"schema number", [](Json& d) { d["schema_version"] = 1; }, "Unsupported credit snapshot"},
        {"type", [](Json& d) { d["type"] = "LOYALTY_SNAPSHOT"; }, "Unsupported credit snapshot"},
        {"basis", [](Json& d) { d["basis"] = "x"; }, "Expected object basis"},
        {"customers", [](Json& d) { d["customers"] = {1}; }, "customers must be a list of objects"},
        {"fingerprint", [](Json& d) { d["fingerprint"] = std::string(64, 'F'); }, "Credit snapshot fingerprint required"},
        {"as of", [](Json& d) { d["as_of"] = "yesterday"; }, "Invalid date format"},
        {"customer id", [](Json& d) { d["customers"][0]["customer_id"] = "c-1"; }, "Expected UUID customer_id"},
        {"percent", [](Json& d) { d["companies"][0]["discount_percent"] = "101"; }, "discount_percent must be 0 to 100"},
        {"spaced percent", [](Json& d) { d["companies"][0]["discount_percent"] = " 12.5 "; }, "accepted"},
        {"signed percent", [](Json& d) { d["companies"][0]["discount_percent"] = "-1"; },
         "discount_percent must be 0 to 100"},
        {"switch", [](Json& d) { d["companies"][0]["approval_required"] = "yes"; },
         "Company switches must be true or false"},
        {"price", [](Json& d) { d["products"][0]["latest_market_price"] = 7; }, "Expected string latest_market_price"},
        {"percent of millions of digits",
         [](Json& d) { d["companies"][0]["discount_percent"] = "0." + std::string(1 << 21, '0') + "1"; },
         "Too many digits in a number"},
    };
    for (const NamedMutation& fault : faults) {
        Json directive = creditDirective();
        fault.mutate(directive);
        // The label is printed on failure, since the entries share this one line.
        EXPECT_EQ(formatRefusal([&] { CreditSnapshot::fromDirective(directive); }), fault.expected) << fault.fault;
    }
}

TEST(LoyaltySnapshot, ReadsTheDirectiveWithItsSettingsMethodAndBalances) {
    const LoyaltySnapshot snapshot = LoyaltySnapshot::fromDirective(loyaltyDirective());
    // The earn amount is money, so 100.0000 becomes 1000000 units. The minimum points are a plain
    // whole number and stay 10.
    EXPECT_EQ(snapshot.settings().earnAmount, BigInteger(1000000));
    EXPECT_EQ(snapshot.settings().minPoints, BigInteger(10));
    ASSERT_TRUE(snapshot.paymentMethod());
    EXPECT_TRUE(snapshot.paymentMethod()->active);
    ASSERT_EQ(snapshot.balances().size(), 1u);
    // The row that counts has the text "yes", and that does not make a customer active. The true
    // of the earlier row is not carried over.
    EXPECT_FALSE(snapshot.balances()[0].second.active);
    // Points are not scaled: "40" reads as 40, and it replaces the -3 of the first row.
    EXPECT_EQ(snapshot.balances()[0].second.balance, BigInteger(40));
    EXPECT_EQ(snapshot.balances()[0].second.expiresOn, "2024-07-01");
    // Without main_applied_before there are no marks at all, which is a different state from an
    // empty set.
    EXPECT_FALSE(snapshot.appliedMarks());
    EXPECT_FALSE(snapshot.exact());
}

TEST(LoyaltySnapshot, RefusesWhatTheDirectiveGetsWrong) {
    // Months must be a JSON integer, so 2.0 is refused although its value is whole. The numeric
    // balance sits in the first customer row, which a later row replaces, so rows are checked even
    // when their figures are not kept. A payment method that is no object is accepted, whereas an
    // object with a bad id is refused.
    const std::vector<NamedMutation> faults = {
        {"schema number", [](Json& d) { d["schema_version"] = 1; }, "Unsupported loyalty snapshot"},
        {"settings", [](Json& d) { d["settings"] = nullptr; }, "Expected object settings"},
        {"fingerprint", [](Json& d) { d["fingerprint"] = "abc"; }, "Loyalty snapshot fingerprint required"},
        {"months", [](Json& d) { d["settings"]["expiry_months"] = 2.0; }, "Loyalty settings are not valid"},
        {"min points", [](Json& d) { d["settings"]["min_points"] = "1.5"; }, "Invalid integer text"},
        {"min points of millions of digits", [](Json& d) { d["settings"]["min_points"] = std::string(1 << 22, '7'); },
         "Too many digits in a number"},
        {"method id", [](Json& d) { d["payment_method"]["id"] = "m"; }, "Expected UUID id"},
        {"balance", [](Json& d) { d["customers"][0]["balance"] = 3; }, "Expected string balance"},
        {"no method", [](Json& d) { d["payment_method"] = 4; }, "accepted"},
    };
    for (const NamedMutation& fault : faults) {
        Json directive = loyaltyDirective();
        fault.mutate(directive);
        EXPECT_EQ(formatRefusal([&] { LoyaltySnapshot::fromDirective(directive); }), fault.expected) << fault.fault;
    }
    Json typed = loyaltyDirective();
    typed["customers"][0]["expires_on"] = 5;
    // A wrongly typed expires_on raises a TypeError, so it is checked by exception type here and
    // not by message in the table above.
    EXPECT_THROW(LoyaltySnapshot::fromDirective(typed), TypeError);
}

TEST(CreditSnapshot, WritesTheStoredFormAndReadsItBack) {
    const CreditSnapshot snapshot = CreditSnapshot::fromDirective(creditDirective());
    const Json written = snapshot.toJson();
    // The text pins what writing changes. Amounts gain four decimals, the percent stays "12.5",
    // the missing Arabic name becomes an empty string, each customer row repeats the snapshot's
    // as_of, and the marks come out sorted. The dropped CASH method and the first figures of the
    // repeated customer do not reappear.
    EXPECT_EQ(written.dump(),
              R"({"type":"CREDIT_SNAPSHOT","schema_version":"1","fingerprint":")" + kFingerprint +
                  R"(","as_of":"2024-05-01T10:00:00Z","basis":{"synced":"10:00"},"payment_methods":[{"id":")" +
                  sample::kOther +
                  R"(","system_key":"ON_ACCOUNT","display_name":"On account","status":"ACTIVE"}],"customers":[)"
                  R"({"customer_id":")" + lowerAscii(kUpperCustomer) +
                  R"(","credit_limit":"600.0000","balance":"30.0000","as_of":"2024-05-01T10:00:00Z"},)"
                  R"({"customer_id":")" + sample::kUserId +
                  R"(","credit_limit":"1.0000","balance":"0.0000","as_of":"2024-05-01T10:00:00Z"}],"companies":[)"
                  R"({"id":")" + sample::kPharmacyId +
                  R"(","name_en":"Care","name_ar":"","approval_required":true,"discount_percent":"12.5",)"
                  R"("charges_market_price":false,"status":"STOPPED"}],"products":[{"product_id":")" +
                  sample::kBranchId + R"(","latest_market_price":"7.2500"}],"main_applied_before":["5","ab"],)"
                  R"("main_applied_exact":true})");
    // The stored form is itself a valid directive, and reading it a second time changes nothing
    // more.
    EXPECT_EQ(CreditSnapshot::fromDirective(written).toJson(), written);

    // New marks replace the old ones and do not join them. Exactness is not carried over either:
    // marked() without its second argument leaves main_applied_exact out, although the snapshot it
    // starts from was exact.
    const Json remarked = snapshot.marked({"c", "a"}).toJson();
    EXPECT_EQ(remarked["main_applied_before"], Json::array({"a", "c"}));
    EXPECT_FALSE(remarked.contains("main_applied_exact"));
    Json unmarked = creditDirective();
    // The directive still says main_applied_exact is true, but without marks the flag is not
    // written.
    unmarked.erase("main_applied_before");
    EXPECT_FALSE(CreditSnapshot::fromDirective(unmarked).toJson().contains("main_applied_exact"));
}

TEST(CreditSnapshot, SyncedTimeIsTheFirstClockTime) {
    // A clock time is one or two digits, a colon and two digits. In "at 123:45" the search cannot
    // match "12" because a 3 follows instead of a colon, so it moves on and finds "23:45". "1:5"
    // lacks the second minute digit, so the whole text comes back unchanged, as it does for
    // "yesterday" and for empty text.
    for (const auto& [synced, time] : std::vector<std::pair<std::string, std::string>>{
             {"Synced at 09:05 today", "09:05"}, {"9:05 and 10:30", "9:05"}, {"at 123:45", "23:45"},
             {"yesterday", "yesterday"}, {"", ""}, {"1:5", "1:5"}}) {
        Json directive = creditDirective();
        directive["basis"]["synced"] = synced;
        EXPECT_EQ(CreditSnapshot::fromDirective(directive).syncedTime(), time) << synced;
    }
}

TEST(LoyaltySnapshot, WritesTheStoredFormAndReadsItBack) {
    Json directive = loyaltyDirective();
    // Given out of order and in mixed case, so the written ["a","b"] shows both the lower-casing
    // and the sorting.
    directive["main_applied_before"] = {"B", "a"};
    const LoyaltySnapshot snapshot = LoyaltySnapshot::fromDirective(directive);
    const Json written = snapshot.toJson();
    // No main_applied_exact is written although marks are present, because the flag was not given.
    // The null last_purchase_on belongs to the later customer row, which lacks that key.
    EXPECT_EQ(written.dump(),
              R"({"type":"LOYALTY_SNAPSHOT","schema_version":"1","fingerprint":")" + kFingerprint +
                  R"(","as_of":"2024-05-01T10:00:00+02:00","settings":{"enabled":true,"earn_amount":"100.0000",)"
                  R"("point_value":"1.0000","min_points":"10","expiry_months":2,"medicines_allowed":false},)"
                  R"("payment_method":{"id":")" + sample::kOther +
                  R"(","display_name":"Points","status":"ACTIVE"},"customers":[{"customer_id":")" +
                  lowerAscii(kUpperCustomer) +
                  R"(","active":false,"balance":"40","last_purchase_on":null,"expires_on":"2024-07-01"}],)"
                  R"("main_applied_before":["a","b"]})");
    EXPECT_EQ(LoyaltySnapshot::fromDirective(written).toJson(), written);
    // An empty set of marks may still be exact, and the flag is then written.
    EXPECT_EQ(snapshot.marked({}, true).toJson()["main_applied_exact"], true);

    // The lookup accepts an upper-case id although the stored one is in lower case.
    EXPECT_EQ(snapshot.customer(kUpperCustomer).balance, 40);
    // A customer who is not listed counts as active with no points and no expiry. That differs
    // from a listed row, where a value such as "yes" reads as inactive.
    const LoyaltySnapshot::Balance unlisted = snapshot.customer(sample::kUserId);
    EXPECT_TRUE(unlisted.active);
    EXPECT_EQ(unlisted.balance, 0);
    EXPECT_FALSE(unlisted.expiresOn);
}

// The checkpoint form of a directive: its head in the manifest's block, its lists as dataset rows.
Json checkpointBlock(const Json& directive) {
    Json block{{"schema_version", "1"}, {"fingerprint", directive["fingerprint"]}, {"as_of", directive["as_of"]}};
    // The loyalty directive has no basis, and reading a missing key from a const Json with [] is
    // not valid, hence the check first.
    if (directive.contains("basis")) block["basis"] = directive["basis"];
    // The directives do not have this key. Its presence must neither cause a refusal nor change
    // the snapshot.
    block["applied_through_sequence"] = "7";
    return block;
}

std::vector<Json> rowsOf(const Json& list) { return list.get<std::vector<Json>>(); }

// The directive's lists become rows under the dataset names that fromCheckpoint looks up. The
// receipts row belongs to neither snapshot and shows that a foreign dataset is ignored.
CheckpointDatasetRows creditDatasets() {
    const Json directive = creditDirective();
    return {{"credit.payment_methods", rowsOf(directive["payment_methods"])},
            {"credit.customer_accounts", rowsOf(directive["customers"])},
            {"credit.insurance_companies", rowsOf(directive["companies"])},
            {"credit.market_prices", rowsOf(directive["products"])},
            {"sync.operation_receipts", {Json{{"id", "not read here"}}}}};
}

CheckpointDatasetRows loyaltyDatasets() {
    const Json directive = loyaltyDirective();
    // A second method that differs just in status makes it visible which of the two rows is taken.
    Json stopped = directive["payment_method"];
    stopped["status"] = "STOPPED";
    return {{"loyalty.settings", {directive["settings"]}},
            {"loyalty.payment_methods", {directive["payment_method"], stopped}},
            {"loyalty.customers", rowsOf(directive["customers"])}};
}

TEST(CreditSnapshot, ReadsACheckpointSectionWithItsDatasetsWithoutMarks) {
    // Both mark keys are removed because a checkpoint block built here has no place for them, and
    // the two results would otherwise differ.
    Json unmarked = creditDirective();
    unmarked.erase("main_applied_before");
    unmarked.erase("main_applied_exact");
    const CreditSnapshot installed = CreditSnapshot::fromCheckpoint(checkpointBlock(unmarked), creditDatasets());
    EXPECT_EQ(installed.toJson(), CreditSnapshot::fromDirective(unmarked).toJson());
    EXPECT_FALSE(installed.appliedMarks());
    EXPECT_FALSE(installed.exact());

    // Missing datasets read as empty lists and are not refused. The synced text still comes from
    // the block.
    const CreditSnapshot empty = CreditSnapshot::fromCheckpoint(checkpointBlock(unmarked), {});
    EXPECT_TRUE(empty.paymentMethods().empty());
    EXPECT_TRUE(empty.accounts().empty());
    EXPECT_TRUE(empty.companies().empty());
    EXPECT_TRUE(empty.marketPrices().empty());
    EXPECT_EQ(empty.synced(), "10:00");

    // These faults sit in the block, not in the rows. A fingerprint of the wrong type and one of
    // the wrong shape get different messages, and a date without a time is not a valid as_of.
    const std::vector<NamedMutation> faults = {
        {"schema number", [](Json& b) { b["schema_version"] = 1; }, "Unsupported credit snapshot"},
        {"no basis", [](Json& b) { b.erase("basis"); }, "Expected object basis"},
        {"fingerprint", [](Json& b) { b["fingerprint"] = 5; }, "Expected string fingerprint"},
        {"fingerprint shape", [](Json& b) { b["fingerprint"] = "abc"; }, "Credit snapshot fingerprint required"},
        {"as of", [](Json& b) { b["as_of"] = "2024-05-01"; }, "Invalid date format"},
    };
    for (const NamedMutation& fault : faults) {
        Json block = checkpointBlock(unmarked);
        fault.mutate(block);
        EXPECT_EQ(formatRefusal([&] { CreditSnapshot::fromCheckpoint(block, creditDatasets()); }), fault.expected)
            << fault.fault;
    }
    CheckpointDatasetRows badRow = creditDatasets();
    // Rows are read as strictly as directive lists: a numeric balance is refused, even in a row
    // that a later one for the same customer would replace.
    badRow["credit.customer_accounts"][0]["balance"] = 20;
    EXPECT_EQ(formatRefusal([&] { CreditSnapshot::fromCheckpoint(checkpointBlock(unmarked), badRow); }),
              "Expected string balance");
}

TEST(LoyaltySnapshot, ReadsACheckpointBlockWithOneSettingsRowAndTheFirstMethod) {
    const Json block = checkpointBlock(loyaltyDirective());
    const LoyaltySnapshot installed = LoyaltySnapshot::fromCheckpoint(block, loyaltyDatasets());
    // Equality with the directive shows that the first method, the active one, was taken and the
    // stopped one passed over.
    EXPECT_EQ(installed.toJson(), LoyaltySnapshot::fromDirective(loyaltyDirective()).toJson());
    EXPECT_FALSE(installed.appliedMarks());

    // Just the settings are mandatory. Without the other datasets there is no payment method and
    // no balance.
    CheckpointDatasetRows bare = loyaltyDatasets();
    bare.erase("loyalty.payment_methods");
    bare.erase("loyalty.customers");
    const LoyaltySnapshot settingsOnly = LoyaltySnapshot::fromCheckpoint(block, bare);
    EXPECT_FALSE(settingsOnly.paymentMethod());
    EXPECT_TRUE(settingsOnly.balances().empty());

    const auto refusal = [&](const Json& faulty, const CheckpointDatasetRows& datasets) {
        return formatRefusal([&] { LoyaltySnapshot::fromCheckpoint(faulty, datasets); });
    };
    // Exactly one settings row is needed, so two rows, even identical ones, are refused with the
    // same message as none.
    CheckpointDatasetRows twoSettings = loyaltyDatasets();
    twoSettings["loyalty.settings"].push_back(twoSettings["loyalty.settings"][0]);
    EXPECT_EQ(refusal(block, twoSettings), "One loyalty settings row required");
    CheckpointDatasetRows noSettings = loyaltyDatasets();
    noSettings.erase("loyalty.settings");
    EXPECT_EQ(refusal(block, noSettings), "One loyalty settings row required");
    Json wrongSchema = block;
    wrongSchema["schema_version"] = "2";
    // Both the schema and the settings are at fault here. The schema message wins, so the version
    // is checked before the rows are counted.
    EXPECT_EQ(refusal(wrongSchema, noSettings), "Unsupported loyalty snapshot");
    Json upperFingerprint = block;
    upperFingerprint["fingerprint"] = std::string(64, 'F');
    EXPECT_EQ(refusal(upperFingerprint, loyaltyDatasets()), "Loyalty snapshot fingerprint required");
    CheckpointDatasetRows badMethod = loyaltyDatasets();
    // A broken first method is refused; the reader does not go on to the intact second one.
    badMethod["loyalty.payment_methods"][0].erase("display_name");
    EXPECT_EQ(refusal(block, badMethod), "Expected string display_name");
}

}  // namespace
}  // namespace tovera
