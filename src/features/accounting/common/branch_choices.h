#pragma once

#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovera {

class AccountingSession;

using BranchChoices = std::vector<std::pair<std::optional<std::string>, QString>>;

bool signedInOwner(const AccountingSession& session);
// "All branches" (none) first for an owner or a user without branches, then the user's branches.
BranchChoices branchChoices(const AccountingSession& session);

}  // namespace tovera
