#pragma once

#include "features/auth/login_bound_page.h"

namespace tovera {

class Clock;
class HumanCallCenterJournal;
class Scheduler;

// The route host of the call centre: the page bound to the current login
// while the session has its client and the app its journal, else "Call Center is not
// available for this session.". A new sign-in makes a new controller over the
// new login's journal rows.
class HumanCallCenterHost : public LoginBoundHost {
    Q_OBJECT
public:
    // `journal` is null without a service origin.
    HumanCallCenterHost(HumanAuthController& session, HumanCallCenterJournal* journal, const Clock& clock,
                        Scheduler& scheduler, QWidget* parent = nullptr);
};

}  // namespace tovera
