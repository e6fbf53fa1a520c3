#pragma once

#include <exception>
#include <map>
#include <string>
#include <vector>

namespace tovera {

// What the call-centre pass last achieved, for the runtime's status. Empty
// lists before the first pass.
struct CallCenterActivity {
    // Some order request of the current session has no decision yet.
    bool unresolved = false;
    // Stock refreshes answered in the last pass.
    std::vector<std::string> refreshed;
    std::vector<std::string> refreshDeferred;
    // Order requests the last pass put off until a later one.
    std::vector<std::string> orderDeferred;
    // The operation type of each order decision the last pass recorded, by request id.
    std::map<std::string, std::string> decisions;
    // By request id, or "refresh", "orders" or "journal".
    std::map<std::string, std::exception_ptr> errors;
};

}  // namespace tovera
