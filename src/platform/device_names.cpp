/*
 * Filters the code points of a device's name one by one, then trims what is left.
 */
#include "platform/device_names.h"

#include <QList>

namespace tovera {
namespace {

bool hidden(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

}  // namespace

QString shownDeviceName(const QString& name) {
    QString shown;
    shown.reserve(name.size());
    // Whole code points, so a surrogate pair is tested and copied as one character.
    for (const char32_t c : name.toUcs4()) {
        if (!hidden(c)) shown += QString::fromUcs4(&c, 1);
    }
    return shown.trimmed();
}

}  // namespace tovera
