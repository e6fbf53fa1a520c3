#include "protocol/counts/count_initialization_source.h"

#include <gtest/gtest.h>

#include "protocol/core/sha256.h"
#include "protocol/core/wire_json.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;
using test::NamedMutation;

TEST(CountInitializationSource, ACsvSourceCarriesItsTextAndTheHashOfItsBytes) {
    const CountInitializationSource source = CountInitializationSource::csvText("product,qty\n\xD8\xB9,1\n");
    EXPECT_EQ(source.kind(), "CSV");
    EXPECT_EQ(source.contentHash(), sha256Hex("product,qty\n\xD8\xB9,1\n"));
    EXPECT_EQ(source.sourceText(), "{\"source_kind\":\"CSV\",\"csv\":\"product,qty\\n\xD8\xB9,1\\n\"}");
    EXPECT_EQ(formatRefusal([] { CountInitializationSource::csvText(""); }), "Invalid CSV text size");
    EXPECT_EQ(formatRefusal([] { CountInitializationSource::csvText(std::string(10485761, 'a')); }),
              "Invalid CSV text size");
}

TEST(CountInitializationPreview, ChecksThePreviewAgainstItsSource) {
    const CountInitializationSource source = CountInitializationSource::csvText("a,b");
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
        Json changed = preview;
        fault.mutate(changed);
        EXPECT_EQ(formatRefusal([&] { CountInitializationPreview(WireJson::javascript(changed), source); }),
                  fault.expected)
            << fault.fault;
    }
}

}  // namespace
}  // namespace tovera
