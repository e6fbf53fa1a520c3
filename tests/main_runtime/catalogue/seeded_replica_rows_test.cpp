#include <gtest/gtest.h>

#include <string>

#include "protocol/core/wire_json.h"
#include "protocol/full_sync/checkpoint_datasets_asset.h"
#include "protocol/full_sync/checkpoint_schemas.h"
#include "support/refusal.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

// The shipped schemas with every field optional: the seed writes only the
// columns its tests read, so what this checks is that each column it does
// write is one of the asset's, with a value of that column's type.
CheckpointSchemas schemasOfWrittenColumns() {
    Json asset = checkpointDatasetsAsset();
    for (Json& schema : asset["schemas"]) {
        for (Json& field : schema["fields"]) field["legacyOptional"] = true;
    }
    return CheckpointSchemas::fromJson(asset);
}

std::string validation(const CheckpointSchemas& schemas, const std::string& kind, const Json& row) {
    try {
        return formatRefusal([&] { schemas.validate(kind, row, SeededMainDatabase::scope()); });
    } catch (const UnsupportedCheckpointDataset&) {
        return "no schema";
    }
}

TEST(SeededReplicaRows, WriteOnlyColumnsOfTheShippedSchemas) {
    const CheckpointSchemas schemas = schemasOfWrittenColumns();
    const SeededMainDatabase seed;
    for (const auto& [kind, rows] : seed.records().kinds) {
        for (const Json& row : rows) {
            EXPECT_EQ(validation(schemas, kind, row), "accepted") << kind << " " << WireJson::javascript(row);
        }
    }
}

}  // namespace
}  // namespace tovera::test
