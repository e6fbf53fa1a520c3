#pragma once

#include <QCoro/QCoroTask>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "protocol/sales/credit_account.h"
#include "main_runtime/credit/snapshot_refresh.h"
#include "protocol/sales/credit_snapshot.h"

namespace tovera {

class MainStorage;
class SqliteConnection;

// What the Main did on a customer's account that the snapshot does not count yet.
struct UnsyncedCredit {
    BigInteger payments = 0;
    BigInteger refusedSales = 0;  // part of the sales whose capture the cloud refused
    BigInteger sales = 0;
};

// By lower-cased customer id; only that customer when one is given.
std::map<std::string, UnsyncedCredit> unsyncedCreditByCustomer(SqliteConnection& db, const CreditSnapshot& snapshot,
                                                               const std::optional<std::string>& customerId);

// None when the snapshot has no account for the customer.
std::optional<CreditAccount> creditAccount(SqliteConnection& db, const CreditSnapshot& snapshot,
                                           const std::string& customerId);
// The given ids that have an account, as given, in the order of the list.
std::vector<CreditAccount> creditAccounts(SqliteConnection& db, const CreditSnapshot& snapshot,
                                          const std::vector<std::string>& customerIds);

// The lower-cased credit operations (on-account closures, customer payments) the cloud applied.
std::set<std::string> appliedCreditOperations(SqliteConnection& db);
// While a checkpoint is installed: the credit operations its "credit_snapshot"
// section already counts, by the rows of its "sync.operation_receipts"; none
// when the section has no applied-through sequence.
std::optional<std::set<std::string>> checkpointCreditMark(SqliteConnection& db, const Json& section,
                                                          const std::vector<Json>& receipts);

using CreditFetch = SnapshotFetch<CreditSnapshot>;

// Stores a new snapshot or re-marks the stored one; failures reach the caller.
QCoro::Task<void> refreshCreditSnapshot(MainStorage& storage, CreditFetch fetch);

}  // namespace tovera
