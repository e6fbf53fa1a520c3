/*
 * Cuts the listing's output into one shared block per product and remembers, for each catalogue
 * place, which block took its choice. listAll builds the three members afresh and has to run
 * before listAgain and listedIn, which index them by place. listAgain then swaps single blocks in
 * place, while list and listedIn read what stands. Places have to be positions in the `figured`
 * vector last given to listAll.
 */
#include "main_runtime/counter/product_choice_blocks.h"

#include <set>
#include <string>
#include <unordered_map>

#include "main_runtime/counter/counter_product_rows.h"

namespace tovera {

void ProductChoiceBlocks::listAll(const std::vector<std::optional<CounterChoice>>& figured, const Listing& listing) {
    blocks_.clear();
    placesOfBlock_.clear();
    blockOfPlace_.assign(figured.size(), kNone);
    std::vector<CounterChoice> present;
    present.reserve(figured.size());
    for (const std::optional<CounterChoice>& choice : figured) {
        if (choice) present.push_back(*choice);
    }
    std::unordered_map<std::string, std::size_t> blockOfProduct;
    std::vector<std::vector<CounterChoice>> listed;
    for (CounterChoice& choice : listing(std::move(present))) {
        // The next free number is offered: a product met first takes it and gets an empty block, a
        // later choice of the same product finds the number already given.
        const auto [found, added] = blockOfProduct.try_emplace(counterProductKey(choice), listed.size());
        if (added) listed.emplace_back();
        listed[found->second].push_back(std::move(choice));
    }
    blocks_.reserve(listed.size());
    for (std::vector<CounterChoice>& block : listed) {
        blocks_.push_back(std::make_shared<const std::vector<CounterChoice>>(std::move(block)));
    }
    placesOfBlock_.resize(blocks_.size());
    for (std::size_t place = 0; place < figured.size(); ++place) {
        // The listing gets the choices without their places, so the product key leads back to the
        // block; a product the listing left out keeps kNone.
        if (!figured[place]) continue;
        const auto block = blockOfProduct.find(counterProductKey(*figured[place]));
        if (block == blockOfProduct.end()) continue;
        blockOfPlace_[place] = block->second;
        placesOfBlock_[block->second].push_back(place);
    }
}

bool ProductChoiceBlocks::listAgain(const std::vector<std::optional<CounterChoice>>& figured,
                                    const std::vector<std::size_t>& places, const Listing& listing) {
    std::set<std::size_t> blocks;
    for (const std::size_t place : places) {
        // Tested for the whole of `places` before a block is replaced, so false leaves the earlier
        // list as it was.
        if (figured[place].has_value() != (blockOfPlace_[place] != kNone)) return false;
        if (figured[place]) blocks.insert(blockOfPlace_[place]);
    }
    for (const std::size_t block : blocks) {
        std::vector<CounterChoice> choices;
        for (const std::size_t place : placesOfBlock_[block]) choices.push_back(*figured[place]);
        blocks_[block] = std::make_shared<const std::vector<CounterChoice>>(listing(std::move(choices)));
    }
    return true;
}

CounterChoices ProductChoiceBlocks::list() const { return CounterChoices(blocks_); }

std::vector<CounterChoice> ProductChoiceBlocks::listedIn(const std::vector<std::size_t>& places,
                                                         const std::set<std::string>& units) const {
    std::set<std::size_t> blocks;
    for (const std::size_t place : places) {
        if (blockOfPlace_[place] != kNone) blocks.insert(blockOfPlace_[place]);
    }
    std::vector<CounterChoice> listed;
    // The set is ascending and block numbers follow the list, so this keeps the list's order and
    // visits a block once.
    for (const std::size_t block : blocks) {
        for (const CounterChoice& choice : *blocks_[block]) {
            if (units.contains(choice.unitId)) listed.push_back(choice);
        }
    }
    return listed;
}

}  // namespace tovera
