#pragma once

#include <exception>
#include <map>
#include <string>
#include <vector>

namespace tovera {

// What the call-centre pass last saw of this Main's call-centre orders.
// Empty before the first pass.
struct CallCenterActivity {
    // Some order of the current session has no decision yet.
    bool unresolved = false;
    // The orders the last pass put off until a sync.
    std::vector<std::string> deferred;
    // The last pass's failures by order or request id, or "refresh", "orders" or "journal".
    std::map<std::string, std::exception_ptr> errors;
};

}  // namespace tovera
