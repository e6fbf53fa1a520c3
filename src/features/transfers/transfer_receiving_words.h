#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/transfers/transfer_unit.h"
#include "transport/main_commerce_answers.h"

class QWidget;

namespace tovera {

struct TransferReceivingView;

// The rules and words of the transfer receiving page: what its figures read
// as and say, in the language in force. Nothing here shows or keeps anything.
namespace transfer_receiving {

// A base quantity text as millionths; none for a value that is no text or no plain decimal.
std::optional<BigInteger> units(const Json& value);
// A base quantity for display; "—" when it does not read.
QString amount(const Json& value);
// The cost and the expiry words, joined by " · ".
QString costExpiry(const Json& cost, const Json& expiry);
// A branch name for headings: the name, else "This branch" or "Another branch".
QString branch(const std::string& name, bool here);
// A batch number written left to right, at the start edge of the page, wrapping.
QWidget* raw(const QString& text);
// Why a transfer or a line cannot be received.
QString reason(const std::string& code);
// An earlier receipt's "sync_state" in words.
QString syncWords(const std::optional<std::string>& syncState);
// Whether some receipt is not yet applied, so its state may still move on.
bool waitingToApply(const std::vector<Json>& receipts);

// The line's unit name for hints and labels, else "Base units".
QString unitName(const Json& line);
// What a typed "Receive now" becomes in base units: through the line's unit
// when it has one, else the decimal itself; none when it does not fit.
std::optional<std::string> baseQuantity(const std::optional<TransferUnit>& unit, const QString& typed);
// Whether the line can still take a quantity: nothing blocks it or its transfer and some of it remains.
bool receivable(const TransferReceivingView& view, const Json& line);
// The status chip of a transfer still on its way; none for any other status.
std::optional<QString> statusWords(const TransferReceivingView& view);

// The transfer a load asks for: the chosen one, else the listed one whose
// number is the typed text ignoring case, else the typed text when it is a
// transfer id; none when nothing matches.
std::optional<std::string> transferToLoad(const QString& typed, const std::optional<std::string>& selected,
                                          const std::optional<std::vector<IncomingTransfer>>& incoming);

}  // namespace transfer_receiving

}  // namespace tovera
