#pragma once

#include <QSet>
#include <QString>

#include <vector>

namespace tovera {

struct AccountNode;

// "/accounting/chart/<id>/ledger", with "?side=CREDIT" for a credit-normal account.
QString ledgerPath(const AccountNode& account);
// The same for an account known by its identifier, with "?side=CREDIT" when `credit`.
QString ledgerPath(const QString& accountId, bool credit);

// One account the tree shows, in the order shown.
struct ChartRow {
    const AccountNode* account;
    bool open;
};

// The rows of the tree: depth first in the server's order. Without a search
// (a blank one counts as none) the children of the expanded accounts; with
// one, each account that matches or holds one that does, all open.
std::vector<ChartRow> chartRows(const std::vector<AccountNode>& roots, const QString& search, const QSet<QString>& expanded);

// Every account of level 1 or 2, the groups the first tree opens.
QSet<QString> chartGroups(const std::vector<AccountNode>& roots);
// The accounts not archived, at every depth.
int activeAccounts(const std::vector<AccountNode>& roots);

// Custom mode, the setup right, not built in, not archived, a zero balance
// and every sub-account archived.
bool archivable(const AccountNode& account, bool custom, bool canSetup);

}  // namespace tovera
