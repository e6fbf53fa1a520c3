#pragma once

#include <QString>

#include <cstddef>

#include "main_runtime/call_center/order_activity.h"
#include "ui/design/tv_tone.h"
#include "ui/tovera_language.h"

namespace tovera {

// What the Main made of a call-centre order, and whether it is an acceptance
// (drawn muted) or not (drawn in the brand colour).
struct CallCenterDecisionWords {
    Words words;
    bool accepted;
};
CallCenterDecisionWords callCenterDecision(const CallCenterOrderRecord& record);

// How far the decision's upload has got.
struct CallCenterSyncChip {
    Words words;
    TvTone tone;
};
CallCenterSyncChip callCenterSyncChip(const CallCenterOrderRecord& record);

// The trimmed name and phone joined with " · ", each only when not blank;
// empty when both are.
QString callCenterCustomerLine(const CallCenterOrderRecord& record);

// An order line's product name (the Arabic one in Arabic when not blank; none
// without an English name), then the quantity and the unit (kept left to
// right in Arabic), joined with " · ".
QString callCenterItemLine(const CallCenterOrderItem& item, bool arabic);

// The notes above the list: orders put off until a sync, and orders the last try failed on.
Words callCenterWaitingNote(std::size_t count);
Words callCenterFailedNote(std::size_t count);

}  // namespace tovera
