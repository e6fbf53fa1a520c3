#pragma once

#include <QString>

#include <optional>
#include <string>

#include "protocol/core/json.h"
#include "ui/design/tv_tone.h"
#include "ui/tovera_language.h"

namespace tovera {

class HumanNotification;

// The inbox's texts of a notification and of the controller's problem codes.

// A chip's words and tone.
struct InboxChip {
    Words words;
    TvTone tone;
};

// "1 lot", "<n> lots" / "دفعة واحدة", "دفعتان", "<n> دفعات" (3 to 10), "<n> دفعة".
QString lotsWords(std::int64_t count);
// The payload when it is a JSON object, else an empty object.
Json payloadOf(const HumanNotification& notification);
QString notificationTitle(const HumanNotification& notification);
// The kind shown in a card's detail line, if the notification has one.
std::optional<QString> notificationKind(const HumanNotification& notification);
// What `related_entity_type` names, if it is a kind the inbox knows.
std::optional<QString> relatedKind(const Json& notification);
InboxChip severityWords(const std::string& severity);
InboxChip deliveryWords(const std::string& deliveryState);
QString inboxProblemText(const std::string& code);
// "expires <date>" of a payload lot; none without `effective_expiry_date`.
std::optional<QString> expiryText(const Json& lot);
// The product's name, or "Medicine not in the catalogue".
QString lotProductName(const Json& lot);
// A text member of a JSON object, if it is a text.
std::optional<QString> jsonText(const Json& object, const char* key);

}  // namespace tovera
