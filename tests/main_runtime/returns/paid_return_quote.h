#pragma once

#include "main_runtime/returns/original_return_sale.h"
#include "protocol/core/json.h"

namespace tovera::test {

// The price of a return as the cloud service makes it from the original sale.
Json paidQuote(const Json& intent, const OriginalReturnSale& sale);

}  // namespace tovera::test
