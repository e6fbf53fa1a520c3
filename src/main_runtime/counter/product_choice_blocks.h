#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "protocol/counter/counter_choices.h"
#include "protocol/sales/counter_wire.h"

namespace tovera {

// A view's listed choices cut into one block per product, in the order the
// listing gives the products. The listing lists each product's choices
// together, made from that product's choices alone and in an order of
// products no stock figure moves, so the blocks of the products whose figures
// moved can be listed again alone and the rest kept.
class ProductChoiceBlocks {
public:
    // The choices with their figures, listed as a view lists them.
    using Listing = std::function<std::vector<CounterChoice>(std::vector<CounterChoice>)>;

    // Every block listed from the figured choices, one for each place of the
    // catalogue (none where its figures failed).
    void listAll(const std::vector<std::optional<CounterChoice>>& figured, const Listing& listing);
    // The blocks of the products at the places listed again from their own
    // figured choices; false, listing nothing, when a choice at one of them
    // came or went, so the products' order may have moved.
    bool listAgain(const std::vector<std::optional<CounterChoice>>& figured, const std::vector<std::size_t>& places,
                   const Listing& listing);
    // The blocks one after another, each shared: a block listed again is a
    // block of its own, the others are those of the list before.
    CounterChoices list() const;
    // The listed choices in one of the units among the blocks of the catalogue
    // places, in the order of the list.
    std::vector<CounterChoice> listedIn(const std::vector<std::size_t>& places,
                                        const std::set<std::string>& units) const;

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    std::vector<CounterChoices::Block> blocks_;
    // The catalogue places of each block's choices, in their order.
    std::vector<std::vector<std::size_t>> placesOfBlock_;
    // By catalogue place; kNone where no choice is listed.
    std::vector<std::size_t> blockOfPlace_;
};

}  // namespace tovera
