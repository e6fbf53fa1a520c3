#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "features/transfers/transfer_page_state.h"
#include "ui/page_body.h"

class QVBoxLayout;

namespace tovera {

class TransferAllocationsModel;
class TransferAllocationsView;
class TransferListItem;
class TransferListModel;
class TransferListView;
class TransferManagementController;
class TransferRequestPanels;

// The stock transfers of a signed-in account: the list of transfers with one
// transfer's detail and next steps, and the request page on which a new
// transfer is built. It holds no rule of its own; it draws its controller
// again on every change and adds only the words and the units it shows. The
// transfer list and the open transfer's allocations are models with views,
// kept across drawings: a change updates only the rows whose words changed.
class TransferManagementScreen : public QWidget {
    Q_OBJECT
public:
    // One entry of the request page's transfer chooser.
    struct Choice {
        std::string id;
        QString number;
        QString route;
        QString status;
    };

    // Reads the journal and then the list at once. Without `warehouseId` the
    // screen is the request page alone.
    TransferManagementScreen(TransferManagementController& controller, std::function<void()> onActivity,
                             std::optional<std::string> warehouseId, QWidget* parent = nullptr);
    ~TransferManagementScreen() override;

    TransferManagementController& controller() const noexcept { return controller_; }
    const TransferPageState& state() const noexcept { return state_; }

    void openTransfer(const std::string& id);
    QCoro::Task<void> receive();
    // What the row waits for at this warehouse, none when nothing.
    std::optional<QString> waitsFor(const TransferListItem& row) const;
    std::vector<Choice> choices() const;
    // The route of a row: source place → destination place.
    QString routeOf(const TransferListItem& row) const;

private:
    friend class TransferRequestPanels;

    void render();
    QWidget* content(PageContentSize size);
    QWidget* listToolbar();
    QWidget* transfersPanel(int width);
    QWidget* detailPanel();
    void drawDetail(std::vector<QWidget*>& children);
    void drawActions(std::vector<QWidget*>& children);
    QWidget* chooser();
    void openByItself();
    QString place(const std::optional<std::string>& name, const std::string& id) const;
    // Takes the kept views out of the drawing about to go.
    void keepViews();

    TransferManagementController& controller_;
    std::function<void()> onActivity_;
    std::optional<std::string> warehouseId_;
    TransferPageState state_;
    std::unique_ptr<TransferRequestPanels> panels_;
    QVBoxLayout* layout_;
    QWidget* body_ = nullptr;
    TransferListModel* listModel_;
    TransferListView* list_;
    TransferAllocationsModel* allocationsModel_;
    TransferAllocationsView* allocations_;
};

}  // namespace tovera
