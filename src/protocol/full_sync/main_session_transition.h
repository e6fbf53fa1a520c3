#pragma once

#include <string>

#include "protocol/core/json.h"

namespace tovera {

class FullSyncRun;

// The service's answer when a Full Sync ends by bootstrapping a new Main
// session or by logging the Main out; checked against the run it ends.
class MainSessionTransitionResult {
public:
    MainSessionTransitionResult(std::string rawText, const Json& answer, const FullSyncRun& run);

    const std::string& rawText() const noexcept { return rawText_; }
    const std::string& sessionId() const noexcept { return sessionId_; }
    bool logout() const noexcept { return logout_; }

private:
    std::string rawText_;
    std::string sessionId_;
    bool logout_;
};

}  // namespace tovera
