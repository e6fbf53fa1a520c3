#pragma once

#include <QCoro/QCoroTask>

#include <string>
#include <string_view>
#include <vector>

#include "protocol/sync/required_work.h"

namespace tovera {

class MainStorage;
class MainStoreScope;
class SqliteConnection;

// The latest server view of every item of required work the Main was handed.
class RequiredWorkStore {
public:
    explicit RequiredWorkStore(MainStorage& storage) : storage_(storage) {}

    // Every recorded item, by kind name and then work key.
    QCoro::Task<std::vector<RemoteRequiredWork>> all() const;
    // The items of `all` that are not remotely final.
    QCoro::Task<std::vector<RemoteRequiredWork>> unresolved() const;

    static std::vector<RemoteRequiredWork> allInTransaction(SqliteConnection& db,
                                                            const MainStoreScope& scope);
    static std::vector<RemoteRequiredWork> unresolvedInTransaction(SqliteConnection& db,
                                                                   const MainStoreScope& scope);

private:
    static RemoteRequiredWork decode(std::string_view kindName, std::string rawText, const MainStoreScope& scope);

    MainStorage& storage_;
};

// A directive whose operation type is "EXPIRY_SWEEP" or "EXPIRY_MANUAL".
bool expiryWriteOffWork(const RemoteRequiredWork& work);

}  // namespace tovera
