#pragma once

#include <string>
#include <string_view>

#include "protocol/core/json.h"

namespace tovera {

// Starting stock sent for a preview or an import, with the hash of its content.
class CountInitializationSource {
public:
    // The CSV text: 1 to 10,485,760 UTF-8 bytes, else "Invalid CSV text size".
    static CountInitializationSource csvText(std::string_view text);

    const std::string& sourceText() const noexcept { return sourceText_; }
    const std::string& contentHash() const noexcept { return contentHash_; }
    // "MANUAL" or "CSV".
    const std::string& kind() const noexcept { return kind_; }
    Json toJson() const;

private:
    CountInitializationSource(std::string sourceText, std::string contentHash, std::string kind);

    std::string sourceText_;
    std::string contentHash_;
    std::string kind_;
};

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
