/*
 * Lists the branches a signed-in user can choose from, an entry without an id standing for all of
 * them.
 */
#include "features/accounting/common/branch_choices.h"

#include "features/accounting/common/accounting_session.h"
#include "protocol/identity/user_identity.h"
#include "ui/tovera_language.h"

namespace tovera {

// The login is null while nobody is signed in, so it is tested before its user is read.
bool signedInOwner(const AccountingSession& session) { return session.login() && session.login()->user().isOwner(); }

BranchChoices branchChoices(const AccountingSession& session) {
    BranchChoices choices;
    // This keeps the list from ever being empty.
    if (signedInOwner(session) || session.branches().empty()) {
        choices.emplace_back(std::nullopt, ToveraLanguage::tr(QStringLiteral("All branches"), QStringLiteral("كل الفروع")));
    }
    for (const OwnerBranch& branch : session.branches()) {
        choices.emplace_back(branch.id(), QString::fromStdString(branch.name()));
    }
    return choices;
}

}  // namespace tovera
