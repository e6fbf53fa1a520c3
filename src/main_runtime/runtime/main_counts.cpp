#include "main_runtime/runtime/main_counts.h"

#include "main_runtime/sync/feed_router.h"
#include "transport/main_cloud_client.h"

namespace tovera {
namespace {

MainCountEditor::CountReader countDetailOf(MainCloudClient& client, const MainLoginResponse& login) {
    return [client = &client, login](std::string countId) { return client->countDetail(login, std::move(countId)); };
}

}  // namespace

MainCounts::MainCounts(MainStorage& storage, const MainLoginResponse& login, MainCloudClient& client,
                       const MainBusinessDay& days, const FullSyncStore& fullSyncs, IdMaker newId,
                       const MainClock& clock)
    : editor_(storage, countDetailOf(client, login),
              [client = &client, login](std::string countId, std::string kind, std::string rawRequest) {
                  return client->executeCountEditor(login, std::move(countId), std::move(kind), std::move(rawRequest));
              }),
      desk_(storage, days, editor_, countDetailOf(client, login),
            [client = &client, login](std::string countId, CountInitializationSource source) {
                return client->previewCountInitialization(login, std::move(countId), std::move(source));
            }),
      commands_(storage, countDetailOf(client, login),
                [client = &client, login](MainCommandFailureRequest request) {
                    return client->reportCommandFailure(login, std::move(request));
                },
                std::move(newId), clock),
      restorer_(storage, fullSyncs, login.session().id()) {}

void MainCounts::route(MainFeedRouteOwners& routes) const {
    const CountCommandOwner& owner = commands_;
    routes.countApplicationFeeds = [&owner](const BranchChange& change, const FeedTransaction& transaction) {
        owner.applyApplicationFeed(change, transaction);
    };
    routes.countTerminalFeeds = [&owner](const BranchChange& change, const FeedTransaction& transaction) {
        owner.applyTerminalFeed(change, transaction);
    };
    routes.countInventoryFeeds = [&owner](const BranchChange& change, const FeedTransaction& transaction) {
        owner.applyInventoryFeed(change, transaction);
    };
}

}  // namespace tovera
