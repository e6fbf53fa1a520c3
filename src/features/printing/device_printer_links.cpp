/*
 * Presents several printer links as one. paired asks them one after another and merges the
 * answers, while send looks up the first entry for the printer's kind and passes the job on.
 */
#include "features/printing/device_printer_links.h"

#include <algorithm>
#include <optional>

namespace tovera {

QCoro::Task<std::vector<PrinterChoice>> DevicePrinterLinks::paired() {
    std::vector<std::shared_ptr<PrinterLink>> distinct;
    for (const auto& [kind, link] : links_) {
        // Compares the pointers, so a link registered under two kinds is asked once.
        if (std::find(distinct.begin(), distinct.end(), link) == distinct.end()) distinct.push_back(link);
    }
    std::vector<PrinterChoice> found;
    std::optional<PrinterFailure> firstFailure;
    for (const std::shared_ptr<PrinterLink>& link : distinct) {
        try {
            auto asking = link->paired();
            const std::vector<PrinterChoice> printers = co_await std::move(asking);
            for (const PrinterChoice& printer : printers) {
                const bool listed =
                    std::any_of(found.begin(), found.end(), [&](const PrinterChoice& other) { return other.same(printer); });
                if (!listed) found.push_back(printer);
            }
        } catch (const PrinterFailure& failure) {
            // Only PrinterFailure is held back until the other links have answered; another
            // exception ends the search at once.
            if (!firstFailure) firstFailure = failure;
        }
    }
    if (found.empty() && firstFailure) throw *firstFailure;
    co_return found;
}

QCoro::Task<void> DevicePrinterLinks::send(PrinterChoice choice, QByteArray bytes) {
    const auto entry = std::find_if(links_.begin(), links_.end(), [&](const auto& pair) { return pair.first == choice.kind; });
    if (entry == links_.end()) throw PrinterFailure(QStringLiteral("UNAVAILABLE"));
    // This copy keeps the link alive while the coroutine is suspended. The kind was read above,
    // before choice is moved away.
    const std::shared_ptr<PrinterLink> link = entry->second;
    auto sending = link->send(std::move(choice), std::move(bytes));
    co_await std::move(sending);
}

}  // namespace tovera
