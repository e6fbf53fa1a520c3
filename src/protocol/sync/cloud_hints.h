#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/event_stream_decoder.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

namespace tovera {

// A wake-up from the cloud service's event stream; it never carries data the
// Main applies. The connection hint has no type, payload or timestamp.
class CloudHint {
public:
    // The hint of a "connected" or "message" event; none for any other event.
    // Throws FormatException for an event of those names that is malformed.
    static std::optional<CloudHint> fromEvent(const StreamEvent& event);

    const std::optional<std::string>& type() const noexcept { return type_; }
    const std::optional<Json>& payload() const noexcept { return payload_; }
    const std::optional<ProtocolInstant>& timestamp() const noexcept { return timestamp_; }

private:
    CloudHint() = default;
    CloudHint(std::string type, Json payload, ProtocolInstant timestamp);

    std::optional<std::string> type_;
    std::optional<Json> payload_;
    std::optional<ProtocolInstant> timestamp_;
};

// Turns the event stream's byte chunks into hints, strictly: the first
// malformed event ends the stream with a FormatException, and hints delivered
// before it stay delivered.
class CloudHintDecoder {
public:
    using HintSink = std::function<void(const CloudHint&)>;

    explicit CloudHintDecoder(HintSink sink);

    void feed(std::string_view bytes) { events_.feed(bytes); }
    void finish() { events_.finish(); }

private:
    EventStreamDecoder events_;
};

}  // namespace tovera
