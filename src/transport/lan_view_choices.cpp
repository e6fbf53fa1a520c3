/*
 * Works out how one list of choices differs from another that the receiver holds, and rebuilds the
 * new list from that difference. changesFrom() describes the new list as runs, each either a
 * stretch of the held list or the next of the sent choices; applied() reads the runs in the same
 * order. The places in a layout mean something only against the held list they were made from, so
 * both sides must use an equal one.
 */
#include "transport/lan_view_choices.h"

#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>

#include "protocol/core/failures.h"

namespace tovera::lan_view_choices {
namespace {

// Decides whether a choice is sent again: a change in a field left out here would go unnoticed,
// and the receiver would keep the old value. The tuple holds references, so it must not outlive c.
auto fieldsOf(const CounterChoice& c) {
    return std::tie(c.stockId, c.unitId, c.name, c.unit, c.price, c.available, c.codes, c.blocked, c.batch,
                    c.firstExpiry, c.factor, c.storagePlace, c.productId, c.unitName, c.localProductId, c.nameAr,
                    c.lotPercent);
}

bool sameKey(const CounterChoice& a, const CounterChoice& b) { return a.stockId == b.stockId && a.unitId == b.unitId; }

std::string keyOf(const CounterChoice& choice) { return choice.stockId + "|" + choice.unitId; }

// Where each held choice and block stands, each map made only when the two
// lists stop running side by side.
class HeldPlaces {
public:
    explicit HeldPlaces(const CounterChoices& held) : held_(held) {}

    // Finds the place by key only, so the caller must still compare the fields. For a key held
    // twice the map gives the first place, since emplace() keeps it.
    std::optional<std::size_t> of(const CounterChoice& choice, std::size_t expected) {
        if (expected < held_.size() && sameKey(held_[expected], choice)) return expected;
        if (places_.empty()) {
            std::size_t at = 0;
            for (const CounterChoice& each : held_) places_.emplace(keyOf(each), at++);
        }
        const auto found = places_.find(keyOf(choice));
        if (found == places_.end()) return std::nullopt;
        return found->second;
    }

    // Where the held list holds this very block, when it does.
    std::optional<std::size_t> ofBlock(const CounterChoices::Block& block, std::size_t expected) {
        if (expected < held_.size()) {
            const std::size_t at = held_.blockAt(expected);
            // Blocks are compared by address, not content, and expected must be the block's start,
            // as the whole block is taken from there.
            if (held_.blocks()[at] == block && held_.startOf(at) == expected) return expected;
        }
        if (!blocksListed_) {
            for (std::size_t at = 0; at < held_.blocks().size(); ++at) {
                placesOfBlock_.emplace(held_.blocks()[at].get(), held_.startOf(at));
            }
            blocksListed_ = true;
        }
        const auto found = placesOfBlock_.find(block.get());
        if (found == placesOfBlock_.end()) return std::nullopt;
        return found->second;
    }

private:
    const CounterChoices& held_;
    std::unordered_map<std::string, std::size_t> places_;
    bool blocksListed_ = false;
    std::unordered_map<const std::vector<CounterChoice>*, std::size_t> placesOfBlock_;
};

// Joins a run to the last where it goes on from it: {0, 3} and then place 3 give {0, 4}, while
// place 5 starts a new run. Sent choices join without a place.
void extend(std::vector<Run>& layout, std::int64_t from, std::size_t count) {
    if (!layout.empty()) {
        Run& last = layout.back();
        const bool follows = from == Run::kSent ? last.from == Run::kSent
                                                : last.from != Run::kSent &&
                                                      last.from + static_cast<std::int64_t>(last.count) == from;
        if (follows) {
            last.count += count;
            return;
        }
    }
    layout.push_back({from, count});
}

[[noreturn]] void unfit() { throw FormatException("Expected choices layout"); }

}  // namespace

Changes changesFrom(const CounterChoices& held, const CounterChoices& now) {
    Changes changes;
    HeldPlaces places(held);
    std::size_t expected = 0;
    for (const CounterChoices::Block& block : now.blocks()) {
        if (const std::optional<std::size_t> at = places.ofBlock(block, expected)) {
            extend(changes.layout, static_cast<std::int64_t>(*at), block->size());
            expected = *at + block->size();
            continue;
        }
        for (const CounterChoice& choice : *block) {
            const std::optional<std::size_t> at = places.of(choice, expected);
            // A changed choice moves expected on too, and a new one leaves it. Held A B C D
            // against A, a changed B, C and D gives the runs {0, 1}, {kSent, 1}, {2, 2}, with only
            // B sent.
            if (at) expected = *at + 1;
            if (at && fieldsOf(held[*at]) == fieldsOf(choice)) {
                extend(changes.layout, static_cast<std::int64_t>(*at), 1);
            } else {
                extend(changes.layout, Run::kSent, 1);
                changes.sent.push_back(choice);
            }
        }
    }
    return changes;
}

CounterChoices applied(const CounterChoices& held, const std::vector<Run>& layout, const CounterChoices& sent) {
    const bool allKept = sent.empty() && (layout.empty() ? held.empty()
                                                         : layout.size() == 1 && layout.front().from == 0 &&
                                                               layout.front().count == held.size());
    if (allKept) return held;
    std::vector<CounterChoices::Block> blocks;
    std::size_t nextSent = 0;
    for (const Run& run : layout) {
        if (run.from == Run::kSent) {
            if (run.count > sent.size() - nextSent) unfit();
            sent.appendTo(blocks, nextSent, run.count);
            nextSent += run.count;
            continue;
        }
        const auto from = static_cast<std::size_t>(run.from);
        // Compared by subtraction, which can't wrap once from is within the list: with 10 held,
        // from 8 and count 3 fail, as only 2 are left.
        if (run.from < 0 || from > held.size() || run.count > held.size() - from) unfit();
        held.appendTo(blocks, from, run.count);
    }
    // Sent choices left over mean that the layout and the list don't belong together.
    if (nextSent != sent.size()) unfit();
    return CounterChoices(std::move(blocks));
}

Json layoutToJson(const std::vector<Run>& layout) {
    Json runs = Json::array();
    for (const Run& run : layout) runs.push_back(Json::array({run.from, run.count}));
    return runs;
}

// Checks form and lower bounds only; whether the runs fit the held list is for applied() to find.
std::vector<Run> layoutFromJson(const Json& layout) {
    if (!layout.is_array()) unfit();
    std::vector<Run> runs;
    runs.reserve(layout.size());
    for (const Json& run : layout) {
        if (!run.is_array() || run.size() != 2 || !run[0].is_number_integer() || !run[1].is_number_integer()) unfit();
        const auto from = run[0].get<std::int64_t>();
        const auto count = run[1].get<std::int64_t>();
        if (from < Run::kSent || count < 0) unfit();
        runs.push_back({from, static_cast<std::size_t>(count)});
    }
    return runs;
}

}  // namespace tovera::lan_view_choices
