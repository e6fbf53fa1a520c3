#pragma once

#include <memory>

#include "main_runtime/counts/count_command_owner.h"
#include "main_runtime/counts/count_desk.h"
#include "main_runtime/counts/count_editor.h"
#include "main_runtime/counts/count_restoration.h"
#include "protocol/core/new_id.h"
#include "protocol/sync/main_login.h"

namespace tovera {

class FullSyncStore;
class MainBusinessDay;
class MainClock;
class MainCloudClient;
class MainStorage;
struct MainFeedRouteOwners;

// The Main's stock-count services, each bound to the signed-in Main's cloud calls.
class MainCounts {
public:
    MainCounts(MainStorage& storage, const MainLoginResponse& login, MainCloudClient& client,
               const MainBusinessDay& days, const FullSyncStore& fullSyncs, IdMaker newId, const MainClock& clock);

    MainCountEditor& editor() noexcept { return editor_; }
    MainCountDesk& desk() noexcept { return desk_; }
    CountCommandOwner& commands() noexcept { return commands_; }
    CountOpeningRestorer& restorer() noexcept { return restorer_; }

    // Fills the router's three count slots with the command owner's echo checks.
    void route(MainFeedRouteOwners& routes) const;

private:
    MainCountEditor editor_;
    MainCountDesk desk_;
    CountCommandOwner commands_;
    CountOpeningRestorer restorer_;
};

}  // namespace tovera
