#pragma once

#include <string>
#include <utility>

#include "protocol/core/failures.h"

namespace tovera {

// A change of the branch feed that is not this owner's to judge; it rolls the
// page back like any other owner failure. Text: "Unsupported feed owner: <message>".
class UnsupportedFeedOwner : public UnsupportedError {
public:
    explicit UnsupportedFeedOwner(std::string message)
        : UnsupportedError("Unsupported feed owner: " + message), carried_(std::move(message)) {}

    const std::string& carried() const noexcept { return carried_; }
    const char* typeName() const noexcept override { return "UnsupportedFeedOwner"; }

private:
    std::string carried_;
};

}  // namespace tovera
