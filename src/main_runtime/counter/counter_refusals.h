#pragma once

#include <string>

#include "main_runtime/sales/catalogue_authority.h"
#include "protocol/core/failures.h"
#include "protocol/sales/counter_wire.h"

// The counter backend's refusals of a frontend's action.
namespace tovera {

// The frontend does not take payment; `paymentTerminalOn` is the applied
// policy's switch, false when it could not be read.
class PaymentNotHere final : public StateError {
public:
    explicit PaymentNotHere(bool paymentTerminalOn)
        : StateError("Payment is not taken on this terminal"), paymentTerminalOn_(paymentTerminalOn) {}
    const char* typeName() const noexcept override { return "PaymentNotHere"; }
    bool paymentTerminalOn() const noexcept { return paymentTerminalOn_; }

private:
    bool paymentTerminalOn_;
};

// "Payment refused: <problem name>".
TOVERA_FAILURE_TYPE(PaymentSplitRefused, StateError);

// A batch that expires earlier still has a whole unit to sell.
class SellFirstRefused final : public ToveraFailure {
public:
    explicit SellFirstRefused(CounterChoice choice);
    const char* typeName() const noexcept override { return "SellFirstRefused"; }
    const CounterChoice& choice() const noexcept { return choice_; }

private:
    CounterChoice choice_;
};

}  // namespace tovera
