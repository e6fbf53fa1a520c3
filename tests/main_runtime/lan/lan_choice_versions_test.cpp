#include "main_runtime/lan/lan_choice_versions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"

namespace tovera {
namespace {

CounterChoice choiceOf(int n) {
    CounterChoice made;
    made.stockId = "stock-" + std::to_string(n);
    made.unitId = "box";
    made.name = "Product \"" + std::to_string(n) + "\"";
    made.unit = "BOX";
    made.price = "10.0000";
    made.available = "1.000000";
    made.codes = {"6223" + std::to_string(n)};
    return made;
}

// A till sent every choice is sent the view's members in the view's order,
// the choices joined from the texts written for their blocks.
TEST(LanChoiceVersions, AWholeViewIsTheViewAsWrittenWithTheWrittenChoicesLaidIn) {
    struct Case {
        const char* view;
        std::vector<Json> customers;
        int choices;
        bool writtenAhead;
    };
    const std::vector<Case> cases = {
        {"no choices", {}, 0, false},
        {"choices of many blocks, written ahead", {Json{{"id", "c-1"}}}, 3 * static_cast<int>(CounterChoices::kCut) + 1,
         true},
        {"choices written when asked for", {}, 5, false},
        {"a customer holding a choices member of its own", {Json{{"id", "c-2"}, {"choices", Json::array()}}}, 2, true},
    };
    for (const Case& c : cases) {
        CounterView view;
        for (const Json& customer : c.customers) view.customers.emplace_back(customer);
        std::vector<CounterChoice> choices;
        for (int n = 0; n < c.choices; ++n) choices.push_back(choiceOf(n));
        view.choices = CounterChoices(choices);
        view.currency = "EGP";
        view.branchName = "Branch";

        LanChoiceVersions versions([] { return std::string("version-1"); });
        if (c.writtenAhead) test::runTask(versions.writeAhead(view.choices));
        const std::string text = test::runTask(versions.answer(view, std::nullopt, "till-1"));
        Json expected = counterViewToJson(view);
        expected[lan_view_choices::kVersion] = "version-1";
        EXPECT_EQ(text, WireJson::javascript(expected)) << c.view;
    }
}

std::string textOf(const CounterChoices& list) {
    std::string text;
    for (const CounterChoice& each : list) text += WireJson::javascript(each.toJson()) + "\n";
    return text;
}

// A till's choices and their version, taken from each answer as a till takes them.
struct Till {
    std::string id;
    std::optional<std::string> version;
    CounterChoices choices;
    int wholeAnswers = 0;

    void read(LanChoiceVersions& versions, const CounterChoices& mains) {
        CounterView view;
        view.choices = mains;
        const Json answer = parseJsonText(test::runTask(versions.answer(view, version, id)));
        const CounterChoices sent = counterViewFromJson(answer).choices;
        if (const auto base = textOrNone(answer, lan_view_choices::kBase)) {
            EXPECT_EQ(base, version);
            choices = lan_view_choices::applied(choices, lan_view_choices::layoutFromJson(answer.at(lan_view_choices::kLayout)), sent);
        } else {
            ++wholeAnswers;
            choices = sent;
        }
        version = stringField(answer, lan_view_choices::kVersion);
    }
};

// The Main's list after a sale of the product `sold`: its stock moved, every other block kept.
CounterChoices afterASale(const CounterChoices& list, std::size_t sold) {
    std::vector<CounterChoices::Block> blocks = list.blocks();
    const std::size_t block = list.blockAt(sold);
    std::vector<CounterChoice> changed = *blocks[block];
    changed[sold - list.startOf(block)].available = std::to_string(sold) + ".000000";
    blocks[block] = std::make_shared<const std::vector<CounterChoice>>(std::move(changed));
    return CounterChoices(std::move(blocks));
}

// Tills selling in turn, each sale a new list: every read after a till's
// first carries only the changes, and the till's choices are the Main's.
TEST(LanChoiceVersions, TillsSellingInTurnAreEachSentOnlyTheChangesSinceTheirLastRead) {
    for (const std::size_t tills : {std::size_t(2), std::size_t(3), LanChoiceVersions::kReaders}) {
        int made = 0;
        LanChoiceVersions versions([&made] { return "version-" + std::to_string(++made); });
        std::vector<CounterChoice> all;
        for (int n = 0; n < 4 * static_cast<int>(CounterChoices::kCut); ++n) all.push_back(choiceOf(n));
        CounterChoices mains(all);
        std::vector<Till> shop;
        for (std::size_t at = 0; at < tills; ++at) shop.push_back({.id = "till-" + std::to_string(at)});
        for (Till& till : shop) till.read(versions, mains);
        for (std::size_t sale = 0; sale < 3 * tills; ++sale) {
            Till& till = shop[sale % tills];
            mains = afterASale(mains, (sale * 37) % mains.size());
            till.read(versions, mains);
            EXPECT_EQ(textOf(till.choices), textOf(mains)) << tills << " tills, sale " << sale;
        }
        for (const Till& till : shop) EXPECT_EQ(till.wholeAnswers, 1) << tills << " tills: " << till.id;
    }
}

// A till that has not read while more tills than are kept did is sent every choice again.
TEST(LanChoiceVersions, ATillBehindEveryKeptReaderIsSentEveryChoice) {
    int made = 0;
    LanChoiceVersions versions([&made] { return "version-" + std::to_string(++made); });
    CounterChoices mains(std::vector<CounterChoice>{choiceOf(1), choiceOf(2), choiceOf(3)});
    Till idle{.id = "idle"};
    idle.read(versions, mains);
    std::vector<Till> busy;
    for (std::size_t at = 0; at < LanChoiceVersions::kReaders; ++at) busy.push_back({.id = "busy-" + std::to_string(at)});
    for (Till& till : busy) {
        mains = afterASale(mains, 1);
        till.read(versions, mains);
    }
    mains = afterASale(mains, 2);
    idle.read(versions, mains);
    EXPECT_EQ(idle.wholeAnswers, 2);
    EXPECT_EQ(textOf(idle.choices), textOf(mains));
}

}  // namespace
}  // namespace tovera
