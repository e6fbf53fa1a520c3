#pragma once

namespace tovera {

class MainExecutionAuthority;
class MainSaleContext;
class MainStorage;
class PaidReturnIntent;
class StorageTransaction;

// Whether this Main may record the return now: its context still holds, the
// return was drafted here on this business day, and every lot it puts back is
// installed in this branch with the recall companion its batch needs. Reads
// only, inside the caller's transaction; throws to refuse.
void verifyPaidReturnAdmission(const StorageTransaction& transaction, MainStorage& storage,
                               const MainExecutionAuthority& authority, const MainSaleContext& context,
                               const PaidReturnIntent& intent);

}  // namespace tovera
