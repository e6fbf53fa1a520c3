/*
 * Makes the sell-first refusal: its text is built for the base class before choice_ takes the
 * choice over, so it reads a whole value.
 */
#include "main_runtime/counter/counter_refusals.h"

namespace tovera {
namespace {

std::string sellFirstText(const CounterChoice& choice) {
    std::string text = "Sell batch " + choice.batch.value_or("(no batch number)") + " first";
    if (choice.firstExpiry) text += ": it expires " + *choice.firstExpiry;
    return text;
}

}  // namespace

SellFirstRefused::SellFirstRefused(CounterChoice choice)
    : ToveraFailure(sellFirstText(choice)), choice_(std::move(choice)) {}

}  // namespace tovera
