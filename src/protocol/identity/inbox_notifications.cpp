/*
 * Turns one notification object into a record and throws when a check fails. The public
 * constructor serialises the object to text, a private one decodes that text again and gathers the
 * checked values in a Fields, and the last one moves them into the members. The checks run while
 * the arguments of the last constructor are being made, so neither the base record nor a member is
 * built before they have passed.
 */
#include "protocol/identity/inbox_notifications.h"

#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"

namespace tovera {

namespace {

// An absent member and a null one both give no time; any other value goes to the instant decoder.
std::optional<ProtocolInstant> readTime(const Json& notification) {
    const Json* value = findMember(notification, "read_at");
    if (value == nullptr || value->is_null()) {
        return std::nullopt;
    }
    return responseInstantField(notification, "read_at");
}

}  // namespace

// Carries the checked values to the last constructor, because a delegating constructor cannot
// initialise members itself.
struct HumanNotification::Fields {
    std::string id;
    std::string type;
    std::string title;
    std::string body;
    std::string severity;
    std::string readState;
    std::string deliveryState;
    ProtocolInstant createdAt;
    std::optional<ProtocolInstant> readAt;
};

HumanNotification::HumanNotification(const Json& notification, const std::string& pharmacyId)
    : HumanNotification(plainJsonText(notification), pharmacyId) {}

// The checks run on a fresh decode of the stored text, so the record holds
// exactly what its text says.
HumanNotification::HumanNotification(std::string storedText, const std::string& pharmacyId)
    : HumanNotification(storedText, [&] {
          // The lambda reads storedText by reference while the same delegation passes it on as a
          // copy. Moving it there instead could leave this decode with an emptied text, since the
          // order in which arguments are evaluated is not fixed.
          const Json notification = syncObject(storedText);
          std::string id = uuidField(notification, "id");
          if (!memberIs(notification, "pharmacy_id", pharmacyId)) {
              throw FormatException("Foreign notification pharmacy");
          }
          std::string type = stringField(notification, "type");
          std::string title = stringField(notification, "title");
          std::string body = stringField(notification, "body");
          std::string severity = stringField(notification, "severity");
          std::string readState = stringField(notification, "read_state");
          std::string deliveryState = stringField(notification, "delivery_state");
          if (!isOneOf(severity, {"INFO", "WARNING", "CRITICAL"}) || !isOneOf(readState, {"READ", "UNREAD"}) ||
              !isOneOf(deliveryState, {"PENDING", "DELIVERED", "FAILED"})) {
              throw FormatException("Unsupported notification states");
          }
          // The result is dropped: the call is here for its check, as the payload has no member of
          // its own.
          objectField(notification, "payload");
          ProtocolInstant createdAt = responseInstantField(notification, "created_at");
          std::optional<ProtocolInstant> readAt = readTime(notification);
          // The two must agree: READ without a read_at is refused, and so is UNREAD with one.
          if (readAt.has_value() != (readState == "READ")) {
              throw FormatException("Notification read timestamp differs from read state");
          }
          return Fields{std::move(id),        std::move(type),          std::move(title),
                        std::move(body),      std::move(severity),      std::move(readState),
                        std::move(deliveryState), std::move(createdAt), std::move(readAt)};
      }()) {}

HumanNotification::HumanNotification(std::string storedText, Fields&& fields)
    : PlainJsonRecord(std::move(storedText)),
      id_(std::move(fields.id)),
      type_(std::move(fields.type)),
      title_(std::move(fields.title)),
      body_(std::move(fields.body)),
      severity_(std::move(fields.severity)),
      readState_(std::move(fields.readState)),
      deliveryState_(std::move(fields.deliveryState)),
      createdAt_(std::move(fields.createdAt)),
      readAt_(std::move(fields.readAt)) {}

}  // namespace tovera
