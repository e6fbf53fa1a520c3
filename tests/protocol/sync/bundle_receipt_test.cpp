/*
 * Checks how an HTTP answer becomes a BundleReceipt and how that receipt is tied to the envelope
 * it answers. A fixed envelope feeds receiptFor, which echoes its identity and adds an outcome;
 * the tests then change single members of that JSON. Reading goes through fromHttp for text or
 * fromHttpJson for parsed JSON, both of which take the HTTP status because it must agree with the
 * receipt status. Matching is a later step: a receipt can be read without complaint and still be
 * refused by requireMatches.
 */
#include "protocol/sync/bundle_receipt.h"

#include <gtest/gtest.h>

#include <string>

#include "protocol/core/wire_json.h"
#include "protocol/sync/operation_envelope.h"
#include "support/bundle_receipts.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

// Lower case on purpose of the matching test, which sends the same digits in upper case and
// expects a mismatch.
constexpr const char* kId = "aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa";

// The payload hash is computed inside create, so the receipts echo it from the envelope instead of
// repeating a literal here.
OperationEnvelope sentEnvelope() {
    return OperationEnvelope::create(kId, "11111111-1111-4111-8111-111111111111",
                                     "22222222-2222-4222-8222-222222222222", "33333333-3333-4333-8333-333333333333",
                                     ProtocolInt64::parse("7"), SupportedOperation::parse("ORDER_CLOSURE", "3"),
                                     {{"order_id", "o-1"}});
}

// The receipt the service sends for the envelope: its identity echoed, then the outcome.
Json receiptFor(const OperationEnvelope& envelope, const char* status) {
    Json receipt = test::receiptEchoing(envelope, status);
    // Zero is a valid revision, while a local_sequence of "0" is refused further down, so the two
    // members have different ranges.
    receipt["resulting_branch_revision"] = "0";
    receipt["error_code"] = nullptr;
    receipt["server_time"] = "2024-05-01T10:00:00Z";
    return receipt;
}

TEST(BundleReceipt, ReadsTheAnswerAndKeepsItsRawText) {
    const OperationEnvelope envelope = sentEnvelope();
    // substr(1) drops the opening brace of the written receipt, and the prefix supplies a new one.
    // The text then holds an extra space and server_time twice, which writing the parsed object
    // again would hardly reproduce, so the equality below shows that the received text itself is
    // kept.
    const std::string raw = "{ \"server_time\": \"x\", " + WireJson::javascript(receiptFor(envelope, "APPLIED")).substr(1);
    const BundleReceipt receipt = BundleReceipt::fromHttp(201, raw);
    EXPECT_EQ(receipt.rawText(), raw);
    EXPECT_EQ(receipt.status(), "APPLIED");
    EXPECT_TRUE(receipt.isApplied());
    EXPECT_FALSE(receipt.errorCode());
    EXPECT_EQ(receipt.httpStatus(), 201);
    EXPECT_NO_THROW(receipt.requireMatches(envelope));

    Json rejected = receiptFor(envelope, "REJECTED");
    rejected["error_code"] = "UNSUPPORTED_OPERATION";
    const BundleReceipt refusal = BundleReceipt::fromHttpJson(422, rejected);
    // With no received text to keep, a receipt built from parsed JSON takes its JavaScript form as
    // raw text.
    EXPECT_EQ(refusal.rawText(), WireJson::javascript(rejected));
    EXPECT_EQ(refusal.errorCode(), "UNSUPPORTED_OPERATION");
    EXPECT_FALSE(refusal.isApplied());
    EXPECT_EQ(refusal.httpStatus(), 422);
}

TEST(BundleReceipt, StoredReceiptReadsBackEqual) {
    const OperationEnvelope envelope = sentEnvelope();
    for (const char* status : {"RECEIVED", "APPLYING", "APPLIED", "REJECTED", "RECONCILIATION_REQUIRED"}) {
        Json answer = receiptFor(envelope, status);
        // A member the reader does not know must survive storage, nested value included.
        answer["unknown"] = {{"nested", true}};
        // REJECTED is only read with 422, and the other four statuses are read here with 201;
        // another pairing would be refused before the round trip starts.
        const BundleReceipt stored = BundleReceipt::fromHttpJson(std::string(status) == "REJECTED" ? 422 : 201, answer);
        // Status code and raw text are enough to rebuild the receipt; nothing else is carried
        // over.
        const BundleReceipt read = BundleReceipt::fromHttp(stored.httpStatus(), stored.rawText());
        EXPECT_EQ(read.status(), stored.status());
        EXPECT_EQ(read.errorCode(), stored.errorCode());
        EXPECT_EQ(read.rawText(), stored.rawText());
        EXPECT_EQ(WireJson::javascript(read.object()), WireJson::javascript(answer));
        EXPECT_NO_THROW(read.requireMatches(envelope));
    }
}

TEST(BundleReceipt, RefusesMalformedAnswers) {
    const OperationEnvelope envelope = sentEnvelope();
    // Starts from a receipt that would be accepted and sets one member, so a row's message can
    // only come from that member.
    const auto with = [&](const char* key, const Json& value) {
        Json receipt = receiptFor(envelope, "APPLIED");
        receipt[key] = value;
        return receipt;
    };
    // The rows with status 200, and those that swap 201 and 422, hold well-formed receipts: the
    // pairing alone makes them fail, with the same message as an unknown status.
    const struct {
        int httpStatus;
        Json body;
        const char* message;
    } cases[] = {
        {201, Json::array(), "Expected direct bundle receipt"},
        {201, with("id", "x"), "Expected UUID id"},
        {201, with("terminal_id", nullptr), "Expected string terminal_id"},
        {201, with("local_sequence", "0"), "Protocol integer out of range"},
        {201, with("status", 1), "Expected string status"},
        {201, with("status", "DONE"), "Unexpected bundle receipt status"},
        {201, receiptFor(envelope, "REJECTED"), "Unexpected bundle receipt status"},
        {422, receiptFor(envelope, "APPLIED"), "Unexpected bundle receipt status"},
        {200, receiptFor(envelope, "APPLIED"), "Unexpected bundle receipt status"},
        {200, receiptFor(envelope, "REJECTED"), "Unexpected bundle receipt status"},
        {201, with("resulting_branch_revision", "-1"), "Expected canonical nonnegative int64 text"},
        {201, with("resulting_branch_revision", 5), "Expected nullable string resulting_branch_revision"},
        {201, with("error_code", false), "Expected nullable string error_code"},
        {201, with("server_time", 1.5), "Unsafe JSON value; protocol decimals and int64 must be strings"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatRefusal([&] { BundleReceipt::fromHttpJson(c.httpStatus, c.body); }), c.message)
            << c.httpStatus << " " << c.body.dump();
    }
    // Truncated JSON only has to be refused; the parser's wording is left open.
    EXPECT_NE(formatRefusal([] { BundleReceipt::fromHttp(201, "{"); }), "accepted");
    EXPECT_EQ(formatRefusal([] { BundleReceipt::fromHttp(201, "[]"); }), "Expected direct bundle receipt");
}

TEST(BundleReceipt, RequireMatchesComparesEveryIdentifyingMemberExactly) {
    const OperationEnvelope envelope = sentEnvelope();
    // Some values differ in form only: the id in upper case, and schema_version as the number 3
    // where the envelope has the text "3". Both must count as a mismatch.
    const struct {
        const char* key;
        Json value;
    } changes[] = {
        {"id", "AAAAAAAA-AAAA-4AAA-8AAA-AAAAAAAAAAAA"},
        {"pharmacy_id", "11111111-1111-4111-8111-111111111112"},
        {"branch_id", "22222222-2222-4222-8222-222222222223"},
        {"terminal_id", "33333333-3333-4333-8333-333333333334"},
        {"local_sequence", "8"},
        {"operation_type", "ORDER_PAYMENT"},
        {"schema_version", "2"},
        {"schema_version", 3},
        {"payload_hash", std::string(64, '0')},
        {"payload_hash", nullptr},
    };
    for (const auto& c : changes) {
        Json answer = receiptFor(envelope, "APPLIED");
        // A null stands for a missing member, so the last row removes payload_hash instead of
        // sending null.
        if (c.value.is_null()) {
            answer.erase(c.key);
        } else {
            answer[c.key] = c.value;
        }
        // Reading happens outside formatRefusal and must succeed even with the hash missing or the
        // schema version a number, so the refusal comes from requireMatches.
        const BundleReceipt receipt = BundleReceipt::fromHttpJson(201, answer);
        EXPECT_EQ(formatRefusal([&] { receipt.requireMatches(envelope); }),
                  "Bundle receipt does not match original immutable envelope")
            << c.key << " " << c.value.dump();
    }
}

}  // namespace
}  // namespace tovera
