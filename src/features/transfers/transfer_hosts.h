#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "features/auth/login_bound_page.h"

namespace tovera {

// Goes to a route of the app.
using TransferNavigate = std::function<void(const QString& route)>;

// The transfer management page bound to the current login: the request page
// alone without a warehouse, the warehouse's transfers with one.
class TransferManagementHost : public LoginBoundHost {
    Q_OBJECT
public:
    TransferManagementHost(HumanAuthController& session, std::optional<std::string> warehouseId,
                           TransferNavigate navigate, QWidget* parent = nullptr);
};

// The transfer activity page bound to the current login, in the warehouse
// workspace or the user workspace.
class TransferRecoveryHost : public LoginBoundHost {
    Q_OBJECT
public:
    TransferRecoveryHost(HumanAuthController& session, bool warehouse, TransferNavigate navigate,
                         QWidget* parent = nullptr);
};

}  // namespace tovera
