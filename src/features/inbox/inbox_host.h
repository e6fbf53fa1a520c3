#pragma once

#include "features/auth/login_bound_page.h"

namespace tovera {

class Clock;
class LocalClock;

// The route host of the inbox: the page bound to the current login while the
// session has its client, else "Sign in to read your inbox.". Every load, read
// mark or recovery that ends refreshes the frame's unread badge at once.
class HumanInboxHost : public LoginBoundHost {
    Q_OBJECT
public:
    HumanInboxHost(HumanAuthController& session, const Clock& clock, const LocalClock& today,
                   QWidget* parent = nullptr);
};

}  // namespace tovera
