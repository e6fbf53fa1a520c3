#pragma once

#include <QPointer>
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

class QComboBox;
class QVBoxLayout;

namespace tovera {

class HeldSlot;
class StockTransferDetail;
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
// page's frame is built once per look and shape, and a change refills its
// places (notices, toolbar, the two panels). The transfer list and the open
// transfer's allocations are models with views and the release choice is one
// box, all kept across drawings: a change updates only what changed.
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

protected:
    // A new width of the content draws the panels again for it, once per event round.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TransferRequestPanels;

    // What the frame is built for; another shape builds it again.
    struct FrameShape {
        bool requesting = false;
        bool notices = false;
        bool operator==(const FrameShape&) const = default;
    };

    // Draws the page again, the focus kept on the control of the key that had it.
    void render();
    void draw();
    void buildFrame(FrameShape shape);
    QWidget* content(PageContentSize size);
    // The two panels drawn again in their place.
    void fillContent();
    QWidget* listToolbar();
    QWidget* transfersPanel(int width);
    QWidget* detailPanel();
    void drawDetail(std::vector<QWidget*>& children);
    void drawActions(std::vector<QWidget*>& children);
    // The kept release box with the allocations of `detail`, its items changed only when they differ.
    QComboBox* releaseChoice(const StockTransferDetail& detail);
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
    std::optional<FrameShape> frame_;
    HeldSlot* notices_ = nullptr;
    HeldSlot* toolbar_ = nullptr;
    // The content the frame built for its width: the place of the two panels.
    PageContentSize size_;
    QPointer<QWidget> content_;
    HeldSlot* columns_ = nullptr;
    bool redrawQueued_ = false;
    // The key of the control that had the focus before a redraw, while the screen holds it.
    QString focusKey_;
    TransferListModel* listModel_;
    TransferListView* list_;
    TransferAllocationsModel* allocationsModel_;
    TransferAllocationsView* allocations_;
    QComboBox* releaseBox_;
};

}  // namespace tovera
