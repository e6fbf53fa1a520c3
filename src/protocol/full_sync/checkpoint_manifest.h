#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

namespace tovera {

class CheckpointContext;

// One entry of a manifest's page list.
class CheckpointPageDescriptor {
public:
    static CheckpointPageDescriptor fromJson(const Json& descriptor);

    int number() const noexcept { return number_; }
    int count() const noexcept { return count_; }
    const std::string& kind() const noexcept { return kind_; }
    const std::string& hash() const noexcept { return hash_; }

private:
    explicit CheckpointPageDescriptor(const Json& descriptor);

    int number_;
    std::string kind_;
    std::string hash_;
    int count_;
};

// The service's description of one checkpoint of the branch. Its stored form
// is the text it was decoded from.
class CheckpointManifest {
public:
    static CheckpointManifest decode(std::string text);
    static CheckpointManifest fromJson(std::string text, const Json& manifest);

    // Refuses a manifest that does not answer this capture request.
    void requireContext(const CheckpointContext& context) const;

    const std::string& storedText() const noexcept { return storedText_; }
    const std::string& checkpointId() const noexcept { return checkpointId_; }
    const std::string& runId() const noexcept { return runId_; }
    const std::string& sessionId() const noexcept { return sessionId_; }
    const std::string& mainTerminalId() const noexcept { return mainTerminalId_; }
    const std::string& branchId() const noexcept { return branchId_; }
    const std::string& pharmacyId() const noexcept { return pharmacyId_; }
    const std::string& hash() const noexcept { return hash_; }
    int retryCount() const noexcept { return retryCount_; }
    const ProtocolInstant& capturedAt() const noexcept { return capturedAt_; }
    const ProtocolInstant& historyCutoffAt() const noexcept { return historyCutoffAt_; }
    const ProtocolInt64& afterSequence() const noexcept { return afterSequence_; }
    const ProtocolInt64& serverSequence() const noexcept { return serverSequence_; }
    const ProtocolInt64& incorporatedThroughSequence() const noexcept { return incorporatedThroughSequence_; }
    const ProtocolInt64& branchRevision() const noexcept { return branchRevision_; }
    const std::vector<CheckpointPageDescriptor>& pages() const noexcept { return pages_; }
    const std::optional<Json>& creditBlock() const noexcept { return creditBlock_; }
    const std::optional<Json>& loyaltyBlock() const noexcept { return loyaltyBlock_; }

private:
    CheckpointManifest(std::string text, const Json& manifest);

    // Declared in the order the fields are read, which decides the message of a faulty manifest.
    std::string storedText_;
    std::string checkpointId_;
    std::string runId_;
    std::string sessionId_;
    std::string mainTerminalId_;
    std::string branchId_;
    std::string pharmacyId_;
    int retryCount_;
    std::string hash_;
    ProtocolInstant capturedAt_;
    ProtocolInstant historyCutoffAt_;
    ProtocolInt64 afterSequence_;
    ProtocolInt64 serverSequence_;
    ProtocolInt64 incorporatedThroughSequence_;
    ProtocolInt64 branchRevision_;
    std::optional<Json> creditBlock_;
    std::optional<Json> loyaltyBlock_;
    std::vector<CheckpointPageDescriptor> pages_;
};

// The rows of one dataset page of a checkpoint. Its stored form is the text it
// was decoded from; callers decode the object with checkpointObject.
class CheckpointPage {
public:
    static CheckpointPage decode(std::string text);
    static CheckpointPage fromJson(std::string text, const Json& page);

    // Refuses a page that is not the one the descriptor declares.
    void requireDescriptor(const CheckpointPageDescriptor& descriptor) const;

    const std::string& storedText() const noexcept { return storedText_; }
    const std::string& kind() const noexcept { return kind_; }
    const std::string& hash() const noexcept { return hash_; }
    int number() const noexcept { return number_; }
    const std::vector<Json>& rows() const noexcept { return rows_; }

private:
    CheckpointPage(std::string text, const Json& page);

    std::string storedText_;
    int number_;
    std::string kind_;
    std::string hash_;
    std::vector<Json> rows_;
};

}  // namespace tovera
