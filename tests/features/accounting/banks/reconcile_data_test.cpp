/*
 * Checks how ReconData works out, from one reading of a statement, which bank and book lines are
 * left, what difference remains and whether the statement can be finished. Small helpers write
 * JSON records, data turns them into the typed records through their fromJson functions and moves
 * them into a ReconData, and the tests compare its answers with tables of cases. No page or
 * service takes part, so a case depends on nothing but its own row.
 */
#include "features/accounting/banks/recon_data.h"

#include <gtest/gtest.h>

namespace tovera::test {
namespace {

using banks::ReconData;

Json line(const char* id, const char* amount) { return {{"id", id}, {"postedOn", "2025-03-02"}, {"amount", amount}}; }

// The bank lines named here carry an id and no amount, so a matched sum has to be taken from the
// statement's own lines.
Json match(const char* id, const char* status, std::vector<const char*> lines, std::vector<const char*> books = {}) {
    Json bank = Json::array();
    for (const char* each : lines) bank.push_back({{"id", each}});
    Json book = Json::array();
    for (const char* each : books) book.push_back({{"journalLineId", each}});
    return {{"id", id}, {"kind", "BOOK"}, {"status", status}, {"bankLines", bank}, {"bookLines", book}};
}

// The item's id is the line's id with "open-" before it. The statement id tells an item kept on
// "s1" from one carried in from another statement.
Json openItem(const char* statement, const char* lineId, const char* amount = "0") {
    return {{"id", std::string("open-") + lineId}, {"statementId", statement}, {"statementLine", {{"id", lineId}, {"amount", amount}}}};
}

// A statement "s1" from 1,000.00 to `closing` with the lines, matches, open items and report difference given.
ReconData data(const char* closing, std::vector<Json> lines, std::vector<Json> matches = {}, std::vector<Json> items = {},
               const char* reportDifference = "0.0000", const char* status = "IN_PROGRESS") {
    ReconData::Read read;
    read.statement = Statement::fromJson({{"id", "s1"}, {"openingBalance", "1000.00"}, {"closingBalance", closing}, {"status", status}});
    for (const Json& each : lines) read.lines.push_back(StatementLine::fromJson(each));
    for (const Json& each : matches) read.matches.push_back(Match::fromJson(each));
    for (const Json& each : items) read.openItems.push_back(OpenItem::fromJson(each));
    // These two book lines are there in every case, so the free ones are whatever the matches
    // leave of j1 and j2.
    read.bookLines = {BookLine::fromJson({{"journalLineId", "j1"}}), BookLine::fromJson({{"journalLineId", "j2"}})};
    read.report = ReconReport::fromJson({{"difference", reportDifference}});
    return ReconData(std::move(read));
}

// Turns the pointers into ids, so that cases compare by value and a failure prints something
// readable.
std::vector<std::string> unmatchedIds(const ReconData& recon) {
    std::vector<std::string> ids;
    for (const StatementLine* each : recon.unmatched()) ids.push_back(each->id);
    return ids;
}

std::vector<std::string> freeIds(const ReconData& recon) {
    std::vector<std::string> ids;
    for (const BookLine* each : recon.freeBook()) ids.push_back(each->journalLineId);
    return ids;
}

TEST(ReconDataTest, MatchesAndOpenItemsDecideWhatIsLeftAndTheDifference) {
    struct Case {
        const char* name;
        ReconData recon;
        std::vector<std::string> unmatched;
        std::vector<std::string> free;
        const char* difference;
        std::size_t carried;
    };
    // The difference is closing less opening less the lines matched or kept here. In the first
    // case 1100 - 1000 - 100 gives 0, where counting line a twice would give -100; both book lines
    // are still taken, though m2 replaces m1 for that line. In the carried-in case 974.50 - 1000
    // gives -25.50, because the item belongs to "s0" and settles nothing on "s1".
    const Case cases[] = {
        {"a later live match replaces an earlier one and counts once",
         data("1100.00", {line("a", "100.00"), line("b", "50.00")},
              {match("m1", "MATCHED", {"a"}, {"j1"}), match("m2", "MATCHED", {"a"}, {"j2"})}),
         {"b"}, {}, "0.0000", 0},
        {"an undone match names nothing",
         data("1100.00", {line("a", "100.00")}, {match("m1", "UNDONE", {"a"}, {"j1"})}), {"a"}, {"j1", "j2"}, "100.0000", 0},
        {"a line matched and kept counts once",
         data("1100.00", {line("a", "100.00")}, {match("m1", "MATCHED", {"a"}, {"j1"})}, {openItem("s1", "a", "100.00")}), {}, {"j2"},
         "0.0000", 0},
        {"a kept item whose line was not read adds nothing",
         data("1000.00", {}, {}, {openItem("s1", "gone", "70.00")}), {}, {"j1", "j2"}, "0.0000", 0},
        {"an item carried in is neither kept nor summed",
         data("974.50", {line("a", "-25.50")}, {}, {openItem("s0", "a", "-25.50")}), {"a"}, {"j1", "j2"}, "-25.5000", 1},
        {"a statement without lines differs by closing less opening",
         data("990.00", {}), {}, {"j1", "j2"}, "-10.0000", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unmatchedIds(c.recon), c.unmatched);
        EXPECT_EQ(freeIds(c.recon), c.free);
        EXPECT_EQ(moneyText(c.recon.difference()), c.difference);
        EXPECT_EQ(c.recon.carriedIn().size(), c.carried);
    }
    // A line that is only kept open is found by its line id through keptOf, while matchOf answers
    // null for it.
    const ReconData kept = data("1000.00", {line("a", "5.00")}, {}, {openItem("s1", "a", "5.00")});
    EXPECT_EQ(kept.keptOf("a")->id, "open-a");
    EXPECT_EQ(kept.keptHere().size(), 1u);
    EXPECT_EQ(kept.matchOf("a"), nullptr);
}

TEST(ReconDataTest, FinishingNeedsProgressNothingLeftAndBothDifferencesAtZero) {
    struct Case {
        const char* name;
        ReconData recon;
        bool canFinish;
    };
    // Shared by all the cases. It takes j1 and leaves j2 free, so the first case also shows that a
    // free book line doesn't prevent finishing.
    const std::vector<Json> matched{match("m1", "MATCHED", {"a"}, {"j1"})};
    // Two differences count: the one worked out from the lines and the one the report states. The
    // smallest step, 0.0001 either way, already blocks finishing, while an empty text counts as
    // zero. Line b of 0.00 leaves the sum at zero, so there it is the unmatched line alone that
    // blocks.
    const Case cases[] = {
        {"all matched, both at zero", data("1100.00", {line("a", "100.00")}, matched), true},
        {"an empty report difference is zero", data("1100.00", {line("a", "100.00")}, matched, {}, ""), true},
        {"a report off by one unit", data("1100.00", {line("a", "100.00")}, matched, {}, "0.0001"), false},
        {"a report off by minus one unit", data("1100.00", {line("a", "100.00")}, matched, {}, "-0.0001"), false},
        {"zero difference with a line left", data("1100.00", {line("a", "100.00"), line("b", "0.00")}, matched), false},
        {"a difference left", data("1100.01", {line("a", "100.00")}, matched), false},
        {"a draft", data("1100.00", {line("a", "100.00")}, matched, {}, "0", "DRAFT"), false},
        {"finished", data("1100.00", {line("a", "100.00")}, matched, {}, "0", "FINISHED"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.recon.canFinish(), c.canFinish);
    }
}

}  // namespace
}  // namespace tovera::test
