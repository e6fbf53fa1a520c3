/*
 * Converts a customer's credit figures between JSON and exact integer amounts, and derives the
 * current balance and the available credit from them.
 */
#include "main_runtime/credit/credit_account.h"

#include "main_runtime/credit/credit_math.h"
#include "protocol/core/members.h"

namespace tovera {
namespace {

BigInteger moneyField(const Json& object, std::string_view key) { return Money(stringField(object, key)).units(); }

}  // namespace

CreditAccount CreditAccount::fromJson(const Json& account) {
    CreditAccount read;
    read.customerId = stringField(account, "customer_id");
    read.limit = moneyField(account, "limit");
    read.balance = moneyField(account, "balance");
    read.unsyncedSales = moneyField(account, "unsynced_sales");
    read.unsyncedPayments = moneyField(account, "unsynced_payments");
    // An account without refused_sales, or with null there, counts as having none.
    read.refusedSales = isAbsentOrNull(account, "refused_sales") ? BigInteger(0) : moneyField(account, "refused_sales");
    return read;
}

Json CreditAccount::toJson() const {
    return Json{{"customer_id", customerId},
                {"limit", moneyText(limit)},
                {"balance", moneyText(balance)},
                {"unsynced_sales", moneyText(unsyncedSales)},
                {"unsynced_payments", moneyText(unsyncedPayments)},
                {"refused_sales", moneyText(refusedSales)}};
}

// refusedSales is not added, since those sales are already inside unsyncedSales. A balance of 100
// with 30 of unsynced sales, 10 of them refused, and 20 of payments gives 110.
BigInteger CreditAccount::balanceNow() const { return balance + unsyncedSales - unsyncedPayments; }

BigInteger CreditAccount::available() const {
    // The qualified name is needed because this member hides the free function of the same name.
    return tovera::available(limit, balance, unsyncedSales, unsyncedPayments);
}

}  // namespace tovera
