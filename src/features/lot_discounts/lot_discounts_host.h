#pragma once

#include "features/auth/login_bound_page.h"

namespace tovera {

// "/human/lot-discounts": the lot discounts page of the signed-in user, made
// afresh for every sign-in; nothing while signed out or without a client. A
// user with one branch sees its discounted lots at once.
class LotDiscountsHost : public LoginBoundHost {
    Q_OBJECT
public:
    explicit LotDiscountsHost(HumanAuthController& session, QWidget* parent = nullptr);
};

}  // namespace tovera
