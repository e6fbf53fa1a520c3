#pragma once

#include <QString>

#include <optional>
#include <string>

#include "features/main/count_allocation_editor.h"
#include "protocol/counts/count_lot_changes.h"
#include "ui/tovera_language.h"

namespace tovera {

// What the count's refusals say, naming the field to mend and what it takes.
Words countQuantityFaultWords();
Words countPriceFaultWords();
Words countAllocationFaultWords(const CountAllocationFault& fault);
// "line <n>", with "(<product> · Batch <batch>)" where the count names them.
Words countLineWords(int position, const std::optional<std::string>& product, const std::optional<std::string>& batch);
// The line's lot changes against its difference. The count is blind while it
// is typed; a line refused for its lot changes says the difference, since
// nothing else lets the person counting make them add up.
Words countLotChangesWords(const CountLotChangesOff& off);

}  // namespace tovera
