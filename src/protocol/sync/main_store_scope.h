#pragma once

#include <string>
#include <utility>

namespace tovera {

// The pharmacy, branch and terminal that one Main database belongs to.
class MainStoreScope {
public:
    MainStoreScope(std::string pharmacyId, std::string branchId, std::string terminalId)
        : pharmacyId_(std::move(pharmacyId)), branchId_(std::move(branchId)), terminalId_(std::move(terminalId)) {}

    const std::string& pharmacyId() const noexcept { return pharmacyId_; }
    const std::string& branchId() const noexcept { return branchId_; }
    const std::string& terminalId() const noexcept { return terminalId_; }

    // "<pharmacy>/<branch>/<terminal>", each in its own letter case.
    std::string key() const;

    // "Expected UUID id" unless all three are UUID text.
    void validate() const;

private:
    std::string pharmacyId_;
    std::string branchId_;
    std::string terminalId_;
};

}  // namespace tovera
