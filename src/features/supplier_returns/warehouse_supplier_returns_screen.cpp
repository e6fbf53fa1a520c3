/*
 * Keeps one supplier returns page in step with the signed-in login and the chosen warehouse.
 * Changes in the session and in the warehouse both lead to render, which looks up the matching
 * branch and compares the login and branch id with those of the page on show. If either differs,
 * it builds a new backend and a new host around a new page, so nothing typed or found in the old
 * page carries over. With nothing to bind to, a blank widget takes its place.
 */
#include "features/supplier_returns/warehouse_supplier_returns_screen.h"

#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "features/supplier_returns/cloud_warehouse_supplier_returns.h"
#include "features/supplier_returns/supplier_returns_page.h"
#include "frames/user_frame.h"
#include "protocol/core/members.h"
#include "ui/layout_helpers.h"

namespace tovera {

namespace {

// One login's page of one warehouse, holding the backend it works over.
class WarehouseSupplierReturnsHost : public QWidget {
public:
    // The host owns the backend and hands the page a bare pointer to it, so a backend serves just
    // the one page built with it.
    WarehouseSupplierReturnsHost(std::unique_ptr<CloudWarehouseSupplierReturns> backend, const OwnerBranch& branch,
                                 WarehouseSupplierReturnsScreen::Printer printer)
        : backend_(std::move(backend)) {
        setObjectName(QStringLiteral("supplier-returns-") + QString::fromStdString(branch.id()));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        const ReceiptHeader header{QString::fromStdString(branch.name()), std::nullopt, std::nullopt, 1};
        layout->addWidget(new SupplierReturnsPage(SupplierReturnsInputs{
            .backend = backend_.get(),
            .currencyCode = QString::fromStdString(branch.currency().value_or("EGP")),
            .header = [header]() -> QCoro::Task<ReceiptHeader> {
                // A copy: a captured value named in co_return would be moved out.
                ReceiptHeader shown = header;
                co_return shown;
            },
            .printer = std::move(printer)}));
    }

private:
    std::unique_ptr<CloudWarehouseSupplierReturns> backend_;
};

}  // namespace

WarehouseSupplierReturnsScreen::WarehouseSupplierReturnsScreen(HumanAuthController& session,
                                                               ChosenWarehouse& warehouse, Printer printer,
                                                               QWidget* parent)
    : QWidget(parent), session_(session), warehouse_(warehouse), printer_(std::move(printer)),
      layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("warehouse-supplier-returns"));
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&session_, &HumanAuthController::changed, this, &WarehouseSupplierReturnsScreen::render);
    connect(&warehouse_, &ChosenWarehouse::changed, this, &WarehouseSupplierReturnsScreen::render);
    render();
}

void WarehouseSupplierReturnsScreen::render() {
    const HumanAuthController::Login login = session_.signedIn() ? session_.response() : nullptr;
    const std::vector<OwnerBranch>& branches = session_.branches();
    const auto branch = std::find_if(branches.begin(), branches.end(), [this](const OwnerBranch& each) {
        return warehouse_.id() && sameIdText(each.id(), *warehouse_.id());
    });
    SupplierReturnIntents* journal = session_.journals().supplierReturns;
    // The backend below is built by dereferencing the client, the login, the branch and the
    // journal, so all four must be there.
    const bool bound = login && session_.client() != nullptr && journal != nullptr && branch != branches.end();
    const HumanAuthController::Login boundLogin = bound ? login : nullptr;
    const std::optional<std::string> branchId = bound ? std::optional<std::string>(branch->id()) : std::nullopt;
    // An unbound state compares as two empty values, so the blank widget also stays put on
    // repeated signals. The shown_ test lets the first render through, when both sides are still
    // empty. The branch's name and currency are not compared; they are read when a page is built.
    if (shown_ != nullptr && boundLogin == login_ && branchId == branchId_) return;
    login_ = boundLogin;
    branchId_ = branchId;
    if (!bound) {
        replacePage(layout_, shown_, new QWidget);
        return;
    }
    auto backend = std::make_unique<CloudWarehouseSupplierReturns>(*session_.client(), *login, *branch, *journal);
    // printer_ is copied rather than moved, since the next rebuild needs it again.
    replacePage(layout_, shown_, new WarehouseSupplierReturnsHost(std::move(backend), *branch, printer_));
}

}  // namespace tovera
