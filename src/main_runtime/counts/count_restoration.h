#pragma once

#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "protocol/core/json.h"

namespace tovera {

class FullSyncStore;
class MainStorage;

// Releases the COUNT and DAY gates a finished first count left held, once the
// installed checkpoint and the Main's own evidence prove together that the
// Main's count command closed it, that exactly that upload was applied and
// that the day it opens is the one the count started from.
class CountOpeningRestorer {
public:
    CountOpeningRestorer(MainStorage& storage, const FullSyncStore& fullSyncs, std::string sessionId);

    // The stored proof once the count is settled; nothing when there is nothing to settle.
    QCoro::Task<std::optional<Json>> restore();

private:
    MainStorage& storage_;
    const FullSyncStore& fullSyncs_;
    std::string sessionId_;
};

}  // namespace tovera
