#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/common/scoped_dialog.h"

namespace tovera {

class AccountingPage;
struct Bill;
struct BillLine;
namespace accounting {
class LoadedBody;
}

// "/accounting/suppliers/bills/<id>": one supplier bill as the service keeps
// it, with its lines, totals, paper invoice and payments, and the actions its
// state and the user's rights allow. Every change is one request, after which
// the bill is read again; a change whose answer was lost is never sent again.
class BillScreen : public QWidget {
    Q_OBJECT
public:
    BillScreen(const AccountingScope& scope, const AccountingLinks& links, std::string billId, QWidget* parent = nullptr);
    ~BillScreen() override;

private:
    QWidget* content(const Bill& bill);
    QWidget* details(const Bill& bill, bool phone);
    QWidget* lines(const Bill& bill, bool phone);
    QWidget* totals(const Bill& bill);
    QWidget* paper(const Bill& bill);
    QWidget* payments(const Bill& bill, bool phone);
    std::optional<QString> branchName(const Bill& bill) const;

    // The action bar, the invoice number input and the lines' asset controls (bill_actions.cpp).
    QWidget* actions(const Bill& bill);
    QCoro::Task<void> act(std::string action, std::optional<QString> reason = std::nullopt);
    QCoro::Task<void> withReason(std::string action, ReasonAsk ask);
    // Reads the bill again from the start.
    void again();
    void setBusy(bool busy);
    QWidget* invoiceInput(const Bill& bill);
    QWidget* assetAction(const Bill& bill, const BillLine& line);
    QCoro::Task<void> addAsset(Bill bill, BillLine line);

    AccountingScope scope_;
    AccountingLinks links_;
    std::string id_;
    AccountingPage* page_;
    accounting::LoadedBody* body_;
    int reloads_ = 0;
    bool busy_ = false;
    std::optional<QString> actionError_;
    // The action controls that wait while an action runs, with whether they are enabled otherwise.
    std::vector<std::pair<QPointer<QWidget>, bool>> waiting_;
};

}  // namespace tovera
