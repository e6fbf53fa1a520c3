#pragma once

#include <functional>

#include "features/auth/login_bound_page.h"

namespace tovera {

// The route host of the sale setup page: the page bound to the current login
// while the session has its client and sale setup journal, else the sign-in
// text with a way back to the user workspace.
class SaleSetupHost : public LoginBoundHost {
    Q_OBJECT
public:
    SaleSetupHost(HumanAuthController& session, std::function<void()> toWorkspace,
                  std::function<void(QWidget*)> openMarketPrice = {}, QWidget* parent = nullptr);
};

}  // namespace tovera
