#pragma once

#include <map>
#include <memory>

#include "features/printing/printer_link.h"

namespace tovera {

// Picks the link of a printer's kind and merges what all links find.
class DevicePrinterLinks final : public PrinterLink {
public:
    // Kinds in this order: windows, usb, bluetooth, lan.
    using Links = std::vector<std::pair<PrinterKind, std::shared_ptr<PrinterLink>>>;

    explicit DevicePrinterLinks(Links links) : links_(std::move(links)) {}

    // Every distinct link asked once, in order; a printer already listed (same
    // kind and address) is dropped. One link's PrinterFailure does not hide
    // another's printers; with nothing found, the first failure is raised.
    QCoro::Task<std::vector<PrinterChoice>> paired() override;
    // Through the link of the choice's kind; "UNAVAILABLE" when there is none.
    QCoro::Task<void> send(PrinterChoice choice, QByteArray bytes) override;

private:
    Links links_;
};

}  // namespace tovera
