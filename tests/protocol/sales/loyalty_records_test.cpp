/*
 * Pins how loyalty JSON from the wire turns into settings, setting history, customer accounts and
 * entries, and which refusal text comes back when a member is bad. The fixtures hold valid
 * objects; tests decode them as they are or change them first, so an unexpected result points at
 * the changed member. formatRefusal runs a lambda and returns the refusal's text, or "accepted"
 * when nothing was refused, which lets the tables compare plain strings. Where an object has two
 * faults, the expected text also fixes which check runs first.
 */
#include "protocol/sales/loyalty_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

// Parses a new object on every call, so a test may change its copy freely. The number forms
// differ: earn_amount and min_points are text and point_value is a JSON number. expiry_months has
// to stay a JSON integer, since the text "12" is refused.
Json settingsFixture() {
    return Json::parse(R"({"enabled": true, "earn_amount": "10.00", "point_value": 0.25, "min_points": "100",
        "expiry_months": 12, "medicines_allowed": false, "row_version": 7,
        "medicines_changed": {"by_name": "Mona", "at": "2024-03-01T10:15:00Z", "on": true}})");
}

// The refusal test for accounts breaks this entry in one member at a time, so everything else in
// it must stay valid or a different message would come back first.
Json entryFixture() {
    return Json::parse(R"({"kind": "EARN", "points": 15, "money_value": "3.75", "order_number": "A-12",
        "return_number": null, "branch_name": "Downtown", "user_name": null, "reason": null,
        "business_date": "2024-03-01", "occurred_at": "2024-03-01 10:15:00.123"})");
}

TEST(LoyaltySettings, DecodesEveryField) {
    const LoyaltySettings settings = LoyaltySettings::fromJson(settingsFixture());
    EXPECT_TRUE(settings.enabled());
    // Amounts are kept as text rather than floating point: "10.00" keeps its trailing zeros, and
    // the JSON number 0.25 comes out as "0.25".
    EXPECT_EQ(settings.earnAmount(), "10.00");
    EXPECT_EQ(settings.pointValue(), "0.25");
    EXPECT_EQ(settings.minPoints(), 100);
    EXPECT_EQ(settings.expiryMonths(), 12);
    EXPECT_FALSE(settings.medicinesAllowed());
    EXPECT_EQ(settings.rowVersion(), 7);
    ASSERT_TRUE(settings.medicinesChange());
    EXPECT_EQ(settings.medicinesChange()->byName(), "Mona");
    EXPECT_TRUE(settings.medicinesChange()->on());
    // Z decodes as an offset of 0 minutes, which is not the same as the empty offset of a time
    // written without a zone.
    EXPECT_EQ(settings.medicinesChange()->at().offsetMinutes, 0);
}

TEST(LoyaltySettings, MedicinesChangeIsOptionalAndItsNameMayBeMissing) {
    Json settings = settingsFixture();
    // Null and a value that is not an object, such as 5, both mean that no change is recorded;
    // neither refuses the settings.
    settings["medicines_changed"] = nullptr;
    EXPECT_FALSE(LoyaltySettings::fromJson(settings).medicinesChange());
    settings["medicines_changed"] = 5;
    EXPECT_FALSE(LoyaltySettings::fromJson(settings).medicinesChange());
    // An object does count as a change. Its missing by_name becomes an empty string and a bare
    // date is enough for at, but a missing on would be refused.
    settings["medicines_changed"] = Json::parse(R"({"at": "2024-03-01", "on": false})");
    EXPECT_EQ(LoyaltySettings::fromJson(settings).medicinesChange()->byName(), "");
}

TEST(LoyaltySettings, NumbersAsTheyTravel) {
    // min_points takes an integer as a number or as digits with an optional minus, so "100.0" is
    // refused although its value is whole. earn_amount allows up to 17 digits before the point and
    // four after it, so 18 digits or the five decimals of "10.12345" fail. The digit limit holds
    // for JSON numbers too: 123456789012345678 is refused just like its text.
    const struct {
        const char* key;
        Json value;
        const char* outcome;  // the decoded text, or the refusal
    } cases[] = {
        {"min_points", 100, "100"},
        {"min_points", "-100", "-100"},
        {"min_points", "100.0", "Loyalty points min_points expected"},
        {"min_points", 100.5, "Loyalty points min_points expected"},
        {"min_points", "1234567890123456", "Loyalty points min_points expected"},  // 16 digits
        {"earn_amount", 10, "10"},
        {"earn_amount", 10.5, "10.5"},
        {"earn_amount", 10.0, "10.0"},
        {"earn_amount", "12345678901234567.1234", "12345678901234567.1234"},
        {"earn_amount", "10.12345", "Loyalty amount earn_amount expected"},
        {"earn_amount", "123456789012345678", "Loyalty amount earn_amount expected"},  // 18 digits
        {"earn_amount", 123456789012345678, "Loyalty amount earn_amount expected"},
        {"earn_amount", -0.5, "-0.5"},
        {"earn_amount", 72057594037927952.0, "72057594037927950.0"},  // shortest digits, not exact
        {"earn_amount", 1e21, "Loyalty amount earn_amount expected"},
        {"earn_amount", true, "Loyalty amount earn_amount expected"},
    };
    for (const auto& c : cases) {
        Json settings = settingsFixture();
        settings[c.key] = c.value;
        std::string outcome;
        // outcome is assigned only when decoding gets through. On a refusal it stays empty and the
        // comparison below takes the refusal text instead, so one table column serves both
        // results.
        const std::string refusal = formatRefusal([&] {
            const LoyaltySettings decoded = LoyaltySettings::fromJson(settings);
            outcome = std::string(c.key) == "min_points" ? std::to_string(decoded.minPoints()) : decoded.earnAmount();
        });
        EXPECT_EQ(refusal == "accepted" ? outcome : refusal, c.outcome) << c.key << " " << c.value.dump();
    }
}

TEST(LoyaltySettings, RefusalsInReadingOrder) {
    // A wrong outer type or a bad required integer gives the general settings text, while the
    // other faults name their member. Once medicines_changed is an object its members are checked
    // strictly: the number 3 in at fails as not being text, "yesterday" as not being an instant.
    const test::NamedMutation cases[] = {
        {[](Json& s) { s = Json::array(); }, "Loyalty settings expected"},
        // The two integers are tested before any other member.
        {[](Json& s) { s["expiry_months"] = "12"; s["enabled"] = 1; }, "Loyalty settings expected"},
        {[](Json& s) { s.erase("row_version"); }, "Loyalty settings expected"},
        {[](Json& s) { s["enabled"] = "true"; }, "Loyalty enabled expected"},
        {[](Json& s) { s["point_value"] = nullptr; }, "Loyalty amount point_value expected"},
        {[](Json& s) { s["medicines_allowed"] = nullptr; }, "Loyalty medicines_allowed expected"},
        {[](Json& s) { s["medicines_changed"]["at"] = "yesterday"; }, "Loyalty instant at expected"},
        {[](Json& s) { s["medicines_changed"]["at"] = 3; }, "Loyalty at expected"},
        {[](Json& s) { s["medicines_changed"]["by_name"] = 3; }, "Loyalty by_name expected"},
        {[](Json& s) { s["medicines_changed"].erase("on"); }, "Loyalty on expected"},
    };
    for (const auto& c : cases) {
        // A fresh fixture per case keeps one mutation from reaching the next.
        Json settings = settingsFixture();
        c.mutate(settings);
        EXPECT_EQ(formatRefusal([&] { LoyaltySettings::fromJson(settings); }), c.expected) << c.fault;
    }
}

TEST(LoyaltyInstant, AcceptsIsoDateTimesOnly) {
    // Accepted forms include compact dates, a lower-case t, a comma before the fraction, hours
    // without minutes, and offsets with or without a colon.
    for (const char* text : {"2024-03-01", "20240301", "2024-03-01T10:15", "2024-03-01 10:15:30.5",
                             "2024-03-01t101530,123456789", "2024-03-01T10:15:30+02:00", "2024-03-01T10:15-0530",
                             "2024-03-01T10Z"}) {
        EXPECT_TRUE(parseIsoDateTime(text)) << text;
    }
    // The right shape is not enough: 2024-02-30 is no real day, and hour 24 and minute 60 are out
    // of range. Date separators appear twice or not at all, so "2024-0301" fails, and a trailing
    // space or newline is not trimmed.
    for (const char* text : {"", "2024-3-01", "2024-02-30", "2024-13-01", "2024-03-01T24:00", "2024-03-01T10:60",
                             "2024-03-01T", "2024-03-01T10:15:30.", "2024-03-01T10:15+25:00", "2024-03-01 10:15 ",
                             "2024-0301", "2024-03-01\n"}) {
        EXPECT_FALSE(parseIsoDateTime(text)) << text;
    }
    const auto parsed = parseIsoDateTime("2024-03-01T10:15:30.25-01:30");
    ASSERT_TRUE(parsed);
    // The sign covers the minutes as well as the hours: -(60 + 30) = -90.
    EXPECT_EQ(parsed->offsetMinutes, -90);
    EXPECT_EQ(isoDay(parsed->wallClock), "2024-03-01");
    // The remainder modulo one day is the time of day as written, 10:15:30.25, with 30250 ms for
    // the seconds. The offset is kept beside it and not applied; a conversion to UTC would have
    // given 11:45:30.25.
    EXPECT_EQ(parsed->wallClock.time_since_epoch() % std::chrono::days{1},
              std::chrono::hours{10} + std::chrono::minutes{15} + std::chrono::milliseconds{30250});
    EXPECT_FALSE(parseIsoDateTime("2024-03-01T10:15")->offsetMinutes);  // local time
}

TEST(LoyaltySettingChange, DecodesTheHistory) {
    const auto changes = LoyaltySettingChange::listOf(Json::parse(R"([
        {"field": "MEDICINES_ALLOWED", "old_value": "false", "new_value": "true", "user_name": "Mona",
         "changed_at": "2024-03-01T10:15:00Z", "warning_accepted": {"any": 1}},
        {"field": "EARN_AMOUNT", "old_value": null, "new_value": null, "changed_at": "2024-03-02"}])"));
    // ASSERT ends the test on a wrong size, so the indexing below stays in range.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].field(), "MEDICINES_ALLOWED");
    EXPECT_EQ(changes[0].newValue(), "true");
    EXPECT_EQ(changes[0].userName(), "Mona");
    // A null new_value stays visible as an empty optional, whereas an absent user_name becomes an
    // empty string.
    EXPECT_FALSE(changes[1].newValue());
    EXPECT_EQ(changes[1].userName(), "");

    // One bad change refuses the whole history: in the last case the first change is valid, yet
    // "March" in the second decides the result.
    const struct {
        const char* history;
        const char* message;
    } cases[] = {
        {R"({})", "Loyalty changes expected"},
        {R"([1])", "Loyalty change expected"},
        {R"([{"changed_at": "2024-03-02"}])", "Loyalty field expected"},
        {R"([{"field": "X", "old_value": 1, "changed_at": "2024-03-02"}])", "Loyalty old_value expected"},
        {R"([{"field": "X", "changed_at": "2024-03-02"}, {"field": "Y", "changed_at": "March"}])",
         "Loyalty instant changed_at expected"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatRefusal([&] { LoyaltySettingChange::listOf(Json::parse(c.history)); }), c.message);
    }
}

TEST(CustomerLoyalty, DecodesTheAccountAndItsEntries) {
    // The figures agree with each other: -20 points at 0.25 are -5.00, so negative balances and
    // amounts must decode too.
    Json account = Json::parse(R"({"active": true, "balance": "-20", "money_value": "-5.00", "point_value": "0.25",
        "last_purchase_on": "2024-03-01", "expires_on": null})");
    account["entries"] = Json::array({entryFixture()});
    const CustomerLoyalty loyalty = CustomerLoyalty::fromJson(account);
    EXPECT_TRUE(loyalty.active());
    EXPECT_EQ(loyalty.balance(), -20);
    EXPECT_EQ(loyalty.moneyValue(), "-5.00");
    EXPECT_EQ(loyalty.lastPurchase(), "2024-03-01");
    EXPECT_FALSE(loyalty.expiry());
    ASSERT_EQ(loyalty.entries().size(), 1u);
    const LoyaltyEntry& entry = loyalty.entries()[0];
    EXPECT_EQ(entry.kind(), LoyaltyEntryKind::earn);
    EXPECT_EQ(entry.points(), 15);
    EXPECT_EQ(entry.orderNumber(), "A-12");
    EXPECT_FALSE(entry.returnNumber());
    EXPECT_EQ(entry.branchName(), "Downtown");
    EXPECT_EQ(entry.businessDate(), "2024-03-01");

    // Null, a text and a missing member all give an empty list. When entries is an array, though,
    // one bad element refuses the whole account, as the next test shows.
    for (const Json& noEntries : {Json(nullptr), Json("x")}) {
        account["entries"] = noEntries;
        EXPECT_TRUE(CustomerLoyalty::fromJson(account).entries().empty());
    }
    account.erase("entries");
    EXPECT_TRUE(CustomerLoyalty::fromJson(account).entries().empty());
}

TEST(CustomerLoyalty, RefusesAnyBadMemberOrEntry) {
    // Kinds are matched by exact letter case, so "earn" is refused where "EARN" is read.
    const test::NamedMutation cases[] = {
        {[](Json& a) { a = "x"; }, "Customer points expected"},
        {[](Json& a) { a["point_value"] = "0.12345"; }, "Loyalty amount point_value expected"},
        {[](Json& a) { a["expires_on"] = false; }, "Loyalty expires_on expected"},
        {[](Json& a) { a["entries"][0] = 1; }, "Loyalty entry expected"},
        {[](Json& a) { a["entries"][0]["kind"] = "earn"; }, "Loyalty entry kind earn"},
        {[](Json& a) { a["entries"][0]["money_value"] = nullptr; }, "Loyalty amount money_value expected"},
        {[](Json& a) { a["entries"][0]["reason"] = 2; }, "Loyalty reason expected"},
        {[](Json& a) { a["entries"][0].erase("business_date"); }, "Loyalty business_date expected"},
        // Not kept, but still checked.
        {[](Json& a) { a["entries"][0]["occurred_at"] = "soon"; }, "Loyalty instant occurred_at expected"},
    };
    for (const auto& c : cases) {
        Json account = Json::parse(R"({"active": false, "balance": 0, "money_value": 0, "point_value": 0.25})");
        // The entry has to be in place before the mutation runs, because cases reach into
        // entries[0].
        account["entries"] = Json::array({entryFixture()});
        c.mutate(account);
        EXPECT_EQ(formatRefusal([&] { CustomerLoyalty::fromJson(account); }), c.expected) << c.fault;
    }
}

TEST(LoyaltyEntryKind, ReadsTheEightWireTexts) {
    for (const LoyaltyEntryKind kind :
         {LoyaltyEntryKind::earn, LoyaltyEntryKind::spend, LoyaltyEntryKind::returnEarn, LoyaltyEntryKind::returnSpend,
          LoyaltyEntryKind::expire, LoyaltyEntryKind::revalue, LoyaltyEntryKind::on, LoyaltyEntryKind::off}) {
        // A round trip would still pass if both directions shared a wrong spelling, so one text is
        // pinned literally below.
        EXPECT_EQ(parseLoyaltyEntryKind(wireText(kind)), kind);
    }
    EXPECT_EQ(wireText(LoyaltyEntryKind::returnSpend), "RETURN_SPEND");
    EXPECT_EQ(formatRefusal([] { parseLoyaltyEntryKind("BONUS"); }), "Loyalty entry kind BONUS");
}

}  // namespace
}  // namespace tovera
