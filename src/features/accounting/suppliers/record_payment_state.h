#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/suppliers/payment_figures.h"
#include "protocol/accounting/payments.h"

namespace tovera {
class CloudSuppliersApi;
}

namespace tovera::accounting {

// What the record-payment page reads before its form opens.
struct PaymentChoices {
    std::vector<SupplierTerms> suppliers;
    // Archived accounts already left out.
    std::vector<MoneyAccount> accounts;
};

// The suppliers (from the aged payables when the list is refused) and the money accounts.
QCoro::Task<PaymentChoices> readPaymentChoices(CloudSuppliersApi api);

// The values of the page's query: each none when absent.
struct PaymentQuery {
    std::optional<std::string> supplier;
    std::optional<std::string> bill;
    std::optional<std::string> note;
};

// The record-payment form: the chosen supplier's open bills and usable credit
// notes, what is ticked and typed, and the one request that records it. A
// save whose answer was lost disarms the form: every tick, typed amount and
// the advance are dropped, and the supplier's payments and lists are read
// again, so nothing can be sent twice before the user has seen what the
// service holds. Choosing another supplier drops them too, at once: nothing
// typed for one supplier can be sent to the next.
class RecordPaymentState : public QObject {
    Q_OBJECT
public:
    RecordPaymentState(const AccountingScope& scope, PaymentChoices choices, const PaymentQuery& query,
                       QObject* parent = nullptr);

    const PaymentChoices& choices() const noexcept { return choices_; }
    const PaymentDraft& draft() const noexcept { return draft_; }
    // The chosen supplier's row among the choices, and the chosen account.
    const SupplierTerms* terms() const;
    const MoneyAccount* money() const;
    bool loading() const noexcept { return loading_; }
    const std::optional<AccountingFailure>& failure() const noexcept { return failure_; }
    // Set for good after a lost answer; `latest` is then the supplier's newest payment, if any.
    bool reloaded() const noexcept { return reloaded_; }
    const std::optional<Payment>& latest() const noexcept { return latest_; }
    // The field a refusal of the last save named ("supplierId", "moneyAccountId",
    // "date" or "amount"), until its value changes or the next save.
    const std::optional<std::string>& refusedField() const noexcept { return refusedField_; }

    PaymentRules rules() const;
    PaymentFigures figures() const;
    bool canSave(const PaymentFigures& figures) const;

    void chooseSupplier(const std::string& id);
    void chooseAccount(const std::string& id);
    void setDate(const QString& iso);
    // Ticking starts the amount at what is outstanding or left.
    void tickBill(const std::string& id, bool ticked);
    void tickNote(const std::string& id, bool ticked);
    void typeBill(const std::string& id, const QString& text);
    void typeNote(const std::string& id, const QString& text);
    void typeAdvance(const QString& text);

    // Sends the payment of the current figures; an AccountingFailure passes on.
    QCoro::Task<Payment> save();
    // After a save whose answer was lost.
    QCoro::Task<void> reloadAfterLoss();
    // Reads the chosen supplier's bills and credit notes, ticking the given ones when they can be.
    QCoro::Task<void> loadSupplier(std::optional<std::string> preBill = {}, std::optional<std::string> preNote = {});

signals:
    // The rows or ticks changed: the list is drawn again.
    void listChanged();
    // Any value changed, a typed amount included.
    void changed();

private:
    void dropTicks();
    void forgetRefusal(const char* field);

    AccountingScope scope_;
    PaymentChoices choices_;
    PaymentDraft draft_;
    bool loading_ = false;
    std::optional<AccountingFailure> failure_;
    bool reloaded_ = false;
    std::optional<Payment> latest_;
    std::optional<std::string> refusedField_;
    // Counts supplier loads, so only the latest one's answer is applied.
    int loads_ = 0;
};

// A typed-amount text of a wire amount: two decimals, no grouping.
QString amountInput(const std::string& amount);

}  // namespace tovera::accounting
