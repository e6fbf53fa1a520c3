/*
 * Keeps the LAN sessions in memory, at most one for each terminal, and passes their state on to
 * the published object. open() issues a token, authenticate() turns it back into its child, and
 * the revoke methods end sessions. Sightings and declared devices are kept by terminal, apart from
 * the sessions, so they outlast a revocation. A changed session list goes out through changed(), a
 * sighting through seen() or noteDevice().
 */
#include "main_runtime/lan/lan_sessions.h"

#include <QByteArray>

#include <algorithm>

#include "protocol/core/failures.h"
#include "protocol/core/new_id.h"

namespace tovera {
namespace {

// 32 random bytes become 43 characters of URL-safe Base64 without padding.
std::string newToken() {
    const std::string bytes = secureRandomBytes(32);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

}  // namespace

LanSessionTable::LanSessionTable(std::shared_ptr<PublishedLanSessions> published, std::shared_ptr<const Clock> clock)
    : published_(std::move(published)), clock_(std::move(clock)) {}

// The role is checked first, so a refused call leaves the terminal's present session alone.
std::string LanSessionTable::open(LanChild child) {
    if (child.role != "SECONDARY" && child.role != "PAYMENT") {
        throw StateError("Only Secondary or Payment frontends get LAN sessions");
    }
    // Ends the terminal's earlier session. Nothing is published until changed() below, so the
    // terminal does not appear to leave in between.
    removeWhere([&](const Session& session) { return session.child.terminalId == child.terminalId; });
    std::string token = newToken();
    // Copied now because child is moved into the table on the next line.
    const std::string terminalId = child.terminalId;
    sessions_.push_back({token, std::move(child)});
    seen(terminalId);
    changed();
    return token;
}

// A success also counts as a sighting and renews the last-seen time; live() checks a token without
// that effect.
std::optional<LanChild> LanSessionTable::authenticate(const std::string& token) {
    const auto found = std::find_if(sessions_.begin(), sessions_.end(),
                                    [&](const Session& session) { return session.token == token; });
    if (found == sessions_.end()) return std::nullopt;
    LanChild child = found->child;
    seen(child.terminalId);
    return child;
}

bool LanSessionTable::live(const std::string& token) const {
    return std::any_of(sessions_.begin(), sessions_.end(), [&](const Session& session) { return session.token == token; });
}

LanDevice LanSessionTable::noteDevice(const std::string& terminalId, LanDevice device) {
    devices_.insert_or_assign(terminalId, device);
    // The device was stored just above, so sighting() has a value to dereference.
    published_->noteSighting(terminalId, *sighting(terminalId));
    return device;
}

void LanSessionTable::revoke(const std::string& token) {
    const std::size_t before = sessions_.size();
    removeWhere([&](const Session& session) { return session.token == token; });
    // An unknown token changes nothing, so nothing is published and onChange_ is not called.
    if (sessions_.size() != before) changed();
}

// Unlike revoke(), this raises generation_ and reports a change even when the terminal had no
// session.
void LanSessionTable::revokeTerminal(const std::string& terminalId) {
    ++generation_;
    removeWhere([&](const Session& session) { return session.child.terminalId == terminalId; });
    changed();
}

void LanSessionTable::revokeAll() {
    ++generation_;
    sessions_.clear();
    changed();
}

std::vector<LanChild> LanSessionTable::active() const {
    std::vector<LanChild> children;
    for (const Session& session : sessions_) children.push_back(session.child);
    return children;
}

std::optional<UtcDateTime> LanSessionTable::lastSeen(const std::string& terminalId) const {
    const auto found = lastSeen_.find(terminalId);
    if (found == lastSeen_.end()) return std::nullopt;
    return found->second;
}

std::optional<LanDevice> LanSessionTable::device(const std::string& terminalId) const {
    const auto found = devices_.find(terminalId);
    if (found == devices_.end()) return std::nullopt;
    return found->second;
}

std::optional<LanChildSighting> LanSessionTable::sighting(const std::string& terminalId) const {
    const std::optional<UtcDateTime> at = lastSeen(terminalId);
    const std::optional<LanDevice> declared = device(terminalId);
    // Either half is enough: a terminal seen but without a declared device gives a sighting with
    // only its time.
    if (!at && !declared) return std::nullopt;
    LanChildSighting sighting{.lastSeenAt = at};
    if (declared) {
        sighting.platform = declared->platform;
        sighting.appVersion = declared->appVersion;
        sighting.deviceName = declared->deviceName;
    }
    return sighting;
}

void LanSessionTable::seen(const std::string& terminalId) {
    lastSeen_.insert_or_assign(terminalId, clock_->now());
    published_->noteSighting(terminalId, *sighting(terminalId));
}

void LanSessionTable::removeWhere(const std::function<bool(const Session&)>& matches) {
    std::erase_if(sessions_, matches);
}

// Rebuilds the whole set from the sessions, and publishes it before onChange_ runs, so the
// callback comes after the new state is out.
void LanSessionTable::changed() {
    ActiveLanTerminals active;
    for (const Session& session : sessions_) active.insert(session.child.terminalId);
    published_->publish(std::move(active));
    if (onChange_) onChange_();
}

}  // namespace tovera
