#pragma once

#include <QString>

#include <optional>
#include <string>
#include <utility>

#include "protocol/catalogue/lookup_lists.h"
#include "protocol/core/json.h"
#include "protocol/transfers/stock_transfer.h"
#include "protocol/transfers/transfer_unit.h"
#include "ui/design/tv_tone.h"
#include "ui/tovera_language.h"

namespace tovera {

class ProblemDetails;

// The display words of the transfer screens, in the language in force.
namespace transfer_words {

// The label and tone of a transfer status.
std::pair<QString, TvTone> statusOf(const std::string& status);
// The banner text of a management problem code.
QString error(const std::string& code, const std::optional<ProblemDetails>& problem);
// The words of the service's refusal.
QString refusal(const std::optional<ProblemDetails>& problem);
// A quantity: trailing fraction zeros dropped, digits grouped; empty for none.
QString units(const Json* value);
// "No expiry" for none, else the day in the current language.
QString expiry(const Json* value);
// "base units" / "وحدة أساسية".
QString baseUnits();
// The creation day of a list row in local time, in the current language; empty for none.
QString creationDay(const std::optional<LenientInstant>& created);
// A member of a line or allocation map, none when absent or null.
const Json* member(const Json& map, const char* key);

}  // namespace transfer_words

// Quantities of one transfer detail shown in, and typed in, the packaging unit
// of each allocation's line; base units where the line has no usable unit.
class TransferDetailUnits {
public:
    explicit TransferDetailUnits(const std::optional<StockTransferDetail>& detail) : detail_(detail) {}

    // The line's requested quantity in its unit, or in base units.
    static QString requested(const Json& line);
    // The unit of the line the allocation of this id belongs to.
    std::optional<TransferUnit> unitOf(const std::string& allocationId) const;
    // A base quantity of the allocation shown in its unit, cut (never rounded) to six decimals.
    QString inUnit(const Json& allocation, const Json* base) const;
    // The typed quantity as a base quantity; empty when it does not convert exactly.
    std::string toBase(const std::string& allocationId, const QString& typed) const;

private:
    // The unit of the allocation's own line, found without looking the allocation up again.
    std::optional<TransferUnit> unitOfLine(const Json& allocation) const;

    const std::optional<StockTransferDetail>& detail_;
};

}  // namespace tovera
