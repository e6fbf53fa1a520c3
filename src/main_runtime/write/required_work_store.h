#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/sync/required_work.h"

namespace tovera {

class MainStorage;
class MainStoreScope;
class SqliteConnection;

// The latest server view of every item of required work the Main was handed.
// An item's identity is fixed by its first record; every record of it adds a
// history row.
class RequiredWorkStore {
public:
    explicit RequiredWorkStore(MainStorage& storage) : storage_(storage) {}

    const MainStoreScope& scope() const;

    // Every recorded item, by kind name and then work key.
    QCoro::Task<std::vector<RemoteRequiredWork>> all() const;
    // The items of `all` that are not remotely final.
    QCoro::Task<std::vector<RemoteRequiredWork>> unresolved() const;
    // The distinct ids recorded for a kind.
    QCoro::Task<std::vector<std::string>> knownIds(RequiredWorkKind kind) const;
    // Records the latest server view of an item in a write job of its own;
    // RequestIntentConflict when its identity differs from the recorded one.
    QCoro::Task<void> remember(RemoteRequiredWork item) const;

    static std::vector<RemoteRequiredWork> allInTransaction(SqliteConnection& db,
                                                            const MainStoreScope& scope);
    static std::vector<RemoteRequiredWork> unresolvedInTransaction(SqliteConnection& db,
                                                                   const MainStoreScope& scope);
    static std::vector<std::string> knownIdsInTransaction(SqliteConnection& db, RequiredWorkKind kind);
    static void rememberInTransaction(SqliteConnection& db, const RemoteRequiredWork& item);

private:
    static RemoteRequiredWork decode(RequiredWorkKind kind, std::string rawText, const MainStoreScope& scope);

    MainStorage& storage_;
};

// A directive whose operation type is "EXPIRY_SWEEP" or "EXPIRY_MANUAL".
bool expiryWriteOffWork(const RemoteRequiredWork& work);

// An expiry directive whose lot has a WASTE command among `items`.
bool expiryAwaitsWaste(const RemoteRequiredWork& directive, const std::vector<RemoteRequiredWork>& items);

// The directives sorted: recalls first, then by earlier time, then by smaller id.
std::vector<RemoteRequiredWork> orderDirectives(std::vector<RemoteRequiredWork> directives,
                                                const std::function<ProtocolInstant(const RemoteRequiredWork&)>& timeOf);

}  // namespace tovera
