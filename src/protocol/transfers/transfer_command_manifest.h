#pragma once

#include <string>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/frozen_record.h"
#include "protocol/core/json.h"

namespace tovera {

enum class TransferCommandAction { hold, cancel, release };

// One stock effect of a transfer command: an allocation's quantity put on
// hold, or released from it.
struct TransferCommandEffect {
    std::string allocationId;
    std::string sourceLotId;
    std::string holdMovementId;
    // The hold movement for a hold, the release movement for a release.
    std::string movementId;
    // The allocation object's text; for RELEASE, the whole manifest's.
    std::string rawText;
    Quantity quantity;
    bool holds;
};

// The payload of a TRANSFER_HOLD Main command: HOLD, CANCEL or RELEASE of a
// stock transfer's lots, turned into the stock effects the Main applies.
class TransferCommandManifest : public FrozenRecord {
public:
    explicit TransferCommandManifest(const Json& object);

    const std::string& transferId() const noexcept { return transferId_; }
    TransferCommandAction action() const noexcept { return action_; }
    const std::vector<TransferCommandEffect>& effects() const noexcept { return effects_; }

private:
    void readCancellation(const Json& object);
    void readRelease(const Json& object);
    void readAllocations(const Json& object, bool centralHoldApplied);

    std::string transferId_;
    TransferCommandAction action_ = TransferCommandAction::hold;
    std::vector<TransferCommandEffect> effects_;
};

}  // namespace tovera
