/*
 * Checks the logic behind the banks forms without opening a window: wording, typed amounts and
 * dates, and the JSON each form sends. The forms share one pattern: text fields are filled in,
 * problem() returns the first complaint or nothing, and body() builds the request. An offline
 * Egyptian owner's workspace supplies the scope that messages need, which is why amounts read in
 * EGP. Bodies are compared as exact text, so the order of keys and the form of numbers count.
 */
#include <gtest/gtest.h>

#include "features/accounting/accounting_session_stub.h"
#include "features/accounting/banks/bank_account_dialog.h"
#include "features/accounting/banks/banks_words.h"
#include "features/accounting/banks/move_form.h"
#include "features/accounting/banks/new_statement_dialog.h"
#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/accounting_scope.h"
#include "protocol/core/business_days.h"
#include "protocol/core/calendar_months.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

using namespace banks;

// Without a balance the place stays one whose holding is unknown, which is different from zero.
MoneyPlace place(std::string id, std::string kind, std::string name, std::optional<std::string> balance = std::nullopt) {
    MoneyPlace made;
    made.id = std::move(id);
    made.kind = std::move(kind);
    made.name = std::move(name);
    made.balance = std::move(balance);
    return made;
}

class BanksFormsTest : public ::testing::Test {
protected:
    // Declared before scope_, which is built from it; members are initialised in the order they
    // are declared.
    OfflineWorkspace owner_{"EG", OfflineWorkspace::Rights::owner};
    AccountingScope scope_{owner_};
    // Read once for each test, so the form and the expected values use the same day.
    const QString today_ = QString::fromStdString(todayIso());
};

TEST_F(BanksFormsTest, DayRangesAndRefusalWords) {
    // One day is written once, days in the same month share the month name, and otherwise both
    // months are written. The year takes no part.
    EXPECT_EQ(dayRange(QStringLiteral("2024-06-03"), QStringLiteral("2024-06-03")), QStringLiteral("3 Jun"));
    EXPECT_EQ(dayRange(QStringLiteral("2024-06-03"), QStringLiteral("2024-06-09")), QStringLiteral("3 – 9 Jun"));
    EXPECT_EQ(dayRange(QStringLiteral("2024-05-28"), QStringLiteral("2024-06-03")), QStringLiteral("28 May – 3 Jun"));
    EXPECT_EQ(dayRange(QStringLiteral("2024-06-03"), QStringLiteral("2025-06-09")), QStringLiteral("3 – 9 Jun"));
    MoneyMove move;
    move.kind = "DEPOSIT";
    // The ends are added only when known, so a move without them is described by its kind alone.
    EXPECT_EQ(moveWords(move), QStringLiteral("Deposit to bank"));
    move.from = MoveEnd{"Main"};
    move.to = MoveEnd{"City"};
    EXPECT_EQ(moveWords(move), QStringLiteral("Deposit to bank: Main → City"));

    struct Case {
        const char* code;
        Json details;
        QString words;
    };
    // The details choose the sentence: with a previous closing the opening is at fault, and with a
    // null one the next statement's opening is used against the closing. Amounts are shown with
    // two decimals whatever was sent, so 80.5 reads 80.50 and 100.0000 reads 100.00, and a
    // no-break space keeps the currency with its number.
    const Case cases[] = {
        {"STATEMENT_OPENING_MISMATCH", {{"previousClosing", "1200.00"}, {"previousEndsOn", "2024-05-31"}},
         QStringLiteral("The opening must equal the closing of the statement to 31 May 2024: EGP\u00A01,200.00.")},
        {"STATEMENT_OPENING_MISMATCH", {{"previousClosing", nullptr}, {"nextOpening", "80.5"}, {"nextStartsOn", "2024-07-01"}},
         QStringLiteral("The closing must equal the opening of the statement from 1 Jul 2024: EGP\u00A080.50.")},
        {"INSUFFICIENT_BALANCE", {{"balance", "100.0000"}, {"amount", "150.0000"}},
         QStringLiteral("This drawer holds EGP\u00A0100.00, less than EGP\u00A0150.00. A drawer or petty cash cannot go below zero.")},
        {"STATEMENT_NOT_BALANCED", {{"difference", "-12.5"}},
         QStringLiteral("Opening + the lines must equal the closing before matching starts. Difference EGP\u00A0-12.50.")},
        {"DRAWER_IN_USE", Json::object(), QStringLiteral("This drawer has an open shift. Close the shift first.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(refusalWords(scope_, AccountingFailure::refused(c.code, {}, c.details), QString()), c.words);
    }
    // With no details there is no date or amount to name, so the words must be general, but never
    // empty.
    const QString general = refusalWords(scope_, AccountingFailure::refused("STATEMENT_OPENING_MISMATCH"), QString());
    EXPECT_FALSE(general.startsWith(u"The opening must")) << general.toStdString();
    EXPECT_FALSE(general.isEmpty());
}

TEST_F(BanksFormsTest, TypedAmountsAndDays) {
    // Commas and outer spaces are allowed, as is a leading minus. The limits show in the pairs: 15
    // whole digits pass and 16 fail, two decimals pass and three fail.
    for (const char* good : {"1,250.5", "-0.75", " 12 ", "999999999999999"}) EXPECT_TRUE(validSigned(QString::fromLatin1(good))) << good;
    for (const char* bad : {"12.345", "+5", "1e3", "1234567890123456", "", "-"}) EXPECT_FALSE(validSigned(QString::fromLatin1(bad))) << bad;
    // The day must exist in the calendar and month and day need two digits: 29 February passes in
    // 2024, a leap year, and fails in 2023.
    for (const char* good : {" 2024-02-29 ", "1999-12-31"}) EXPECT_TRUE(isIsoDate(QString::fromLatin1(good))) << good;
    for (const char* bad : {"2023-02-29", "2024-04-31", "2024-4-01", "2024-13-01", "2024-00-10"}) {
        EXPECT_FALSE(isIsoDate(QString::fromLatin1(bad))) << bad;
    }
    EXPECT_EQ(nextDay(QStringLiteral("2024-12-31")), QStringLiteral("2025-01-01"));
    EXPECT_EQ(nextDay(QStringLiteral("2024-02-28")), QStringLiteral("2024-02-29"));
}

TEST_F(BanksFormsTest, TheMoveFormKeepsAllowedEndsAndChecksTheDrawer) {
    // The order of the list matters, since the form starts with the first account allowed at each
    // end: D1 is the first drawer and B1 the first bank.
    MoveFormState form({place("D1", "DRAWER", "D1", "100.00"), place("B1", "BANK", "B1", "10.00"), place("P1", "PETTY_CASH", "P1"),
                        place("B2", "BANK", "B2")},
                       today_);
    EXPECT_EQ(form.from(), "D1");
    EXPECT_EQ(form.to(), "B1");
    // A change of kind keeps an end that is still allowed and replaces one that is not: D1 stays
    // as the source, while bank B1 gives way to petty cash P1.
    form.setKind("PETTY_TOP_UP");
    EXPECT_EQ(form.from(), "D1");
    EXPECT_EQ(form.to(), "P1");
    form.setKind("OWNER_CAPITAL_IN");
    // Owner's capital comes from outside the books, so there is no source account.
    EXPECT_EQ(form.from(), std::nullopt);
    EXPECT_EQ(form.to(), "P1");
    form.setKind("DEPOSIT");
    form.setKind("WITHDRAW");
    EXPECT_EQ(form.from(), "B1");

    // B1 is already the source, so the other bank, B2, becomes the target.
    form.setKind("BETWEEN_BANKS");
    EXPECT_EQ(form.to(), "B2");
    // Changing the source does not move the target, so both are now B2. The choices offer only B1,
    // and problem() reports the clash until the user picks it.
    form.setFrom("B2");
    EXPECT_EQ(form.to(), "B2");
    EXPECT_TRUE(form.toChoices().size() == 1 && form.toChoices()[0]->id == "B1");
    form.amount = QStringLiteral("5");
    EXPECT_EQ(form.problem(scope_), QStringLiteral("From and to must be different accounts."));

    MoveFormState drawer({place("D1", "DRAWER", "D1", "100.00"), place("B1", "BANK", "B1", "10.00")}, today_);
    struct Case {
        const char* amount;
        const char* date;
        std::optional<QString> problem;
    };
    // Kept in a named string because the case below holds only a pointer to its characters.
    const std::string tomorrow = plusDays(todayIso(), 1);
    // A drawer may be emptied exactly, so 100 passes against a holding of 100.00 and 100.01 does
    // not. The date is checked before the holding: 500 is also too much, yet the two bad dates are
    // what gets reported.
    const Case cases[] = {
        {"100", nullptr, std::nullopt},
        {"100.01", nullptr, QStringLiteral("D1 holds EGP\u00A0100.00, less than EGP\u00A0100.01. A drawer or petty cash cannot go below zero.")},
        {"12.345", nullptr, QStringLiteral("Type the amount.")},
        {"0", nullptr, QStringLiteral("Type the amount.")},
        {"500", "2024-02-30", QStringLiteral("Type the date as YYYY-MM-DD, not after today.")},
        {"500", tomorrow.c_str(), QStringLiteral("Type the date as YYYY-MM-DD, not after today.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        drawer.amount = QString::fromLatin1(c.amount);
        drawer.date = c.date ? QString::fromLatin1(c.date) : today_;
        EXPECT_EQ(drawer.problem(scope_), c.problem);
    }
    // The last case left tomorrow's date and 500 in the form, so both are set again.
    drawer.date = today_;
    drawer.amount = QStringLiteral("100");
    EXPECT_EQ(drawer.holding(scope_),
              QStringLiteral("D1 holds EGP\u00A0100.00; after this it holds EGP\u00A00.00. A move that would take a drawer below zero cannot be saved."));
    // A bank is never checked.
    drawer.setKind("WITHDRAW");
    // B1 holds only 10.00, yet 500 passes and no holding line is offered.
    drawer.amount = QStringLiteral("500");
    EXPECT_EQ(drawer.problem(scope_), std::nullopt);
    EXPECT_EQ(drawer.holding(scope_), std::nullopt);
}

TEST_F(BanksFormsTest, AMoveIsSentWithTheEndsItHasAndFourDecimals) {
    MoveFormState form({place("D1", "DRAWER", "D1"), place("B1", "BANK", "B1")}, QStringLiteral("2026-03-02"));
    // The comma goes and the decimals are filled to four: 1,250.5 is sent as 1250.5000. A note of
    // spaces only is left out.
    form.amount = QStringLiteral("1,250.5");
    form.note = QStringLiteral("   ");
    EXPECT_EQ(WireJson::javascript(form.body()),
              R"({"kind":"DEPOSIT","date":"2026-03-02","fromAccountId":"D1","toAccountId":"B1","amount":"1250.5000"})");
    // The same form is reused, so the target chosen for the deposit must disappear from the body,
    // and the note must lose its outer spaces.
    form.setKind("OWNER_WITHDRAWAL");
    form.note = QStringLiteral(" slip 4 ");
    EXPECT_EQ(WireJson::javascript(form.body()), R"({"kind":"OWNER_WITHDRAWAL","date":"2026-03-02","fromAccountId":"D1","amount":"1250.5000","note":"slip 4"})");
    form.setKind("OWNER_CAPITAL_IN");
    EXPECT_FALSE(form.body().contains("fromAccountId"));
}

TEST_F(BanksFormsTest, TheBankAccountFormChecksAndSendsOnlyWhatChanged) {
    // No existing account means a new one: the matching window starts at 3 days and the names are
    // blank.
    BankAccountTexts fresh = BankAccountTexts::of(std::nullopt);
    EXPECT_EQ(fresh.window, QStringLiteral("3"));
    EXPECT_EQ(fresh.problem(), QStringLiteral("Type the name in English and in Arabic."));
    EXPECT_EQ(fresh.basis(), QStringLiteral("Matching looks ±3 days around the bank date. No cut-off: every deposit counts on its own day."));
    fresh.name = QStringLiteral(" CIB ");
    fresh.nameAr = QStringLiteral("سي آي بي");
    struct Case {
        const char* window;
        const char* cutoff;
        bool good;
    };
    // The window is a whole number from 0 to 30. The cut-off may be blank, or else a time from
    // 00:00 written with two-digit hours and a colon; 24:00 is refused.
    const Case cases[] = {{"0", "", true},     {"30", "18:00", true}, {"3", "00:00", true}, {"31", "", false}, {"-1", "", false},
                          {"2.5", "", false},  {"", "", false},       {"3", "24:00", false}, {"3", "7:30", false}, {"3", "18.00", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.cutoff);
        fresh.window = QString::fromLatin1(c.window);
        fresh.cutoff = QString::fromLatin1(c.cutoff);
        EXPECT_EQ(!fresh.problem().has_value(), c.good);
    }
    // While the window is out of range the explanation falls back to 3 days instead of showing 31.
    fresh.window = QStringLiteral("31");
    fresh.cutoff = QStringLiteral("18:00");
    EXPECT_EQ(fresh.basis(), QStringLiteral("Matching looks ±3 days around the bank date. A deposit after 18:00 counts on the next bank day."));
    fresh.window = QStringLiteral("5");
    fresh.iban = QStringLiteral("EG38 0019 0005");
    // For a new account the filled fields are sent, and the blank bank name is left out. Spaces
    // inside the IBAN are removed, and the window goes as a number.
    EXPECT_EQ(WireJson::javascript(fresh.body(std::nullopt)),
              R"({"name":"CIB","nameAr":"سي آي بي","iban":"EG3800190005","matchingWindowDays":5,"bankDayCutoff":"18:00"})");

    MoneyPlace existing = place("bank-1", "BANK", "CIB");
    existing.nameAr = "سي آي بي";
    existing.bankName = "CIB";
    // The stored time has seconds and the form shows none. That difference alone must not count as
    // a change, or opening and saving the form would send an update.
    existing.bankDayCutoff = "18:00:00";
    BankAccountTexts kept = BankAccountTexts::of(existing);
    EXPECT_EQ(kept.cutoff, QStringLiteral("18:00"));
    EXPECT_TRUE(kept.body(existing).empty());
    // A field the user empties is sent as null, which tells the service to clear it; leaving the
    // key out would mean no change.
    kept.bankName.clear();
    EXPECT_EQ(WireJson::javascript(kept.body(existing)), R"({"bankName":null})");
}

TEST_F(BanksFormsTest, ANewStatementFollowsTheBanksLastOne) {
    Statement earlier;
    earlier.accountId = "bank-1";
    earlier.endsOn = "2024-05-31";
    earlier.closingBalance = "1250.5000";
    Statement later = earlier;
    later.endsOn = "2024-06-30";
    later.closingBalance = "1300.0000";
    const std::vector<Statement> statements{later, earlier};
    const Statement* last = lastStatementOf("bank-1", statements);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->endsOn, "2024-06-30");
    EXPECT_EQ(lastStatementOf("bank-2", statements), nullptr);
    // The next statement starts the day after the last one ends, and opens with its closing
    // balance: 30 June gives 1 July, and 1300.0000 is filled in as 1300.00.
    EXPECT_EQ(prefilledFrom(last), QStringLiteral("2024-07-01"));
    EXPECT_EQ(prefilledOpening(last), QStringLiteral("1300.00"));
    EXPECT_EQ(prefilledFrom(nullptr), QString());

    struct Case {
        const char* from;
        const char* to;
        const char* opening;
        // The statement to follow, or null for a bank's first one, when any opening balance is
        // accepted.
        const Statement* last;
        std::optional<QString> problem;
    };
    // The opening is compared as an amount, not as text: 1,300 matches 1300.0000. A statement may
    // cover a single day, but not end before it starts.
    const Case cases[] = {
        {"2024-07-01", "2024-07-01", "1,300", last, std::nullopt},
        {"2024-06-01", "2024-06-30", "1,250.5", &earlier, std::nullopt},
        {"2024-07-01", "2024-07-31", "99", nullptr, std::nullopt},
        {"2024-07-01", "2024-06-30", "1300", last, QStringLiteral("The statement cannot end before it starts.")},
        {"2024-07-01", "2024-02-30", "1300", last, QStringLiteral("Type both dates as YYYY-MM-DD.")},
        {"2024-07-01", "2024-07-31", "1300.123", last, QStringLiteral("Type the opening and closing balances on the paper.")},
        {"2024-07-01", "2024-07-31", "1299", last,
         QStringLiteral("The opening must equal the closing of the statement to 30 Jun 2024: EGP\u00A01,300.00.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.to + " " + c.opening);
        // The closing stays at -5 in each case, which also shows that an overdrawn balance is
        // accepted.
        const NewStatementTexts typed{"bank-1", QString::fromLatin1(c.from), QString::fromLatin1(c.to), QString::fromLatin1(c.opening),
                                      QStringLiteral("-5")};
        EXPECT_EQ(typed.problem(scope_, c.last), c.problem);
    }
    const NewStatementTexts typed{"bank-1", QStringLiteral(" 2024-07-01"), QStringLiteral("2024-07-31 "), QStringLiteral("1,300"),
                                  QStringLiteral("-2,000.5")};
    // Commas and outer spaces are dropped, but decimals stay as typed: -2,000.5 becomes -2000.5,
    // with no filling to four places as in a money move.
    EXPECT_EQ(WireJson::javascript(typed.body()),
              R"({"moneyAccountId":"bank-1","startsOn":"2024-07-01","endsOn":"2024-07-31","openingBalance":"1300","closingBalance":"-2000.5"})");
}

}  // namespace
}  // namespace tovera::test
