#include "platform/spooler_listing.h"

#include <QStringList>

namespace tovera {

std::vector<FoundPrinter> spoolerQueues(const QByteArray& listing) {
    std::vector<FoundPrinter> found;
    const QString prefix = QStringLiteral("device for ");
    for (const QString& line : QString::fromUtf8(listing).split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QStringLiteral(": "), prefix.size());
        if (!line.startsWith(prefix) || colon < 0) continue;
        const QString queue = line.mid(prefix.size(), colon - prefix.size());
        const QString device = line.mid(colon + 2).trimmed().toLower();
        if (queue.isEmpty() || device.startsWith(u"file:") || device == u"/dev/null") continue;
        found.push_back({LocalPrinterKind::spooler, queue, queue});
    }
    return found;
}

}  // namespace tovera
