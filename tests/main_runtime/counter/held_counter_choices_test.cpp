#include "main_runtime/counter/held_counter_choices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "support/temp_folder.h"

namespace tovera {
namespace {

ProtocolInstant at(const char* text) { return ProtocolInstant::parse(text); }

class HeldCounterChoicesTest : public test::TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        db_ = SqliteConnection::open(path("held.sqlite").toStdString());
        // The few tables of a Main database the held choices tell apart.
        db_.exec("CREATE TABLE t(id INTEGER PRIMARY KEY)");
        db_.exec("CREATE TABLE main_metadata(id INTEGER PRIMARY KEY,last_sequence TEXT,"
                 "incorporated_sequence TEXT NOT NULL DEFAULT '0',checkpoint_id TEXT)");
        db_.exec("INSERT INTO main_metadata(id,last_sequence,checkpoint_id) VALUES(1,'0','c1')");
        db_.exec("CREATE TABLE local_documents(kind TEXT NOT NULL,id TEXT NOT NULL,raw_json TEXT NOT NULL,"
                 "PRIMARY KEY(kind,id))");
        db_.exec("CREATE TABLE local_outbox(operation_id INTEGER PRIMARY KEY)");
        db_.exec("CREATE TABLE local_effects(effect_id INTEGER PRIMARY KEY,lot_id TEXT)");
        db_.exec("CREATE TABLE local_bucket_effects(effect_id INTEGER PRIMARY KEY)");
    }

    // "<catalogue making>/<stock making>" of the choices read at `instant` on
    // `date`: each part made afresh carries the number of its making.
    std::string read(const char* instant, const std::string& date = "2026-05-01") {
        const HeldCounterChoices::Makers makers{
            .catalogue =
                [this] {
                    CataloguedChoice choice;
                    choice.choice.name = std::to_string(++catalogued_);
                    return std::make_shared<const std::vector<CataloguedChoice>>(std::vector<CataloguedChoice>{choice});
                },
            .figured =
                [this](const std::vector<CataloguedChoice>& catalogued, bool) {
                    CounterChoice choice = catalogued.front().choice;
                    choice.name += "/" + std::to_string(++stocked_);
                    return HeldCounterChoices::Figures{{choice}, {}};
                },
            .grouped = [](const std::vector<CounterChoice>& choices) { return choices; },
            // One rule in force from the 2nd of May, noon, to the 3rd.
            .taxBoundaries =
                [] {
                    return std::vector<ProtocolInstant>{at("2026-05-02T12:00:00Z"), at("2026-05-03T00:00:00+02:00")};
                },
        };
        return HeldCounterChoices::of(db_, date, at(instant), makers)[0].name;
    }

    SqliteConnection db_ = SqliteConnection::open(":memory:");
    int catalogued_ = 0;
    int stocked_ = 0;
};

// What the choices are made from, one change at a time between two reads:
// whether each part of the first still serves the second.
TEST_F(HeldCounterChoicesTest, EachPartServesAgainOnlyWhileNothingItIsMadeFromMoved) {
    using Step = std::function<void()>;
    const Step none = [] {};
    const auto exec = [this](const char* sql) { return [this, sql] { db_.exec(sql); }; };
    const auto document = [this](const char* kind) {
        return [this, kind] { LocalDocuments(db_).put(kind, "1", "{\"n\":" + std::to_string(catalogued_) + "}"); };
    };
    struct Case {
        const char* change;
        const char* first;
        Step step;
        const char* then;
        std::string date;
        bool catalogueKept;
        bool stockKept;
    };
    const char* const day = "2026-05-01T10:00:00Z";
    const std::vector<Case> cases = {
        {"nothing, later the same day", day, none, "2026-05-01T23:00:00Z", "2026-05-01", true, true},
        {"nothing, an earlier instant", day, none, "2026-04-20T08:00:00Z", "2026-05-01", true, true},
        {"a row written", day, exec("INSERT INTO t(id) VALUES(NULL)"), day, "2026-05-01", false, false},
        {"a rolled-back write", day, exec("BEGIN; INSERT INTO t(id) VALUES(NULL); ROLLBACK"), day, "2026-05-01",
         false, false},
        {"every row deleted at once", day, exec("DELETE FROM t"), day, "2026-05-01", false, false},
        {"a read-only transaction", day, exec("BEGIN; SELECT count(*) FROM t; COMMIT"), day, "2026-05-01", true,
         true},
        {"another calendar day", day, none, day, "2026-05-02", false, false},
        {"a tax rule starting, at its start", day, none, "2026-05-02T12:00:00Z", "2026-05-01", false, false},
        {"within the rule, back to its start", "2026-05-02T13:00:00Z", none, "2026-05-02T12:00:00Z", "2026-05-01",
         true, true},
        {"back to before the rule", "2026-05-02T13:00:00Z", none, "2026-05-02T11:59:59Z", "2026-05-01", false,
         false},
        {"within the rule, just before its end", "2026-05-02T13:00:00Z", none, "2026-05-02T21:59:59Z",
         "2026-05-01", true, true},
        {"the rule ending, its end written in another zone", "2026-05-02T13:00:00Z", none, "2026-05-02T22:00:00Z",
         "2026-05-01", false, false},
        {"a commit by another connection", day,
         [this] {
             SqliteConnection other = SqliteConnection::open(path("held.sqlite").toStdString());
             other.exec("INSERT INTO t(id) VALUES(NULL)");
         },
         day, "2026-05-01", false, false},
        {"an order operation and its sequence",
         day, exec("INSERT INTO local_outbox VALUES(NULL); UPDATE main_metadata SET last_sequence=last_sequence+1"),
         day, "2026-05-01", true, true},
        {"an order document", day, document("MAIN_LOCAL_ORDER"), day, "2026-05-01", true, true},
        {"an order document written around the documents' writer", day,
         exec("INSERT OR REPLACE INTO local_documents VALUES('MAIN_LOCAL_ORDER','2','{}')"), day, "2026-05-01",
         false, false},
        {"an order document rolled back", day,
         [&] {
             db_.exec("BEGIN");
             document("MAIN_LOCAL_ORDER")();
             db_.exec("ROLLBACK");
         },
         day, "2026-05-01", false, false},
        {"a price document", day, document("LOT_PRICE_CHANGE"), day, "2026-05-01", false, false},
        {"every outbox row deleted at once", day, exec("INSERT INTO local_outbox VALUES(NULL); DELETE FROM local_outbox"), day, "2026-05-01", false,
         false},
        {"a stock effect", day, exec("INSERT INTO local_effects(lot_id) VALUES('l')"), day, "2026-05-01", true, false},
        {"another incorporated sequence", day,
         exec("UPDATE main_metadata SET incorporated_sequence=incorporated_sequence+1"), day, "2026-05-01", false,
         false},
        {"another installed checkpoint", day, exec("UPDATE main_metadata SET checkpoint_id='c2'"), day,
         "2026-05-01", false, false},
    };
    for (const Case& c : cases) {
        // Each case starts from choices made afresh.
        db_.exec("INSERT INTO t(id) VALUES(NULL)");
        const std::string first = read(c.first);
        c.step();
        const std::string after = read(c.then, c.date);
        const auto part = [](const std::string& made, bool catalogue) {
            const std::size_t slash = made.find('/');
            return catalogue ? made.substr(0, slash) : made.substr(slash + 1);
        };
        EXPECT_EQ(part(after, true) == part(first, true), c.catalogueKept) << c.change << ": " << first << " then " << after;
        EXPECT_EQ(part(after, false) == part(first, false), c.stockKept) << c.change << ": " << first << " then " << after;
    }
}

TEST_F(HeldCounterChoicesTest, ChoicesReadInsideAWriteAreMadeAfreshAndNotKept) {
    const std::string before = read("2026-05-01T10:00:00Z");
    db_.exec("BEGIN IMMEDIATE");
    const std::string inside = read("2026-05-01T10:00:00Z");
    EXPECT_NE(inside, before);
    EXPECT_NE(read("2026-05-01T10:00:00Z"), inside);
    db_.exec("ROLLBACK");
}

// A cart's check takes the kept choices of its units only, in the order they
// were made: with their stock figures while those are fresh too, and nothing
// once what they were made from has moved.
TEST_F(HeldCounterChoicesTest, ACartTakesTheKeptChoicesOfItsUnitsInTheirOrder) {
    const HeldCounterChoices::Makers makers{
        .catalogue =
            [] {
                std::vector<CataloguedChoice> made;
                for (const char* unit : {"box", "strip", "box", "bottle", "strip"}) {
                    CataloguedChoice choice;
                    choice.choice.unitId = unit;
                    choice.choice.name = std::to_string(made.size());
                    made.push_back(choice);
                }
                return std::make_shared<const std::vector<CataloguedChoice>>(std::move(made));
            },
        // Stocking drops the bottle, and grouping lists the rest in another order.
        .figured =
            [](const std::vector<CataloguedChoice>& catalogued, bool) {
                HeldCounterChoices::Figures figures;
                for (const CataloguedChoice& part : catalogued) {
                    if (part.choice.unitId == "bottle") {
                        figures.choices.emplace_back();
                        continue;
                    }
                    figures.choices.push_back(part.choice);
                    figures.choices.back()->name += "s";
                }
                return figures;
            },
        .grouped =
            [](const std::vector<CounterChoice>& choices) {
                std::vector<CounterChoice> grouped;
                for (const std::size_t place : {3, 2, 0, 1}) grouped.push_back(choices[place]);
                return grouped;
            },
        .taxBoundaries = [] { return std::vector<ProtocolInstant>{}; },
    };
    const ProtocolInstant now = at("2026-05-01T10:00:00Z");
    const auto names = [](const auto& choices) {
        std::vector<std::string> found;
        for (const auto& choice : choices) {
            if constexpr (std::is_same_v<std::decay_t<decltype(choice)>, CataloguedChoice>) {
                found.push_back(choice.choice.name);
            } else {
                found.push_back(choice.name);
            }
        }
        return found;
    };
    EXPECT_FALSE(HeldCounterChoices::keptIn(db_, "2026-05-01", now, {"box"})) << "nothing kept yet";
    EXPECT_FALSE(HeldCounterChoices::stockedIn(db_, "2026-05-01", now, {"box"})) << "nothing kept yet";
    HeldCounterChoices::of(db_, "2026-05-01", now, makers);

    const auto kept = HeldCounterChoices::keptIn(db_, "2026-05-01", now, {"strip", "box"});
    ASSERT_TRUE(kept);
    EXPECT_EQ(names(*kept), (std::vector<std::string>{"0", "1", "2", "4"}));
    EXPECT_TRUE(HeldCounterChoices::keptIn(db_, "2026-05-01", now, {"ampoule"})->empty());
    const auto stocked = HeldCounterChoices::stockedIn(db_, "2026-05-01", now, {"strip", "bottle"});
    ASSERT_TRUE(stocked);
    EXPECT_EQ(names(*stocked), (std::vector<std::string>{"4s", "1s"}));
    EXPECT_EQ(names(*HeldCounterChoices::stockedIn(db_, "2026-05-01", now, {"box"})),
              (std::vector<std::string>{"2s", "0s"}));

    db_.exec("INSERT INTO local_effects(lot_id) VALUES('l')");
    EXPECT_FALSE(HeldCounterChoices::stockedIn(db_, "2026-05-01", now, {"box"})) << "a stock figure may have moved";
    EXPECT_TRUE(HeldCounterChoices::keptIn(db_, "2026-05-01", now, {"box"}));
    HeldCounterChoices::of(db_, "2026-05-01", now, makers);
    EXPECT_TRUE(HeldCounterChoices::stockedIn(db_, "2026-05-01", now, {"box"})) << "made again";

    db_.exec("INSERT INTO t(id) VALUES(1)");
    EXPECT_FALSE(HeldCounterChoices::keptIn(db_, "2026-05-01", now, {"box"})) << "a catalogue row may have moved";
    EXPECT_FALSE(HeldCounterChoices::stockedIn(db_, "2026-05-01", now, {"box"})) << "a catalogue row may have moved";
}

// An effect makes again the figures of the stock whose lot it names only,
// the rest kept, and the list made again shares the blocks of the products
// whose figures stand; an effect of a lot of no stock the figures were made
// of, or effects removed or rolled back, make every figure again.
TEST_F(HeldCounterChoicesTest, AStockEffectMakesAgainOnlyTheFiguresOfTheStockOfItsLot) {
    int made = 0;
    const HeldCounterChoices::Makers makers{
        .catalogue =
            [] {
                std::vector<CataloguedChoice> catalogued;
                for (const char* stock : {"a", "a", "b", "c"}) {
                    catalogued.emplace_back();
                    catalogued.back().choice.stockId = stock;
                    catalogued.back().choice.productId = stock;
                }
                return std::make_shared<const std::vector<CataloguedChoice>>(std::move(catalogued));
            },
        .figured =
            [&made](const std::vector<CataloguedChoice>& catalogued, bool everyStock) {
                ++made;
                HeldCounterChoices::Figures figures;
                for (const CataloguedChoice& part : catalogued) {
                    CounterChoice choice = part.choice;
                    choice.name = choice.stockId + "/" + std::to_string(made) + (everyStock ? "" : "*");
                    figures.choices.push_back(choice);
                    figures.stockOfLot.emplace("lot-" + choice.stockId, choice.stockId);
                }
                return figures;
            },
        .grouped = [](const std::vector<CounterChoice>& choices) { return choices; },
        .taxBoundaries = [] { return std::vector<ProtocolInstant>{}; },
    };
    CounterChoices listed;
    // The names listed, and the products whose blocks are those of the list before.
    const auto shown = [&] {
        const CounterChoices before = listed;
        listed = HeldCounterChoices::of(db_, "2026-05-01", at("2026-05-01T10:00:00Z"), makers);
        std::string names;
        for (const CounterChoice& choice : listed) names += (names.empty() ? "" : " ") + choice.name;
        std::string kept;
        for (const CounterChoices::Block& block : listed.blocks()) {
            if (std::find(before.blocks().begin(), before.blocks().end(), block) == before.blocks().end()) continue;
            kept += (kept.empty() ? "" : " ") + block->front().stockId;
        }
        return std::pair(names, kept);
    };
    EXPECT_EQ(shown().first, "a/1 a/1 b/1 c/1");
    struct Case {
        const char* change;
        const char* sql;
        const char* shown;
        const char* kept;
    };
    const std::vector<Case> cases = {
        {"an effect of a lot of b", "INSERT INTO local_effects(lot_id) VALUES('lot-b')", "a/1 a/1 b/2* c/1", "a c"},
        {"effects of lots of a and c",
         "INSERT INTO local_effects(lot_id) VALUES('lot-a'); INSERT INTO local_effects(lot_id) VALUES('lot-c')",
         "a/3* a/3* b/2* c/3*", "b"},
        {"a bucket effect of a lot of b",
         "INSERT INTO local_bucket_effects SELECT max(effect_id) FROM local_effects WHERE lot_id='lot-b'",
         "a/3* a/3* b/4* c/3*", "a c"},
        {"an effect of a lot of no stock", "INSERT INTO local_effects(lot_id) VALUES('lot-z')", "a/5 a/5 b/5 c/5", ""},
        {"an effect removed", "DELETE FROM local_effects WHERE lot_id='lot-z'", "a/6 a/6 b/6 c/6", ""},
        {"an effect rolled back", "BEGIN; INSERT INTO local_effects(lot_id) VALUES('lot-a'); ROLLBACK",
         "a/7 a/7 b/7 c/7", ""},
        {"an effect removed and another added",
         "DELETE FROM local_effects WHERE lot_id='lot-c'; INSERT INTO local_effects(lot_id) VALUES('lot-b')",
         "a/8 a/8 b/8 c/8", ""},
        {"a bucket effect removed", "DELETE FROM local_bucket_effects", "a/9 a/9 b/9 c/9", ""},
    };
    for (const Case& c : cases) {
        db_.exec(c.sql);
        const auto [names, kept] = shown();
        EXPECT_EQ(names, c.shown) << c.change;
        EXPECT_EQ(kept, c.kept) << c.change;
    }
}

// A cart checked again takes the figures laid over its units before while
// only orders were written; a stock effect, other units, a write transaction
// or a catalogue part made again make them again.
TEST_F(HeldCounterChoicesTest, ACartKeepsItsStockFiguresAcrossWritesOfOrders) {
    int laid = 0;
    const HeldCounterChoices::Stocked stocked = [&laid](const std::vector<CataloguedChoice>& kept) {
        std::vector<CounterChoice> choices;
        for (const CataloguedChoice& part : kept) {
            choices.push_back(part.choice);
            choices.back().name += "/" + std::to_string(++laid);
        }
        return choices;
    };
    const auto cart = [&](const std::set<std::string>& units, const char* instant = "2026-05-01T10:00:00Z") {
        const std::optional<CounterChoices> choices =
            HeldCounterChoices::cartIn(db_, "2026-05-01", at(instant), units, stocked);
        return choices ? (*choices)[0].name : std::string("none");
    };
    EXPECT_EQ(cart({""}), "none") << "nothing kept yet";
    read("2026-05-01T10:00:00Z");
    EXPECT_EQ(cart({""}), "1/1");
    db_.exec("INSERT INTO local_outbox VALUES(NULL)");
    LocalDocuments(db_).add("MAIN_LOCAL_ORDER", "o1", "{}");
    EXPECT_EQ(cart({""}), "1/1") << "orders move no figure";
    db_.exec("INSERT INTO local_effects(lot_id) VALUES('l')");
    EXPECT_EQ(cart({""}), "1/2") << "a stock figure may have moved";
    db_.exec("BEGIN IMMEDIATE");
    EXPECT_EQ(cart({""}), "none") << "inside a write";
    db_.exec("ROLLBACK");
    EXPECT_EQ(cart({""}), "none") << "a rollback may have moved any row";
    read("2026-05-01T10:00:00Z");
    EXPECT_EQ(cart({"", "box"}), "2/3") << "another cart";
    EXPECT_EQ(cart({"", "box"}), "2/3");
    // Past the start of a tax rule the catalogue part is made again, though no row moved.
    EXPECT_EQ(cart({"", "box"}, "2026-05-01T13:00:00+00:00"), "2/3");
    EXPECT_EQ(cart({"", "box"}, "2026-05-02T13:00:00Z"), "none");
    read("2026-05-02T13:00:00Z");
    EXPECT_EQ(cart({"", "box"}, "2026-05-02T13:00:00Z"), "3/4");
}

}  // namespace
}  // namespace tovera
