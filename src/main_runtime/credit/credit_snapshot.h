#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

#include "main_runtime/sales/order_payments.h"
#include "protocol/sales/credit_snapshot.h"

namespace tovera {

class MainStorage;
class SqliteConnection;

// The branch's stored credit snapshot; none when missing or not decodable.
std::optional<CreditSnapshot> readCreditSnapshot(SqliteConnection& db, const std::string& branchId);
// Inside the caller's transaction.
void writeCreditSnapshot(SqliteConnection& db, const std::string& branchId, const CreditSnapshot& snapshot);
// One job of the storage's serialized writer.
QCoro::Task<void> saveCreditSnapshot(MainStorage& storage, CreditSnapshot snapshot);

// The first active method of the system key, as the payment step offers it.
std::optional<PaymentMethodRef> creditPaymentMethod(const CreditSnapshot& snapshot, const std::string& systemKey);

}  // namespace tovera
