#pragma once

#include <QWidget>

#include "features/auth/login_bound_page.h"

namespace tovera {

class HumanAuthController;

// The route host of the management payouts page: a page for the login in
// force with the user's active retail branches, made afresh for every
// sign-in, while the session has its client and the payout journal;
// otherwise nothing.
class ManagementPayoutsHost : public LoginBoundHost {
    Q_OBJECT
public:
    explicit ManagementPayoutsHost(HumanAuthController& session, QWidget* parent = nullptr);
};

}  // namespace tovera
