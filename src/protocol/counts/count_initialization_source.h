#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/json.h"

namespace tovera {

// Starting stock sent for a preview or an import, with the hash of its content.
class CountInitializationSource {
public:
    // Rows typed or resolved on the Main: 1 to 50,000, each checked and
    // rewritten with its keys in one fixed order before it is hashed.
    static CountInitializationSource manual(const std::vector<Json>& rows);
    // The CSV text: 1 to 10,485,760 UTF-8 bytes, else "Invalid CSV text size".
    static CountInitializationSource csvText(std::string_view text);
    // The CSV file's bytes, sent as numbers; they must be strict UTF-8.
    static CountInitializationSource csvBytes(const std::vector<std::uint8_t>& bytes);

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

}  // namespace tovera
