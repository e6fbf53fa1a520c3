/*
 * Checks the rules a paid-return intent has to meet before it is accepted, then its hash, stored
 * text and lines. Table cases alter the valid fixture through small helpers, and the refusal text
 * is compared with the expected one, so the tests also pin which rule answers first when several
 * are broken. The later tests separate two views of the same intent: a hash that ignores member
 * order and a stored text that keeps it.
 */
#include "protocol/returns/paid_return_intent.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"
#include "protocol/returns/paid_return_fixtures.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;
using test::paidId;
using test::paidReturnIntentJson;

using Mutation = test::NamedMutation;

// Returns a reference into the intent passed in, so an assignment or erase through it changes that
// intent. In the fixture, (0, 0) and (1, 0) are the plain allocations and (0, 1) is the one with a
// recall companion.
Json& allocation(Json& intent, int line, int at) { return intent["lines"][line]["allocations"][at]; }

// Turns the cash fixture into a valid split refund. The first entry carries id 8, the same as
// refund_id, because a first entry for another id is refused; the second has an id of its own and
// may have the amount zero.
void orderPayments(Json& intent) {
    intent["refund_method"] = "ORDER_PAYMENTS";
    intent["refund_split"] = Json::array({
        {{"id", paidId(8)}, {"payment_id", paidId(40)}, {"amount", "10"}},
        {{"id", paidId(41)}, {"payment_id", paidId(42)}, {"amount", "0"}},
    });
}

// `count` copies of `item`, as a list.
Json copies(const Json& item, std::size_t count) { return Json(Json::array_t(count, item)); }

// Astral characters count two UTF-16 units each: a note measured in bytes or
// in code points gives the wrong length.
std::string astralText(std::size_t characters) {
    std::string text;
    for (std::size_t at = 0; at < characters; ++at) {
        // This character takes four bytes in UTF-8 and two units in UTF-16. 250 of them are 1000
        // bytes, 250 code points and 500 units, which is just within the limit on a note; 251 make
        // 502 units and are refused.
        text += "\U0001F48A";
    }
    return text;
}

// Takes the write-off ids from both plain allocations. The recalled one has none to remove. A
// sealed pack, or an intent without a note, is accepted after this, whereas the fixture's opened
// pack needs them.
void withoutWriteOffs(Json& intent) {
    allocation(intent, 0, 0).erase("write_off_movement_id");
    allocation(intent, 1, 0).erase("write_off_movement_id");
}

// Size limits are tested with copies of one element, so a list within the limit still ends in a
// refusal, but a later one. 1000 equal lines get past the size check and fail on the repeated
// line, while 1001 fail on the size. 1000 equal allocations likewise fail on the write-off id that
// the second copy repeats. A new rule placed ahead of these checks could change the expected
// messages.
TEST(PaidReturnIntent, RefusesEachBrokenRuleWithItsMessage) {
    const std::vector<Mutation> cases{
        {"the fixture", [](Json&) {}, "accepted"},
        {"a float anywhere", [](Json& i) { i["lines"][0]["sale_quantity"] = 2.5; },
         "Unsafe JSON value; protocol decimals and int64 must be strings"},
        {"an extra key", [](Json& i) { i["note"] = nullptr; }, "Receipt fields differ from endpoint schema"},
        {"a required key missing", [](Json& i) { i.erase("correlation_id"); },
         "Receipt fields differ from endpoint schema"},
        {"account target without amount", [](Json& i) { i["refund_to"] = "ACCOUNT"; },
         "Refund to the account needs its amount"},
        {"account amount zero",
         [](Json& i) {
             // Zero is judged by value, so 0.0000 is refused with the same message as a missing
             // amount.
             i["refund_to"] = "ACCOUNT";
             i["account_amount"] = "0.0000";
         },
         "Refund to the account needs its amount"},
        {"refund to another target",
         [](Json& i) {
             // The amount itself is valid here, which leaves the unknown target as the reason for
             // the refusal.
             i["refund_to"] = "WALLET";
             i["account_amount"] = "4";
         },
         "Refund to the account needs its amount"},
        {"part to the account",
         [](Json& i) {
             i["refund_to"] = "ACCOUNT";
             i["account_amount"] = "4.5";
         },
         "accepted"},
        {"note not an object", [](Json& i) { i["return_note"] = "OPENED"; }, "Return note object required"},
        {"note with a foreign key", [](Json& i) { i["return_note"]["state"] = "x"; },
         "Receipt fields differ from endpoint schema"},
        {"unknown reason", [](Json& i) { i["return_note"]["reason"] = "EXPIRED"; },
         "Supported return reason and pack required"},
        {"unknown pack", [](Json& i) { i["return_note"]["pack"] = "sealed"; },
         "Supported return reason and pack required"},
        {"note of 500 units", [](Json& i) { i["return_note"]["note"] = std::string(500, 'n'); }, "accepted"},
        {"note of 501 units", [](Json& i) { i["return_note"]["note"] = std::string(501, 'n'); },
         "Supported return reason and pack required"},
        {"note of spaces", [](Json& i) { i["return_note"]["note"] = "   "; },
         "Supported return reason and pack required"},
        {"note of Unicode blanks", [](Json& i) { i["return_note"]["note"] = "\u00A0\u3000\uFEFF"; },
         "Supported return reason and pack required"},
        {"note of 250 astral characters, 500 units", [](Json& i) { i["return_note"]["note"] = astralText(250); },
         "accepted"},
        {"note of 251 astral characters, 502 units", [](Json& i) { i["return_note"]["note"] = astralText(251); },
         "Supported return reason and pack required"},
        {"note null", [](Json& i) { i["return_note"]["note"] = nullptr; },
         "Supported return reason and pack required"},
        {"upper-case UUID", [](Json& i) { i["event_id"] = test::upperUuid(paidId(3)); },
         "Receipt protocol requires lowercase UUID"},
        {"identifier not a text", [](Json& i) { i["return_id"] = 7; }, "Expected string return_id"},
        {"identifier not a UUID", [](Json& i) { i["correlation_id"] = "c"; }, "Expected UUID correlation_id"},
        {"date of another shape", [](Json& i) { i["business_date"] = "2024-5-2"; }, "Expected calendar date"},
        {"date that does not exist", [](Json& i) { i["business_date"] = "2024-02-30"; }, "Invalid calendar date"},
        {"unknown refund method", [](Json& i) { i["refund_method"] = "CHEQUE"; },
         "Supported original refund method required"},
        {"order payments without a split", [](Json& i) { i["refund_method"] = "ORDER_PAYMENTS"; },
         "Refund split goes with ORDER_PAYMENTS"},
        {"a split for cash", [](Json& i) { i["refund_split"] = nullptr; }, "Refund split goes with ORDER_PAYMENTS"},
        {"order payments with a null split",
         [](Json& i) {
             // A null split counts as a split that is present: it satisfies ORDER_PAYMENTS, while
             // the case before shows the same null refused for cash. What matters is that the key
             // is there.
             i["refund_method"] = "ORDER_PAYMENTS";
             i["refund_split"] = nullptr;
         },
         "accepted"},
        {"a split with a zero amount", orderPayments, "accepted"},
        {"a split of 100 entries, read to its repeated ids",
         [](Json& i) {
             // Copies the second entry, with id 41, a hundred times and then gives the first one
             // id 8 so that it matches refund_id. The list thus passes the size and first-entry
             // checks and fails on the second and third entries, which share id 41.
             orderPayments(i);
             i["refund_split"] = copies(i["refund_split"][1], 100);
             i["refund_split"][0]["id"] = paidId(8);
         },
         "Paid-return effect identity reused"},
        {"a split of 101 entries",
         [](Json& i) {
             // Same preparation as for 100 entries, so the first entry is in order and the size
             // alone brings the refusal.
             orderPayments(i);
             i["refund_split"] = copies(i["refund_split"][1], 101);
             i["refund_split"][0]["id"] = paidId(8);
         },
         "Refund split required"},
        {"an empty split",
         [](Json& i) {
             orderPayments(i);
             i["refund_split"] = Json::array();
         },
         "Refund split required"},
        {"a split first entry for another refund",
         [](Json& i) {
             // refund_id stays 8 while the first entry now says 41, which the second entry also
             // uses; the mismatch with the refund is reported, not the repeated id.
             orderPayments(i);
             i["refund_split"][0]["id"] = paidId(41);
         },
         "Refund split required"},
        {"a split entry that is no object",
         [](Json& i) {
             // The second entry is replaced on purpose: a first entry that is no object ends in a
             // TypeError, which has its own test below.
             orderPayments(i);
             i["refund_split"][1] = "entry";
         },
         "Refund split object required"},
        {"a split entry with a money amount out of form",
         [](Json& i) {
             orderPayments(i);
             i["refund_split"][1]["amount"] = "-1";
         },
         "Exact receipt money4 required"},
        {"a refund id reusing the return id", [](Json& i) { i["refund_id"] = paidId(2); },
         "Paid-return effect identity reused"},
        {"a later split id reusing the event id",
         [](Json& i) {
             // Id 3 is the event id, so ids in the split are checked against those of the whole
             // intent and not just among themselves.
             orderPayments(i);
             i["refund_split"][1]["id"] = paidId(3);
         },
         "Paid-return effect identity reused"},
        {"no refund at all",
         [](Json& i) { i["refund_id"] = nullptr; },
         "accepted"},
        {"no lines", [](Json& i) { i["lines"] = Json::array(); }, "Paid-return lines required"},
        {"1000 lines, read to their repeated ids", [](Json& i) { i["lines"] = copies(i["lines"][1], 1000); },
         "Repeated original return line"},
        {"1001 lines", [](Json& i) { i["lines"] = copies(i["lines"][1], 1001); }, "Paid-return lines required"},
        {"a line that is no object", [](Json& i) { i["lines"][1] = 1; }, "Return line object required"},
        {"a line id reusing the event id", [](Json& i) { i["lines"][0]["id"] = paidId(3); },
         "Repeated original return line"},
        {"two lines of one sale line", [](Json& i) { i["lines"][1]["original_order_line_id"] = paidId(11); },
         "Repeated original return line"},
        {"zero sale quantity", [](Json& i) { i["lines"][0]["sale_quantity"] = "0.000"; },
         "Positive receipt quantity required"},
        {"signed sale quantity", [](Json& i) { i["lines"][0]["sale_quantity"] = "-1"; },
         "Exact receipt quantity6 required"},
        {"refund amount out of form", [](Json& i) { i["lines"][1]["refund_amount"] = "5.00001"; },
         "Exact receipt money4 required"},
        {"no allocations", [](Json& i) { i["lines"][1]["allocations"] = Json::array(); },
         "Original allocation restoration required"},
        {"1000 allocations, read to their repeated ids",
         [](Json& i) { i["lines"][1]["allocations"] = copies(allocation(i, 1, 0), 1000); },
         "Return write-off movement differs"},
        {"1001 allocations", [](Json& i) { i["lines"][1]["allocations"] = copies(allocation(i, 1, 0), 1001); },
         "Original allocation restoration required"},
        {"an allocation that is no object", [](Json& i) { allocation(i, 1, 0) = nullptr; },
         "Return allocation object required"},
        {"an opened pack without its write-off", [](Json& i) { allocation(i, 0, 0).erase("write_off_movement_id"); },
         "Return write-off movement differs"},
        {"a write-off beside a recall companion", [](Json& i) { allocation(i, 0, 1)["write_off_movement_id"] = paidId(50); },
         "Return write-off movement differs"},
        {"a sealed pack with a write-off", [](Json& i) { i["return_note"]["pack"] = "SEALED"; },
         "Return write-off movement differs"},
        {"a sealed pack without write-offs",
         [](Json& i) {
             // Changing the pack alone is refused, as the case above shows, because a sealed pack
             // must not carry write-offs. Both changes have to be made together.
             i["return_note"]["pack"] = "SEALED";
             withoutWriteOffs(i);
         },
         "accepted"},
        {"no note and no write-offs",
         [](Json& i) {
             // Without a note there is no opened pack to write off, so the note and the write-off
             // ids have to go together.
             i.erase("return_note");
             withoutWriteOffs(i);
         },
         "accepted"},
        {"a write-off reusing an identity", [](Json& i) { allocation(i, 1, 0)["write_off_movement_id"] = paidId(17); },
         "Return write-off movement differs"},
        {"a movement reusing the correlation", [](Json& i) { allocation(i, 0, 0)["movement_id"] = paidId(9); },
         "Return movement identity reused"},
        {"two allocations of one line restoring one sale allocation",
         [](Json& i) { allocation(i, 0, 1)["sale_allocation_id"] = paidId(13); }, "Repeated original sale allocation"},
        {"zero base quantity", [](Json& i) { allocation(i, 0, 0)["base_unit_quantity"] = "0"; },
         "Positive receipt quantity required"},
        {"a null recall companion", [](Json& i) { allocation(i, 0, 1)["recall_companion"] = nullptr; },
         "Expected object recall_companion"},
        {"a companion without its origin", [](Json& i) { allocation(i, 0, 1)["recall_companion"].erase("origin_recall_id"); },
         "Receipt fields differ from endpoint schema"},
        {"a companion movement reusing the allocation's",
         [](Json& i) { allocation(i, 0, 1)["recall_companion"]["movement_id"] = paidId(20); },
         "Return Recall identity reused"},
        {"a companion quantity that differs",
         [](Json& i) { allocation(i, 0, 1)["recall_companion"]["quantity"] = "1.500001"; },
         "Return Recall restoration quantity differs"},
    };
    for (const Mutation& c : cases) {
        // A new fixture per case keeps mutations apart, which also lets a case read its own intent
        // while building copies from it.
        Json intent = paidReturnIntentJson();
        c.mutate(intent);
        EXPECT_EQ(formatRefusal([&] { PaidReturnIntent{intent}; }), c.expected) << c.fault;
    }
}

// The first split entry is read before the check that reports "Refund split object required", so a
// string there raises TypeError. The same string as second entry gets that message in the table
// above.
TEST(PaidReturnIntent, FirstSplitEntryOfAnotherTypeIsATypeError) {
    Json intent = paidReturnIntentJson();
    orderPayments(intent);
    intent["refund_split"][0] = "entry";
    EXPECT_THROW(PaidReturnIntent{intent}, TypeError);
}

// The members of every object, at every depth, in the reverse order.
Json deeplyReversed(const Json& value) {
    if (value.is_array()) {
        // Array items keep their places, since their order is part of the content; the recursion
        // just reaches the objects inside them.
        Json items = Json::array();
        for (const Json& item : value) {
            items.push_back(deeplyReversed(item));
        }
        return items;
    }
    // Strings, numbers, booleans and null have no members, so the recursion ends here.
    if (!value.is_object()) {
        return value;
    }
    Json reversed = Json::object();
    // Walks from the end and steps back before reading, as end() refers to no member. An empty
    // object skips the loop and stays an object.
    for (auto member = value.end(); member != value.begin();) {
        --member;
        reversed[member.key()] = deeplyReversed(member.value());
    }
    return reversed;
}

// The second intent is reversed at the top level and the third at every depth. Their stored texts
// differ, which proves that the inputs really are distinct, and yet the hashes agree, so the hash
// has to ignore order in nested objects too.
TEST(PaidReturnIntent, HashIgnoresMemberOrderWhileTheStoredTextKeepsIt) {
    const Json given = paidReturnIntentJson();
    const Json reordered = test::reversedMembers(given);
    const PaidReturnIntent first(given);
    const PaidReturnIntent second(reordered);
    const PaidReturnIntent third(deeplyReversed(given));
    EXPECT_NE(first.storedText(), second.storedText());
    EXPECT_NE(second.storedText(), third.storedText());
    EXPECT_EQ(first.hash(), second.hash());
    EXPECT_EQ(first.hash(), third.hash());
    EXPECT_EQ(first.hash(), WireJson::canonicalHash(given));
    EXPECT_EQ(first.storedText(), WireJson::javascript(given));

    Json changed = given;
    // "2" and "2.0" are the same quantity but different texts, and the hash covers the text. A
    // decimal rewritten in another form therefore makes another intent, even though its value is
    // unchanged.
    changed["lines"][0]["sale_quantity"] = "2.0";
    EXPECT_NE(PaidReturnIntent(changed).hash(), first.hash());
}

TEST(PaidReturnIntent, LinesAreTheStoredLines) {
    const PaidReturnIntent intent(paidReturnIntentJson());
    const std::vector<Json> lines = intent.lines();
    // ASSERT_EQ ends the test on a wrong size, so that lines[1] below is not read past the end.
    ASSERT_EQ(lines.size(), 2U);
    // Comparing the serialised texts also checks the order of members within the line, which
    // belongs to the stored form.
    EXPECT_EQ(WireJson::javascript(lines[1]), WireJson::javascript(paidReturnIntentJson()["lines"][1]));
}

}  // namespace
}  // namespace tovera
