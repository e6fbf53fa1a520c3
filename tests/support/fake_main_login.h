#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "protocol/sync/main_store_scope.h"
#include "support/fake_cloud.h"

namespace tovera::test {

// The cloud's terminal login of one Main terminal: an active session for the
// device and request identifiers each login sends, or a scripted refusal.
// Requests to other routes go on to the handler set before it.
class FakeMainLogin {
public:
    static constexpr const char* kLogin = "/api/v1/identity/auth/terminal-login";
    // The cloud's signing key of Main tokens: an accepted login gives a token
    // signed with it for its session and device, valid for twelve hours from
    // the computer's clock, and the fakes given it take such tokens.
    static constexpr const char* kToken = "main-token";

    // `username` is the terminal's normalised user name the answers carry.
    FakeMainLogin(FakeCloud& cloud, MainStoreScope scope, std::string username);
    // Gives the cloud back the handler it had before.
    ~FakeMainLogin();
    FakeMainLogin(const FakeMainLogin&) = delete;
    FakeMainLogin& operator=(const FakeMainLogin&) = delete;

    // The next login is refused with a problem of this status and code.
    void refuseNext(int status, const std::string& code);
    // The next accepted login's answer waits for FakeCloud::releaseHeld().
    void holdNextAnswer() { holdNext_ = true; }
    // From now on a login that gives other credentials is refused 401 "INVALID_CREDENTIALS", as the service does.
    void requireCredentials(std::string accountNumber, std::string username, std::string password);
    // Accepted logins open a session whose first setup is still to run.
    void requireBootstrap() { bootstrapState_ = "REQUIRED"; }
    // From the moment `done` holds, accepted logins call the session READY, as
    // the service answers for a terminal whose first setup it consumed, also
    // when the Main has lost the store that setup installed.
    void readyOnce(std::function<bool()> done) { bootstrapDone_ = std::move(done); }
    // Accepted logins carry the terminal's local sequence the service holds
    // as it is then, as the service does for a Main that signs in after an
    // earlier session; 0 unless set.
    void committedThrough(std::function<std::int64_t()> sequence) { committed_ = std::move(sequence); }
    // Tokens are issued at this clock's time in place of the computer's.
    void issueAt(std::function<std::chrono::system_clock::time_point()> now) { now_ = std::move(now); }
    // Accepted logins are made at this clock's time, as the service's own:
    // the token issued, the session opened and the answer's "x-server-time" stamped then.
    void serveBy(std::function<std::chrono::system_clock::time_point()> now) {
        now_ = std::move(now);
        stampsSessions_ = true;
    }
    // The session every accepted login opens.
    const std::string& sessionId() const noexcept { return sessionId_; }
    int logins() const noexcept { return logins_; }
    // How many logins were accepted: the Main has signed in once there is one.
    int accepted() const noexcept { return accepted_; }

private:
    FakeAnswer answer(const RecordedRequest& request);

    FakeCloud& cloud_;
    FakeCloud::Handler next_;
    MainStoreScope scope_;
    std::string username_;
    std::string sessionId_;
    std::deque<FakeAnswer> refusals_;
    struct Credentials {
        std::string accountNumber;
        std::string username;
        std::string password;
    };
    std::optional<Credentials> credentials_;
    int logins_ = 0;
    int accepted_ = 0;
    bool holdNext_ = false;
    std::string bootstrapState_ = "READY";
    std::function<bool()> bootstrapDone_;
    bool stampsSessions_ = false;
    std::function<std::int64_t()> committed_ = [] { return std::int64_t{0}; };
    std::function<std::chrono::system_clock::time_point()> now_ = [] { return std::chrono::system_clock::now(); };
};

}  // namespace tovera::test
