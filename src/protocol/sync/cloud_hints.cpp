/*
 * Turns named stream events into hints and hands them to a sink. CloudHintDecoder wires its event
 * decoder to CloudHint::fromEvent, so feeding bytes leads to the sink being called for each hint,
 * and a malformed event throws from inside that callback.
 */
#include "protocol/sync/cloud_hints.h"

#include <utility>

#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"

namespace tovera {

CloudHint::CloudHint(std::string type, Json payload, ProtocolInstant timestamp)
    : type_(std::move(type)), payload_(std::move(payload)), timestamp_(std::move(timestamp)) {}

std::optional<CloudHint> CloudHint::fromEvent(const StreamEvent& event) {
    const bool connected = event.name == "connected";
    // Decided before the data is parsed, so other events may carry data that isn't JSON.
    if (!connected && event.name != "message") {
        return std::nullopt;
    }
    const Json data = parseJsonText(event.data);
    if (!data.is_object()) {
        throw FormatException("Cloud hint must be an object");
    }
    if (connected) {
        if (!memberIs(data, "status", "connected")) {
            throw FormatException("Invalid cloud connection hint");
        }
        // The empty hint is how a receiver tells a connection from a message, whose three fields
        // are all set.
        return CloudHint();
    }
    const Json* type = findMember(data, "type");
    const Json* payload = findMember(data, "payload");
    const Json* timestamp = findMember(data, "timestamp");
    // The payload must be present but may be of any JSON type, while an empty type is refused.
    if (type == nullptr || !type->is_string() || type->get_ref<const std::string&>().empty() ||
        payload == nullptr || timestamp == nullptr || !timestamp->is_string()) {
        throw FormatException("Invalid cloud message hint");
    }
    ProtocolInstant at = ProtocolInstant::parse(timestamp->get_ref<const std::string&>());
    return CloudHint(type->get<std::string>(), *payload, std::move(at));
}

CloudHintDecoder::CloudHintDecoder(HintSink sink)
    : events_([sink = std::move(sink)](const StreamEvent& event) {
          if (auto hint = CloudHint::fromEvent(event)) {
              sink(*hint);
          }
      }) {}

}  // namespace tovera
