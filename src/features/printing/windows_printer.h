#pragma once

#include <memory>

#include "features/printing/printer_link.h"

namespace tovera {

class PrinterTransport;

// The link of the printers the computer reaches by itself (spooler, USB,
// Bluetooth serial). Each search and send runs on a background worker with
// copied inputs; the UI thread only waits for the copied result.
class WindowsPrinterLink final : public PrinterLink {
public:
    explicit WindowsPrinterLink(std::shared_ptr<const PrinterTransport> transport) : transport_(std::move(transport)) {}

    // "UNAVAILABLE" when the system's printer functions are missing.
    QCoro::Task<std::vector<PrinterChoice>> paired() override;
    // "CONNECT_FAILED" for every refusal of the system.
    QCoro::Task<void> send(PrinterChoice choice, QByteArray bytes) override;

private:
    std::shared_ptr<const PrinterTransport> transport_;
};

}  // namespace tovera
