#pragma once

#include <atomic>
#include <memory>
#include <set>
#include <string>

namespace tovera {

// The child terminals with an active paired LAN session at one moment.
using ActiveLanTerminals = std::set<std::string>;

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

private:
    std::atomic<std::shared_ptr<const ActiveLanTerminals>> current_;
};

}  // namespace tovera
