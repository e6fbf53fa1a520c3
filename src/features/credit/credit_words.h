#pragma once

#include <QString>

#include <exception>
#include <optional>

#include "protocol/core/json.h"

namespace tovera {

class AccountingFailure;
struct CreditScope;

// The words of a failed credit call in the language in force; `list` names
// where to check after an unconfirmed change. None for an error that is not
// an AccountingFailure.
std::optional<QString> creditFailureText(const std::exception_ptr& error,
                                         const std::optional<QString>& list = std::nullopt);
QString creditFailureText(const AccountingFailure& failure, const std::optional<QString>& list = std::nullopt);
// A 403 refusal telling that the user account is limited to some branches.
bool needsEveryBranch(const AccountingFailure& failure);
QString everyBranchText();

// A text the server wrote, first-strong isolated in Arabic; missing is empty.
QString serverLine(const QString& value);
QString serverLine(const Json& object, const char* key);

// The text of a member: strings as they are, numbers as written, missing or null empty.
QString creditText(const Json& object, const char* key);
// A member that is there and not null.
bool creditGiven(const Json& object, const char* key);
// The object under a key, or an empty object.
const Json& creditObject(const Json& object, const char* key);
// The list under a key, or an empty list.
const Json& creditList(const Json& object, const char* key);

// An amount with the scope's currency; missing counts as "0".
QString creditMoney(const CreditScope& scope, const QString& amount);
QString creditMoney(const CreditScope& scope, const Json& object, const char* key);
// A money field's label with the scope's currency after it in brackets, the Egyptian pound written ج.م in Arabic.
QString amountLabel(const CreditScope& scope, const QString& english, const QString& arabic);
// 12.50 is 12.5, 10.00 is 10, missing is 0.
QString percentText(const QString& value);
// An insurance company's or a claim's name in the language in force.
QString companyName(const Json& record);
QString claimStatusText(const QString& status);

}  // namespace tovera
