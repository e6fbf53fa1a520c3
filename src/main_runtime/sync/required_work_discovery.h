#pragma once

#include <QCoro/QCoroTask>

#include "protocol/sync/main_login.h"

namespace tovera {

class MainCloudClient;
class RequiredWorkStore;

// Asks the cloud service for every pending item of required work and reads
// again, by id, every command and directive ever recorded, so a final state
// reached elsewhere is recorded too. A failure ends the refresh; what was
// remembered before it stays.
class RequiredWorkDiscovery {
public:
    RequiredWorkDiscovery(RequiredWorkStore& store, MainCloudClient& client, MainLoginResponse login)
        : store_(store), client_(client), login_(std::move(login)) {}

    QCoro::Task<void> refresh();

private:
    // The ids of the recorded commands, then of every pending page, without repeats.
    QCoro::Task<std::vector<std::string>> commandIds();
    QCoro::Task<void> refreshCommands();
    QCoro::Task<void> refreshSourceEffects();
    QCoro::Task<void> refreshDirectives();

    RequiredWorkStore& store_;
    MainCloudClient& client_;
    MainLoginResponse login_;
};

}  // namespace tovera
