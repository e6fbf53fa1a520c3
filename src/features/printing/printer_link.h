#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <vector>

#include <QCoro/QCoroTask>

#include "features/printing/printer_choice.h"

namespace tovera {

// A printer link's refusal: "UNAVAILABLE", "CONNECT_FAILED", "BAD_ADDRESS" or
// "NETWORK_FAILED". Callers word the code; no system error text reaches them.
class PrinterFailure : public std::runtime_error {
public:
    explicit PrinterFailure(const QString& code)
        : std::runtime_error("PrinterFailure(" + code.toStdString() + ")"), code_(code) {}

    const QString& code() const noexcept { return code_; }

private:
    QString code_;
};

// The transport to one family of printers.
class PrinterLink {
public:
    virtual ~PrinterLink() = default;

    // The printers the link can reach now, each at 384 dots.
    virtual QCoro::Task<std::vector<PrinterChoice>> paired() = 0;
    // Hands every byte to the printer of `choice`, or fails with a PrinterFailure.
    virtual QCoro::Task<void> send(PrinterChoice choice, QByteArray bytes) = 0;
};

}  // namespace tovera
