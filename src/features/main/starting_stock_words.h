#pragma once

#include <QString>

#include <exception>
#include <optional>

#include "main_runtime/counts/starting_stock.h"

namespace tovera {

// The words of one starting-stock problem in the language in force: "Row N: "
// and the phrase of its code, or with `row` false the phrase alone with its
// first letter upper case.
QString startingStockProblemWords(const StartingStockProblem& problem, bool row = true);

// "Row N: <detail>" for the first object with an integer "row" in a service
// refusal's JSON body, searched depth first in document order; none when the
// failure is not such a refusal or names no row.
std::optional<QString> serviceRowProblem(const std::exception_ptr& failure);

}  // namespace tovera
