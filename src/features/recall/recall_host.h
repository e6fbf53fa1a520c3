#pragma once

#include "features/auth/login_bound_page.h"

namespace tovera {

// The route host of the recall page: the page bound to the current login
// while the session has its client and recall journal, else the text that
// recall issuance is unavailable.
class HumanRecallHost : public LoginBoundHost {
    Q_OBJECT
public:
    explicit HumanRecallHost(HumanAuthController& session, QWidget* parent = nullptr);
};

}  // namespace tovera
