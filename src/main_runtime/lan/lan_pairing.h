#pragma once

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "main_runtime/lan/lan_sessions.h"
#include "platform/clock.h"
#include "protocol/core/json.h"
#include "protocol/identity/lan_pairing_proof.h"

namespace tovera {

// A one-time code for one installed terminal, with the role it had when issued.
struct LanPairingCode {
    std::string code;
    std::string terminalId;
    std::string role;
    UtcDateTime expiresAt;
};

// The Main's side of pairing: one-time codes, the check of a terminal's
// proof and the session it then gets. Each code is stretched for the
// certificate when it is issued, so a check costs microseconds whatever
// others send: no proof waits for another. Wrong attempts are counted per
// network address; an address with ten is refused until a new code is issued.
// Whatever the addresses, every open code takes a bounded number of wrong
// proofs in its life, after which it is used up and a new one must be shown.
// Nothing is stored: a restart forgets every code and count.
class MainLanPairing final : public std::enable_shared_from_this<MainLanPairing> {
public:
    static constexpr char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
    static constexpr std::size_t kCodeLength = 12;
    static constexpr std::chrono::seconds kCodeLife{300};
    static constexpr int kFailureLimit = 10;
    static constexpr std::size_t kFailureTableSize = 256;
    // Ten for each address the table holds: guessing a 60-bit code stays hopeless however many addresses try.
    static constexpr int kWrongProofsPerCode = kFailureLimit * static_cast<int>(kFailureTableSize);

    // The terminal's role when it is an installed, active child of this Main
    // under a valid lease, read in one writer job; fails otherwise.
    using RoleOf = std::function<QCoro::Task<std::string>(std::string terminalId)>;

    MainLanPairing(LanSessionTable& sessions, RoleOf roleOf, std::shared_ptr<const Clock> clock,
                   int rounds = LanPairingKey::kIterations);

    // The certificate's fingerprint while the service runs; none: pairing is not offered.
    void setFingerprint(std::optional<std::string> fingerprint) { fingerprint_ = std::move(fingerprint); }

    // StateError "Pairing code cancelled" when the terminal's codes, or all, are cancelled while it is made.
    QCoro::Task<LanPairingCode> issue(std::string terminalId);
    // The unexpired codes, in issue order.
    std::vector<LanPairingCode> open();
    void cancel(const std::string& terminalId);
    void cancelAll();
    bool blocked(const std::optional<std::string>& address) const;
    // {"token", "terminal_id", "role", "confirmation"}; refusals are LanProblems.
    QCoro::Task<Json> pair(Json body, std::optional<std::string> address);

private:
    struct Match {
        LanPairingCode code;
        LanPairingKey key;
    };
    // A code with its secret, stretched for the fingerprint the service had when it was issued (none: never matches).
    struct OpenCode {
        LanPairingCode code;
        std::optional<std::string> fingerprint;
        std::shared_ptr<const LanPairingSecret> secret;
        int wrongProofs = 0;
    };

    void expire();
    void failed(const std::optional<std::string>& address);
    // A wrong proof may have aimed at any open code: each counts it.
    void wrongProof();
    void drop(const std::string& terminalId);
    void forgive(const std::optional<std::string>& address);
    std::string drawCode() const;
    // None, logged, when the terminal is no longer pairable.
    QCoro::Task<std::optional<std::string>> currentRole(std::string terminalId);
    std::optional<Match> check(const std::string& fingerprint, const std::string& nonce,
                               const std::string& proof) const;

    LanSessionTable& sessions_;
    RoleOf roleOf_;
    std::shared_ptr<const Clock> clock_;
    int rounds_;
    std::optional<std::string> fingerprint_;
    std::vector<OpenCode> codes_;
    // Cancellations so far, per terminal and of all codes, so a code being made learns of one.
    std::map<std::string, std::uint64_t> cancels_;
    std::uint64_t allCancels_ = 0;
    // Least recently failed first.
    std::vector<std::pair<std::string, int>> failures_;
};

}  // namespace tovera
