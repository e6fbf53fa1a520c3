#pragma once

#include <optional>
#include <vector>

#include "features/printing/printer_link.h"

namespace tovera::test {

// A printer link that answers a search as told and keeps what it was sent.
class ScriptedLink final : public PrinterLink {
public:
    explicit ScriptedLink(std::vector<PrinterChoice> printers, std::optional<QString> failure = std::nullopt)
        : printers_(std::move(printers)), failure_(std::move(failure)) {}

    int searches = 0;
    std::vector<PrinterChoice> sent;

    QCoro::Task<std::vector<PrinterChoice>> paired() override {
        ++searches;
        if (failure_) throw PrinterFailure(*failure_);
        co_return printers_;
    }
    QCoro::Task<void> send(PrinterChoice choice, QByteArray) override {
        sent.push_back(choice);
        co_return;
    }

private:
    std::vector<PrinterChoice> printers_;
    std::optional<QString> failure_;
};

}  // namespace tovera::test
