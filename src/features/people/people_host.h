#pragma once

#include <QWidget>

#include "features/auth/login_bound_page.h"

namespace tovera {

class HumanAuthController;
class Scheduler;

// The route host of the customers page, or of the suppliers page with
// `suppliers`: a page and its people controller for the login in force, made
// afresh for every sign-in and released when the host goes away.
class PeopleHost : public LoginBoundHost {
    Q_OBJECT
public:
    PeopleHost(HumanAuthController& session, bool suppliers, Scheduler& scheduler, QWidget* parent = nullptr);
};

}  // namespace tovera
