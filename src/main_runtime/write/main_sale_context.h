#pragma once

#include <string>

#include "protocol/core/exact_values.h"

namespace tovera {

// Who executes a business command, from which terminal, at which instant and
// on which recorded business day and pharmacy calendar date. Validated when built.
class MainSaleContext {
public:
    MainSaleContext(std::string actor, std::string terminalId, std::string businessDate, std::string openingId,
                    std::string calendarDate, ProtocolInstant at);

    const std::string& actor() const noexcept { return actor_; }
    const std::string& terminalId() const noexcept { return terminalId_; }
    const std::string& businessDate() const noexcept { return businessDate_; }
    const std::string& openingId() const noexcept { return openingId_; }
    const std::string& calendarDate() const noexcept { return calendarDate_; }
    const ProtocolInstant& at() const noexcept { return at_; }

private:
    std::string actor_;
    std::string terminalId_;
    std::string businessDate_;
    std::string openingId_;
    std::string calendarDate_;
    ProtocolInstant at_;
};

}  // namespace tovera
