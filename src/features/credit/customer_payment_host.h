#pragma once

#include <functional>

#include "features/credit/customer_payment_screen.h"
#include "features/main/main_runtime_host.h"

namespace tovera {

// "/main/customer-payment": the page over the open Main runtime, a fresh
// page for each new runtime; without one, "Main service unavailable.".
class CustomerPaymentHost : public MainRuntimeHost {
    Q_OBJECT
public:
    CustomerPaymentHost(MainAuthController& main, std::function<void()> cancel, CustomerPaymentScreen::Printer printer,
                        QWidget* parent = nullptr);
};

}  // namespace tovera
