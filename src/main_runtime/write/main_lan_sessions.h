#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "protocol/core/business_days.h"

namespace tovera {

// The child terminals with an active paired LAN session at one moment.
using ActiveLanTerminals = std::set<std::string>;

// What a child terminal's LAN requests showed: the time of its last
// authenticated request and the device headers it declared.
struct LanChildSighting {
    std::optional<UtcDateTime> lastSeenAt;
    std::optional<std::string> platform;
    std::optional<std::string> appVersion;
    std::optional<std::string> deviceName;
};

// The LAN sessions of the Main's child terminals, as writer jobs see them: an
// immutable snapshot that the job reads on the database worker, never an
// object of the application thread.
class MainLanSessions {
public:
    virtual ~MainLanSessions() = default;

    // Safe to call from any thread.
    virtual std::shared_ptr<const ActiveLanTerminals> snapshot() const = 0;

    bool isActive(const std::string& terminalId) const {
        const auto active = snapshot();
        return active && active->count(terminalId) != 0;
    }

    // None for a terminal whose LAN requests were never seen. Application thread only.
    virtual std::optional<LanChildSighting> sighting(const std::string& terminalId) const = 0;
};

// Sessions published by the application thread: every change replaces the
// whole snapshot atomically, so a running job keeps the one it read.
class PublishedLanSessions final : public MainLanSessions {
public:
    PublishedLanSessions() : current_(std::make_shared<const ActiveLanTerminals>()) {}

    std::shared_ptr<const ActiveLanTerminals> snapshot() const override { return current_.load(); }
    void publish(ActiveLanTerminals active) {
        current_.store(std::make_shared<const ActiveLanTerminals>(std::move(active)));
    }

    std::optional<LanChildSighting> sighting(const std::string& terminalId) const override {
        const auto found = sightings_.find(terminalId);
        if (found == sightings_.end()) return std::nullopt;
        return found->second;
    }
    // Application thread only, like the reads of it.
    void noteSighting(const std::string& terminalId, LanChildSighting sighting) {
        sightings_.insert_or_assign(terminalId, std::move(sighting));
    }

private:
    std::atomic<std::shared_ptr<const ActiveLanTerminals>> current_;
    std::map<std::string, LanChildSighting> sightings_;
};

}  // namespace tovera
