#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string_view>

#include "transport/transport_clock.h"

namespace tovera {

// How far the cloud service's clock is from this computer's, measured from
// the server times its answers carry. Listeners hear only when the clock
// turns off (more than 10 minutes away) or back on.
class MainServerClock {
public:
    static constexpr std::chrono::seconds kOffLimit{600};
    using Listener = std::function<void()>;

    // Ignores a text without "T" or that is no ISO date and time (an HTTP
    // date, say); a time without a zone counts as UTC.
    void observe(std::string_view serverTime, WallTime received, WallTime sent);

    // Server time minus local time; none before the first measurement.
    const std::optional<std::chrono::microseconds>& offset() const noexcept { return offset_; }
    bool off() const noexcept;

    int addListener(Listener listener);
    void removeListener(int id);

private:
    std::optional<std::chrono::microseconds> offset_;
    std::map<int, Listener> listeners_;
    int nextListener_ = 0;
};

}  // namespace tovera
