#pragma once

#include <QCoro/QCoroTask>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "protocol/counter/counter_choices.h"

namespace tovera {

// The wire text of each block of counter choices, written once while the
// block lives: a till's first view joins the texts written when the Main made
// its choices, in place of writing tens of thousands of choices again.
class LanChoiceTexts {
public:
    // Writes the blocks not written yet, on a pooled thread.
    QCoro::Task<void> write(CounterChoices choices);
    // The list as WireJson writes it, "[...]", writing first what is missing.
    QCoro::Task<std::string> listOf(CounterChoices choices);

private:
    using Block = CounterChoices::Block;
    struct Written {
        // Kept weakly, so that the place of a block no longer listed is never taken by another.
        std::weak_ptr<const std::vector<CounterChoice>> block;
        std::string text;
    };

    bool written(const Block& block) const;
    // Forgets the blocks no list holds any more, once they outnumber those of `choices`.
    void forgetGone(const CounterChoices& choices);

    std::unordered_map<const std::vector<CounterChoice>*, Written> texts_;
};

}  // namespace tovera
