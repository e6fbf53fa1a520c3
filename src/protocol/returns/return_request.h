#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/core/json.h"

namespace tovera {

// One line of a return request's display, as the Main wrote it.
class ReturnRequestLine {
public:
    static ReturnRequestLine fromJson(const Json& line);

    const std::string& name() const noexcept { return name_; }
    const std::string& quantity() const noexcept { return quantity_; }
    const std::optional<std::string>& unit() const noexcept { return unit_; }
    const std::optional<std::string>& batch() const noexcept { return batch_; }
    const std::optional<std::string>& expiry() const noexcept { return expiry_; }

    // "name", "quantity", "unit", "batch", "expiry"; null for none.
    Json toJson() const;

private:
    ReturnRequestLine() = default;

    std::string name_;
    std::string quantity_;
    std::optional<std::string> unit_;
    std::optional<std::string> batch_;
    std::optional<std::string> expiry_;
};

// The back office's read-only view of a paid return waiting for, or given, a
// user's decision.
class ReturnRequest {
public:
    static ReturnRequest fromJson(const Json& request);

    const std::string& id() const noexcept { return id_; }
    // "WAITING", "APPROVED" or "REFUSED".
    const std::string& state() const noexcept { return state_; }
    const std::optional<std::string>& branchName() const noexcept { return branchName_; }
    const std::optional<std::string>& orderNumber() const noexcept { return orderNumber_; }
    const std::optional<std::string>& grandTotal() const noexcept { return grandTotal_; }
    const std::optional<std::string>& decidedByName() const noexcept { return decidedByName_; }
    // The refusal reason.
    const std::optional<std::string>& reason() const noexcept { return reason_; }
    const std::vector<ReturnRequestLine>& lines() const noexcept { return lines_; }
    // (name, amount) of each refund row.
    const std::vector<std::pair<std::string, std::string>>& refunds() const noexcept { return refunds_; }

    bool approved() const noexcept { return state_ == "APPROVED"; }

private:
    ReturnRequest() = default;

    std::string id_;
    std::string state_;
    std::optional<std::string> branchName_;
    std::optional<std::string> orderNumber_;
    std::optional<std::string> grandTotal_;
    std::optional<std::string> decidedByName_;
    std::optional<std::string> reason_;
    std::vector<ReturnRequestLine> lines_;
    std::vector<std::pair<std::string, std::string>> refunds_;
};

}  // namespace tovera
