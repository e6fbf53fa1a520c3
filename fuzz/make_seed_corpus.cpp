// Writes the seed corpus of protocol_decoders_fuzz: envelopes, bundle receipts,
// problems, branch feed pages and cloud-hint event streams, made by the
// production writers and each read back by its strict reader before it is
// written, so that a seed never decays into noise the fuzzer must rediscover.
//
// Usage: make_seed_corpus <folder>   (the committed copy is fuzz/corpus/protocol_decoders_fuzz)
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_scope.h"
#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"
#include "protocol/counts/count_policy.h"
#include "protocol/receiving/lot_expiry.h"
#include "protocol/returns/supplier_return.h"
#include "protocol/sync/branch_change.h"
#include "protocol/sync/bundle_receipt.h"
#include "protocol/sync/cloud_hints.h"
#include "protocol/sync/operation_envelope.h"
#include "protocol/waste/waste_command.h"
#include "support/bundle_receipts.h"

namespace tovera::fuzz {
namespace {

using test::sample::kPharmacy;
using test::sample::kTerminal;

// Pads n with zeros to the twelve digits of a UUID's last group, so 90 ends in "000000000090". n
// must not be negative, as a minus sign would land inside the group. Callers use separate ranges
// (0 to 3 envelopes, 50 to 53 feed rows, 70 to 73 correlations, 90 and 91 inside payloads), so no
// two ids collide.
std::string idNumbered(int n) {
    std::string tail = std::to_string(n);
    return "3d4e5f6a-7b8c-4d9e-bfa0-" + std::string(12 - tail.size(), '0') + tail;
}

// Command payloads: records as their writers put them on the wire.
std::vector<Json> payloads() {
    // Read into the record and written out again, so the payload has the shape the record's writer
    // gives it, not that of this literal.
    const Json supplierReturn = SupplierReturnRecord::fromJson(Json{
        {"id", idNumbered(90)},
        {"number", "SR-7"},
        {"supplier_name", "Delta Pharma"},
        {"at", "2024-05-02T10:00:00Z"},
        {"branch_name", nullptr},
        {"notes", "Damaged \u00e9 \u0645\u0631\u062a\u062c\u0639"},
        {"lines",
         {{{"product_name", "Aspirin 100 mg"},
           {"batch_number", "B1"},
           {"from", "available"},
           {"quantity", "2"},
           {"unit_name", "Box"},
           {"unit_cost", "1.5"},
           {"total", "3"}}}},
        {"total_cost", "3"},
    }).toJson();
    // Built from value types, with less common forms on purpose: a quantity with a fraction, a
    // small negative cost, an instant with a fraction and an offset.
    Json receiving = Json::object();
    receiving["lot"] = LotExpiry::day("2026-03-31").toJson();
    receiving["quantity"] = Quantity("12.5").toWire();
    receiving["unit_cost"] = Money("-0.0005").toWire();
    receiving["received_at"] = ProtocolInstant::parse("2024-05-01T10:00:00.25+02:00").text();
    // The order matters: seeds() pairs each payload with an operation by index. The count policy
    // gives its JSON as text, so it is parsed to fit the list.
    return {
        supplierReturn,
        receiving,
        WasteRetryRequest(idNumbered(91), 2, WireJson::canonicalHash(receiving), 1).toJson(),
        parseJsonText(CountPolicyRequest(true, "7", "AUTO_CANCEL").rawJson()),
    };
}

// The name becomes the file name and the bytes its whole content. readBack reports a bad seed only
// by throwing.
struct Seed {
    std::string name;
    std::string bytes;
    std::function<void(const std::string&)> readBack;
};

// One envelope per payload drives the loop: its receipt echoes it, and its feed row carries its id
// and payload. The single problems and the event stream follow independently.
std::vector<Seed> seeds() {
    std::vector<Seed> out;
    // Row i holds the type and schema version for payload i. Both lists must keep the same length
    // and order; a fifth payload without a fifth row would read past this array.
    const char* operations[][2] = {
        {"SUPPLIER_RETURN", "1"}, {"PURCHASE_RECEIPT", "5"}, {"MAIN_COMMAND_APPLICATION", "1"}, {"SHIFT_COUNT", "2"}};
    const std::vector<Json> bodies = payloads();
    Json feed = Json::array();
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const OperationEnvelope envelope = OperationEnvelope::create(
            idNumbered(static_cast<int>(i)), kPharmacy, kFeedBranch, kTerminal,
            ProtocolInt64::fromValue(static_cast<std::int64_t>(i) + 1),
            SupportedOperation::parse(operations[i][0], operations[i][1]), bodies[i]);
        out.push_back({"envelope-" + std::to_string(i), envelope.wireBytes(),
                       [](const std::string& bytes) { OperationEnvelope::restore(bytes); }});

        // Even indexes make an applied receipt with status 201 and a null error code, odd ones a
        // rejected receipt with 422 and a code. For i = 1 that is REJECTED, revision "6", 422.
        Json receipt = test::receiptEchoing(envelope, i % 2 == 0 ? "APPLIED" : "REJECTED");
        receipt["resulting_branch_revision"] = std::to_string(5 + i);
        receipt["error_code"] = i % 2 == 0 ? Json(nullptr) : Json("UNSUPPORTED_OPERATION");
        receipt["server_time"] = "2024-05-01T10:00:00Z";
        const int httpStatus = i % 2 == 0 ? 201 : 422;
        // The status is captured by value because the reader runs in main, after this loop's
        // variables are gone.
        out.push_back({"receipt-" + std::to_string(i), BundleReceipt::fromHttpJson(httpStatus, receipt).rawText(),
                       [httpStatus](const std::string& bytes) { BundleReceipt::fromHttp(httpStatus, bytes); }});

        // Revisions rise by one from "5" to "8", matching the receipts. The creation time is
        // written with a space and a short offset, unlike the "T" form used for the other times.
        feed.push_back(Json{
            {"id", idNumbered(static_cast<int>(50 + i))},
            {"branch_id", kFeedBranch},
            {"branch_revision", std::to_string(5 + i)},
            {"entity_type", operations[i][0]},
            {"entity_id", envelope.id()},
            {"operation", "UPSERT"},
            {"schema_version", operations[i][1]},
            {"correlation_id", idNumbered(static_cast<int>(70 + i))},
            {"created_at", "2024-05-01 10:00:00.25+02"},
            {"payload", envelope.payload()},
        });
    }
    // Reads with the same branch and starting revision as the fuzz target, so a page accepted here
    // is accepted there too.
    const auto readPage = [](const std::string& bytes) {
        BranchFeedPage::decode(bytes, kFeedBranch, ProtocolInt64::parse(kFeedSince));
    };
    out.push_back({"feed-page", WireJson::javascript(feed), readPage});
    out.push_back({"feed-page-empty", WireJson::javascript(Json::array()), readPage});

    // The status is 409 for each problem, as in the fuzz target, even where the body itself says
    // 422.
    const auto readProblem = [](const std::string& bytes) { ProblemDetails::fromJson(409, parseJsonText(bytes), bytes); };
    const Json problems[] = {
        {{"type", "about:blank"}, {"title", "Conflict"}, {"status", 409}, {"detail", "The business day is closed"},
         {"code", "CONFLICT"}, {"details", {{"reason", "BRANCH_DAY_CLOSED"}}}},
        {{"title", "Unprocessable"}, {"status", 422}, {"code", "VALIDATION_ERROR"}, {"detail", "Item already initialized"}},
        {{"status", 409}, {"code", "UPLOADS_PAUSED"}, {"detail", "This Main Session Was Released"}},
    };
    for (std::size_t i = 0; i < std::size(problems); ++i) {
        out.push_back({"problem-" + std::to_string(i), WireJson::javascript(problems[i]), readProblem});
    }

    const Json hint = {{"type", "SYNC_CHANGES"},
                       {"payload", {{"branch_revision", "7"}}},
                       {"timestamp", "2024-05-01T10:00:00.25+02:00"}};
    // Two hints; a nameless and a ping event are passed over.
    const std::string stream = ": keep-alive\n"
                               "event: connected\ndata: " + WireJson::canonical({{"status", "connected"}}) + "\n\n"
                               "event: message\r\ndata: " + WireJson::canonical(hint) + "\r\n\r\n"
                               "data: " + WireJson::canonical(hint) + "\n\n"
                               "event: ping\ndata: {}\n\n";
    // Events can be passed over without an error, so the hints are counted and any number but two
    // throws.
    out.push_back({"event-stream", stream, [](const std::string& bytes) {
                       int hints = 0;
                       CloudHintDecoder decoder([&hints](const CloudHint&) { ++hints; });
                       decoder.feed(bytes);
                       decoder.finish();
                       if (hints != 2) throw std::runtime_error("expected two hints, read " + std::to_string(hints));
                   }});
    return out;
}

}  // namespace
}  // namespace tovera::fuzz

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus-folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::filesystem::create_directories(folder);
    try {
        // Building the seeds is inside the try as well, so a writer that refuses a value also ends
        // with exit code 1.
        for (const auto& seed : tovera::fuzz::seeds()) {
            seed.readBack(seed.bytes);
            // Binary mode keeps the event stream's mixed line endings as they are on Windows. A
            // seed that fails its reading is not written, but those before it already are.
            std::ofstream(folder / seed.name, std::ios::binary) << seed.bytes;
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "a seed does not read back: %s\n", failure.what());
        return 1;
    }
    return 0;
}
