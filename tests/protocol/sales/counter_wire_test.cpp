/*
 * Checks how cart lines, counter actions and catalogue hits are read from JSON and written back.
 * The cart line cases start from one good fixture, change one thing and compare the refusal text,
 * where "accepted" stands for a read that went through. Round trips are compared as text from
 * WireJson::javascript, so the written form counts as well as the values.
 */
#include "protocol/sales/counter_wire.h"

#include <gtest/gtest.h>

#include "protocol/core/wire_json.h"
#include "support/refusal.h"
#include "support/sample_ids.h"

namespace tovera::test {
namespace {

// Quantity is text because the reader refuses a bare number there. The keys stand in the order
// toJson() writes them, which the text comparison of the round trip relies on.
Json cartLine() {
    return {{"stock_id", sample::kBranch}, {"unit_id", sample::kOther}, {"quantity", "2"}, {"discount", "0.0000"},
            {"line_id", sample::kRun}};
}

TEST(CounterCartLine, ReadsOnlyTheFiveLineKeys) {
    const NamedMutation cases[] = {
        {[](Json&) {}, "accepted"},
        {[](Json& line) { line["line_id"] = nullptr; }, "accepted"},
        {[](Json& line) { line.erase("line_id"); }, "accepted"},
        {[](Json& line) { line["note"] = "x"; }, "Unknown cart line field"},
        {[](Json& line) { line["stock_id"] = "12"; }, "Expected UUID stock_id"},
        {[](Json& line) { line["quantity"] = 2; }, "Expected string quantity"},
        {[](Json& line) { line["line_id"] = "x"; }, "Expected UUID line_id"},
    };
    for (const NamedMutation& c : cases) {
        // A fresh line per case keeps one mutation from leaking into the next.
        Json line = cartLine();
        c.mutate(line);
        EXPECT_EQ(formatRefusal([&] { cartLineFromJson(line); }), c.expected) << c.fault;
    }
    EXPECT_EQ(WireJson::javascript(cartLineFromJson(cartLine()).toJson()), WireJson::javascript(cartLine()));
    // A null line_id is accepted and leaves lineId empty.
    EXPECT_FALSE(cartLineFromJson({{"stock_id", sample::kBranch}, {"unit_id", sample::kOther}, {"quantity", "1"},
                                   {"discount", "0"}, {"line_id", nullptr}})
                     .lineId);
}

TEST(CounterAction, KeepsItsObjectAndReadsOnlyItsIdentity) {
    const Json object = {{"id", sample::kRun}, {"kind", "PAY"}, {"order_id", sample::kOther}, {"z", {1, 2}}};
    const CounterAction action(object);
    EXPECT_EQ(action.id(), sample::kRun);
    EXPECT_EQ(action.kind(), "PAY");
    EXPECT_EQ(action.orderId(), sample::kOther);
    Json copy = action.toJson();
    // Editing the returned object must leave the action as it was built. The comparison below also
    // shows that z, which is no part of the identity, is kept.
    copy["z"] = 0;
    EXPECT_EQ(WireJson::javascript(action.toJson()), WireJson::javascript(object));
    Json noOrder = object;
    // A null order_id gets the same refusal as a value that is no object at all.
    noOrder["order_id"] = nullptr;
    EXPECT_EQ(formatRefusal([&] { CounterAction{noOrder}; }), "Counter action identity required");
    EXPECT_EQ(formatRefusal([] { CounterAction{Json::array()}; }), "Counter action identity required");
}

TEST(CatalogueHits, RoundTripAndReadStrictly) {
    const std::vector<CatalogueHit> hits = {{sample::kRun, "Panadol", "بنادول", std::nullopt, "oral", false},
                                            {sample::kOther, "Gauze", std::nullopt, std::nullopt, std::nullopt, true}};
    const Json object = catalogueHitsToJson(hits);
    // The second hit has three empty optionals, and they are written as null instead of being left
    // out.
    EXPECT_EQ(WireJson::javascript(object["hits"][1]),
              R"({"product_id":")" + sample::kOther +
                  R"(","name":"Gauze","name_ar":null,"usage_type":null,"usage_type_ar":null,"medicine":true})");
    const std::vector<CatalogueHit> read = catalogueHitsFromJson(object);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].nameIn(true), "بنادول");
    // Without an Arabic name, nameIn(true) falls back to the plain name.
    EXPECT_EQ(read[1].nameIn(true), "Gauze");
    EXPECT_FALSE(read[0].medicine);
    EXPECT_TRUE(read[1].medicine);
    // The number 0 reads as medicine true, while the JSON value false read as false above. The
    // three optional keys may be absent.
    EXPECT_TRUE(catalogueHitsFromJson({{"hits", {{{"product_id", "p"}, {"name", "n"}, {"medicine", 0}}}}})[0].medicine);
    EXPECT_EQ(formatRefusal([] { catalogueHitsFromJson({{"hits", {1}}}); }), "hits must be a list of objects");
    EXPECT_EQ(formatRefusal([] { catalogueHitsFromJson({{"hits", {{{"product_id", "p"}}}}}); }),
              "Expected string name");
}

}  // namespace
}  // namespace tovera::test
