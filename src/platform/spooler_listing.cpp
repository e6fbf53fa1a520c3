#include "platform/spooler_listing.h"

#include <QStringList>

#include <algorithm>

#include "platform/device_names.h"

namespace tovera {
namespace {

// A name the spooler gives a queue: 1 to 127 printable characters, none of them
// a space, "/", "\\", a quote or "#". Anything else in the listing is no queue
// of its own and is never shown or sent to.
bool isQueueName(const QString& queue) {
    if (queue.isEmpty() || queue.size() > 127 || shownDeviceName(queue) != queue) return false;
    return std::none_of(queue.begin(), queue.end(), [](QChar c) {
        return c.isSpace() || QStringView(u"/\\'\"#").contains(c);
    });
}

}  // namespace

std::vector<FoundPrinter> spoolerQueues(const QByteArray& listing) {
    std::vector<FoundPrinter> found;
    const QString prefix = QStringLiteral("device for ");
    for (const QString& line : QString::fromUtf8(listing).split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QStringLiteral(": "), prefix.size());
        if (!line.startsWith(prefix) || colon < 0) continue;
        const QString queue = line.mid(prefix.size(), colon - prefix.size());
        const QString device = line.mid(colon + 2).trimmed().toLower();
        if (!isQueueName(queue) || device.startsWith(u"file:") || device == u"/dev/null") continue;
        found.push_back({LocalPrinterKind::spooler, queue, queue});
    }
    return found;
}

}  // namespace tovera
