#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/json.h"

namespace tovera {

class OperationEnvelope;

// The service's answer to the upload of one envelope. Trusted only once
// requireMatches has tied it to the envelope it answers.
class BundleReceipt {
public:
    // The answer text as received; it is kept as the raw text.
    static BundleReceipt fromHttp(int httpStatus, std::string_view rawText);
    // An answer already decoded; its raw text is its insertion-order JSON.
    static BundleReceipt fromHttpJson(int httpStatus, const Json& body);

    // "Bundle receipt does not match original immutable envelope" unless every
    // identifying member equals the envelope's, letter case included.
    void requireMatches(const OperationEnvelope& envelope) const;

    // "RECEIVED", "APPLYING", "APPLIED", "REJECTED" or "RECONCILIATION_REQUIRED".
    const std::string& status() const noexcept { return status_; }
    const std::optional<std::string>& errorCode() const noexcept { return errorCode_; }
    // Every member of the answer, unknown ones included.
    const Json& object() const noexcept { return object_; }
    const std::string& rawText() const noexcept { return rawText_; }

    bool isApplied() const noexcept { return status_ == "APPLIED"; }
    // The status to store beside the raw text, so that fromHttp reads the same receipt back.
    int httpStatus() const noexcept { return status_ == "REJECTED" ? 422 : 201; }

private:
    BundleReceipt(std::string status, std::optional<std::string> errorCode, Json object, std::string rawText);
    static BundleReceipt decode(int httpStatus, const Json& body, std::optional<std::string> rawText);

    std::string status_;
    std::optional<std::string> errorCode_;
    Json object_;
    std::string rawText_;
};

}  // namespace tovera
