#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "main_runtime/credit/snapshot_refresh.h"
#include "protocol/core/failure_log.h"
#include "protocol/sync/main_login.h"
#include "transport/main_cloud_client.h"

namespace tovera {

// One refresh of a stored snapshot after a routine sync pass: the cloud call
// that fetches it, the store's refresh, and the failure-log tag and sentence.
template <typename Snapshot>
class SnapshotRefreshPass {
public:
    using Call = QCoro::Task<SnapshotRead<Snapshot>> (MainCloudClient::*)(MainLoginResponse,
                                                                          std::optional<std::string>);
    using Refresh = QCoro::Task<void> (*)(MainStorage&, SnapshotFetch<Snapshot>);

    // Never fails: a failure is logged and the stored copy stays in use.
    QCoro::Task<void> pass() {
        MainCloudClient* client = &client_;
        const MainLoginResponse login = login_;
        const Call call = call_;
        SnapshotFetch<Snapshot> fetch = [client, login, call](std::optional<std::string> known)
            -> QCoro::Task<std::pair<std::optional<Snapshot>, bool>> {
            SnapshotRead<Snapshot> read = co_await (client->*call)(login, std::move(known));
            co_return std::make_pair(std::move(read.snapshot), read.unchanged);
        };
        std::exception_ptr failure;
        try {
            co_await refresh_(storage_, std::move(fetch));
        } catch (...) {
            failure = std::current_exception();
        }
        // Only the failure's kind is logged: its message may hold customer data.
        if (failure) logFailure(tag_, sentence_, failure);
    }

protected:
    SnapshotRefreshPass(MainStorage& storage, MainLoginResponse login, MainCloudClient& client, Call call,
                        Refresh refresh, const char* tag, const char* sentence)
        : storage_(storage), login_(std::move(login)), client_(client), call_(call), refresh_(refresh), tag_(tag),
          sentence_(sentence) {}

private:
    MainStorage& storage_;
    MainLoginResponse login_;
    MainCloudClient& client_;
    Call call_;
    Refresh refresh_;
    const char* tag_;
    const char* sentence_;
};

}  // namespace tovera
