/*
 * Exercises the counter's medicine catalogue at two levels. Some tests build a
 * CounterCatalogueIndex or product rows straight from made-up choices and check searching, the
 * limit on rows, when rows are made again and how amounts and batches read. The others fill
 * backend.nextView, open the counter window and look at the drawn table, the catalogue hits, the
 * cart line and the reasons for refusing an add. In those the view is set before open(), and a
 * later change to it is seen after a refresh and settle(). Choices that share a product id become
 * one row, so the ids a test gives decide its rows.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QDialog>
#include <QLineEdit>

#include <functional>
#include <map>
#include <memory>

#include "counter_screen_fixture.h"
#include "features/counter/counter_catalogue_cells.h"
#include "features/counter/counter_catalogue_panel.h"
#include "protocol/core/wire_json.h"
#include "support/pharmacy_clock_sample.h"
#include "ui/display_formats.h"

namespace tovera::test {
namespace {

class CounterCatalogueTest : public CounterScreenTest {
protected:
    // Looks the catalogue up by type in the window on each call and dereferences it at once, so a
    // test calls open() first.
    CounterCatalogue& cells() { return *window().findChild<CounterCatalogue*>(); }
};

// Searches by name, Arabic name, storage place and code. Names and places match whatever the case,
// while codes must match exactly, and a space typed in the search counts.
TEST_F(CounterCatalogueTest, RowsMatchTheUntrimmedSearchAndAtMostAHundredShow) {
    std::vector<CounterChoice> choices;
    for (int index = 0; index < 150; ++index) {
        const std::string id = std::to_string(index);
        // Product and stock ids both follow the index, so each of the 150 choices is a product of
        // its own and gets its own row.
        choices.push_back(choiceOf("s-" + id, "u-1", "Medicine " + id, "p-" + id, {"C" + id}));
    }
    // The edits leave each search few answers: 7 and 8 answer to "pan" by name and by shelf, 5 and
    // 20 to "XQ" by name and by code. They come before the index is built from the list.
    choices[7].name = "Panadol Extra";
    choices[7].nameAr = "بانادول";
    choices[8].storagePlace = "Shelf PAN-2";
    choices[9].codes = {"AbC-9"};
    choices[5].name = "Xq syrup";
    choices[20].codes = {"XQ-1"};
    const CounterCatalogueIndex index(choices);
    EXPECT_EQ(index.matching({}, CounterCataloguePanel::kMostRows).size(), 100u);
    EXPECT_EQ(index.total(), 150u);

    // Gives the stock ids in the order the index returns the rows, so the expectations below check
    // order as well as membership.
    const auto shownFor = [&](const QString& search) {
        std::vector<std::string> ids;
        for (const auto& row : index.matching(search, CounterCataloguePanel::kMostRows)) ids.push_back(row.shown().stockId);
        return ids;
    };
    EXPECT_EQ(shownFor("pan"), (std::vector<std::string>{"s-7", "s-8"}));
    // The leading space is kept: Shelf PAN-2 has a space before PAN, but Panadol Extra begins with
    // the word, so only s-8 is left.
    EXPECT_EQ(shownFor(" pan"), (std::vector<std::string>{"s-8"}));
    EXPECT_EQ(shownFor(QStringLiteral("بانا")), std::vector<std::string>{"s-7"});
    // Codes keep their case: AbC is found in AbC-9, but abc-9 in the next expectation finds
    // nothing.
    EXPECT_EQ(shownFor("AbC"), std::vector<std::string>{"s-9"});
    EXPECT_TRUE(shownFor("abc-9").empty());
    EXPECT_EQ(shownFor("XQ"), (std::vector<std::string>{"s-5", "s-20"})) << "names and codes found in catalogue order";
    // Texts are searched one after another: a search never runs from one word or code into the next.
    EXPECT_TRUE(shownFor(QStringLiteral("extra") + QChar(0) + QStringLiteral("ب")).empty());
    // Product 8's shelf is followed by product 9's name, so this would be found if one row's texts
    // ran on into the next row's. The line before tries the same inside one row, from the name to
    // the Arabic name.
    EXPECT_TRUE(shownFor(QStringLiteral("pan-2") + QChar(0) + QStringLiteral("medicine")).empty());
    EXPECT_TRUE(shownFor(QStringLiteral("C1") + QChar(0) + QStringLiteral("C")).empty());
    // Medicine 1, 10 to 19 and 100 to 149 match, 61 rows in all, so three come back because of the
    // limit and not for want of matches.
    EXPECT_EQ(index.matching(QStringLiteral("medicine 1"), 3).size(), 3u);

    backend.nextView.choices = choices;
    open();
    EXPECT_EQ(shownText(window(), "counter-catalogue-count"), QStringLiteral("Showing 100 of 150 medicines · Type to narrow"));
    // Rows count from s-0, so s-99 is the hundredth and last one shown and s-100 is the first left
    // out.
    EXPECT_NE(cataloguePart("counter-add-s-99-u-1"), nullptr);
    EXPECT_EQ(cataloguePart("counter-add-s-100-u-1"), nullptr);
}

// Feeds one index a run of views and watches generation(), which stays put while the choices are
// equal by content and rises when they differ.
TEST_F(CounterCatalogueTest, AViewWithTheSameChoicesKeepsTheRowsAndAnyChangedFieldMakesThemAgain) {
    CounterChoice base = choiceOf("s-1", "u-1", "Panadol", "p-1", {"C1"});
    // The fields that a change below resets need a value here, or the reset would leave the choice
    // equal to base and the generation would not rise.
    base.blocked = "NO_AVAILABLE_STOCK";
    base.batch = "B1";
    base.firstExpiry = "2030-01-01";
    base.factor = "2.000000";
    base.storagePlace = "Shelf 1";
    base.unitName = "Box";
    base.nameAr = "بنادول";
    base.lotPercent = "10";
    // Makes a new view and a new list on each call, so two views of the same choice are equal only
    // in what they say, not by being the same object.
    const auto viewOf = [](CounterChoice choice, bool alternatives = true) {
        auto view = std::make_shared<CounterView>();
        view->choices = {std::move(choice)};
        view->alternativesEnabled = alternatives;
        return std::shared_ptr<const CounterView>(std::move(view));
    };
    CounterCatalogueIndex index;
    index.use(viewOf(base));
    const int first = index.generation();
    index.use(viewOf(base));
    EXPECT_EQ(index.generation(), first);
    // The choice is blocked and the view has alternatives switched on, which together make its row
    // offer them. The last expectation of this test turns only the switch off.
    EXPECT_TRUE(index.offers()(index.matching({}, 1).front().shown()));

    using Change = std::function<void(CounterChoice&)>;
    // One entry for each field compared. A field added to CounterChoice needs an entry here too,
    // or a view in which only that field changed could keep its old rows unnoticed.
    const std::vector<std::pair<const char*, Change>> changes{
        {"stock", [](CounterChoice& c) { c.stockId = "s-2"; }},
        {"unit id", [](CounterChoice& c) { c.unitId = "u-2"; }},
        {"name", [](CounterChoice& c) { c.name = "Panadol Extra"; }},
        {"unit", [](CounterChoice& c) { c.unit = "STRIP"; }},
        {"price", [](CounterChoice& c) { c.price = "9.0000"; }},
        {"available", [](CounterChoice& c) { c.available = "1.000000"; }},
        {"codes", [](CounterChoice& c) { c.codes = {"C2"}; }},
        {"blocked", [](CounterChoice& c) { c.blocked.reset(); }},
        {"batch", [](CounterChoice& c) { c.batch = "B2"; }},
        {"expiry", [](CounterChoice& c) { c.firstExpiry = "2031-01-01"; }},
        {"factor", [](CounterChoice& c) { c.factor = "3.000000"; }},
        {"place", [](CounterChoice& c) { c.storagePlace.reset(); }},
        {"product", [](CounterChoice& c) { c.productId = "p-2"; }},
        {"unit name", [](CounterChoice& c) { c.unitName = "Strip"; }},
        {"local product", [](CounterChoice& c) { c.localProductId = "l-1"; }},
        {"arabic name", [](CounterChoice& c) { c.nameAr.reset(); }},
        {"lot percent", [](CounterChoice& c) { c.lotPercent = "20"; }},
    };
    for (const auto& [field, change] : changes) {
        CounterChoice changed = base;
        change(changed);
        const int before = index.generation();
        index.use(viewOf(changed));
        EXPECT_GT(index.generation(), before) << field;
        // A higher generation alone could go with old rows, so the row's JSON is compared with the
        // changed choice as well.
        EXPECT_EQ(index.matching({}, 1).front().shown().toJson(), changed.toJson()) << field;
        // Back to base before the next field; otherwise two fields would differ at once, and a
        // field the index overlooks would still seem to be noticed.
        index.use(viewOf(base));
    }
    // The alternatives switch changes what the rows offer, with the same choices.
    index.use(viewOf(base, false));
    EXPECT_FALSE(index.offers()(index.matching({}, 1).front().shown()));
}

// Everything an index tells of its rows: each row's shown choice and choices,
// what each offers, and the rows a few searches keep.
std::string described(const CounterCatalogueIndex& index) {
    std::string text = "widened " + std::to_string(index.widened()) + "\n";
    // Takes total() as the limit and not the panel's hundred: the change that adds a product makes
    // 101 rows, and the last would be missing from the text.
    for (const CounterProductRow& row : index.matching({}, index.total())) {
        text += WireJson::javascript(row.shown().toJson()) + (index.offers()(row.shown()) ? " offers\n" : "\n");
        for (const CounterChoice& choice : row.choices()) {
            text += "  " + WireJson::javascript(choice.toJson()) + (index.offers()(choice) ? " offers\n" : "\n");
        }
    }
    // The searches reach different fields: names, the name one change gives, codes including the
    // added C7x and C7new, and storage places. An index that kept old search texts for a changed
    // row would answer differently from a new one.
    for (const QString search : {QStringLiteral("medicine 1"), QStringLiteral("renamed"), QStringLiteral("C7"),
                                 QStringLiteral("shelf")}) {
        text += search.toStdString() + ":";
        for (const CounterProductRow& row : index.matching(search, CounterCataloguePanel::kMostRows)) {
            text += " " + row.shown().stockId;
        }
        text += "\n";
    }
    return text;
}

// After each change the index made by the changes is the index made afresh, it
// is raised only when some choice changed, and the rows of the products the
// change left alone are kept, not made again.
TEST_F(CounterCatalogueTest, AnIndexMadeByTheChangesIsTheIndexMadeAfresh) {
    // Products of a box and a strip, each in blocks of their own as the Main cuts them.
    std::vector<CounterChoice> base;
    // Product n has its box at position 2n and its strip at 2n + 1, which is how the changes below
    // find their targets: position 41 is the strip of product 20, and 90 and 91 are the two units
    // of product 45. The list holds 200 choices of 100 products.
    for (int product = 0; product < 100; ++product) {
        const std::string id = std::to_string(product);
        for (const char* unit : {"box", "strip"}) {
            CounterChoice choice = choiceOf("s-" + id, unit, "Medicine " + id, "p-" + id, {"C" + id + unit});
            choice.factor = std::string(unit) == "box" ? "3.000000" : "1.000000";
            if (product % 10 == 3) choice.storagePlace = "Shelf " + id;
            base.push_back(std::move(choice));
        }
    }
    const auto blocked = [](CounterChoice& choice) {
        choice.blocked = "NO_AVAILABLE_STOCK";
        choice.available = "0.000000";
    };
    // Each change with the rows the index makes again for it: those of the products it touched, or all of
    // them where a product's choices no longer stand together.
    struct Change {
        const char* name;
        std::function<void(std::vector<CounterChoice>&)> step;
        std::size_t madeAgain;
    };
    const std::vector<Change> changes{
        {"nothing", [](auto&) {}, 0},
        {"a stock sold", [](auto& list) { list[41].available = "11.000000"; }, 1},
        {"the first and the last product",
         [](auto& list) {
             list.front().price = "1.0000";
             list.back().price = "2.0000";
         },
         2},
        {"a product out of stock",
         [&](auto& list) {
             blocked(list[20]);
             blocked(list[21]);
         },
         1},
        {"one unit out of stock", [&](auto& list) { blocked(list[30]); }, 1},
        {"a renamed product", [](auto& list) { list[60].name = list[61].name = "Renamed"; }, 1},
        {"a code added", [](auto& list) { list[14].codes.push_back("C7x"); }, 1},
        {"a batch added beside its product's",
         [](auto& list) {
             // Position 52 lies right after product 25's strip, so the copied box joins the two
             // choices of its product and only that row is made again.
             CounterChoice batch = list[50];
             batch.stockId = "s-25b";
             list.insert(list.begin() + 52, batch);
         },
         1},
        {"a product added",
         [](auto& list) { list.insert(list.begin() + 128, choiceOf("s-new", "box", "Medicine new", "p-new", {"C7new"})); },
         1},
        {"a product gone", [](auto& list) { list.erase(list.begin() + 90, list.begin() + 92); }, 0},
        {"two products swapped",
         [](auto& list) { std::swap_ranges(list.begin() + 2, list.begin() + 4, list.begin() + 150); }, 2},
        {"a product's choice taken far from the rest",
         [](auto& list) {
             // Product 5's strip goes behind product 99 at the end of the list, apart from its
             // box. The product's choices no longer form one run, and all 100 rows are made again.
             const CounterChoice strip = list[11];
             list.erase(list.begin() + 11);
             list.push_back(strip);
         },
         100},
        {"a product listed twice apart", [](auto& list) { list.insert(list.begin() + 180, list[6]); }, 100},
        {"two neighbouring products listed again whole",
         [](auto& list) {
             // Products 3 and 4 come a second time with both units each. When the list is cut a
             // block a product, each repeated block looks whole by itself, and the repeat shows
             // only across blocks.
             const std::vector<CounterChoice> again(list.begin() + 6, list.begin() + 10);
             list.insert(list.begin() + 180, again.begin(), again.end());
         },
         100},
    };
    // A block's whole content as text, used as the key under which an equal block of the held list
    // is found again.
    const auto textOf = [](const CounterChoices::Block& block) {
        std::string text;
        for (const CounterChoice& choice : *block) text += WireJson::javascript(choice.toJson());
        return text;
    };
    // The list cut as a till holds it, in blocks of a fixed size, and as the Main cuts it, a block a product.
    const std::vector<std::pair<const char*, std::function<CounterChoices(const std::vector<CounterChoice>&)>>> cuts{
        {"cut in blocks of a size", [](const std::vector<CounterChoice>& list) { return CounterChoices(list); }},
        {"a block a product", [](const std::vector<CounterChoice>& list) {
             std::vector<CounterChoices::Block> blocks;
             // Each pass takes the run of neighbours with the same product id, from first up to
             // but not including last. A product standing in two places gives two blocks, so the
             // changes that split or repeat one reach the index as separate blocks.
             for (std::size_t first = 0; first < list.size();) {
                 std::size_t last = first + 1;
                 while (last < list.size() && list[last].productId == list[first].productId) ++last;
                 blocks.push_back(std::make_shared<const std::vector<CounterChoice>>(list.begin() + std::ptrdiff_t(first),
                                                                                     list.begin() + std::ptrdiff_t(last)));
                 first = last;
             }
             return CounterChoices(std::move(blocks));
         }}};
    for (const auto& [cut, cutOf] : cuts) {
        // Shared by all changes of one cut and not altered. Each change works on its own copy of
        // base and its own index that starts from held, so no change builds on the one before.
        auto held = std::make_shared<CounterView>();
        held->choices = cutOf(base);
        held->alternativesEnabled = true;
        std::map<std::string, CounterChoices::Block> heldBlocks;
        for (const CounterChoices::Block& block : held->choices.blocks()) heldBlocks.emplace(textOf(block), block);
        for (const auto& [change, step, madeAgain] : changes) {
            CounterCatalogueIndex index;
            index.use(held);
            std::vector<CounterChoice> list = base;
            step(list);
            // Blocks the change did not touch are the held ones, as a list made again after a sale keeps them.
            std::vector<CounterChoices::Block> blocks;
            const CounterChoices made = cutOf(list);
            for (const CounterChoices::Block& mine : made.blocks()) {
                // Takes the held block when the content is the same, so the old and new views
                // share that pointer, while a changed block stays a new object. Without this the
                // two views would share nothing.
                const auto kept = heldBlocks.find(textOf(mine));
                blocks.push_back(kept != heldBlocks.end() ? kept->second : mine);
            }
            // Copied from held, so the alternatives switch is the same and the choices are the
            // only difference.
            auto now = std::make_shared<CounterView>(*held);
            now->choices = CounterChoices(std::move(blocks));
            const int before = index.generation();
            index.use(now);
            CounterCatalogueIndex afresh;
            afresh.use(now);
            EXPECT_EQ(described(index), described(afresh)) << cut << ": " << change;
            // The change's name is compared as a std::string, since == on two const char pointers
            // would compare addresses.
            EXPECT_EQ(index.generation() > before, std::string(change) != "nothing") << cut << ": " << change;
            // rowsMade() is read only if the generation rose; for the change that does nothing the
            // count is taken as 0. Taking a product away gives 0 as well, but there the generation
            // does rise.
            EXPECT_EQ(index.generation() > before ? index.rowsMade() : 0, madeAgain) << cut << ": " << change;
        }
    }
}

// With a factor above zero the amount is divided and rounded down: 7.5 / 2 is 3.75 and shows as 3,
// and 24690 / 2 shows as 12,345. A factor of zero counts as no factor, so nothing is divided by
// it, and the amount shows as it is without its trailing zeros.
TEST_F(CounterCatalogueTest, AvailabilityIsWholeUnitsWhenTheUnitHasAFactor) {
    struct Case {
        const char* available;
        std::optional<std::string> factor;
        const char* shown;
    };
    for (const Case& row : std::vector<Case>{{"7.500000", "2.000000", "3"},
                                             {"7.500000", "0.000000", "7.5"},
                                             {"7.500000", std::nullopt, "7.5"},
                                             {"3.000000", std::nullopt, "3"},
                                             {"24690.000000", "2.000000", "12,345"}}) {
        CounterChoice choice = choiceOf("s-1", "u-1", "Panadol", "p-1");
        choice.available = row.available;
        choice.factor = row.factor;
        EXPECT_EQ(CounterCatalogue::availableIn(choice), QString(row.shown)) << row.available;
    }
}

TEST_F(CounterCatalogueTest, BatchLinesCountTheSaleableBatches) {
    // Today is handed in, so the texts do not depend on the day the test runs.
    const QDate today(2025, 3, 5);
    const QString later = QStringLiteral("2028-03-05");
    std::vector<CounterChoice> batches;
    for (const char* stock : {"s-1", "s-2", "s-3"}) {
        CounterChoice choice = choiceOf(stock, "u-1", "Panadol", "p-1");
        choice.batch = std::string("B") + stock;
        choice.firstExpiry = later.toStdString();
        batches.push_back(choice);
    }
    const auto three = productRows(batches);
    ASSERT_EQ(three.size(), 1u);
    // Three stocks of one product make a single row whose line counts the batches; a row with one
    // batch names it instead.
    EXPECT_EQ(CounterCataloguePanel::rowBatches(three[0], today), QStringLiteral("3 batches · Mar 2028"));
    const auto one = productRows({batches[0]});
    // U+2068 and U+2069 isolate the batch name, so its letters and digits do not disturb the order
    // of the text around it in a line that runs from right to left.
    EXPECT_EQ(CounterCataloguePanel::rowBatches(one[0], today), QStringLiteral("\u2068Bs-1\u2069 · Mar 2028"));
    batches[0].firstExpiry = "2025-03-07";
    // From 5 to 7 March is two days, and an expiry this near shows as days left, where the one
    // three years off shows as month and year.
    EXPECT_EQ(CounterCataloguePanel::rowBatches(productRows({batches[0]})[0], today), QStringLiteral("\u2068Bs-1\u2069 · 2 days"));
}

// The catalogue's batch line and the cart's line count the days left from the pharmacy's today the view carries:
// 22:41 UTC three hours ahead is already 6 March there, so a lot of 16 March has 10 days left, not 11.
TEST_F(CounterCatalogueTest, TheDaysLeftCountFromThePharmacysTodayTheViewCarries) {
    clock.set(UtcDateTime{std::chrono::sys_days{std::chrono::year{2025} / 3 / 5} + std::chrono::hours{22} +
                          std::chrono::minutes{41}});
    CounterChoice panadol = choiceOf("s-1", "u-1", "Panadol", "p-1");
    panadol.batch = "B7";
    panadol.firstExpiry = "2025-03-16";
    backend.nextView.choices = {panadol};
    // The order's line is for the same stock and unit as the choice, so the cart and the catalogue
    // must agree on batch and days.
    backend.nextView.order = orderOf("OPEN", Json::array({lineOf("l-1", "s-1", "u-1", "1.000000")}));
    backend.nextView.pharmacyClock = threeHoursAheadClockRow();
    CounterScreenConfig config;
    config.clock = &clock;
    open(config);
    // Settles, then joins the texts of the first row's parts. A missing table or row gives a
    // marker text, so the expectation fails with a readable message instead of a crash.
    const auto catalogueRow = [this] {
        settle();
        QStringList texts;
        auto* table = keyed<TvRowsTable>(window(), "counter-catalogue-table");
        if (table == nullptr || table->model().rowCount() == 0) return QStringLiteral("<no row>");
        for (const TvRowCell& cell : table->model().row(0).cells)
            for (const TvCellLine& line : cell.lines)
                for (const TvCellPart& part : line.parts) texts << part.text;
        return texts.join(QStringLiteral(" | "));
    };
    // Does not settle by itself: each use follows a call to catalogueRow(), which has just done
    // so.
    const auto cartLine = [this] {
        auto* line = keyed<QWidget>(window(), "counter-line-l-1");
        if (line == nullptr) return QStringLiteral("<no line>");
        QStringList texts;
        for (const TextView* text : line->findChildren<TextView*>()) texts << text->text();
        return texts.join(QStringLiteral(" | "));
    };
    EXPECT_TRUE(catalogueRow().contains(QStringLiteral("\u2068B7\u2069 · 10 days"))) << catalogueRow().toStdString();
    EXPECT_TRUE(cartLine().contains(QStringLiteral("B7 · 10 days"))) << cartLine().toStdString();

    // At the pharmacy's next midnight, though not UTC's, the counter counts a day fewer without reading its view again.
    scheduler.advance(std::chrono::hours{22} + std::chrono::minutes{19});
    EXPECT_TRUE(catalogueRow().contains(QStringLiteral("\u2068B7\u2069 · 9 days"))) << catalogueRow().toStdString();
    EXPECT_TRUE(cartLine().contains(QStringLiteral("B7 · 9 days"))) << cartLine().toStdString();
    EXPECT_EQ(backend.reads, 1) << "nothing read again";
}

TEST_F(CounterCatalogueTest, AProductWithNothingSaleableOffersAlternativesBesideADisabledAdd) {
    CounterChoice gone = choiceOf("s-1", "u-1", "Brufen", "p-1");
    gone.blocked = "NO_AVAILABLE_STOCK";
    backend.nextView.choices = {gone};
    backend.nextView.order = orderOf();
    backend.nextView.alternativesEnabled = true;
    open();
    ASSERT_NE(cataloguePart("counter-add-s-1-u-1"), nullptr);
    EXPECT_FALSE(cataloguePart("counter-add-s-1-u-1")->enabled);
    EXPECT_NE(cataloguePart("counter-alternatives-s-1-u-1"), nullptr);

    // The switch is changed in the backend only; the refresh has to read the view again before the
    // alternatives part goes away.
    backend.nextView.alternativesEnabled = false;
    runTask(controller().refresh());
    settle();
    EXPECT_EQ(cataloguePart("counter-alternatives-s-1-u-1"), nullptr);
}

// The wide table and the narrow cards are drawn rows of one kept table.
TEST_F(CounterCatalogueTest, TheDrawnRowShowsItsTextsFromTheWritingSideAndItsAddAsksTheQuantity) {
    // Runs the four mixes of width and language, each on a restarted screen, so no table, search
    // text or language is carried from one into the next.
    for (const bool narrow : {false, true})
        for (const bool arabic : {false, true}) {
            SCOPED_TRACE(std::string(arabic ? "ar" : "en") + (narrow ? " narrow" : " wide"));
            restart();
            show(arabic ? "ar" : "en", false);
            CounterChoice panadol = choiceOf("s-1", "u-1", "Panadol", "p-1");
            panadol.nameAr = "بنادول";
            panadol.storagePlace = "Shelf A";
            panadol.lotPercent = "10";
            backend.nextView.choices = {panadol, choiceOf("s-2", "u-1", "Brufen", "p-2")};
            backend.nextView.order = orderOf();
            open({}, narrow ? QSize(420, 900) : QSize(1200, 900));
            auto* table = keyed<TvRowsTable>(window(), "counter-catalogue-table");
            ASSERT_NE(table, nullptr);
            ASSERT_EQ(table->model().rowCount(), 2);
            EXPECT_EQ(keyed<QWidget>(window(), "counter-card-s-1-u-1"), nullptr) << "a card is drawn, not a widget";
            EXPECT_TRUE(table->model().data(table->model().index(0), Qt::DisplayRole).toString().startsWith(
                arabic ? QStringLiteral("بنادول") : QStringLiteral("Panadol")));
            EXPECT_EQ(table->model().textOf(0, "counter-place-s-1-u-1"), QStringLiteral("Shelf A"));
            EXPECT_TRUE(table->model().textOf(0, "lot-discount-s-1-u-1").contains(QStringLiteral("22.50")))
                << table->model().textOf(0, "lot-discount-s-1-u-1").toStdString();
            if (narrow) {
                const QString card = table->model().textOf(0, "counter-card-s-1-u-1");
                EXPECT_TRUE(card.contains(arabic ? QStringLiteral("12 متاح") : QStringLiteral("12 available"))) << card.toStdString();
                EXPECT_NE(table->model().part(0, "counter-details-s-1-u-1"), nullptr);
            }

            // The name's slot holds ink at the start side, and Add sits at the end side.
            const QRect row = *table->rowRect("stock-s-1-u-1");
            // Grabs the table as an image, because the row's texts are painted and have no widgets
            // of their own to look up.
            const QImage image = table->view()->viewport()->grab().toImage();
            // Sampled two pixels under the row's top edge, where the row has to be blank; with
            // something drawn there, inked() would find ink nearly everywhere.
            const QRgb background = image.pixel(row.center().x(), row.top() + 2);
            // True when some pixel in the columns from "from" up to but not including "to" differs
            // from the background. Four pixels at the top and bottom of the row are skipped, so a
            // border line there is not taken for text.
            const auto inked = [&](int from, int to) {
                for (int x = from; x < to; ++x)
                    for (int y = row.top() + 4; y < row.bottom() - 4; ++y)
                        if (image.pixel(x, y) != background) return true;
                return false;
            };
            // A fifth of the row is searched at the side where reading starts, the left in English
            // and the right in Arabic. The centre of Add must lie in the other half.
            const int fifth = row.width() / 5;
            EXPECT_TRUE(arabic ? inked(row.right() - fifth, row.right()) : inked(row.left(), row.left() + fifth));
            const QRect add = *table->partRect("stock-s-1-u-1", "counter-add-s-1-u-1");
            EXPECT_EQ(add.center().x() > row.center().x(), !arabic);
            EXPECT_TRUE(inked(add.left(), add.right()));

            // Typing keeps the table and gives it the matching rows.
            auto* search = keyed<QLineEdit>(window(), "counter-search");
            typeInto(search, QStringLiteral("Bru"));
            settle();
            // The pointer is the same, so typing changed the table's rows and built no other
            // table.
            EXPECT_EQ(keyed<TvRowsTable>(window(), "counter-catalogue-table"), table);
            ASSERT_EQ(table->model().rowCount(), 1);
            EXPECT_EQ(table->model().row(0).key, QStringLiteral("stock-s-2-u-1"));
            // Clearing the search brings s-1 back; with only the Brufen row shown, the click on
            // its Add below would have nothing to hit.
            typeInto(search, QString());
            settle();

            clickCataloguePart("counter-add-s-1-u-1");
            auto* dialog = openDialog<QDialog>(QStringLiteral("counter-fields"));
            ASSERT_NE(dialog, nullptr) << "the drawn Add asks the quantity";
            // Closed without a quantity, so no dialog stays open when the next mix starts.
            dialog->reject();
            settle();
        }
}

// Puts hits straight into the screen's state, without a search, and calls notify() so that the
// widgets follow. The hit whose product is among the view's choices is hidden, as it has a row
// already.
TEST_F(CounterCatalogueTest, HitsOfShownProductsHideAfterTypingAndStaleHitsAreDimmed) {
    backend.nextView.order = orderOf();
    backend.nextView.alternativesEnabled = true;
    backend.nextView.choices = {choiceOf("s-1", "u-1", "Panadol", "p-1")};
    open();
    CatalogueHit shown;
    shown.productId = "p-1";
    shown.name = "Panadol";
    CatalogueHit other;
    other.productId = "p-2";
    other.name = "Panadol Cold";
    // Differs from the hit it copies in its id and in not being a medicine, which is enough for it
    // to have no alternatives part.
    CatalogueHit device = other;
    device.productId = "p-3";
    device.medicine = false;
    state().hits = {shown, other, device};
    state().notify();
    settle();
    EXPECT_FALSE(showing(window(), "counter-hit-p-1"));
    EXPECT_TRUE(showing(window(), "counter-hit-p-2"));
    EXPECT_TRUE(showing(window(), "counter-hit-alternatives-p-2"));
    EXPECT_FALSE(showing(window(), "counter-hit-alternatives-p-3"));
    EXPECT_TRUE(keyed<QWidget>(window(), "counter-not-in-stock")->isEnabled());

    state().hitsStale = true;
    state().notify();
    settle();
    auto* section = keyed<QWidget>(window(), "counter-not-in-stock");
    EXPECT_FALSE(section->isEnabled());
    EXPECT_NE(section->graphicsEffect(), nullptr);
}

// Sets up the reasons one after another. The second part makes two of them true at once, blocked
// sales and a running step, and the block is the one told.
TEST_F(CounterCatalogueTest, TheAddRefusalsComeInTheirOrder) {
    backend.nextView.order = orderOf("APPROVED");
    open();
    EXPECT_EQ(screen().scan().cannotAdd(), QStringLiteral("Start an open order to add medicines."));

    backend.nextView.order = orderOf();
    backend.nextView.blocked = "MAIN_BLOCKED";
    // This refresh brings the block to the screen. Only then is the gate shut, and the next
    // refresh hangs on it and keeps the controller busy with the blocked view still shown.
    runTask(controller().refresh());
    backend.readGate = CallGate();
    runCounterStep(controller().refresh());
    ASSERT_TRUE(controller().busy());
    EXPECT_EQ(screen().scan().cannotAdd(), QStringLiteral("Sales are blocked, so medicines cannot be added now."));
    // Lifted before the gate opens, so the waiting read comes back with sales allowed and no
    // reason is left.
    backend.nextView.blocked.reset();
    backend.readGate->open();
    settle();
    backend.readGate.reset();
    EXPECT_EQ(screen().scan().cannotAdd(), std::nullopt);

    backend.readGate = CallGate();
    // Starts the refresh and returns while the gate still holds it, so the running step is now the
    // only reason against adding.
    runCounterStep(controller().refresh());
    EXPECT_EQ(screen().scan().cannotAdd(), QStringLiteral("Wait for the current step to finish, then add the medicine."));
    backend.readGate->open();
    settle();
}

// No choices are put in the view, so the stock and unit named under "sell" cannot be found there.
// The step reads the view once more, still lacks them and ends with a notice.
TEST_F(CounterCatalogueTest, APickedAlternativeGoneFromTheViewIsLookedUpOnceMoreThenRefused) {
    backend.nextView.order = orderOf();
    open();
    const Json picked{{"productId", "11111111-1111-4111-8111-111111111111"},
                      {"nameEn", "Brufen"},
                      {"nameAr", nullptr},
                      {"usageType", nullptr},
                      {"ingredients", Json::array()},
                      {"effects", Json::array()},
                      {"available", "3"},
                      {"unit", "BOX"},
                      {"price", "20.0000"},
                      {"storagePlace", nullptr},
                      {"sell", Json::array({{{"branchBatchStockId", "22222222-2222-4222-8222-222222222222"},
                                             {"packagingUnitId", "33333333-3333-4333-8333-333333333333"}}})}};
    // Counted after open(), which reads the view itself, so the difference below is the step's
    // own.
    const int reads = backend.reads;
    runCounterStep(cells().addAlternative(AlternativeItem::fromJson(picked)));
    settle();
    EXPECT_EQ(backend.reads, reads + 1);
    EXPECT_EQ(notice(), QStringLiteral("The stock of this medicine changed. Search for it and add it from the list."));
}

}  // namespace
}  // namespace tovera::test
