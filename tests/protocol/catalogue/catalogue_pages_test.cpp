/*
 * Checks the decoding of one catalogue page from JSON text into a cursor, a full flag, groups of
 * row sets and the value that asks for the next page. Each refusal case starts from the valid page
 * of pageObject, breaks it and compares the exact message. A whole download continues with after
 * and a page of changes with since, and the two may not be swapped. Some cases break two things at
 * once to fix the order of the checks.
 */
#include "protocol/catalogue/catalogue_pages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

// A group key is a known prefix, a colon and a lower-case UUID. The UUID has letters, so that its
// upper-case form is a different text.
constexpr const char* kKey = "C:bbbbbbbb-3333-4333-8333-333333333333";

// A valid page of a whole download, where next may name after. The products kind appears twice
// with another kind between, to exercise the joining, and the member "ignored" shows that an
// unknown group member does no harm.
Json pageObject() {
    return {
        {"cursor", "42"},
        {"full", true},
        {"groups",
         {{{"key", kKey},
           {"sets",
            {{{"kind", "catalog.central_products"}, {"rows", {{{"id", 1}}}}},
             {{"kind", "catalog.packaging_units"}, {"rows", {{{"id", 2}}}}},
             {{"kind", "catalog.central_products"}, {"rows", {{{"id", 3}}, {{"id", 4}}}}}}},
           {"ignored", true}}}},
        {"next", {{"after", kKey}}},
    };
}

// The page goes through text because decode takes the raw answer. The result is the refusal
// message, or "accepted" when decoding succeeds.
std::string refusalOf(const Json& page) {
    return formatRefusal([&] { CataloguePage::decode(page.dump()); });
}

TEST(CataloguePages, DecodesGroupsAndJoinsSetsOfOneKind) {
    const CataloguePage page = CataloguePage::decode(pageObject().dump());
    EXPECT_EQ(page.cursor(), "42");
    EXPECT_TRUE(page.full());
    EXPECT_EQ(page.after(), kKey);
    EXPECT_FALSE(page.since());
    ASSERT_EQ(page.groups().size(), 1u);
    const CatalogueGroup& group = page.groups()[0];
    EXPECT_EQ(group.key(), kKey);
    // Three sets go in and two come out: the later products set joins the earlier one, and a kind
    // keeps the place of its first appearance.
    ASSERT_EQ(group.sets().size(), 2u);
    EXPECT_EQ(group.sets()[0].kind, "catalog.central_products");
    EXPECT_EQ(group.sets()[1].kind, "catalog.packaging_units");
    // The joined rows are 1, 3 and 4, in page order. A kind the group does not hold gives a null
    // pointer, so callers must test the result before using it.
    const std::vector<Json>* products = group.rowsOf("catalog.central_products");
    ASSERT_NE(products, nullptr);
    ASSERT_EQ(products->size(), 3u);
    EXPECT_EQ((*products)[0].at("id"), 1);
    EXPECT_EQ((*products)[2].at("id"), 4);
    EXPECT_EQ(group.rowsOf("catalog.tax_rules"), nullptr);
}

TEST(CataloguePages, ContinuationRules) {
    // With full false the page continues by since. A next that is null or left out means there is
    // no further page, and an empty list of groups is valid.
    const CataloguePage changes =
        CataloguePage::decode(R"({"cursor":"0","full":false,"groups":[],"next":{"since":"5"}})");
    EXPECT_EQ(changes.since(), "5");
    EXPECT_FALSE(changes.after());
    const CataloguePage last = CataloguePage::decode(R"({"cursor":"9","full":false,"groups":[],"next":null})");
    EXPECT_FALSE(last.since());
    EXPECT_FALSE(last.after());
    EXPECT_TRUE(CataloguePage::decode(R"({"cursor":"9","full":true,"groups":[]})").groups().empty());
}

TEST(CataloguePages, Refusals) {
    // The cursor must be text without a leading zero, though "0" itself passes. Twenty digits are
    // refused. A next that does not hold exactly one member gets its own message, apart from one
    // that names a wrong or malformed value.
    const std::vector<test::NamedMutation> cases{
        {"an array", [](Json& p) { p = Json::array({p}); }, "Catalogue answer must be an object"},
        {"leading zero cursor", [](Json& p) { p["cursor"] = "007"; }, "Catalogue answer needs cursor and full"},
        {"numeric cursor", [](Json& p) { p["cursor"] = 7; }, "Catalogue answer needs cursor and full"},
        {"twenty digit cursor", [](Json& p) { p["cursor"] = "10000000000000000000"; },
         "Catalogue answer needs cursor and full"},
        {"full as text", [](Json& p) { p["full"] = "true"; }, "Catalogue answer needs cursor and full"},
        {"groups missing", [](Json& p) { p.erase("groups"); }, "Catalogue answer needs groups"},
        {"next with both", [](Json& p) { p["next"] = {{"after", kKey}, {"since", "5"}}; },
         "Catalogue next must name one value"},
        {"empty next", [](Json& p) { p["next"] = Json::object(); }, "Catalogue next must name one value"},
        {"next a text", [](Json& p) { p["next"] = kKey; }, "Catalogue next must name one value"},
        {"since on a whole download", [](Json& p) { p["next"] = {{"since", "5"}}; }, "Unknown catalogue next page"},
        {"after on changes",
         [](Json& p) {
             // after is well formed here; it is refused because a page of changes has to continue
             // with since.
             p["full"] = false;
             p["next"] = {{"after", kKey}};
         },
         "Unknown catalogue next page"},
        {"after not a key", [](Json& p) { p["next"] = {{"after", "C:1"}}; }, "Unknown catalogue next page"},
        {"other next key", [](Json& p) { p["next"] = {{"page", 2}}; }, "Unknown catalogue next page"},
        {"next a one-item list", [](Json& p) { p["next"] = Json::array({kKey}); }, "Catalogue next must name one value"},
        {"since with a leading zero",
         [](Json& p) {
             // With full left true, since would be refused for the kind of page, and the leading
             // zero would go untested.
             p["full"] = false;
             p["next"] = {{"since", "05"}};
         },
         "Unknown catalogue next page"},
        {"since a number",
         [](Json& p) {
             p["full"] = false;
             p["next"] = {{"since", 5}};
         },
         "Unknown catalogue next page"},
        {"nineteen digit since",
         [](Json& p) {
             // Nineteen nines pass although they exceed the largest signed 64-bit value,
             // 9223372036854775807, so these values have to stay text.
             p["full"] = false;
             p["cursor"] = "9999999999999999999";
             p["next"] = {{"since", "9999999999999999999"}};
         },
         "accepted"},
        {"groups checked before next",
         [](Json& p) {
             // Both members are wrong, and the message shows that groups is tested first.
             p["groups"] = Json::object();
             p["next"] = Json::object();
         },
         "Catalogue answer needs groups"},
        {"next checked before the groups",
         [](Json& p) {
             // The list of groups is valid but its first entry is not. The refusal names next, so
             // next is judged before the groups are opened.
             p["next"] = {{"since", "5"}};
             p["groups"][0] = 1;
         },
         "Unknown catalogue next page"},
        {"group a list", [](Json& p) { p["groups"][0] = Json::array(); }, "Catalogue group must be an object"},
        {"upper-case uuid key", [](Json& p) { p["groups"][0]["key"] = "C:BBBBBBBB-3333-4333-8333-333333333333"; },
         "Catalogue group needs key and sets"},
        {"unknown prefix", [](Json& p) { p["groups"][0]["key"] = "X:bbbbbbbb-3333-4333-8333-333333333333"; },
         "Catalogue group needs key and sets"},
        {"sets missing", [](Json& p) { p["groups"][0].erase("sets"); }, "Catalogue group needs key and sets"},
        {"set kind missing", [](Json& p) { p["groups"][0]["sets"][1].erase("kind"); },
         "Catalogue set needs kind and rows"},
        {"set a number", [](Json& p) { p["groups"][0]["sets"][1] = 3; }, "Catalogue set needs kind and rows"},
        {"row a number", [](Json& p) { p["groups"][0]["sets"][2]["rows"][1] = 1; }, "Catalogue row must be an object"},
    };
    for (const test::NamedMutation& c : cases) {
        // A fresh page for each case keeps one mutation from leaking into the next.
        Json page = pageObject();
        c.mutate(page);
        EXPECT_EQ(refusalOf(page), c.expected) << c.fault;
    }
    // The untouched page must pass, otherwise the refusals above could come from the fixture and
    // not from the mutation.
    EXPECT_EQ(refusalOf(pageObject()), "accepted");
}

}  // namespace
}  // namespace tovera
