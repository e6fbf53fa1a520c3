/*
 * Estimates how far the server is ahead of local time by assuming the answer was stamped halfway
 * between sending and receiving, and calls the listeners only when that estimate crosses the
 * limit.
 */
#include "transport/main_server_clock.h"

#include <vector>

#include "protocol/core/iso_date_time.h"

namespace tovera {

void MainServerClock::observe(std::string_view serverTime, WallTime received, WallTime sent) {
    if (serverTime.find('T') == std::string_view::npos) return;
    const std::optional<IsoDateTime> parsed = parseIsoDateTime(serverTime);
    if (!parsed) return;
    // 14:00 at +02:00 gives 120 minutes, taken off to reach 12:00 UTC.
    const std::chrono::microseconds zone = std::chrono::minutes(parsed->offsetMinutes.value_or(0));
    const WallTime server{parsed->wallClock.time_since_epoch() - zone};
    // Truncated toward zero, whole microseconds.
    const WallTime midpoint = sent + (received - sent) / 2;
    const bool wasOff = off();
    offset_ = server - midpoint;
    if (off() == wasOff) return;
    // A copy, so a listener may add or remove listeners without upsetting this loop.
    std::vector<Listener> listeners;
    for (const auto& [id, listener] : listeners_) listeners.push_back(listener);
    for (const Listener& listener : listeners) listener();
}

bool MainServerClock::off() const noexcept {
    if (!offset_) return false;
    // Lead and lag count alike; exactly 600 seconds is still not off.
    const auto magnitude = *offset_ < std::chrono::microseconds::zero() ? -*offset_ : *offset_;
    return magnitude > kOffLimit;
}

int MainServerClock::addListener(Listener listener) {
    listeners_.emplace(nextListener_, std::move(listener));
    return nextListener_++;
}

void MainServerClock::removeListener(int id) { listeners_.erase(id); }

}  // namespace tovera
