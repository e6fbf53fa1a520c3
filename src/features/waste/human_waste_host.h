#pragma once

#include <QWidget>

#include "features/auth/login_bound_page.h"

namespace tovera {

class HumanAuthController;

// The route host of the Waste page: a Waste controller and screen for the
// login in force, made afresh for every sign-in, while the session has its
// client and the Waste journal; otherwise the unavailable text.
class HumanWasteHost : public LoginBoundHost {
    Q_OBJECT
public:
    explicit HumanWasteHost(HumanAuthController& session, QWidget* parent = nullptr);
};

}  // namespace tovera
