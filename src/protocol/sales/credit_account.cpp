/*
 * Converts a customer's credit figures between JSON and Money units, and derives from them what is
 * owed and what is left to spend.
 */
#include "protocol/sales/credit_account.h"

#include "protocol/core/members.h"

namespace tovera {

BigInteger available(const BigInteger& limit, const BigInteger& balance, const BigInteger& unsyncedSales,
                     const BigInteger& unsyncedPayments) {
    return limit - balance - unsyncedSales + unsyncedPayments;
}

CreditAccount CreditAccount::fromJson(const Json& account) {
    CreditAccount read;
    read.customerId = stringField(account, "customer_id");
    read.limit = moneyUnitsField(account, "limit");
    read.balance = moneyUnitsField(account, "balance");
    read.unsyncedSales = moneyUnitsField(account, "unsynced_sales");
    read.unsyncedPayments = moneyUnitsField(account, "unsynced_payments");
    // Unlike the other amounts, this one may be absent or null and then counts as zero. No sum
    // below uses it.
    read.refusedSales = isAbsentOrNull(account, "refused_sales") ? BigInteger(0) : moneyUnitsField(account, "refused_sales");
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

// With balance 300, unsynced sales 200 and payments 50 this is 450; under a limit of 1000,
// available() then gives 550.
BigInteger CreditAccount::balanceNow() const { return balance + unsyncedSales - unsyncedPayments; }

BigInteger CreditAccount::available() const {
    // The qualifier is needed because the member hides the free function of the same name.
    return tovera::available(limit, balance, unsyncedSales, unsyncedPayments);
}

}  // namespace tovera
