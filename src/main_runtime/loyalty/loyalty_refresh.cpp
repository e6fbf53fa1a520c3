/*
 * Runs one refresh of the loyalty snapshot. pass wraps the cloud client in a fetch function, hands
 * it to refreshLoyaltySnapshot and logs a failure instead of passing it on.
 */
#include "main_runtime/loyalty/loyalty_refresh.h"

#include <exception>
#include <utility>

#include "main_runtime/loyalty/loyalty_account.h"
#include "protocol/core/failure_log.h"
#include "transport/main_cloud_client.h"

namespace tovera {

MainLoyaltyRefresh::MainLoyaltyRefresh(MainStorage& storage, MainLoginResponse login, MainCloudClient& client)
    : storage_(storage), login_(std::move(login)), client_(client) {}

QCoro::Task<void> MainLoyaltyRefresh::pass() {
    MainCloudClient* client = &client_;
    const MainLoginResponse login = login_;
    // The closure carries its own copy of the login and a plain pointer to the client, so the
    // client must outlive the fetch. The known marker goes to the cloud read, whose answer is
    // repacked as the snapshot and its unchanged flag.
    LoyaltyFetch fetch = [client, login](std::optional<std::string> known)
        -> QCoro::Task<std::pair<std::optional<LoyaltySnapshot>, bool>> {
        SnapshotRead<LoyaltySnapshot> read = co_await client->loyaltySnapshot(login, std::move(known));
        co_return std::make_pair(std::move(read.snapshot), read.unchanged);
    };
    std::exception_ptr failure;
    try {
        co_await refreshLoyaltySnapshot(storage_, std::move(fetch));
    } catch (...) {
        failure = std::current_exception();
    }
    // Only the failure's kind is logged: its message may hold customer data.
    if (failure) logFailure("loyalty", failure);
}

}  // namespace tovera
