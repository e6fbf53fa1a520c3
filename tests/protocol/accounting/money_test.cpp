/*
 * Checks the shared helpers that read numbers, texts and lists from loosely typed JSON, and then
 * the money records. The helpers differ in how strict they are with wrong types: some substitute a
 * default, some skip the element and some throw TypeError, and the tables put those differences
 * side by side. The tests for money places, moves and entry references then show which of these
 * outcomes a record has. Nothing is shared between the tests.
 */
#include <gtest/gtest.h>

#include "protocol/accounting/money.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"

namespace tovera {
namespace {

TEST(AccountingReaders, WholeCutsNumbersTowardZeroAndReadsNothingElse) {
    // Fractions are cut, not rounded down, so -2.9 gives -2. Values outside 64 bits stop at the
    // nearest limit: 18446744073709551615 gives the largest signed value instead of wrapping round
    // to -1. Anything that is not a number, even the text "7", gives 0.
    const struct {
        const char* json;
        std::int64_t expected;
    } cases[] = {{"7", 7},          {"7.9", 7},  {"-0.5", 0},    {"-2.9", -2},
                 {"\"7\"", 0},      {"null", 0}, {"true", 0},    {"{}", 0},
                 {"[1]", 0},        {"1e300", std::numeric_limits<std::int64_t>::max()},
                 {"-1e300", std::numeric_limits<std::int64_t>::min()},
                 {"18446744073709551615", std::numeric_limits<std::int64_t>::max()}};
    for (const auto& c : cases) {
        EXPECT_EQ(whole(parseJsonText(c.json)), c.expected) << c.json;
    }
    // Where whole would answer 0, this reader answers nothing, so a caller can tell a missing
    // number from a real zero.
    EXPECT_FALSE(optionalWhole(parseJsonText("\"3\"")));
    EXPECT_EQ(optionalWhole(parseJsonText("3.5")), 3);
}

TEST(AccountingReaders, ObjsReadsEveryElementAsAnObject) {
    // The list needs a name of its own because the result holds pointers into it; a temporary
    // would be gone before the checks ran.
    const Json list = parseJsonText(R"([{"id": "m1"}, 5, null])");
    const std::vector<const Json*> objects = objs(list);
    ASSERT_EQ(objects.size(), 3u);
    // Comparing addresses proves that the element itself is handed out, not a copy.
    EXPECT_EQ(objects[0], &list[0]);
    // Non-objects are replaced by an empty object rather than removed, so positions still match
    // those in the list.
    EXPECT_TRUE(objects[1]->is_object() && objects[1]->empty());
    EXPECT_TRUE(objects[2]->is_object() && objects[2]->empty());
    EXPECT_TRUE(objs(parseJsonText(R"({"a": {}})")).empty());
    EXPECT_TRUE(obj(parseJsonText("[1]")).empty());
}

TEST(AccountingReaders, TheListReadersDifferOnlyWhereTheirRecordsDo) {
    // The rows that matter most are the wrong container and the mixed list. objectsIn tolerates
    // both, objectsInListOrNull throws for an object or a text in place of the list but skips odd
    // elements, and onlyObjectsIn does the reverse: it reads a wrong container as empty but throws
    // on a single odd element.
    const struct {
        const char* json;
        std::size_t objectsIn;
        int listOrNull;  // entries, or -1 for a TypeError
        int onlyObjects;
        const char* texts;
        const char* textForms;
    } cases[] = {{R"({})", 0, 0, 0, "", ""},
                 {R"({"v": null})", 0, 0, 0, "", ""},
                 {R"({"v": {"a": {}}})", 0, -1, 0, "", ""},
                 {R"({"v": "x"})", 0, -1, 0, "", ""},
                 {R"({"v": []})", 0, 0, 0, "", ""},
                 {R"({"v": [{}, {"a": 1}]})", 2, 2, 2, "", "{}|{\"a\":1}|"},
                 {R"({"v": [{}, 5, "x", null, true]})", 1, 1, -1, "x|", "{}|5|x|null|true|"}};
    for (const auto& c : cases) {
        const Json value = parseJsonText(c.json);
        EXPECT_EQ(objectsIn(value, "v").size(), c.objectsIn) << c.json;
        if (c.listOrNull < 0) {
            EXPECT_THROW(objectsInListOrNull(value, "v"), TypeError) << c.json;
        } else {
            // The table column is signed so that it can hold -1, and is converted here to match
            // the type of size().
            EXPECT_EQ(objectsInListOrNull(value, "v").size(), std::size_t(c.listOrNull)) << c.json;
        }
        if (c.onlyObjects < 0) {
            EXPECT_THROW(onlyObjectsIn(value, "v"), TypeError) << c.json;
        } else {
            EXPECT_EQ(onlyObjectsIn(value, "v").size(), std::size_t(c.onlyObjects)) << c.json;
        }
        std::string texts;
        // A bar after each text keeps a list with one empty text ("|") apart from an empty list
        // ("").
        for (const std::string& text : textsIn(value, "v")) texts += text + "|";
        EXPECT_EQ(texts, c.texts) << c.json;
        std::string forms;
        // Here no element is lost: texts stay as they are and everything else appears as compact
        // JSON, including null as "null".
        for (const std::string& text : textFormsIn(value, "v")) forms += text + "|";
        EXPECT_EQ(forms, c.textForms) << c.json;
    }
}

TEST(AccountingReaders, NotFalseNonEmptyTextAndTextForms) {
    const Json value = parseJsonText(R"({"f": false, "t": true, "n": null, "s": "", "x": "a", "k": 5, "o": {"a": 1}})");
    // The empty text under "s" separates two readers: nonEmptyTextOrNone treats it as nothing,
    // while textOr keeps it and uses "-" only when the member is no text. The text form of a null
    // member is empty, unlike a null inside a list above.
    const struct {
        const char* key;
        bool notFalse;
        std::optional<std::string> nonEmpty;
        const char* textOr;
        const char* textForm;
    } cases[] = {{"f", false, std::nullopt, "-", "false"}, {"t", true, std::nullopt, "-", "true"},
                 {"n", true, std::nullopt, "-", ""},       {"s", true, std::nullopt, "", ""},
                 {"x", true, "a", "a", "a"},               {"k", true, std::nullopt, "-", "5"},
                 {"o", true, std::nullopt, "-", "{\"a\":1}"}, {"absent", true, std::nullopt, "-", ""}};
    for (const auto& c : cases) {
        // Only a literal false counts as false; null, 5 and even an absent key pass.
        EXPECT_EQ(memberIsNotFalse(value, c.key), c.notFalse) << c.key;
        EXPECT_EQ(nonEmptyTextOrNone(value, c.key), c.nonEmpty) << c.key;
        EXPECT_EQ(textOr(value, c.key, "-"), c.textOr) << c.key;
        EXPECT_EQ(textFormOrEmpty(value, c.key), c.textForm) << c.key;
    }
}

TEST(MoneyPlace, MissingAndMistypedMembersTakeTheirDefaults) {
    // The default window of 3 days applies when there is no number. A given 0 is kept, 10.6 is cut
    // to 10, and the text "5" is ignored. Archived needs a real true, so "true" and 1 leave it
    // off.
    const struct {
        const char* json;
        std::int64_t window;
        bool archived;
    } cases[] = {{R"({})", 3, false},
                 {R"({"matchingWindowDays": 0, "archived": true})", 0, true},
                 {R"({"matchingWindowDays": 10.6, "archived": "true"})", 10, false},
                 {R"({"matchingWindowDays": "5", "archived": 1})", 3, false}};
    for (const auto& c : cases) {
        const MoneyPlace place = MoneyPlace::fromJson(parseJsonText(c.json));
        EXPECT_EQ(place.matchingWindowDays, c.window) << c.json;
        EXPECT_EQ(place.archived, c.archived) << c.json;
        EXPECT_FALSE(place.balance) << c.json;
        EXPECT_EQ(place.id, "") << c.json;
    }
}

TEST(MoneyPlace, ReadsABankAccount) {
    const MoneyPlace place = MoneyPlace::fromJson(parseJsonText(R"({
        "id": "p1", "kind": "BANK", "name": "Main", "nameAr": "الرئيسي", "basis": "as of 2026-03-01",
        "bankName": "Nile Bank", "iban": "EG12", "bankDayCutoff": "16:00:00", "reconciledTo": null,
        "reconciledBasis": "never", "balance": "1250.5000", "extra": 1})"));
    EXPECT_TRUE(place.isBank());
    EXPECT_EQ(place.nameAr, "الرئيسي");
    EXPECT_EQ(place.bankDayCutoff, "16:00:00");
    EXPECT_FALSE(place.reconciledTo);
    EXPECT_EQ(place.balance, "1250.5000");
    // The kind is compared with its case, so "bank" is not a bank account.
    EXPECT_FALSE(MoneyPlace::fromJson(parseJsonText(R"({"kind": "bank"})")).isBank());
}

TEST(MoneyMovePage, ReadsMovesAndTurnsNonObjectsIntoDefaults) {
    const MoneyMovePage page = MoneyMovePage::fromJson(parseJsonText(R"({"total": 42.9, "items": [
        {"id": "m1", "number": "MM-1", "kind": "DEPOSIT", "date": "2026-03-01", "amount": "100.0000",
         "status": "REVERSED", "from": {"name": "Drawer"}, "to": "Bank", "note": "x", "reverseReason": "typo"},
        7, null]})"));
    EXPECT_EQ(page.total, 42);
    // The 7 and the null are counted as moves with default members, whereas a journal page drops
    // such elements.
    ASSERT_EQ(page.items.size(), 3u);
    const MoneyMove& move = page.items[0];
    EXPECT_TRUE(move.reversed());
    ASSERT_TRUE(move.from);
    EXPECT_EQ(move.from->name, "Drawer");
    // A plain text in place of the object leaves this side unset instead of being used as its
    // name.
    EXPECT_FALSE(move.to);
    EXPECT_EQ(move.reverseReason, "typo");
    for (const MoneyMove& empty : {page.items[1], page.items[2]}) {
        // The joined text is empty only if each of the six members is, so one comparison covers
        // them all.
        EXPECT_EQ(empty.id + empty.number + empty.kind + empty.date + empty.amount + empty.status, "");
        EXPECT_FALSE(empty.from || empty.to || empty.reversed());
    }
    // An object in place of the list is read as no moves and does not throw.
    EXPECT_TRUE(MoneyMovePage::fromJson(parseJsonText(R"({"items": {"id": "m1"}})")).items.empty());
}

TEST(EntryRef, IsReadOnlyFromAnObject) {
    EXPECT_EQ(EntryRef::of(parseJsonText(R"({"number": "JE-9"})"))->number, "JE-9");
    // An empty object still yields a reference, only with an empty number; text and null yield
    // none at all.
    EXPECT_EQ(EntryRef::of(parseJsonText(R"({})"))->number, "");
    EXPECT_FALSE(EntryRef::of(parseJsonText(R"("JE-9")")));
    EXPECT_FALSE(EntryRef::of(parseJsonText("null")));
}

}  // namespace
}  // namespace tovera
