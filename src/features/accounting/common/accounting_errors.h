#pragma once

#include <QString>

#include <optional>
#include <string_view>

namespace tovera {

class AccountingFailure;

// The words an accounting page shows for a failure, in the language in force.
// `list` names where to check after an unconfirmed change, already in that
// language ("this asset", "Expenses"); none says "the list".
QString accountingFailureText(const AccountingFailure& failure, const std::optional<QString>& list = std::nullopt);
// The words of a refusal code; a code the table does not hold gets the
// generic refusal. A refusal's own detail is never shown.
QString accountingErrorText(std::string_view code);
QString unconfirmedText(const std::optional<QString>& list = std::nullopt);
// A preview changes nothing, so an unconfirmed one reads as offline.
QString previewFailureText(const AccountingFailure& failure);

}  // namespace tovera
