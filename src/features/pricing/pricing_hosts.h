#pragma once

#include "features/auth/login_bound_page.h"

namespace tovera {

// "/human/change-lot-prices": the lot prices page of the signed-in user, made
// afresh for every sign-in; nothing while signed out or without a client.
class LotPricesHost : public LoginBoundHost {
    Q_OBJECT
public:
    explicit LotPricesHost(HumanAuthController& session, QWidget* parent = nullptr);
};

// "/human/payment-methods": the pharmacy's payment methods, likewise.
class PaymentMethodsHost : public LoginBoundHost {
    Q_OBJECT
public:
    explicit PaymentMethodsHost(HumanAuthController& session, QWidget* parent = nullptr);
};

}  // namespace tovera
