#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "protocol/sales/counter_wire.h"

namespace tovera {

// A view's choices, never changed once made and shared by every copy: a Main
// holds some hundred thousand of them, and the counter copies its view and
// asks whether a new view brings other choices after every scan. Two lists
// made once are the same list; one made afresh must be compared choice by
// choice.
class CounterChoices {
public:
    CounterChoices() = default;
    CounterChoices(std::vector<CounterChoice> choices)
        : choices_(std::make_shared<const std::vector<CounterChoice>>(std::move(choices))) {}
    CounterChoices(std::initializer_list<CounterChoice> choices) : CounterChoices(std::vector<CounterChoice>(choices)) {}

    const std::vector<CounterChoice>& list() const noexcept { return choices_ ? *choices_ : none(); }
    operator const std::vector<CounterChoice>&() const noexcept { return list(); }

    auto begin() const noexcept { return list().begin(); }
    auto end() const noexcept { return list().end(); }
    std::size_t size() const noexcept { return list().size(); }
    bool empty() const noexcept { return list().empty(); }
    const CounterChoice& operator[](std::size_t at) const { return list()[at]; }

    // The very list made once, not merely equal choices.
    bool sameAs(const CounterChoices& other) const noexcept { return choices_ == other.choices_; }

private:
    static const std::vector<CounterChoice>& none() noexcept {
        static const std::vector<CounterChoice> empty;
        return empty;
    }

    std::shared_ptr<const std::vector<CounterChoice>> choices_;
};

}  // namespace tovera
