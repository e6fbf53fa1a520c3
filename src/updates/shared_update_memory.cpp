/*
 * Keeps the waiting time of an update as ISO text in the preferences store, under its key. Writing
 * clears the other keys' entries first, so a found update replaces the one before it; reading
 * turns the text back into a UTC instant, with or without an offset, and gives none for text it
 * cannot parse.
 */
#include "updates/shared_update_memory.h"

#include <QDateTime>


#include "platform/preferences_store.h"
#include "protocol/core/failures.h"
#include "protocol/core/iso_date_time.h"
#include "protocol/core/utc_text.h"

namespace tovera {
namespace {

using namespace std::chrono;

const QString prefix = QStringLiteral("tovera.updates.waitingSince.");

void require(bool stored) {
    if (!stored) throw StateError("The update memory could not be stored");
}

// A wall-clock time without an offset is the computer's local time.
UtcDateTime fromLocalTime(LocalDateTime wall) {
    const local_days day = floor<days>(wall);
    const year_month_day date{day};
    const microseconds inDay = wall - day;
    const hh_mm_ss time{floor<milliseconds>(inDay)};
    const QDateTime local(QDate(int(date.year()), int(unsigned(date.month())), int(unsigned(date.day()))),
                          QTime(int(time.hours().count()), int(time.minutes().count()), int(time.seconds().count())),
                          Qt::LocalTime);
    // The QTime above holds whole seconds, so the fraction is added back here: 14:07:05.123456
    // converts as 14:07:05 and regains 123,456 microseconds.
    return UtcDateTime{milliseconds{local.toMSecsSinceEpoch()}} + (inDay - floor<seconds>(inDay));
}

}  // namespace

SharedUpdateMemory::SharedUpdateMemory(PreferencesStore& store) : store_(store) {}

QString SharedUpdateMemory::preferenceKey(const QString& key) { return prefix + key; }

std::optional<UtcDateTime> SharedUpdateMemory::waitingSince(const QString& key) const {
    const std::optional<QString> text = store_.text(preferenceKey(key));
    if (!text) return std::nullopt;
    const std::optional<IsoDateTime> read = parseIsoDateTime(text->toStdString());
    if (!read) return std::nullopt;
    if (!read->offsetMinutes) return fromLocalTime(read->wallClock);
    // The offset counts minutes ahead of UTC: 14:07 with +02:00 is 14:07 minus 120 minutes, 12:07
    // UTC.
    return UtcDateTime{read->wallClock.time_since_epoch()} - minutes{*read->offsetMinutes};
}

void SharedUpdateMemory::setWaitingSince(const QString& key, std::optional<UtcDateTime> time) {
    const QString own = preferenceKey(key);
    for (const QString& stored : store_.keys()) {
        // A refused removal throws before the new time is written.
        if (stored.startsWith(prefix) && stored != own) require(store_.remove(stored));
    }
    require(time ? store_.setText(own, isoUtcText(*time)) : store_.remove(own));
}

QString isoUtcText(UtcDateTime time) { return QString::fromStdString(utcIsoText(time)); }

}  // namespace tovera
