#pragma once

#include <string>
#include <string_view>

#include "protocol/core/exact_values.h"
#include "protocol/counts/count_initialization_import.h"

namespace tovera {

// The service's answer to an import, checked against the import that was sent.
class CountInitializationImportResult {
public:
    CountInitializationImportResult(std::string_view rawResponse, std::string_view countId,
                                    const CountInitializationImport& import);

    const std::string& importId() const noexcept { return importId_; }
    // The count's row version after the import.
    const ProtocolInt64& version() const noexcept { return version_; }

private:
    std::string importId_;
    ProtocolInt64 version_;
};

}  // namespace tovera
