#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/bank_statements.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

class QWidget;

namespace tovera::banks {

// What the clearing of a method's wallet money by hand would post, worked
// out from the ticked days, the typed amount, the account and the date.
class WalletClearForm {
public:
    WalletClearForm(TransitMethod method, std::string today);

    const TransitMethod& method() const noexcept { return method_; }
    // The waiting days, oldest first.
    const std::vector<TransitDay>& days() const noexcept { return days_; }
    bool ticked(const std::string& dayId) const;
    void tick(const std::string& dayId, bool on);
    int tickedCount() const { return static_cast<int>(ticked_.size()); }
    void setAmount(QString amount) { amount_ = std::move(amount); }
    void setDate(QString date) { date_ = std::move(date); }
    void setNote(QString note) { note_ = std::move(note); }
    const std::optional<std::string>& account() const noexcept { return account_; }
    void setAccount(std::optional<std::string> account) { account_ = std::move(account); }
    const QString& date() const noexcept { return date_; }

    BigInteger sales() const;
    // The typed amount when it is one (zero allowed: all of it went to fees).
    std::optional<BigInteger> amount() const;
    std::optional<BigInteger> fee() const;
    // What keeps it from being saved, first rule first; none when it may be.
    std::optional<QString> problem() const;
    Json body() const;

private:
    QString typed() const;

    TransitMethod method_;
    std::string today_;
    std::vector<TransitDay> days_;
    std::vector<std::string> ticked_;
    std::optional<std::string> account_;
    QString amount_;
    QString date_;
    QString note_;
};

// Clears a wallet method's sales days by hand; true once something was
// posted, undone, or may have been (so the opener reads everything again).
QCoro::Task<bool> showWalletClearDialog(QWidget* opener, AccountingScope scope, TransitMethod method);

}  // namespace tovera::banks
