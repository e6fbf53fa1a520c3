/*
 * Brings the local record of required work up to the cloud's state, in the order commands, source
 * effects, directives. Commands and directives are gathered as ids, known ones first, and each is
 * then fetched by id and remembered; source effects are remembered just as the list returns them.
 * The steps run one after another, so a failure among the commands means effects and directives
 * are not asked for in that refresh.
 */
#include "main_runtime/sync/required_work_discovery.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/write/required_work_store.h"
#include "protocol/core/failures.h"
#include "protocol/sync/main_store_scope.h"
#include "transport/main_cloud_client.h"

namespace tovera {

namespace {

// A page with fewer than 100 items is the last one. Up to 9,999 pending commands therefore pass,
// as 99 full pages and one of 99; a full hundredth page fails the discovery.
constexpr std::size_t kCommandPageSize = 100;
constexpr int kCommandPageLimit = 100;

void addOnce(std::vector<std::string>& ids, const std::string& id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

}  // namespace

// Named locals throughout: GCC 12 destroys temporaries of a co_await expression twice.
QCoro::Task<void> RequiredWorkDiscovery::refresh() {
    const MainStoreScope& scope = store_.scope();
    const MainTerminal& terminal = login_.terminal();
    // Checked before any request, because otherwise the work of one terminal would be recorded in
    // another terminal's store.
    if (scope.pharmacyId() != terminal.pharmacyId() || scope.branchId() != terminal.branchId() ||
        scope.terminalId() != terminal.id()) {
        throw StateError("Foreign work discovery scope");
    }
    co_await refreshCommands();
    co_await refreshSourceEffects();
    co_await refreshDirectives();
}

QCoro::Task<std::vector<std::string>> RequiredWorkDiscovery::commandIds() {
    std::vector<std::string> ids = co_await store_.knownIds(RequiredWorkKind::command);
    std::optional<std::string> cursor;
    for (int page = 1; page <= kCommandPageLimit; ++page) {
        const std::vector<RemoteRequiredWork> items = co_await client_.pendingCommands(login_, cursor);
        for (const RemoteRequiredWork& item : items) addOnce(ids, item.id());
        if (items.size() < kCommandPageSize) break;
        // Only a full page gets here, so back() has an item. Its id is the next cursor, and a page
        // ending on the same id as the one before would be fetched over and over.
        const std::string& last = items.back().id();
        if (cursor == last) throw StateError("Command pagination did not advance");
        if (page == kCommandPageLimit) throw StateError("Command discovery remains bounded");
        cursor = last;
    }
    co_return ids;
}

QCoro::Task<void> RequiredWorkDiscovery::refreshCommands() {
    const std::vector<std::string> ids = co_await commandIds();
    for (const std::string& id : ids) {
        RemoteRequiredWork command = co_await client_.commandById(login_, id);
        co_await store_.remember(std::move(command));
    }
}

QCoro::Task<void> RequiredWorkDiscovery::refreshSourceEffects() {
    std::vector<RemoteRequiredWork> effects = co_await client_.sourceEffects(login_);
    for (RemoteRequiredWork& effect : effects) co_await store_.remember(std::move(effect));
}

QCoro::Task<void> RequiredWorkDiscovery::refreshDirectives() {
    std::vector<std::string> ids = co_await store_.knownIds(RequiredWorkKind::directive);
    const std::vector<RemoteRequiredWork> pending = co_await client_.pendingDirectives(login_);
    for (const RemoteRequiredWork& item : pending) addOnce(ids, item.id());
    for (const std::string& id : ids) {
        RemoteRequiredWork directive = co_await client_.directiveById(login_, id);
        co_await store_.remember(std::move(directive));
    }
}

}  // namespace tovera
