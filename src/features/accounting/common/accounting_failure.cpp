/*
 * Builds the five kinds of accounting failure through named factories over a private constructor;
 * only refused fills in a code, detail, details and status, the others keep the empty defaults.
 */
#include "features/accounting/common/accounting_failure.h"

namespace tovera {

AccountingFailure::AccountingFailure(Kind kind, std::string message) : ToveraFailure(std::move(message)), kind_(kind) {}

AccountingFailure AccountingFailure::refused(std::string code, std::string detail, std::optional<Json> details,
                                             int statusCode) {
    // The message has to be built before code is moved from below: "FORBIDDEN" gives "Accounting
    // refused: FORBIDDEN".
    AccountingFailure failure(Kind::refused, "Accounting refused: " + code);
    failure.code_ = std::move(code);
    failure.detail_ = std::move(detail);
    failure.details_ = std::move(details);
    failure.statusCode_ = statusCode;
    return failure;
}

AccountingFailure AccountingFailure::notSetUp() { return {Kind::notSetUp, "Accounting is not set up"}; }

AccountingFailure AccountingFailure::notAvailable() { return {Kind::notAvailable, "Accounting is not available"}; }

AccountingFailure AccountingFailure::unconfirmed() { return {Kind::unconfirmed, "Accounting change unconfirmed"}; }

AccountingFailure AccountingFailure::offline() { return {Kind::offline, "Accounting is offline"}; }

}  // namespace tovera
