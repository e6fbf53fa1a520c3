/*
 * Decodes a count answer once at construction, checks that it belongs to the given pharmacy,
 * branch and terminal, and keeps the results for cheap access. The scalar members are read first,
 * and the detail lines are then moved out of the parsed JSON into a shared, read-only block.
 * Absent lines are a valid state: lines() refuses to serve them, while hasStockLine() answers
 * false.
 */
#include "protocol/counts/stock_count_readback.h"

#include <utility>

#include "protocol/core/business_days.h"
#include "protocol/core/members.h"
#include "protocol/core/failures.h"

namespace tovera {

StockCountReadback::StockCountReadback(std::string answerText, std::string_view pharmacyId,
                                       std::string_view branchId, std::string_view terminalId)
    : PlainJsonRecord(std::move(answerText)), fields_(read(toJson(), pharmacyId, branchId, terminalId)) {}

// Takes the JSON by value because linesOf() moves the lines out of it; that call must therefore
// come after the other reads.
StockCountReadback::Fields StockCountReadback::read(Json answer, std::string_view pharmacyId,
                                                    std::string_view branchId, std::string_view terminalId) {
    std::string id = uuidField(answer, "id");
    std::string type = stringField(answer, "count_type");
    std::string status = stringField(answer, "status");
    std::string date = calendarDate(stringField(answer, "business_date"));
    const ProtocolInt64 rowVersion = int64Field(answer, "row_version", true);
    // An absent member passes, but an explicit null is refused because it is not an array.
    if (const Json* lines = findMember(answer, "lines"); lines != nullptr && !lines->is_array()) {
        throw FormatException("Count lines must be an explicit array");
    }
    const Json* workflow = findMember(answer, "workflow_version");
    // The integer test comes before the comparison so that 2.0 is refused, although it would
    // compare equal to 2.
    const bool own = uuidField(answer, "pharmacy_id") == pharmacyId && uuidField(answer, "branch_id") == branchId &&
                     uuidField(answer, "terminal_id") == terminalId && workflow != nullptr &&
                     workflow->is_number_integer() && *workflow == 2 &&
                     isOneOf(type, {"FULL", "CYCLE", "INITIAL"}) &&
                     isOneOf(status, {"DRAFT", "PENDING_REVIEW", "PENDING_TERMINAL_APPLY", "CONFIRMED", "CANCELLED"});
    if (!own) {
        throw FormatException("Foreign or unsupported Main Count");
    }
    return Fields{std::move(id), std::move(type), std::move(status), std::move(date), rowVersion, linesOf(answer)};
}

std::shared_ptr<const StockCountReadback::Lines> StockCountReadback::linesOf(Json& answer) {
    if (findMember(answer, "lines") == nullptr) return nullptr;
    Json& lines = answer["lines"];
    auto decoded = std::make_shared<Lines>();
    decoded->lines.reserve(lines.size());
    for (Json& line : lines) {
        if (!line.is_object()) {
            // Construction still succeeds with such a line; the flag makes lines() throw later.
            decoded->allObjects = false;
        } else if (const Json* stock = findMember(line, "branch_batch_stock_id"); stock != nullptr && stock->is_string()) {
            // The id must be read before the line is moved below. It is stored as spelled, so
            // hasStockLine() is case-sensitive.
            decoded->stockIds.insert(stock->get<std::string>());
        }
        decoded->lines.push_back(std::move(line));
    }
    return decoded;
}

const std::vector<Json>& StockCountReadback::lines() const {
    if (fields_.lines == nullptr) {
        throw StateError("Count detail lines were not returned");
    }
    if (!fields_.lines->allObjects) {
        throw TypeError("Count line is not an object");
    }
    return fields_.lines->lines;
}

bool StockCountReadback::hasStockLine(std::string_view stockId) const {
    if (!hasLines()) return false;
    // lines() refuses an answer holding a line that is not an object.
    return !lines().empty() && fields_.lines->stockIds.contains(std::string(stockId));
}

}  // namespace tovera
