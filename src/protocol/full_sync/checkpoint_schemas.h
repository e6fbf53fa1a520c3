#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "protocol/core/failures.h"
#include "protocol/core/json.h"

namespace tovera {

class MainStoreScope;

// A dataset name without a schema object. It carries no message.
class UnsupportedCheckpointDataset : public ToveraFailure {
public:
    UnsupportedCheckpointDataset() : ToveraFailure(std::string()) {}
    const char* typeName() const noexcept override { return "UnsupportedCheckpointDataset"; }
};

// The schemas of the replica datasets that checkpoint and catalogue pages
// carry, read from the app's asset. The asset is trusted to have the right
// shape: a field schema that is not an object, a type that is not a text or a
// key list that is not a list of texts is a TypeError.
class CheckpointSchemas {
public:
    // The datasets the shipped asset defines: those this system reads.
    static constexpr std::size_t kDatasetCount = 55;

    // The asset's text; the caller reads it from the asset bundle. Refuses an
    // asset that does not hold exactly `datasetCount` schemas.
    static CheckpointSchemas load(std::string_view assetText, std::size_t datasetCount = kDatasetCount);
    static CheckpointSchemas fromJson(const Json& asset, std::size_t datasetCount = kDatasetCount);

    // Whether the asset holds a schema of the dataset.
    bool names(std::string_view dataset) const;

    // Refuses a record that its dataset's schema or this Main's scope does not allow.
    void validate(std::string_view dataset, const Json& record, const MainStoreScope& scope) const;

    // The record's identity within its dataset: its key fields lower-cased, as a JSON array text.
    std::string recordKey(std::string_view dataset, const Json& record) const;

    // Whether two records of the dataset are the same record: timestamps by
    // their instant, everything else by canonical text.
    bool equivalentRecord(std::string_view dataset, const Json& a, const Json& b) const;

private:
    explicit CheckpointSchemas(Json schemas) : schemas_(std::move(schemas)) {}

    const Json& datasetSchema(std::string_view dataset) const;

    Json schemas_;
};

}  // namespace tovera
