#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/core/plain_json.h"

namespace tovera {

// The service's view of one stock count of this Main, as every count call returns it.
class StockCountReadback : public PlainJsonRecord {
public:
    StockCountReadback(std::string answerText, std::string_view pharmacyId, std::string_view branchId,
                       std::string_view terminalId);

    const std::string& id() const noexcept { return fields_.id; }
    // "FULL", "CYCLE" or "INITIAL".
    const std::string& type() const noexcept { return fields_.type; }
    const std::string& status() const noexcept { return fields_.status; }
    const std::string& date() const noexcept { return fields_.date; }
    const ProtocolInt64& rowVersion() const noexcept { return fields_.rowVersion; }

    bool hasLines() const { return fields_.lines != nullptr; }
    // The detail lines; the state error "Count detail lines were not returned"
    // when the answer has none.
    const std::vector<Json>& lines() const;
    // A line counts the stock; false when the answer has no lines.
    bool hasStockLine(std::string_view stockId) const;

private:
    // Decoded once and shared by copies: a full count holds thousands of lines.
    struct Lines {
        std::vector<Json> lines;
        bool allObjects = true;
        std::unordered_set<std::string> stockIds;
    };
    struct Fields {
        std::string id;
        std::string type;
        std::string status;
        std::string date;
        ProtocolInt64 rowVersion;
        std::shared_ptr<const Lines> lines;
    };
    static Fields read(Json answer, std::string_view pharmacyId, std::string_view branchId,
                       std::string_view terminalId);
    static std::shared_ptr<const Lines> linesOf(Json& answer);

    Fields fields_;
};

}  // namespace tovera
