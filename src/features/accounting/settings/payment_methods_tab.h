#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/settings_choices.h"

class QVBoxLayout;

namespace tovera::settings {

struct MethodLists {
    std::vector<PaymentMethodRow> methods;
    std::vector<BankChoice> banks;
};

// The counter's payment methods as the books see them: where the money
// arrives, how it clears, its usual fees and bank days. A tap opens the
// change dialog of a method; every change reads both lists again.
class MethodsBody : public QWidget {
    Q_OBJECT
public:
    MethodsBody(const AccountingScope& scope, std::function<void()> reload, QWidget* parent = nullptr);

    void show(const MethodLists& lists);

private:
    AccountingScope scope_;
    std::function<void()> reload_;
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
};

// "/accounting/settings/payment-methods": only a notice for an account that
// does not open the payment methods section.
QWidget* paymentMethodsTab(const AccountingScope& scope, const AccountingLinks& links);

}  // namespace tovera::settings
