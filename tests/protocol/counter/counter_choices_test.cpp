/*
 * Exercises a list of choices held as shared immutable blocks but read like one flat list, with
 * indexes running on from block to block. The first test covers building, from ready blocks or
 * from a plain vector that gets cut up. The second covers taking a run out of the list, where
 * sharing a block instead of copying it is part of the contract and is checked by pointer.
 */
#include "protocol/counter/counter_choices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace tovera {
namespace {

// The name is the number itself, so a list can be checked as a short line of numbers.
CounterChoice named(int n) {
    CounterChoice made;
    made.stockId = "stock-" + std::to_string(n);
    made.name = std::to_string(n);
    return made;
}

CounterChoices::Block blockOf(std::initializer_list<int> numbers) {
    std::vector<CounterChoice> choices;
    for (const int n : numbers) choices.push_back(named(n));
    return std::make_shared<const std::vector<CounterChoice>>(std::move(choices));
}

std::string namesOf(const CounterChoices& choices) {
    std::string names;
    for (const CounterChoice& choice : choices) names += (names.empty() ? "" : " ") + choice.name;
    return names;
}

TEST(CounterChoices, ReadsAsOneListOverItsBlocksAndLeavesEmptyBlocksOut) {
    // The empty block and the null one are dropped, so three of the five remain, starting at 0, 3
    // and 5.
    const CounterChoices choices({blockOf({0, 1, 2}), blockOf({}), nullptr, blockOf({3, 4}), blockOf({5})});
    EXPECT_EQ(namesOf(choices), "0 1 2 3 4 5");
    EXPECT_EQ(choices.size(), 6U);
    EXPECT_EQ(choices.blocks().size(), 3U);
    EXPECT_EQ(choices[3].name, "3");
    EXPECT_EQ(choices[5].name, "5");
    EXPECT_EQ(choices.back().name, "5");
    // Indexes count kept blocks: choice 4 lies in the block holding 3 and 4, which is number 1.
    EXPECT_EQ(choices.blockAt(4), 1U);
    EXPECT_EQ(choices.startOf(2), 5U);
    EXPECT_TRUE(CounterChoices(std::vector<CounterChoices::Block>{blockOf({})}).empty());

    std::vector<CounterChoice> many;
    // Two full blocks and one choice over, which needs a third block.
    for (int n = 0; n < static_cast<int>(2 * CounterChoices::kCut + 1); ++n) many.push_back(named(n));
    const CounterChoices cut(many);
    EXPECT_EQ(cut.blocks().size(), 3U) << "a vector is cut into blocks";
    EXPECT_EQ(cut.size(), many.size());
    EXPECT_EQ(cut[CounterChoices::kCut].name, std::to_string(CounterChoices::kCut));
}

// The choices from one place on appended as blocks: those wholly among them
// shared, the parts of others copied.
TEST(CounterChoices, ARunOfChoicesSharesTheBlocksItCoversWhole) {
    const CounterChoices choices({blockOf({0, 1, 2}), blockOf({3, 4}), blockOf({5, 6, 7, 8})});
    struct Case {
        const char* run;
        std::size_t from;
        std::size_t count;
        const char* names;
        std::vector<bool> shared;  // by block appended: the very block of the list
    };
    // From 1, five choices: 1 and 2 are copied out of the first block, the block of 3 and 4 is
    // shared whole, and 5 is copied. A count of zero appends no block at all.
    const std::vector<Case> cases = {
        {"every choice", 0, 9, "0 1 2 3 4 5 6 7 8", {true, true, true}},
        {"one block", 3, 2, "3 4", {true}},
        {"across three blocks", 1, 5, "1 2 3 4 5", {false, true, false}},
        {"inside one block", 6, 2, "6 7", {false}},
        {"none", 4, 0, "", {}},
    };
    for (const Case& c : cases) {
        std::vector<CounterChoices::Block> blocks;
        choices.appendTo(blocks, c.from, c.count);
        EXPECT_EQ(namesOf(CounterChoices(blocks)), c.names) << c.run;
        std::vector<bool> shared;
        for (const CounterChoices::Block& block : blocks) {
            // Shared pointers compare by address, so a copied block with equal choices counts as
            // not shared.
            shared.push_back(std::find(choices.blocks().begin(), choices.blocks().end(), block) != choices.blocks().end());
        }
        EXPECT_EQ(shared, c.shared) << c.run;
    }
}

}  // namespace
}  // namespace tovera
