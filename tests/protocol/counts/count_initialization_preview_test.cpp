/*
 * Builds a preview answer around the content hash of a small CSV source and expects it to be
 * accepted while it agrees with that source. The valid JSON is first read whole for its two dates,
 * then copied and broken one field at a time, and the refusal text shows which check stopped it.
 */
#include "protocol/counts/count_initialization_preview.h"

#include <gtest/gtest.h>

#include "protocol/core/wire_json.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;
using test::NamedMutation;

TEST(CountInitializationPreview, ChecksThePreviewAgainstItsSource) {
    const CountInitializationSource source = CountInitializationSource::csvText("a,b");
    // The content hash comes from the source object itself, so the base case agrees with it by
    // construction. The normalized hash is not compared with the source and only needs the shape
    // of a SHA-256: 64 hex digits pass, "x" does not.
    const Json preview = {{"source_kind", "CSV"},
                          {"source_content_hash", source.contentHash()},
                          {"normalized_input_hash", std::string(64, 'b')},
                          {"items", Json::array()},
                          {"row_mapping", Json::array()},
                          {"execution_business_date", "2024-05-02"},
                          {"opening_balance_business_date", "2024-05-01"}};
    const CountInitializationPreview read(WireJson::javascript(preview), source);
    EXPECT_EQ(read.executionDate(), "2024-05-02");
    EXPECT_EQ(read.balanceDate(), "2024-05-01");
    const std::vector<NamedMutation> faults = {
        {"kind", [](Json& p) { p["source_kind"] = "MANUAL"; }, "Initialization preview differs from original source"},
        {"hash", [](Json& p) { p["source_content_hash"] = std::string(64, 'c'); },
         "Initialization preview differs from original source"},
        {"items", [](Json& p) { p.erase("items"); }, "Initialization preview differs from original source"},
        {"normalized", [](Json& p) { p["normalized_input_hash"] = "x"; }, "Invalid supplied SHA-256"},
        {"date", [](Json& p) { p["execution_business_date"] = "2024-02-30"; }, "Invalid calendar date"},
    };
    for (const NamedMutation& fault : faults) {
        // Each fault gets a fresh copy, so no mutation carries over into the next case.
        Json changed = preview;
        fault.mutate(changed);
        EXPECT_EQ(formatRefusal([&] { CountInitializationPreview(WireJson::javascript(changed), source); }),
                  fault.expected)
            << fault.fault;
    }
}

}  // namespace
}  // namespace tovera
