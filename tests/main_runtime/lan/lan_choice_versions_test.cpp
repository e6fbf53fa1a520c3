#include "main_runtime/lan/lan_choice_versions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        const std::string text = test::runTask(versions.answer(view, std::nullopt));
        Json expected = counterViewToJson(view);
        expected[lan_view_choices::kVersion] = "version-1";
        EXPECT_EQ(text, WireJson::javascript(expected)) << c.view;
    }
}

}  // namespace
}  // namespace tovera
