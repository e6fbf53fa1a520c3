#pragma once

#include <string>
#include <string_view>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/counts/count_initialization_source.h"

namespace tovera {

// The request that imports a source into an INITIAL count at a row version;
// the import id is also the count editor's request id.
class CountInitializationImport {
public:
    CountInitializationImport(std::string importId, std::string_view expectedRowVersion,
                              CountInitializationSource source);

    const std::string& importId() const noexcept { return importId_; }
    const ProtocolInt64& expectedRowVersion() const noexcept { return expectedRowVersion_; }
    const CountInitializationSource& source() const noexcept { return source_; }

    // "import_id", "expected_row_version", then the source's keys.
    Json toJson() const;

private:
    std::string importId_;
    ProtocolInt64 expectedRowVersion_;
    CountInitializationSource source_;
};

}  // namespace tovera
