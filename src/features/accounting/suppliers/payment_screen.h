#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"

namespace tovera {

class TextView;
struct Payment;
namespace accounting {
class LoadedBody;
}

// "/accounting/suppliers/payments/<id>": one saved supplier payment as the
// service recorded it, with its voucher as it prints, the entry it posted
// and the bills it paid; from here the voucher is printed and the payment reversed.
class PaymentScreen : public QWidget {
    Q_OBJECT
public:
    PaymentScreen(const AccountingScope& scope, const AccountingLinks& links, std::string paymentId,
                  QWidget* parent = nullptr);

private:
    QWidget* page(const Payment& payment);
    QWidget* entryPanel(const Payment& payment);
    QCoro::Task<void> print(Payment payment);
    QCoro::Task<void> reverse(Payment payment);

    AccountingScope scope_;
    AccountingLinks links_;
    accounting::LoadedBody* body_;
    int reloads_ = 0;
    // The last print's outcome, shown again when the payment is read again.
    std::optional<QString> printed_;
    QPointer<TextView> printNote_;
};

}  // namespace tovera
