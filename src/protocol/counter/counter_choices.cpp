/*
 * Keeps a list as a row of shared blocks beside a table of where each block starts, and finds a
 * place by binary search in that table. The vector constructor cuts its choices and hands the
 * blocks to the block constructor, which is where the table is built. appendTo and appendCut only
 * add to a caller's row of blocks, from which a new list can then be made.
 */
#include "protocol/counter/counter_choices.h"

#include <algorithm>
#include <iterator>

namespace tovera {

CounterChoices::CounterChoices(std::vector<CounterChoice> choices) {
    std::vector<Block> blocks;
    appendCut(blocks, std::move(choices));
    *this = CounterChoices(std::move(blocks));
}

CounterChoices::CounterChoices(std::vector<Block> blocks) {
    // Iterator steps into the next block without asking whether it holds anything, so an empty
    // block would be read out of bounds. With no block left, parts_ stays null, which size, blocks
    // and startOf read as the empty list.
    std::erase_if(blocks, [](const Block& block) { return !block || block->empty(); });
    if (blocks.empty()) return;
    Parts parts{.blocks = std::move(blocks), .starts = {}};
    parts.starts.reserve(parts.blocks.size() + 1);
    std::size_t start = 0;
    for (const Block& block : parts.blocks) {
        parts.starts.push_back(start);
        start += block->size();
    }
    // One entry more than there are blocks: sizes 64 and 10 give 0, 64, 74, so startOf(block + 1)
    // also works for the last block.
    parts.starts.push_back(start);
    parts_ = std::make_shared<const Parts>(std::move(parts));
}

// Needs a list that is not empty, since parts_ is read unasked. With starts 0, 64, 74, place 64
// finds 74 at index 2 and so answers block 1.
std::size_t CounterChoices::blockAt(std::size_t at) const {
    const std::vector<std::size_t>& starts = parts_->starts;
    return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin()) - 1;
}

const CounterChoice& CounterChoices::operator[](std::size_t at) const {
    const std::size_t block = blockAt(at);
    return (*blocks()[block])[at - startOf(block)];
}

// A count of zero returns before blockAt, so it may be asked of an empty list. From 0, 70 choices
// of blocks sized 64 and 10 share the first block and copy six choices of the second.
void CounterChoices::appendTo(std::vector<Block>& blocks, std::size_t from, std::size_t count) const {
    if (count == 0) return;
    const std::size_t until = from + count;
    for (std::size_t block = blockAt(from); block < this->blocks().size() && startOf(block) < until; ++block) {
        const std::size_t start = startOf(block);
        const std::size_t first = std::max(start, from) - start;
        const std::size_t last = std::min(startOf(block + 1), until) - start;
        const Block& whole = this->blocks()[block];
        if (first == 0 && last == whole->size()) {
            blocks.push_back(whole);
            continue;
        }
        blocks.push_back(std::make_shared<const std::vector<CounterChoice>>(
            whole->begin() + static_cast<std::ptrdiff_t>(first), whole->begin() + static_cast<std::ptrdiff_t>(last)));
    }
}

void CounterChoices::appendCut(std::vector<Block>& blocks, std::vector<CounterChoice> choices) {
    // 130 choices become blocks of 64, 64 and 2; an empty vector adds none.
    for (std::size_t first = 0; first < choices.size(); first += kCut) {
        const auto from = choices.begin() + static_cast<std::ptrdiff_t>(first);
        const auto to = choices.begin() + static_cast<std::ptrdiff_t>(std::min(first + kCut, choices.size()));
        blocks.push_back(std::make_shared<const std::vector<CounterChoice>>(std::make_move_iterator(from),
                                                                            std::make_move_iterator(to)));
    }
}

}  // namespace tovera
