#pragma once

#include "main_runtime/write/main_sale_context.h"
#include "protocol/core/json.h"

// The sale context as it travels inside a counter action.
namespace tovera {

// {"actor_key", "origin", "at", "date", "opening", "calendar"}.
Json saleContextToJson(const MainSaleContext& context);
// "Expected object context", then "Expected string <key>" or "Expected UUID <key>".
MainSaleContext saleContextFromJson(const Json& action);

}  // namespace tovera
