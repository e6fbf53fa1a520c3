/*
 * Flattens the account tree into the rows to show and answers small questions about it. chartRows
 * runs one Walk over the roots, which either follows the expanded set or, during a search, opens
 * everything and drops what does not match. The rows point into the caller's tree, so they are
 * valid only as long as it is.
 */
#include "features/accounting/journal/chart_tree.h"

#include "protocol/accounting/ledger.h"
#include "ui/display_formats.h"

namespace tovera {
namespace {

struct Walk {
    QString query;
    const QSet<QString>& expanded;
    std::vector<ChartRow> rows;

    bool matches(const AccountNode& account) const {
        return QString::fromStdString(account.code).toLower().contains(query) ||
               QString::fromStdString(account.name).toLower().contains(query) ||
               (account.nameAr && QString::fromStdString(*account.nameAr).contains(query));
    }

    // Whether the account or one under it matched: a search drops the rows of a subtree without one.
    bool visit(const AccountNode& account) {
        const bool searching = !query.isEmpty();
        const std::size_t at = rows.size();
        const bool open = searching || expanded.contains(QString::fromStdString(account.id));
        // The row goes in before its children to keep parents first, although a search only knows
        // after them whether it may stay.
        rows.push_back({&account, open});
        bool found = searching && matches(account);
        if (open) {
            // visit(child) must stand before `found`: the other way round, the first match would
            // end the calls and the later siblings would be missing.
            for (const AccountNode& child : account.children) found = visit(child) || found;
        }
        // Takes back the account's row: if it was added at index 4 and nothing under it matched,
        // the children have already removed theirs and the size returns to 4. A matching parent
        // does not keep children that do not match.
        if (searching && !found) rows.resize(at);
        return found;
    }
};

void addGroups(const AccountNode& account, QSet<QString>& groups) {
    if (account.level == 1 || account.level == 2) groups.insert(QString::fromStdString(account.id));
    for (const AccountNode& child : account.children) addGroups(child, groups);
}

}  // namespace

QString ledgerPath(const AccountNode& account) {
    return ledgerPath(QString::fromStdString(account.id), account.normalSide == "CREDIT");
}

QString ledgerPath(const QString& accountId, bool credit) {
    QString path = QStringLiteral("/accounting/chart/") + accountId + QStringLiteral("/ledger");
    if (credit) path += QStringLiteral("?side=CREDIT");
    return path;
}

std::vector<ChartRow> chartRows(const std::vector<AccountNode>& roots, const QString& search, const QSet<QString>& expanded) {
    // The query is trimmed and lower-cased once here; blanks alone leave it empty, which visit
    // takes as no search.
    Walk walk{trimmedText(search).toLower(), expanded, {}};
    for (const AccountNode& root : roots) walk.visit(root);
    return std::move(walk.rows);
}

QSet<QString> chartGroups(const std::vector<AccountNode>& roots) {
    QSet<QString> groups;
    for (const AccountNode& root : roots) addGroups(root, groups);
    return groups;
}

int activeAccounts(const std::vector<AccountNode>& roots) {
    int count = 0;
    for (const AccountNode& root : roots) {
        for (const AccountNode* account : root.all()) count += account->archived ? 0 : 1;
    }
    return count;
}

bool archivable(const AccountNode& account, bool custom, bool canSetup) {
    if (!custom || !canSetup || account.reserved || account.archived || !account.zero()) return false;
    // An account without children passes this loop.
    for (const AccountNode& child : account.children) {
        if (!child.archived) return false;
    }
    return true;
}

}  // namespace tovera
