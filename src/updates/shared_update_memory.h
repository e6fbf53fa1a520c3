#pragma once

#include <QString>

#include <optional>

#include "protocol/core/business_days.h"

namespace tovera {

class PreferencesStore;

// Since when each found update has waited, in the preferences, so that the
// time to its due date runs from its first discovery, across restarts. One
// entry per update key: "tovera.updates.waitingSince." + key, holding the UTC
// instant as ISO-8601 text.
class SharedUpdateMemory {
public:
    // Over the opened store, which outlives the memory.
    explicit SharedUpdateMemory(PreferencesStore& store);

    // None when the entry is missing or unreadable.
    std::optional<UtcDateTime> waitingSince(const QString& key) const;
    // Removes the entries of every other key, then stores `time` under this
    // key (none removes it). Throws StateError when the store refuses a write.
    void setWaitingSince(const QString& key, std::optional<UtcDateTime> time);

    static QString preferenceKey(const QString& key);

private:
    PreferencesStore& store_;
};

// "2024-03-05T14:07:00.000Z", with six fraction digits when the instant has
// microseconds.
QString isoUtcText(UtcDateTime time);

}  // namespace tovera
