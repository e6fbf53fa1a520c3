#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/accounting/assets/asset_schedule.h"
#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"

class QVBoxLayout;

namespace tovera {

class AccountingFailure;
class CloudFixedAssetsApi;
class AccountingPage;
class SubmitLock;
struct AccountNode;
struct FixedAsset;
namespace assets {
class AssetFile;
struct AssetOutcome;
struct ReasonAction;
}  // namespace assets

// One fixed asset: its state, the figures that make its book value, its
// particulars, its schedule of charges and the actions its status and the
// user's rights allow. Every answer of a read or an action replaces the asset
// shown; the page reads again only when an outcome is unknown.
class AssetScreen : public QWidget {
    Q_OBJECT
public:
    AssetScreen(const AccountingScope& scope, const AccountingLinks& links, std::string assetId, std::optional<QString> notice,
                QWidget* parent = nullptr);
    ~AssetScreen() override;

    QCoro::Task<void> load();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void replace(FixedAsset asset);
    QWidget* content(bool phone);
    QWidget* header(bool phone);
    std::vector<QWidget*> actionButtons();
    QWidget* statusBanner() const;
    QWidget* bookValuePanel() const;
    QWidget* figureCards() const;
    QWidget* detailsPanel(bool phone) const;
    QWidget* schedule(bool phone);
    QCoro::Task<void> reverse();
    // Resume and approve: the asset the request answers is shown.
    QCoro::Task<void> act(std::function<QCoro::Task<FixedAsset>(const CloudFixedAssetsApi&)> request);
    // Decline and undo disposal: the action notice cleared, then the reason dialog.
    QCoro::Task<void> withReason(assets::ReasonAction action);
    // The outcome of an action whose reply was lost: the notice, then a read.
    void unconfirmed();
    // A dialog's outcome: its asset shown, or the lost reply's notice and a read; nothing when cancelled.
    void apply(std::optional<assets::AssetOutcome> outcome);

    AccountingScope scope_;
    AccountingLinks links_;
    std::string id_;
    std::optional<QString> notice_;
    std::unique_ptr<FixedAsset> asset_;
    std::unique_ptr<AccountingFailure> failure_;
    std::vector<AccountNode> accounts_;
    assets::ScheduleView view_;
    std::optional<QString> actionNotice_;
    assets::AssetFile* file_;
    bool started_ = false;
    std::optional<bool> phone_;
    AccountingPage* page_;
    QVBoxLayout* holder_;
    QWidget* held_ = nullptr;
    // The actions' lock: a render mid-request, or after a lost reply, keeps them disarmed.
    SubmitLock* lock_;
};

}  // namespace tovera
