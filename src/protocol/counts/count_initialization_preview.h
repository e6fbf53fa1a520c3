#pragma once

#include <string>
#include <string_view>

#include "protocol/counts/count_initialization_source.h"

namespace tovera {

// The service's preview of a source, checked against the source it was asked for.
class CountInitializationPreview {
public:
    // "Initialization preview differs from original source" unless the answer
    // names the source's kind and hash and lists its items and row mapping.
    CountInitializationPreview(std::string_view rawResponse, const CountInitializationSource& source);

    const std::string& sourceHash() const noexcept { return sourceHash_; }
    const std::string& normalizedHash() const noexcept { return normalizedHash_; }
    const std::string& executionDate() const noexcept { return executionDate_; }
    const std::string& balanceDate() const noexcept { return balanceDate_; }

private:
    std::string sourceHash_;
    std::string normalizedHash_;
    std::string executionDate_;
    std::string balanceDate_;
};

}  // namespace tovera
