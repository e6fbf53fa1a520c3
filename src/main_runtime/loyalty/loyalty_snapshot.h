#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

#include "main_runtime/sales/order_payments.h"
#include "protocol/sales/loyalty_snapshot.h"

namespace tovera {

class MainStorage;
class SqliteConnection;

// The branch's stored loyalty snapshot; none when missing or not decodable.
std::optional<LoyaltySnapshot> readLoyaltySnapshot(SqliteConnection& db, const std::string& branchId);
// Inside the caller's transaction.
void writeLoyaltySnapshot(SqliteConnection& db, const std::string& branchId, const LoyaltySnapshot& snapshot);
// One job of the storage's serialized writer.
QCoro::Task<void> saveLoyaltySnapshot(MainStorage& storage, LoyaltySnapshot snapshot);

// The points method while it is active and the programme is on.
std::optional<PaymentMethodRef> pointsMethod(const LoyaltySnapshot& snapshot);

}  // namespace tovera
