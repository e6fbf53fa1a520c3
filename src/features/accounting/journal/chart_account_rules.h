#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "ui/tovera_language.h"

namespace tovera {

struct AccountNode;

// The words of an account type; a type not known shows its code in both languages.
Words accountTypeWords(const std::string& type);
// The cash flow lines offered, in order.
const std::vector<std::string>& cashFlowLines();
// The words of a cash flow line; a code not known shows itself in both languages.
Words cashFlowWords(const std::string& line);

// The accounts a branch sub-account may go under: every account of level 3
// not archived, depth first.
std::vector<const AccountNode*> accountParents(const std::vector<AccountNode>& roots);
// The code shown for a new account: "<parent>-" and one more than the
// highest number of the children under that prefix, at least three digits.
std::string nextCode(const AccountNode& parent);

// What is chosen and typed in the add-account dialog.
struct NewAccountForm {
    const AccountNode* parent = nullptr;
    std::optional<std::string> branchId;
    std::optional<std::string> cashFlowLine;
    QString name;
    QString nameAr;
};

// Why the account cannot be added yet; `blocking` for a branch that already
// has an account under the parent, which shows in the error tone.
struct NewAccountReason {
    QString text;
    bool blocking = false;
};
std::optional<NewAccountReason> newAccountReason(const NewAccountForm& form);

}  // namespace tovera
