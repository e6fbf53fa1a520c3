/*
 * Checks the JSON records around a waste command: the manifest that carries it, the request that
 * creates a waste, the stored operation, its confirmation and the retry of a command. The
 * constructors validate and throw nothing away that the tests can see, so accepted objects come
 * back from toJson unchanged where that is checked. The tables pair an input with the refusal
 * text, or with "accepted", and inputs with two problems fix which check runs first. Later records
 * are also compared with the request they answer, through constructor arguments or verifyCreate.
 */
#include "protocol/waste/waste_command.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/core/decode.h"
#include "support/refusal.h"
#include "support/sample_ids.h"

namespace tovera {
namespace {

using test::formatRefusal;
using test::NamedMutation;
using namespace test::sample;

// These ids serve both as matching values in the fixtures and as well-formed foreign ids in
// mismatch cases, where a malformed id could trigger the UUID check instead.
const std::string kLotId = "c0000000-0000-4000-8000-000000000003";
const std::string kOperationId = "f0000000-0000-4000-8000-000000000006";
const std::string kHash = std::string(64, 'a');

// Valid as payload version 1, which requires that there is no action key at all. The command_note
// key is unknown to the checks and must pass, since a manifest does not have a closed set of keys.
Json manifest() {
    return Json{
        {"waste_id", kWasteId},
        {"pharmacy_id", kPharmacyId},
        {"branch_id", kBranchId},
        {"inventory_lot_id", kLotId},
        {"branch_batch_stock_id", "10000000-0000-4000-8000-000000000007"},
        {"base_unit_quantity", "2.5"},
        {"reason_code", "DAMAGED"},
        {"notes", nullptr},
        {"command_note", "other keys pass"},
    };
}

// Extends the waste manifest with the four keys of a cancellation, which makes it valid as version
// 2 only. The waste fields stay in place because they are checked for a cancellation too.
Json cancelManifest() {
    Json payload = manifest();
    payload["action"] = "CANCEL";
    payload["cancellation_id"] = "20000000-0000-4000-8000-000000000008";
    payload["original_operation_id"] = kOperationId;
    payload["original_payload_hash"] = kHash;
    return payload;
}

// One manifest check. The version travels next to the payload instead of inside it, so a case can
// pair a payload with the wrong version.
struct ManifestCase {
    const char* fault;
    // A factory rather than a value, so manifest and cancelManifest can be listed directly and
    // each payload is built when its case runs.
    std::function<Json()> payload;
    std::int64_t version;
    const char* expected;
};

// Joins the keys with single spaces in iteration order, so an object holding a and then b gives "a
// b". An empty object gives an empty string.
std::string keyOrder(const Json& object) {
    std::string keys;
    for (const auto& [key, value] : object.items()) {
        keys += (keys.empty() ? "" : " ") + key;
    }
    return keys;
}

// Takes the object by value and returns the changed copy, leaving the caller's object alone. An
// existing key is replaced and a missing one is added. Calls can be nested to put two problems
// into one object.
Json with(Json object, const char* key, Json value) {
    object[key] = std::move(value);
    return object;
}

TEST(WasteCommandManifest, VersionsAndFields) {
    // Version and action are judged together and first: 1 goes with no action, 2 with exactly
    // CANCEL, and even a null action is refused for 1. The double cases then show stock id before
    // quantity, quantity before reason, reason before notes, and notes before the cancellation
    // fields. A quantity is text with at most six decimals, and 15 integer digits are too many.
    // Blank notes pass, while a blank reason does not.
    const std::vector<ManifestCase> cases{
        {"waste", manifest, 1, "accepted"},
        {"cancellation", cancelManifest, 2, "accepted"},
        {"waste with a null action", [] { return with(manifest(), "action", nullptr); }, 1,
         "Unsupported Waste manifest/action version"},
        {"cancellation in lower case", [] { return with(cancelManifest(), "action", "cancel"); }, 2,
         "Unsupported Waste manifest/action version"},
        {"cancellation without action", manifest, 2, "Unsupported Waste manifest/action version"},
        {"version 3", cancelManifest, 3, "Unsupported Waste manifest/action version"},
        {"stock id as a number", [] { return with(manifest(), "branch_batch_stock_id", 5); }, 1,
         "Expected string branch_batch_stock_id"},
        {"lot not a UUID", [] { return with(manifest(), "inventory_lot_id", "lot"); }, 1,
         "Expected UUID inventory_lot_id"},
        {"quantity with leading zeros", [] { return with(manifest(), "base_unit_quantity", "0001.500000"); }, 1,
         "accepted"},
        {"quantity 0", [] { return with(manifest(), "base_unit_quantity", "0"); }, 1,
         "Positive Waste quantity required"},
        {"quantity 0.000000", [] { return with(manifest(), "base_unit_quantity", "0.000000"); }, 1,
         "Positive Waste quantity required"},
        {"quantity of 7 fraction digits", [] { return with(manifest(), "base_unit_quantity", "1.1234567"); }, 1,
         "Exact Waste quantity required"},
        {"quantity as a number", [] { return with(manifest(), "base_unit_quantity", 2); }, 1,
         "Exact Waste quantity required"},
        {"reason of 100", [] { return with(manifest(), "reason_code", std::string(100, 'R')); }, 1, "accepted"},
        {"reason of 101", [] { return with(manifest(), "reason_code", std::string(101, 'R')); }, 1,
         "Invalid Waste reason_code"},
        {"blank reason", [] { return with(manifest(), "reason_code", "   "); }, 1, "Invalid Waste reason_code"},
        {"notes of 2000", [] { return with(manifest(), "notes", std::string(2000, 'n')); }, 1, "accepted"},
        {"notes of 2001", [] { return with(manifest(), "notes", std::string(2001, 'n')); }, 1,
         "Waste notes exceed2000"},
        {"blank notes", [] { return with(manifest(), "notes", "  "); }, 1, "accepted"},
        {"notes as a number", [] { return with(manifest(), "notes", 3); }, 1, "Expected nullable string notes"},
        {"cancellation id not a UUID", [] { return with(cancelManifest(), "cancellation_id", "c"); }, 2,
         "Expected UUID cancellation_id"},
        {"original hash in upper case",
         [] { return with(cancelManifest(), "original_payload_hash", std::string(64, 'A')); }, 2,
         "Invalid supplied SHA-256"},
        {"cancellation keys on a waste", cancelManifest, 1, "Unsupported Waste manifest/action version"},
        {"version 3 with a bad waste id", [] { return with(manifest(), "waste_id", "w"); }, 3,
         "Unsupported Waste manifest/action version"},
        {"bad stock id before a bad quantity",
         [] { return with(with(manifest(), "branch_batch_stock_id", "s"), "base_unit_quantity", "0"); }, 1,
         "Expected UUID branch_batch_stock_id"},
        {"bad quantity before a blank reason",
         [] { return with(with(manifest(), "base_unit_quantity", "1."), "reason_code", " "); }, 1,
         "Exact Waste quantity required"},
        {"blank reason before long notes",
         [] { return with(with(manifest(), "reason_code", ""), "notes", std::string(2001, 'n')); }, 1,
         "Invalid Waste reason_code"},
        {"long notes before a bad cancellation id",
         [] { return with(with(cancelManifest(), "notes", std::string(2001, 'n')), "cancellation_id", "c"); }, 2,
         "Waste notes exceed2000"},
        {"cancellation of a missing original",
         [] { return with(cancelManifest(), "original_operation_id", nullptr); }, 2,
         "Expected string original_operation_id"},
        {"quantity of 15 integer digits",
         [] { return with(manifest(), "base_unit_quantity", "100000000000000"); }, 1,
         "Exact Waste quantity required"},
    };
    for (const ManifestCase& c : cases) {
        const Json payload = c.payload();
        EXPECT_EQ(formatRefusal([&] { WasteCommandManifest(payload, c.version); }), c.expected) << c.fault;
    }

    // Leading zeros are accepted but not kept: 0001.500000 is written back as 1.500000.
    const WasteCommandManifest waste(with(manifest(), "base_unit_quantity", "0001.500000"), 1);
    EXPECT_EQ(waste.quantity().toWire(), "1.500000");
    EXPECT_EQ(waste.wasteId(), kWasteId);
    EXPECT_EQ(waste.payloadVersion(), 1);
    // A plain waste has no original command, so the optional hash is empty; only the cancellation
    // below fills it.
    EXPECT_FALSE(waste.originalHash());
    const WasteCommandManifest cancellation(cancelManifest(), 2);
    EXPECT_EQ(cancellation.originalHash(), kHash);
    // The whole object comes back, including command_note, which no check reads.
    EXPECT_EQ(cancellation.toJson(), cancelManifest());
}

// Notes are an empty string here and null in operation(). VerifyCreate relies on that difference
// to show that the two count as equal.
Json createRequest() {
    return Json{{"pharmacy_id", kPharmacyId},      {"branch_id", kBranchId},      {"inventory_lot_id", kLotId},
                {"base_unit_quantity", "2.5"}, {"reason_code", "DAMAGED"}, {"notes", ""}};
}

// Unlike the manifest, this request has a closed set of keys. An extra key and a missing required
// key give the same message, and notes is the one key shown to be optional. Field values are
// checked as in the manifest, so 0.0 is refused as not positive.
TEST(WasteCreateRequest, KeySetAndFields) {
    const std::vector<NamedMutation> cases{
        {"the valid request", [](Json&) {}, "accepted"},
        {"without notes", [](Json& r) { r.erase("notes"); }, "accepted"},
        {"with a request id", [](Json& r) { r["request_id"] = kRequestId; },
         "Receipt fields differ from endpoint schema"},
        {"without reason", [](Json& r) { r.erase("reason_code"); }, "Receipt fields differ from endpoint schema"},
        {"branch not a UUID", [](Json& r) { r["branch_id"] = "main"; }, "Expected UUID branch_id"},
        {"quantity 0", [](Json& r) { r["base_unit_quantity"] = "0.0"; }, "Positive Waste quantity required"},
    };
    for (const NamedMutation& c : cases) {
        Json request = createRequest();
        c.mutate(request);
        EXPECT_EQ(formatRefusal([&] { WasteCreateRequest{request}; }), c.expected) << c.fault;
    }
}

Json operation() {
    return Json{
        {"id", kWasteId},
        {"pharmacy_id", kPharmacyId},
        {"branch_id", kBranchId},
        {"inventory_lot_id", kLotId},
        {"created_by_user_id", kUserId},
        {"base_unit_quantity", "2.500"},
        {"reason_code", "DAMAGED"},
        {"notes", nullptr},
        {"status", "CONFIRMED"},
        {"stock_movement_id", "30000000-0000-4000-8000-000000000009"},
        {"created_at", "2024-05-01 10:00:00.123+02"},
        {"updated_at", "2024-05-01T10:00:00Z"},
        {"cost", 1.25},
    };
}

// CONFIRMED needs a stock movement, and PENDING and DRAFT must not have one. Ids are matched
// without regard to letter case. A pharmacy_id of the wrong type is simply foreign, while a
// numeric id gets a type message.
TEST(WasteOperation, ScopeStatusAndMovement) {
    const std::vector<NamedMutation> cases{
        {"a confirmed operation holding a float", [](Json&) {}, "accepted"},
        {"pharmacy in upper case", [](Json& o) { o["pharmacy_id"] = "A0000000-0000-4000-8000-000000000001"; },
         "accepted"},
        {"id not a UUID", [](Json& o) { o["id"] = 7; }, "Expected string id"},
        {"another branch", [](Json& o) { o["branch_id"] = kLotId; }, "Foreign Waste operation"},
        {"pharmacy as a number", [](Json& o) { o["pharmacy_id"] = 1; }, "Foreign Waste operation"},
        {"creator missing", [](Json& o) { o.erase("created_by_user_id"); }, "Expected string created_by_user_id"},
        {"status unknown", [](Json& o) { o["status"] = "DONE"; }, "Unknown Waste status"},
        {"status as a number", [](Json& o) { o["status"] = 2; }, "Unknown Waste status"},
        {"confirmed without movement", [](Json& o) { o.erase("stock_movement_id"); }, "Waste status/movement differs"},
        {"pending with a movement", [](Json& o) { o["status"] = "PENDING"; }, "Waste status/movement differs"},
        {"pending without movement",
         [](Json& o) {
             o["status"] = "PENDING";
             // Null counts as no movement. Changing the status alone would leave the movement of
             // the confirmed baseline and be refused.
             o["stock_movement_id"] = nullptr;
         },
         "accepted"},
        {"movement as a number", [](Json& o) { o["stock_movement_id"] = 9; },
         "Expected nullable string stock_movement_id"},
        {"movement not a UUID", [](Json& o) { o["stock_movement_id"] = "m"; }, "Expected UUID stock_movement_id"},
        {"update time without zone", [](Json& o) { o["updated_at"] = "2024-05-01T10:00:00"; },
         "Expected zoned protocol instant"},
        {"another pharmacy and a bad lot",
         [](Json& o) {
             // A valid UUID of something else, so only the scope comparison can refuse it, and it
             // does so before the lot is parsed.
             o["pharmacy_id"] = kBranchId;
             o["inventory_lot_id"] = "lot";
         },
         "Foreign Waste operation"},
        {"unknown status and a bad movement",
         [](Json& o) {
             // The status is looked up before the movement is read, so the numeric movement is not
             // reported.
             o["status"] = "DONE";
             o["stock_movement_id"] = 9;
         },
         "Unknown Waste status"},
        {"movement mismatch and a bad creation time",
         [](Json& o) {
             // DRAFT is a known status, as the message shows. The movement left from the baseline
             // conflicts with it, and this is found before the creation time is parsed.
             o["status"] = "DRAFT";
             o["created_at"] = "now";
         },
         "Waste status/movement differs"},
        {"creation time before update time",
         [](Json& o) {
             // Were updated_at read first, the message would name that missing key.
             o["created_at"] = "now";
             o.erase("updated_at");
         },
         "Expected zoned protocol instant"},
    };
    for (const NamedMutation& c : cases) {
        Json answer = operation();
        c.mutate(answer);
        EXPECT_EQ(formatRefusal([&] { WasteOperation(answer, kBranchId, kPharmacyId); }), c.expected) << c.fault;
    }
    // The optional last argument is the expected operation id. The record has kWasteId, so kLotId
    // makes it foreign even though branch and pharmacy match.
    EXPECT_EQ(formatRefusal([] { WasteOperation(operation(), kBranchId, kPharmacyId, kLotId); }),
              "Foreign Waste operation");
    // The same argument in upper case is accepted, because letter case does not matter in ids.
    const WasteOperation record(operation(), kBranchId, kPharmacyId, "A0000000-0000-4000-8000-00000000000A");
    EXPECT_EQ(record.status(), "CONFIRMED");
    EXPECT_EQ(record.movementId(), "30000000-0000-4000-8000-000000000009");
    // The stored text equals the dump of the input, so neither key order nor the spelling of 2.500
    // is normalised.
    EXPECT_EQ(record.storedText(), operation().dump());
}

TEST(WasteOperation, ALoneSurrogateIsKeptAsReadOrRefusedWithWords) {
    // The reader accepts a lone surrogate escape; the record keeps it as it came and checks the rest.
    EXPECT_EQ(formatRefusal([] { WasteOperation(syncObject(R"({"te":"S~q/r\uDaFailureEALE"})"), kBranchId, kPharmacyId); }),
              "Expected string id");
    Json answer = operation();
    answer["notes"] = "box torn \xED\xA0\xBD";  // what the reader gives for "\ud83d"
    const WasteOperation record(answer, kBranchId, kPharmacyId);
    // The three raw bytes are written out as the escape again, so the stored text stays plain
    // JSON.
    EXPECT_NE(record.storedText().find(R"("notes":"box torn \ud83d")"), std::string::npos);
    // The JSON object, by contrast, still holds the bytes as they came in.
    EXPECT_EQ(record.toJson(), answer);
}

TEST(WasteOperation, VerifyCreate) {
    const WasteCreateRequest request(createRequest());
    // Construction and verifyCreate share one call, so a refusal could come from either. The
    // answers below are valid records on their own, and the expected text shows that verifyCreate
    // was the one to object.
    const auto refusal = [&](const Json& answer, const std::string& userId) {
        return formatRefusal([&] { WasteOperation(answer, kBranchId, kPharmacyId).verifyCreate(request, userId); });
    };
    Json absentNotes = operation();
    absentNotes.erase("notes");
    EXPECT_EQ(refusal(operation(), kUserId), "accepted");  // an empty request note counts as null
    // Absent notes count as null too, and the user id matches in upper case.
    EXPECT_EQ(refusal(absentNotes, "D0000000-0000-4000-8000-000000000004"), "accepted");

    const char* const kDiffers = "Created Waste differs from original intent";
    EXPECT_EQ(refusal(operation(), kRequestId), kDiffers);
    // Empty counts as null only on the request side. An empty note in the answer still differs
    // from the null expected there.
    EXPECT_EQ(refusal(with(operation(), "notes", ""), kUserId), kDiffers);
    // 2.5001 differs by value, whereas the baseline's 2.500 passed against 2.5.
    EXPECT_EQ(refusal(with(operation(), "base_unit_quantity", "2.5001"), kUserId), kDiffers);
    // The reason code is compared exactly, so one trailing space is a difference.
    EXPECT_EQ(refusal(with(operation(), "reason_code", "DAMAGED "), kUserId), kDiffers);
    // Another valid UUID, which the constructor accepts, so the lot has to be compared with the
    // request here.
    EXPECT_EQ(refusal(with(operation(), "inventory_lot_id", kRequestId), kUserId), kDiffers);
}

// The caller picks the status because it must fit the HTTP status passed beside the answer. The
// user id is in upper case and has to match kUserId regardless of case.
Json confirmation(const char* status) {
    return Json{
        {"id", kRequestId},
        {"waste_id", kWasteId},
        {"pharmacy_id", kPharmacyId},
        {"branch_id", kBranchId},
        {"requested_by_user_id", "D0000000-0000-4000-8000-000000000004"},
        {"main_terminal_id", "40000000-0000-4000-8000-00000000000b"},
        {"requested_at", "2024-05-01T10:00:00+03:00"},
        {"command_id", kOperationId},
        {"status", status},
    };
}

// The HTTP status and the record's status must agree: 200 goes with CONFIRMED, 202 with PENDING or
// CANCELLED. DRAFT, a known status for an operation, is refused here.
TEST(WasteConfirmation, ScopeAndHttpStatus) {
    const WasteConfirmRequest request(kRequestId);
    EXPECT_EQ(request.toJson(), (Json{{"request_id", kRequestId}}));
    EXPECT_EQ(formatRefusal([] { WasteConfirmRequest("r"); }), "Expected UUID request_id");

    // The answer is stored ready-made and is not modified by the loop, so no copy is needed per
    // case.
    struct Case {
        const char* fault;
        Json answer;
        int statusCode;
        const char* expected;
    };
    // The last two cases also have the wrong HTTP status, yet the scope or the missing terminal is
    // reported. The agreement of the two statuses is therefore judged after them. The decision's
    // id must equal the request_id that was sent, so another valid UUID is foreign.
    const std::vector<Case> cases{
        {"confirmed at 200", confirmation("CONFIRMED"), 200, "accepted"},
        {"pending at 202", confirmation("PENDING"), 202, "accepted"},
        {"cancelled at 202", confirmation("CANCELLED"), 202, "accepted"},
        {"pending at 200", confirmation("PENDING"), 200, "Waste confirmation HTTP/state differs"},
        {"confirmed at 202", confirmation("CONFIRMED"), 202, "Waste confirmation HTTP/state differs"},
        {"draft", confirmation("DRAFT"), 202, "Waste confirmation HTTP/state differs"},
        {"another waste", with(confirmation("CONFIRMED"), "waste_id", kLotId), 200, "Foreign Waste decision"},
        {"another decision", with(confirmation("CONFIRMED"), "id", kOperationId), 200, "Foreign Waste decision"},
        {"user not a UUID", with(confirmation("CONFIRMED"), "requested_by_user_id", "u"), 200,
         "Expected UUID requested_by_user_id"},
        {"no command", with(confirmation("CONFIRMED"), "command_id", nullptr), 200, "Expected string command_id"},
        {"status as a number", with(confirmation("CONFIRMED"), "status", 200), 200,
         "Waste confirmation HTTP/state differs"},
        {"another branch at the wrong HTTP status", with(confirmation("PENDING"), "branch_id", kLotId), 200,
         "Foreign Waste decision"},
        {"no terminal at the wrong HTTP status", with(confirmation("PENDING"), "main_terminal_id", nullptr), 200,
         "Expected string main_terminal_id"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatRefusal([&] {
                      WasteConfirmation(c.answer, kUserId, kBranchId, c.statusCode, kPharmacyId, request, kWasteId);
                  }),
                  c.expected)
            << c.fault;
    }
}

// A retry names the attempt count it expects to find, and the result must show exactly one more.
TEST(WasteRetry, RequestAndResult) {
    EXPECT_EQ(formatRefusal([] { WasteRetryRequest("op", 1, kHash, 0); }), "Expected UUID operation_id");
    EXPECT_EQ(formatRefusal([] { WasteRetryRequest(kOperationId, 1, std::string(64, 'G'), 0); }),
              "Invalid supplied SHA-256");
    EXPECT_EQ(formatRefusal([] { WasteRetryRequest(kOperationId, 1, kHash, -1); }), "Invalid Full Sync attempt");
    EXPECT_EQ(formatRefusal([] { WasteRetryRequest(kOperationId, 3, kHash, 0); }), "Invalid Waste command version");
    // Both version 3 and the attempt are wrong here, and the attempt is reported, so it is checked
    // first. The largest accepted attempt is 2147483647, the top of a signed 32-bit integer.
    EXPECT_EQ(formatRefusal([] { WasteRetryRequest(kOperationId, 3, kHash, 2147483648LL); }),
              "Invalid Full Sync attempt");
    EXPECT_EQ(formatRefusal([] { WasteRetryRequest(kOperationId, 2, kHash, 2147483647LL); }), "accepted");

    const WasteRetryRequest request(kOperationId, 2, kHash, 4);
    // Compares the key names in sequence, so reordering the fields of the request fails this test.
    EXPECT_EQ(keyOrder(request.toJson()), "operation_id payload_version payload_hash expected_retry_count");

    // The id is kOperationId in upper case, and 5 is one above the 4 in the request.
    const Json result{{"id", "F0000000-0000-4000-8000-000000000006"}, {"state", "PENDING"}, {"retry_count", 5}};
    EXPECT_EQ(WasteRetryResult(result, request).retryCount(), 5);
    // The count of 4 is well formed but equals the count before the retry, so no new attempt is
    // shown.
    EXPECT_EQ(formatRefusal([&] { WasteRetryResult(with(result, "retry_count", 4), request); }),
              "Waste retry attempt differs");
    // 5.0 is stored as a float, and only a JSON integer is accepted as a count, even when the
    // values are equal.
    EXPECT_EQ(formatRefusal([&] { WasteRetryResult(with(result, "retry_count", 5.0), request); }),
              "Invalid Full Sync attempt");
    EXPECT_EQ(formatRefusal([&] { WasteRetryResult(with(result, "state", "FAILED"), request); }),
              "Waste retry identity/state differs");
    EXPECT_EQ(formatRefusal([&] { WasteRetryResult(with(result, "id", kWasteId), request); }),
              "Waste retry identity/state differs");
    // With two problems the identity and state are reported, so they are checked before the count.
    EXPECT_EQ(formatRefusal([&] { WasteRetryResult(with(with(result, "state", "FAILED"), "retry_count", 5.0), request); }),
              "Waste retry identity/state differs");
    EXPECT_EQ(formatRefusal([&] { WasteRetryResult(with(result, "retry_count", "5"), request); }),
              "Invalid Full Sync attempt");
    // A key the checks do not know is accepted and kept in the output.
    EXPECT_EQ(WasteRetryResult(with(result, "note", 0.5), request).toJson(), with(result, "note", 0.5));
}

}  // namespace
}  // namespace tovera
