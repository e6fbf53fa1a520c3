/*
 * Covers both ends of a count initialization import: the request as it is written, and the answer
 * checked against that request. The answer is parsed from JSON text together with the count id and
 * the import, and is refused unless it repeats what was asked for. One valid answer serves as the
 * base, and each fault changes a single member of it.
 */
#include "protocol/counts/count_initialization_import.h"

#include <gtest/gtest.h>

#include "protocol/core/wire_json.h"
#include "protocol/counts/count_initialization_import_result.h"
#include "support/refusal.h"
#include "support/sample_ids.h"

namespace tovera {
namespace {

using test::formatRefusal;
using test::NamedMutation;
namespace sample = test::sample;

TEST(CountInitializationImport, WritesItsIdAndVersionBeforeTheSource) {
    const CountInitializationImport import(sample::kRequestId, "7", CountInitializationSource::csvText("a"));
    // Text is compared, so the order counts as well: id and version first, then the members of the
    // source.
    EXPECT_EQ(WireJson::javascript(import.toJson()),
              R"({"import_id":")" + sample::kRequestId + R"(","expected_row_version":"7","source_kind":"CSV","csv":"a"})");
    EXPECT_EQ(formatRefusal([] { CountInitializationImport("x", "7", CountInitializationSource::csvText("a")); }),
              "Expected UUID id");
    // Version 0 must be refused, but the wording of that refusal is left open.
    EXPECT_NE(formatRefusal([] { CountInitializationImport(sample::kRequestId, "0", CountInitializationSource::csvText("a")); }),
              "accepted");
}

TEST(CountInitializationImportResult, ChecksTheAnswerAgainstTheImport) {
    const CountInitializationImport import(sample::kRequestId, "7", CountInitializationSource::csvText("a"));
    // The answer fits the import by construction: the same id and kind, the content hash taken
    // from the import's own source, and row version 8, one above the expected 7.
    const Json answer = {{"import_id", sample::kRequestId},
                         {"count_id", sample::kRun},
                         {"row_version", "8"},
                         {"source_kind", "CSV"},
                         {"source_content_hash", import.source().contentHash()},
                         {"normalized_input_hash", std::string(64, 'e')},
                         {"entry_ids", Json::array()},
                         {"zero_witnesses", Json::array()},
                         {"row_mapping", Json::array()}};
    const CountInitializationImportResult result(WireJson::javascript(answer), sample::kRun, import);
    EXPECT_EQ(result.importId(), sample::kRequestId);
    EXPECT_EQ(result.version().value(), 8);

    const std::string differs = "Initialization import result differs from original request";
    // The normalized hash has no counterpart in the import to compare with, so its form is
    // checked: "E" is neither 64 characters long nor lower-case. A row version of 7 equals the one
    // the import expected, so the count would not have moved on.
    const std::vector<NamedMutation> faults = {
        {"import", [](Json& a) { a["import_id"] = sample::kOther; }, differs},
        {"count", [](Json& a) { a["count_id"] = sample::kOther; }, differs},
        {"kind", [](Json& a) { a["source_kind"] = "MANUAL"; }, differs},
        {"hash", [](Json& a) { a["source_content_hash"] = std::string(64, 'f'); }, differs},
        {"witnesses", [](Json& a) { a["zero_witnesses"] = Json::object(); }, differs},
        {"normalized", [](Json& a) { a["normalized_input_hash"] = "E"; }, "Invalid supplied SHA-256"},
        {"same version", [](Json& a) { a["row_version"] = "7"; }, "Import did not advance its Count version"},
    };
    for (const NamedMutation& fault : faults) {
        // Each fault starts from a fresh copy of the valid answer, so the message belongs to that
        // fault alone.
        Json changed = answer;
        fault.mutate(changed);
        EXPECT_EQ(formatRefusal([&] { CountInitializationImportResult(WireJson::javascript(changed), sample::kRun, import); }),
                  fault.expected)
            << fault.fault;
    }
}

}  // namespace
}  // namespace tovera
