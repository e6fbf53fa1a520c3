#include "features/credit/customer_payment_host.h"

#include <QVBoxLayout>

#include "features/main/main_auth_controller.h"
#include "features/main/main_page_parts.h"
#include "protocol/core/new_id.h"
#include "ui/layout_helpers.h"

namespace tovera {

CustomerPaymentHost::CustomerPaymentHost(MainAuthController& main, std::function<void()> cancel,
                                         CustomerPaymentScreen::Printer printer, QWidget* parent)
    : QWidget(parent), main_(main), cancel_(std::move(cancel)), printer_(std::move(printer)), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&main_, &MainAuthController::changed, this, &CustomerPaymentHost::render);
    render();
}

void CustomerPaymentHost::render() {
    MainRuntime* runtime = main_.runtime();
    if (shown_ != nullptr && runtime == runtime_) return;
    runtime_ = runtime;
    if (runtime == nullptr) {
        replaceHeld(layout_, shown_, mainUnavailableNotice(QStringLiteral("customer-payment-unavailable")),
                    Qt::AlignCenter);
        return;
    }
    replaceHeld(layout_, shown_,
                new CustomerPaymentScreen(std::make_shared<MainCustomerPaymentBackend>(*runtime), [] { return newId(); },
                                          cancel_, printer_));
}

}  // namespace tovera
