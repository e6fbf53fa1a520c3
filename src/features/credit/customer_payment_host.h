#pragma once

#include <QWidget>

#include <functional>

#include "features/credit/customer_payment_screen.h"

class QVBoxLayout;

namespace tovera {

class MainAuthController;
class MainRuntime;

// "/main/customer-payment": the page over the open Main runtime, a fresh
// page for each new runtime; without one, "Main service unavailable.".
class CustomerPaymentHost : public QWidget {
    Q_OBJECT
public:
    CustomerPaymentHost(MainAuthController& main, std::function<void()> cancel, CustomerPaymentScreen::Printer printer,
                        QWidget* parent = nullptr);

private:
    void render();

    MainAuthController& main_;
    std::function<void()> cancel_;
    CustomerPaymentScreen::Printer printer_;
    MainRuntime* runtime_ = nullptr;
    QVBoxLayout* layout_;
    QWidget* shown_ = nullptr;
};

}  // namespace tovera
