#pragma once

#include <string>

#include "protocol/core/failures.h"

// The failures of a terminal's link to its Main. The counter controller tells
// them apart to decide whether a failed action may have committed.
namespace tovera {

// The Main answered with a refusal.
class MainLanRefused final : public ToveraFailure {
public:
    MainLanRefused(int status, std::string code, std::string detail);
    const char* typeName() const noexcept override { return "MainLanRefused"; }
    int status() const noexcept { return status_; }
    const std::string& code() const noexcept { return code_; }
    const std::string& detail() const noexcept { return detail_; }

private:
    int status_;
    std::string code_;
    std::string detail_;
};

// No readable answer came: "Main is not reachable: <why>". Slow to answer
// when the Main took the whole request and its answer did not come in time:
// it is there, only busy.
class MainLanDisconnected final : public ToveraFailure {
public:
    // What ended the secure connection before any answer, where it was that.
    enum class Handshake {
        none,
        certificateRefused,  // the computer at the address showed another certificate than the pinned one
        termsRefused,        // the two sides share no protocol version or key exchange
    };

    explicit MainLanDisconnected(std::string why, bool slowToAnswer = false, Handshake handshake = Handshake::none);
    const char* typeName() const noexcept override { return "MainLanDisconnected"; }
    const std::string& why() const noexcept { return why_; }
    bool slowToAnswer() const noexcept { return slowToAnswer_; }
    Handshake handshake() const noexcept { return handshake_; }

private:
    std::string why_;
    bool slowToAnswer_;
    Handshake handshake_;
};

// The Main pairs by another version of the pairing proof: the older of the two must be updated.
class MainPairingVersion final : public ToveraFailure {
public:
    MainPairingVersion(int mainVersion, int ownVersion);
    const char* typeName() const noexcept override { return "MainPairingVersion"; }
    bool mainIsOlder() const noexcept { return mainVersion_ < ownVersion_; }

private:
    int mainVersion_;
    int ownVersion_;
};

// Pairing could not prove that the answering computer is the Main that showed the code.
class MainNotProven final : public ToveraFailure {
public:
    MainNotProven() : ToveraFailure("Main not proven") {}
    const char* typeName() const noexcept override { return "MainNotProven"; }
};

}  // namespace tovera
