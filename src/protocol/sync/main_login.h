#pragma once

#include <optional>
#include <string>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

// The terminal a Main sign-in answered with: always a retail branch's Main.
class MainTerminal {
public:
    static MainTerminal fromJson(const Json& terminal);

    const std::string& id() const noexcept { return id_; }
    const std::string& pharmacyId() const noexcept { return pharmacyId_; }
    const std::string& branchId() const noexcept { return branchId_; }
    const std::string& role() const noexcept { return role_; }
    // Always none: a Main has no Main of its own.
    const std::optional<std::string>& mainTerminalId() const noexcept { return mainTerminalId_; }
    // The terminal object as received, every key kept.
    const Json& object() const noexcept { return object_; }

private:
    MainTerminal(std::string id, std::string pharmacyId, std::string branchId, std::string role,
                 std::optional<std::string> mainTerminalId, Json object);

    std::string id_;
    std::string pharmacyId_;
    std::string branchId_;
    std::string role_;
    std::optional<std::string> mainTerminalId_;
    Json object_;
};

// The device session a Main sign-in opened.
class MainDeviceSession {
public:
    static MainDeviceSession fromJson(const Json& session);

    const std::string& id() const noexcept { return id_; }
    const std::string& requestId() const noexcept { return requestId_; }
    const std::string& terminalId() const noexcept { return terminalId_; }
    const std::string& pharmacyId() const noexcept { return pharmacyId_; }
    const std::string& branchId() const noexcept { return branchId_; }
    const std::string& deviceId() const noexcept { return deviceId_; }
    // "ACTIVE" or "RELEASED".
    const std::string& state() const noexcept { return state_; }
    // "REQUIRED" or "READY".
    const std::string& bootstrapState() const noexcept { return bootstrapState_; }
    const ProtocolInstant& createdAt() const noexcept { return createdAt_; }
    const std::optional<ProtocolInt64>& committedLocalSequence() const noexcept { return committedLocalSequence_; }
    // The session object as received, every key kept.
    const Json& object() const noexcept { return object_; }

    bool isBootstrapReady() const noexcept { return bootstrapState_ == "READY"; }

private:
    MainDeviceSession(std::string id, std::string requestId, std::string terminalId, std::string pharmacyId,
                      std::string branchId, std::string deviceId, std::string state, std::string bootstrapState,
                      ProtocolInstant createdAt, std::optional<ProtocolInt64> committedLocalSequence, Json object);

    std::string id_;
    std::string requestId_;
    std::string terminalId_;
    std::string pharmacyId_;
    std::string branchId_;
    std::string deviceId_;
    std::string state_;
    std::string bootstrapState_;
    ProtocolInstant createdAt_;
    std::optional<ProtocolInt64> committedLocalSequence_;
    Json object_;
};

// The service's answer to a Main sign-in. The token is a secret: it is never logged.
class MainLoginResponse {
public:
    static MainLoginResponse fromJson(const Json& answer);

    const std::string& token() const noexcept { return token_; }
    const MainTerminal& terminal() const noexcept { return terminal_; }
    const MainDeviceSession& session() const noexcept { return session_; }
    // Whether the session is active and its terminal is the store's.
    bool ownsStore(const MainStoreScope& scope) const;

    // "token", "terminal" and "session" with the two objects as received: what
    // the stored credential keeps and reads back through fromJson.
    Json toJson() const;

private:
    MainLoginResponse(std::string token, MainTerminal terminal, MainDeviceSession session);

    std::string token_;
    MainTerminal terminal_;
    MainDeviceSession session_;
};

}  // namespace tovera
