#pragma once

#include <chrono>
#include <optional>
#include <utility>

#include "features/printing/printer_link.h"

namespace tovera {

class Scheduler;

// Network printers on raw TCP (port 9100 unless given). They are never
// discovered: the user types their address.
class LanPrinterLink final : public PrinterLink {
public:
    LanPrinterLink(Scheduler& scheduler, std::chrono::microseconds timeout) : scheduler_(scheduler), timeout_(timeout) {}

    // (host, port) of "host" or "host:port", host of letters, digits, dots and
    // hyphens starting with a letter or digit, port 1 to 65535; else none.
    static std::optional<std::pair<QString, quint16>> parse(const QString& text);

    QCoro::Task<std::vector<PrinterChoice>> paired() override;
    // Connects within the time-out, writes every byte, waits at most three
    // time-outs until they are written and one until the printer has closed;
    // "BAD_ADDRESS" before any connection, "NETWORK_FAILED" for every socket
    // problem or time-out. The connection is aborted in every case.
    QCoro::Task<void> send(PrinterChoice choice, QByteArray bytes) override;

private:
    Scheduler& scheduler_;
    std::chrono::microseconds timeout_;
};

}  // namespace tovera
