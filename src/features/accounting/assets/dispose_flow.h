#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "features/accounting/assets/disposal_state.h"
#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/fixed_assets.h"
#include "protocol/accounting/ledger.h"
#include "protocol/accounting/payments.h"

class QVBoxLayout;

namespace tovera {
class AccountingPage;
class BusyButton;
class SubmitLock;
class TextView;
}  // namespace tovera

namespace tovera::assets {

// What the disposal page reads before it shows: suppliers are none when
// their read was refused.
struct DisposeData {
    FixedAsset asset;
    std::vector<AccountNode> chart;
    std::vector<MoneyAccount> money;
    std::optional<std::vector<SupplierTerms>> suppliers;
};

// The two steps of one disposal: the form while no review is held, else the
// service's review. Going back keeps every value, the accounts picked too.
class DisposeFlow : public QWidget {
public:
    DisposeFlow(const AccountingScope& scope, const AccountingLinks& links, DisposeData data, QPointer<AccountingPage> page);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    // Readiness follows each keystroke without making the form again.
    void refreshReadiness();
    QCoro::Task<void> preview();

    QWidget* formStep(bool phone);
    QWidget* kindButtons(bool phone);
    QWidget* receivedPicker();
    QWidget* upToPanel() const;

    QWidget* reviewStep(bool phone);
    QWidget* reviewPanel(bool phone) const;
    QWidget* postsFirst(bool phone) const;
    QWidget* accountsPanel();
    QWidget* actionsPanel();
    QCoro::Task<void> dispose();

    AccountingScope scope_;
    AccountingLinks links_;
    DisposeData data_;
    std::vector<const AccountNode*> leaves_;
    DisposalState state_;
    std::optional<DisposalReview> review_;
    bool busy_ = false;
    bool stale_ = false;
    std::optional<QString> problem_;
    std::optional<bool> phone_;
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
    BusyButton* reviewButton_ = nullptr;
    TextView* notReady_ = nullptr;
    // The disposal's lock: a render mid-request, or after a lost reply, keeps it disarmed.
    SubmitLock* lock_;
};

}  // namespace tovera::assets
