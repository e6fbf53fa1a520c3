/*
 * Builds a payment screen for each Main runtime the base host hands to its factory, with a backend
 * made over that same runtime.
 */
#include "features/credit/customer_payment_host.h"

#include "protocol/core/new_id.h"

namespace tovera {

CustomerPaymentHost::CustomerPaymentHost(MainAuthController& main, std::function<void()> cancel,
                                         CustomerPaymentScreen::Printer printer, QWidget* parent)
    : MainRuntimeHost(
          main, QStringLiteral("customer-payment-unavailable"),
          [cancel = std::move(cancel), printer = std::move(printer)](MainRuntime& runtime) {
              // cancel and printer are copied, not moved out, because the factory can run again
              // for a later runtime.
              return new CustomerPaymentScreen(std::make_shared<MainCustomerPaymentBackend>(runtime),
                                               [] { return newId(); }, cancel, printer);
          },
          parent) {}

}  // namespace tovera
