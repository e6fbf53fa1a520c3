#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "protocol/sales/counter_wire.h"

namespace tovera {

// A view's choices, never changed once made and shared by every copy: a Main
// holds some hundred thousand of them, and the counter copies its view and
// asks whether a new view brings other choices after every scan. The list is
// a row of blocks, each shared too, so a list made again after a sale keeps
// every block whose choices stand unchanged and a copy costs a pointer a
// block, not the choices. Two lists made once are the same list; one made
// afresh must be compared block by block, then choice by choice.
class CounterChoices {
public:
    using Block = std::shared_ptr<const std::vector<CounterChoice>>;

    // A list made of one vector is cut into blocks of this many choices, so
    // that the lists a till makes of it later share every block they keep.
    static constexpr std::size_t kCut = 64;

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CounterChoice;
        using difference_type = std::ptrdiff_t;
        using pointer = const CounterChoice*;
        using reference = const CounterChoice&;

        Iterator() = default;
        reference operator*() const { return (*(*blocks_)[block_])[at_]; }
        pointer operator->() const { return &**this; }
        Iterator& operator++() {
            if (++at_ == (*blocks_)[block_]->size()) {
                ++block_;
                at_ = 0;
            }
            return *this;
        }
        Iterator operator++(int) {
            Iterator was = *this;
            ++*this;
            return was;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.block_ == b.block_ && a.at_ == b.at_; }

    private:
        friend class CounterChoices;
        Iterator(const std::vector<Block>* blocks, std::size_t block) : blocks_(blocks), block_(block) {}

        const std::vector<Block>* blocks_ = nullptr;
        std::size_t block_ = 0;
        std::size_t at_ = 0;
    };

    CounterChoices() = default;
    CounterChoices(std::vector<CounterChoice> choices);
    CounterChoices(std::initializer_list<CounterChoice> choices) : CounterChoices(std::vector<CounterChoice>(choices)) {}
    // The blocks themselves, shared; empty ones are left out.
    explicit CounterChoices(std::vector<Block> blocks);

    Iterator begin() const noexcept { return {&blocks(), 0}; }
    Iterator end() const noexcept { return {&blocks(), blocks().size()}; }
    std::size_t size() const noexcept { return parts_ ? parts_->starts.back() : 0; }
    bool empty() const noexcept { return size() == 0; }
    const CounterChoice& operator[](std::size_t at) const;
    const CounterChoice& front() const { return blocks().front()->front(); }
    const CounterChoice& back() const { return blocks().back()->back(); }

    const std::vector<Block>& blocks() const noexcept { return parts_ ? parts_->blocks : noBlocks(); }
    // The place in the list of the block's first choice; of `blocks().size()`, the size.
    std::size_t startOf(std::size_t block) const { return parts_ ? parts_->starts[block] : 0; }
    // The block the place stands in.
    std::size_t blockAt(std::size_t at) const;
    // The choices from `from` on, `count` of them, appended to `blocks`:
    // the blocks wholly among them shared, the parts of others copied.
    void appendTo(std::vector<Block>& blocks, std::size_t from, std::size_t count) const;
    // The choices cut into blocks of kCut, appended to `blocks`.
    static void appendCut(std::vector<Block>& blocks, std::vector<CounterChoice> choices);

    // The very list made once, not merely equal choices.
    bool sameAs(const CounterChoices& other) const noexcept { return parts_ == other.parts_; }

private:
    struct Parts {
        std::vector<Block> blocks;
        // The place of each block's first choice, and the size last.
        std::vector<std::size_t> starts;
    };

    static const std::vector<Block>& noBlocks() noexcept {
        static const std::vector<Block> none;
        return none;
    }

    std::shared_ptr<const Parts> parts_;
};

}  // namespace tovera
