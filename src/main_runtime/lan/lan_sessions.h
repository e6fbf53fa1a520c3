#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/write/main_lan_sessions.h"
#include "platform/clock.h"
#include "protocol/identity/lan_device.h"

namespace tovera {

// One paired child terminal: its terminal id and its role, "SECONDARY" or "PAYMENT".
struct LanChild {
    std::string terminalId;
    std::string role;

    bool operator==(const LanChild&) const = default;
};

// The Main's in-memory table of bearer sessions, one per paired terminal.
// Application thread only; every change of the active set is published to
// the snapshot that writer jobs read, and every sighting to the heartbeat's
// view. Nothing is stored: a restart ends every session.
class LanSessionTable final : public MainLanSessions {
public:
    LanSessionTable(std::shared_ptr<PublishedLanSessions> published, std::shared_ptr<const Clock> clock);

    // Ends any older session of the terminal; a fresh 43-character base64url token.
    std::string open(LanChild child);
    std::optional<LanChild> authenticate(const std::string& token);
    // Whether the token is a current session; not a sighting of its terminal.
    bool live(const std::string& token) const;
    LanDevice noteDevice(const std::string& terminalId, LanDevice device);
    // Only that token; the generation stays.
    void revoke(const std::string& token);
    void revokeTerminal(const std::string& terminalId);
    void revokeAll();

    // In opening order.
    std::vector<LanChild> active() const;
    std::int64_t generation() const noexcept { return generation_; }
    std::optional<UtcDateTime> lastSeen(const std::string& terminalId) const;
    std::optional<LanDevice> device(const std::string& terminalId) const;
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

    std::shared_ptr<const ActiveLanTerminals> snapshot() const override { return published_->snapshot(); }
    std::optional<LanChildSighting> sighting(const std::string& terminalId) const override;

private:
    struct Session {
        std::string token;
        LanChild child;
    };

    void seen(const std::string& terminalId);
    void removeWhere(const std::function<bool(const Session&)>& matches);
    void changed();

    std::shared_ptr<PublishedLanSessions> published_;
    std::shared_ptr<const Clock> clock_;
    std::vector<Session> sessions_;
    std::map<std::string, UtcDateTime> lastSeen_;
    std::map<std::string, LanDevice> devices_;
    std::int64_t generation_ = 0;
    std::function<void()> onChange_;
};

}  // namespace tovera
