#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "features/auth/auth_controller.h"

class QVBoxLayout;

namespace tovera {

class ChosenWarehouse;
class ReceiptPrinter;

// "/warehouse/supplier-returns": the supplier returns page of the chosen
// warehouse over the service, for the signed-in user account. Another login
// or another warehouse gets a page of its own; nothing shows while there is
// none to bind it to.
class WarehouseSupplierReturnsScreen : public QWidget {
    Q_OBJECT
public:
    using Printer = std::function<QCoro::Task<ReceiptPrinter*>()>;

    WarehouseSupplierReturnsScreen(HumanAuthController& session, ChosenWarehouse& warehouse, Printer printer,
                                   QWidget* parent = nullptr);

private:
    void render();

    HumanAuthController& session_;
    ChosenWarehouse& warehouse_;
    Printer printer_;
    QVBoxLayout* layout_;
    QWidget* shown_ = nullptr;
    HumanAuthController::Login login_;
    std::optional<std::string> branchId_;
};

}  // namespace tovera
