#pragma once

#include <cstddef>
#include <string>

#include "protocol/core/failures.h"

namespace tovera {

// Sealing was asked while starting-stock rows are still on screen, not in the Count.
class StartingStockNotImported : public StateError {
public:
    explicit StartingStockNotImported(std::size_t rows)
        : StateError("Starting stock rows are not imported"), rows_(rows) {}
    const char* typeName() const noexcept override { return "StartingStockNotImported"; }
    std::size_t rows() const noexcept { return rows_; }

private:
    std::size_t rows_;
};

// A starting-stock step failed in a way the Main's words do not know; nothing was imported.
class StartingStockStepFailed : public StateError {
public:
    enum class Step { preview, import };

    explicit StartingStockStepFailed(Step step) : StateError("Starting stock step failed"), step_(step) {}
    const char* typeName() const noexcept override { return "StartingStockStepFailed"; }
    Step step() const noexcept { return step_; }

private:
    Step step_;
};

}  // namespace tovera
