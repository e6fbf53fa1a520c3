#include "features/credit/customer_payment_host.h"

#include <QVBoxLayout>

#include "features/main/main_auth_controller.h"
#include "protocol/core/new_id.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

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
        auto* unavailable = new TextView(ToveraLanguage::tr(QStringLiteral("Main service unavailable."),
                                                            QStringLiteral("خدمة المحطة الرئيسية غير متاحة.")),
                                         TvTextStyle{15, QFont::Normal, &ToveraColors::mutedText});
        unavailable->setAlignment(Qt::AlignHCenter);
        replaceHeld(layout_, shown_, unavailable, Qt::AlignCenter);
        return;
    }
    replaceHeld(layout_, shown_,
                new CustomerPaymentScreen(std::make_shared<MainCustomerPaymentBackend>(*runtime), [] { return newId(); },
                                          cancel_, printer_));
}

}  // namespace tovera
