/*
 * Checks that a product list can be carried as the difference from an older one: a layout of runs
 * plus only the choices the older list lacks. The first test takes the full path, from the diff
 * through the layout's JSON text and back to a rebuilt list. The second looks at how the rebuilt
 * list reuses the blocks of the held one, and the third at layouts that must be refused. Lists are
 * compared by their JSON text, so both order and content count.
 */
#include "transport/lan_view_choices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

using lan_view_choices::applied;
using lan_view_choices::Changes;
using lan_view_choices::changesFrom;
using lan_view_choices::layoutFromJson;
using lan_view_choices::layoutToJson;
using Layout = std::vector<lan_view_choices::Run>;
// A run starting here takes the next choices from the sent list instead of an index of the held
// one. The JSON rows further down write this mark as -1.
constexpr std::int64_t kSent = lan_view_choices::Run::kSent;

// Equal numbers give equal choices, so two lists built separately still match entry by entry. For
// 3 the stock id is stock-3 and the code 622300003.
CounterChoice choice(int n, std::string available = "10.000000") {
    CounterChoice made;
    made.stockId = "stock-" + std::to_string(n);
    made.unitId = "box";
    made.name = "Product " + std::to_string(n);
    made.unit = "BOX";
    made.price = "10.0000";
    made.available = std::move(available);
    made.codes = {"62230000" + std::to_string(n)};
    return made;
}

std::vector<CounterChoice> choices(std::initializer_list<int> numbers) {
    std::vector<CounterChoice> made;
    for (const int n : numbers) made.push_back(choice(n));
    return made;
}

std::string textOf(const CounterChoices& list) {
    std::string text;
    for (const CounterChoice& each : list) text += WireJson::javascript(each.toJson()) + "\n";
    return text;
}

// What a till holds, what the Main now lists, and the layout between them:
// laid over what is held, the changes give back exactly what the Main lists.
TEST(LanViewChoices, TheChangesFromTheHeldChoicesMakeTheNewListAgain) {
    // The held list is handed to `made` by value, so a row can edit its copy and leave the held
    // one as it was.
    struct Case {
        const char* change;
        std::vector<CounterChoice> held;
        std::function<std::vector<CounterChoice>(std::vector<CounterChoice>)> made;
        Layout layout;
        std::size_t sent;
    };
    const std::vector<CounterChoice> five = choices({1, 2, 3, 4, 5});
    // A run is a start index in the held list and a count. When the third of five changes, {0, 2}
    // keeps 1 and 2, the sent mark brings the new 3, and {3, 2} keeps 4 and 5. A removed choice is
    // just an index no run covers. Swapping 2 and 4 sends nothing, but needs five runs of one
    // because no two neighbours stay in sequence.
    const std::vector<Case> cases = {
        {"nothing", five, [](auto list) { return list; }, {{0, 5}}, 0},
        {"the stock of one moved",
         five,
         [](auto list) {
             list[2].available = "9.000000";
             return list;
         },
         {{0, 2}, {kSent, 1}, {3, 2}},
         1},
        {"a code of the last one",
         five,
         [](auto list) {
             list[4].codes.push_back("1");
             return list;
         },
         {{0, 4}, {kSent, 1}},
         1},
        {"one gone", five, [](auto) { return choices({1, 2, 4, 5}); }, {{0, 2}, {3, 2}}, 0},
        {"one added", five, [](auto) { return choices({1, 2, 6, 3, 4, 5}); }, {{0, 2}, {kSent, 1}, {2, 3}}, 1},
        {"two swapped", five, [](auto) { return choices({1, 4, 3, 2, 5}); }, {{0, 1}, {3, 1}, {2, 1}, {1, 1}, {4, 1}},
         0},
        {"all of them new", {}, [](auto) { return choices({1, 2}); }, {{kSent, 2}}, 2},
        {"none left", five, [](auto) { return std::vector<CounterChoice>{}; }, {}, 0},
    };
    for (const Case& c : cases) {
        const std::vector<CounterChoice> now = c.made(c.held);
        const Changes changes = changesFrom(c.held, now);
        EXPECT_EQ(changes.layout, c.layout) << c.change;
        EXPECT_EQ(changes.sent.size(), c.sent) << c.change;
        // The layout is written to JSON text and parsed again, and the list is rebuilt from that
        // copy, so a loss in either direction shows up as a wrong list.
        const Layout read = layoutFromJson(parseJsonText(WireJson::javascript(layoutToJson(changes.layout))));
        const CounterChoices held(c.held);
        const CounterChoices made = applied(held, read, CounterChoices(changes.sent));
        EXPECT_EQ(textOf(made), textOf(now)) << c.change;
        // Sending nothing is not enough to be the same list: the rows with one gone, two swapped
        // and none left send nothing either, yet differ from what was held.
        EXPECT_EQ(made.sameAs(held), c.sent == 0 && now.size() == c.held.size() && textOf(now) == textOf(c.held))
            << c.change << ": the held list itself when nothing moved";
    }
}

// A till keeps sharing the blocks of what it holds that the changes keep
// whole, and the Main's diff takes a block both lists share as one run.
TEST(LanViewChoices, ChangesKeepTheHeldBlocksTheyDoNotTouch) {
    constexpr std::size_t cut = CounterChoices::kCut;
    std::vector<CounterChoice> list;
    for (std::size_t n = 0; n < 3 * cut; ++n) list.push_back(choice(static_cast<int>(n)));
    const CounterChoices held(list);
    ASSERT_EQ(held.blocks().size(), 3U);
    // The sixth entry of the middle block, so there are untouched entries on both sides of it
    // within that block.
    list[cut + 5].available = "9.000000";
    const Changes changes = changesFrom(held, list);
    ASSERT_EQ(changes.sent.size(), 1U);
    const CounterChoices made = applied(held, changes.layout, CounterChoices(changes.sent));
    EXPECT_EQ(textOf(made), textOf(list));
    EXPECT_EQ(made.blocks().front(), held.blocks().front()) << "the block before the change is shared";
    EXPECT_EQ(made.blocks().back(), held.blocks().back()) << "the block after the change is shared";
    // The first block, five entries before the change, the sent one, the cut - 6 entries after it,
    // and the last block.
    EXPECT_EQ(made.blocks().size(), 5U) << "the touched block in three parts";

    // The rebuilt list is cut into blocks differently from the held one, yet the runs must still
    // join across those borders. The first covers a whole block and five more, the last cut - 6
    // entries and a whole block; with the sent one they add up to 3 * cut.
    const Changes again = changesFrom(held, made);
    const Layout expected{{0, cut + 5}, {kSent, 1}, {static_cast<std::int64_t>(cut + 6), 2 * cut - 6}};
    EXPECT_EQ(again.layout, expected);
    EXPECT_EQ(textOf(CounterChoices(again.sent)), textOf(CounterChoices({list[cut + 5]})));
}

TEST(LanViewChoices, ALayoutThatDoesNotFitTheHeldAndSentChoicesIsRefused) {
    const CounterChoices held(choices({1, 2}));
    const CounterChoices sent(choices({3}));
    struct Case {
        const char* fault;
        std::string layout;
    };
    // With two held and one sent, [1,2] would need the held indexes 1 and 2, but only 0 and 1
    // exist. Sent choices must be used up exactly, neither left over nor overdrawn. The later rows
    // break the form itself: pairs of whole numbers inside an array.
    const std::vector<Case> cases = {
        {"past the held ones", "[[1,2],[-1,1]]"},
        {"a sent one left over", "[[0,2]]"},
        {"more sent ones than came", "[[-1,2]]"},
        {"a start before the sent mark", "[[-2,1]]"},
        {"a negative count", "[[0,-1]]"},
        {"a run of one number", "[[0]]"},
        {"a run of texts", R"([["0","2"]])"},
        {"a fraction", "[[0,1.5]]"},
        {"an object", "{}"},
        {"none", "null"},
    };
    for (const Case& c : cases) {
        try {
            // Reading the layout and applying it share one try, so a row passes whichever of the
            // two refuses it, as long as the message is the same.
            applied(held, layoutFromJson(parseJsonText(c.layout)), sent);
            ADD_FAILURE() << c.fault << " was taken";
        } catch (const FormatException& refused) {
            EXPECT_STREQ(refused.what(), "Expected choices layout") << c.fault;
        }
    }
}

}  // namespace
}  // namespace tovera
