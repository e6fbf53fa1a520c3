/*
 * Hands out short-lived pairing codes and trades a terminal's proof of one for a session token.
 * issue looks up the terminal's role, stretches the code into a secret on a worker thread and
 * opens it; pair checks a proof against the open codes, uses up the one that matches and opens the
 * session. Other calls may run while either waits, so each compares a counter from before the wait
 * with its value after. Wrong proofs are counted both per address and per open code.
 */
#include "main_runtime/lan/lan_pairing.h"

#include <QtConcurrent/QtConcurrent>

#include <QCoro/QCoroFuture>

#include <algorithm>

#include "main_runtime/lan/lan_pairing_request.h"
#include "main_runtime/lan/lan_problem.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/new_id.h"

namespace tovera {
namespace {

// One answer for a wrong proof, a blocked address and a role that could not be confirmed, so the
// terminal cannot tell which it was.
LanProblem refused() { return LanProblem(401, "PAIRING_REFUSED", "The pairing code is wrong or has expired"); }

}  // namespace

MainLanPairing::MainLanPairing(LanSessionTable& sessions, RoleOf roleOf, std::shared_ptr<const Clock> clock,
                               int rounds)
    : sessions_(sessions), roleOf_(std::move(roleOf)), clock_(std::move(clock)), rounds_(rounds) {}

QCoro::Task<LanPairingCode> MainLanPairing::issue(std::string terminalId) {
    // Keeps this object alive across the waits below, even if its other owners let go.
    const std::shared_ptr<MainLanPairing> self = shared_from_this();
    // With counters at (2, 0), a cancel for this terminal during the waits makes them (3, 0) and
    // cancelAll makes them (2, 1); either way the comparison below throws and no code opens.
    const std::pair<std::uint64_t, std::uint64_t> cancelsBefore{cancels_[terminalId], allCancels_};
    QCoro::Task<std::string> lookup = roleOf_(terminalId);
    std::string role = co_await std::move(lookup);
    const std::string text = drawCode();
    // A copy, so the secret and the fingerprint stored with the code belong together even if
    // fingerprint_ changes during the stretch. Without a fingerprint the code opens with no
    // secret, and check passes over it.
    const std::optional<std::string> fingerprint = fingerprint_;
    std::shared_ptr<const LanPairingSecret> secret;
    // Stretched once here, so a proof is checked in microseconds and wrong ones never queue up.
    if (fingerprint) {
        QFuture<LanPairingSecret> stretching = QtConcurrent::run([text, fingerprint, rounds = rounds_] {
            return LanPairingSecret::stretch(text, *fingerprint, rounds);
        });
        LanPairingSecret stretched = co_await stretching;
        secret = std::make_shared<const LanPairingSecret>(std::move(stretched));
    }
    // Cancelled while it was looked up or stretched: it must not open after all.
    if (cancelsBefore != std::pair(cancels_[terminalId], allCancels_)) throw StateError("Pairing code cancelled");
    // The terminal's earlier code goes only now that its successor is ready. Calling cancel
    // instead of drop would make another issue under way for the same terminal throw.
    drop(terminalId);
    failures_.clear();
    LanPairingCode code{text, terminalId, std::move(role), clock_->now() + kCodeLife};
    codes_.push_back(OpenCode{code, fingerprint, std::move(secret)});
    co_return code;
}

std::string MainLanPairing::drawCode() const {
    // The array's last character is the terminator. With 32 letters each would get eight of the
    // 256 byte values; 30 would not compile.
    constexpr std::size_t alphabetSize = sizeof(kAlphabet) - 1;
    static_assert(256 % alphabetSize == 0, "every byte picks a letter with the same chance");
    while (true) {
        const std::string random = secureRandomBytes(kCodeLength);
        std::string code;
        for (const char byte : random) code += kAlphabet[static_cast<unsigned char>(byte) % alphabetSize];
        const bool taken =
            std::any_of(codes_.begin(), codes_.end(), [&](const OpenCode& open) { return open.code.code == code; });
        if (!taken) return code;
    }
}

std::vector<LanPairingCode> MainLanPairing::open() {
    expire();
    std::vector<LanPairingCode> open;
    for (const OpenCode& code : codes_) open.push_back(code.code);
    return open;
}

void MainLanPairing::cancel(const std::string& terminalId) {
    // Dropping alone would miss a code still being issued; the raised count makes that issue fail
    // when it resumes.
    ++cancels_[terminalId];
    drop(terminalId);
}

void MainLanPairing::drop(const std::string& terminalId) {
    std::erase_if(codes_, [&](const OpenCode& open) { return open.code.terminalId == terminalId; });
}

void MainLanPairing::cancelAll() {
    ++allCancels_;
    codes_.clear();
    failures_.clear();
}

void MainLanPairing::wrongProof() {
    const std::size_t before = codes_.size();
    // A wrong proof does not say which code it was meant for, so it counts against every open one.
    std::erase_if(codes_, [](OpenCode& open) { return ++open.wrongProofs >= kWrongProofsPerCode; });
    if (codes_.size() != before) logNote("lan_pairing", "A pairing code was used up by wrong proofs");
}

bool MainLanPairing::blocked(const std::optional<std::string>& address) const {
    const std::string key = address.value_or("");
    const auto found = std::find_if(failures_.begin(), failures_.end(),
                                    [&](const auto& entry) { return entry.first == key; });
    return found != failures_.end() && found->second >= kFailureLimit;
}

void MainLanPairing::expire() {
    const UtcDateTime now = clock_->now();
    std::erase_if(codes_, [&](const OpenCode& open) { return open.code.expiresAt <= now; });
}

void MainLanPairing::failed(const std::optional<std::string>& address) {
    const std::string key = address.value_or("");
    int count = 0;
    const auto found = std::find_if(failures_.begin(), failures_.end(),
                                    [&](const auto& entry) { return entry.first == key; });
    if (found != failures_.end()) {
        // The entry is taken out and added again at the back, so the address whose latest failure
        // is oldest stands first: after A:2, B:1 a failure from A gives B:1, A:3, and a full table
        // forgets B first.
        count = found->second;
        failures_.erase(found);
    }
    while (failures_.size() >= kFailureTableSize) failures_.erase(failures_.begin());
    failures_.emplace_back(key, count + 1);
}

void MainLanPairing::forgive(const std::optional<std::string>& address) {
    const std::string key = address.value_or("");
    std::erase_if(failures_, [&](const auto& entry) { return entry.first == key; });
}

std::optional<MainLanPairing::Match> MainLanPairing::check(const std::string& fingerprint, const std::string& nonce,
                                                           const std::string& proof) const {
    std::optional<Match> match;
    // Every open code is tried whichever matches, so the time says nothing about which did.
    for (const OpenCode& open : codes_) {
        if (!open.secret || open.fingerprint != fingerprint) continue;
        LanPairingKey key = LanPairingKey::forNonce(*open.secret, nonce);
        // sameProof stands before !match so that it runs for later codes too; the other order
        // would skip it after a match.
        if (sameProof(key.terminalProof(), proof) && !match) match = Match{open.code, std::move(key)};
    }
    return match;
}

QCoro::Task<std::optional<std::string>> MainLanPairing::currentRole(std::string terminalId) {
    std::optional<std::string> role;
    try {
        QCoro::Task<std::string> lookup = roleOf_(terminalId);
        std::string found = co_await std::move(lookup);
        role = std::move(found);
    } catch (...) {
        logFailure("lan_pairing", std::current_exception());
    }
    co_return role;
}

QCoro::Task<Json> MainLanPairing::pair(Json body, std::optional<std::string> address) {
    const std::shared_ptr<MainLanPairing> self = shared_from_this();
    const LanPairingRequest request = lanPairingRequest(body);
    if (!fingerprint_) throw LanProblem(404, "NOT_FOUND", "Pairing is not offered");
    const std::string fingerprint = *fingerprint_;
    if (blocked(address)) throw refused();
    expire();
    std::optional<Match> match = check(fingerprint, request.nonce, request.proof);
    // The proof was right, so nothing is counted against the address and the code stays open for
    // the proper kind of terminal.
    if (match && match->code.role != request.role) {
        throw LanProblem(409, "ROLE_MISMATCH", "This code is for the other kind of terminal");
    }
    if (!match) {
        failed(address);
        wrongProof();
        throw refused();
    }
    // Used up before the wait below, so a second request with the same proof cannot match this
    // code during it. A refusal after this point still costs the code.
    std::erase_if(codes_, [&](const OpenCode& open) { return open.code.code == match->code.code; });

    const std::int64_t generation = sessions_.generation();
    QCoro::Task<std::optional<std::string>> lookup = currentRole(match->code.terminalId);
    const std::optional<std::string> role = co_await std::move(lookup);
    // The role is looked up afresh because it may have changed since the code was issued; a
    // generation that moved during the lookup refuses as well.
    if (!role || sessions_.generation() != generation || *role != request.role) throw refused();

    forgive(address);
    const std::string token = sessions_.open(LanChild{match->code.terminalId, *role});
    Json answer = Json::object();
    answer["token"] = token;
    answer["terminal_id"] = match->code.terminalId;
    answer["role"] = *role;
    answer["confirmation"] = match->key.mainConfirmation(token);
    co_return answer;
}

}  // namespace tovera
