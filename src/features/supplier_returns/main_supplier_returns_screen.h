#pragma once

#include <QWidget>

#include <functional>

#include <QCoro/QCoroTask>

#include "features/printing/receipt_document.h"
#include "protocol/core/json.h"

class QVBoxLayout;

namespace tovera {

class MainAuthController;
class MainRuntime;
class ReceiptPrinter;

// The slip header of the branch's main-display document: "Tovera" and one
// branch without a receipt object or pharmacy name; fails on a branch name
// that is not a text.
ReceiptHeader supplierReturnHeader(const std::optional<Json>& display);

// "/main/supplier-returns": the supplier returns page of the open Main
// runtime; each new runtime gets a page of its own.
class MainSupplierReturnsScreen : public QWidget {
    Q_OBJECT
public:
    using Printer = std::function<QCoro::Task<ReceiptPrinter*>()>;

    MainSupplierReturnsScreen(MainAuthController& main, Printer printer, QWidget* parent = nullptr);

private:
    void render();

    MainAuthController& main_;
    Printer printer_;
    MainRuntime* runtime_ = nullptr;
    QVBoxLayout* layout_;
    QWidget* shown_ = nullptr;
};

}  // namespace tovera
