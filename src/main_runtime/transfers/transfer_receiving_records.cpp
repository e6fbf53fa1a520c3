/*
 * Both methods parse the kept text anew on each call, so read several members from one toJson
 * result.
 */
#include "main_runtime/transfers/transfer_receiving_records.h"

#include "protocol/core/decode.h"
#include "protocol/core/members.h"

namespace tovera {

Json TransferReceiptAction::toJson() const { return syncObject(text_); }

std::string TransferReceiptAction::id() const { return stringField(toJson(), "id"); }

}  // namespace tovera
