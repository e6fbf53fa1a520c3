/*
 * Checks the small functions behind the expense screens one table at a time: the kind of a file,
 * the paid-from choices, the status wording, the monthly schedule, and the months and amounts.
 * Most cases call a function directly and compare its result. The status wording also needs a
 * currency and settings, so its fixture signs in and keeps one workspace for the whole test. In
 * several tables the rows settle which rule wins when more than one could apply.
 */
#include <gtest/gtest.h>

#include "features/accounting/expenses/expenses_parts.h"
#include "features/accounting/expenses/expenses_screen.h"
#include "features/accounting/expenses/monthly_expenses_screen.h"
#include "protocol/accounting/expenses.h"
#include "protocol/accounting/payments.h"
#include "features/accounting/expenses/expense_fixture.h"

namespace tovera::test {
namespace {

using namespace expenses;

TEST(ExpenseFiles, AKindIsToldByTheNameWhenAttachedAndByTheFirstBytesWhenSaved) {
    struct Named {
        const char* name;
        std::optional<std::string> type;
    };
    // Only the last ending counts and its case does not: Scan.JPEG is a photo, but invoice.pdf.txt
    // is refused. A name without a dot has no ending, so plain heic is no match either.
    for (const Named& row : {Named{"Scan.JPEG", "image/jpeg"}, Named{"receipt.jpg", "image/jpeg"}, Named{"bill.PNG", "image/png"},
                             Named{"invoice.pdf", "application/pdf"}, Named{"invoice.pdf.txt", std::nullopt},
                             Named{"receipt.heic", std::nullopt}, Named{"heic", std::nullopt}, Named{"scan.gif", std::nullopt}}) {
        EXPECT_EQ(attachmentType(QString::fromUtf8(row.name)), row.type) << row.name;
    }
    struct Content {
        std::string bytes;
        std::optional<QString> extension;
    };
    // The whole signature must be there: %P begins like a PDF but is too short to be told as one.
    for (const Content& row : {Content{"%PDF-1.7\n", QStringLiteral("pdf")}, Content{"\x89PNG\r\n\x1a\n", QStringLiteral("png")},
                               Content{"\xFF\xD8\xFF\xE0", QStringLiteral("jpg")},
                               // Neither made up as a photo: three bytes, or a file of another kind, keep no extension.
                               Content{"abc", std::nullopt}, Content{"GIF89a", std::nullopt}, Content{"%P", std::nullopt}}) {
        const std::optional<SavedKind> kind = attachmentKind(row.bytes);
        EXPECT_EQ(kind ? std::optional(kind->extension) : std::nullopt, row.extension) << row.bytes;
    }
}

TEST(ExpensePaidFrom, ChoicesFollowTheBranchAndTurnIntoRequestKeys) {
    const auto account = [](std::string id, std::string kind, std::optional<std::string> branch, bool archived = false) {
        MoneyAccount shown;
        shown.id = std::move(id);
        shown.kind = std::move(kind);
        shown.name = shown.id;
        shown.branchId = std::move(branch);
        shown.archived = archived;
        return shown;
    };
    // For branch A the cash drawer of B is left out and so is the archived bank, but the bank of B
    // stays. A bank account is thus offered across branches, while a cash drawer belongs to its
    // own.
    const std::vector<MoneyAccount> accounts{account("drawer-a", "CASH", "A"), account("drawer-b", "CASH", "B"),
                                             account("bank-b", "BANK", "B"), account("bank-old", "BANK", std::nullopt, true)};
    std::vector<std::string> choices;
    for (const auto& [choice, label] : paidFromItems(accounts, std::string("A"))) choices.push_back(choice);
    EXPECT_EQ(choices, (std::vector<std::string>{"m:drawer-a", "m:bank-b", "OWNER", "PAY_LATER"}));

    struct Row {
        std::string choice;
        std::optional<std::string> supplier;
        const char* keys;
    };
    // The prefix m: marks a money account and is cut off, so m:A1 becomes the account id A1. The
    // supplier is passed on only with PAY_LATER; with the other choices a supplier picked earlier
    // is dropped from the request.
    for (const Row& row : {Row{"m:A1", "S1", R"({"paidFrom":"MONEY_ACCOUNT","moneyAccountId":"A1"})"},
                           Row{"PAY_LATER", std::nullopt, R"({"paidFrom":"PAY_LATER"})"},
                           Row{"PAY_LATER", "S1", R"({"paidFrom":"PAY_LATER","supplierId":"S1"})"},
                           Row{"OWNER", "S1", R"({"paidFrom":"OWNER"})"}}) {
        Json body = Json::object();
        paidFromBody(body, row.choice, row.supplier);
        // The body is compared as text, so the order in which the keys are added counts too.
        EXPECT_EQ(body.dump(), row.keys) << row.choice;
    }
}

// The words that need a workspace: its currency and settings.
class ExpenseWords : public ExpenseFixture {
protected:
    // Built on first use and then reused, so a table of many rows signs in once. The sign-in has
    // to come before the workspace, which is made from the session's login.
    AccountingScope scope() {
        if (!workspace_) {
            signInOwner();
            workspace_ = std::make_unique<AccountingWorkspace>(session_, AccountingHttp(client_, session_.login()));
        }
        return AccountingScope(*workspace_);
    }
    // Held by the fixture so that it outlives each scope handed out, and destroyed before the
    // inherited session and client it was built with.
    std::unique_ptr<AccountingWorkspace> workspace_;
};

TEST_F(ExpenseWords, TheStatusLineTakesTheFirstRowThatFits) {
    // A row that names no status is a posted expense, because its members are laid over these
    // defaults.
    const auto expense = [](Json members) {
        Json value = {{"status", "POSTED"}, {"total", "10.0000"}};
        for (auto& [key, member] : members.items()) value[key] = member;
        return Expense::fromJson(value);
    };
    struct Row {
        Json members;
        const char* text;
        TvTone tone;
    };
    const Json monthly = {{"source", "MONTHLY_EXPENSE"}};
    // The rows fix the order of the rules. A draft or posting made by a monthly expense says so,
    // but an approval time wins over the monthly source. A limit on record gives the above or
    // within wording, and a posting with none of these reads as having no limit. A status the page
    // does not know falls through to the discarded wording.
    for (const Row& row : {Row{{{"status", "DRAFT"}, {"statusBasis", monthly}}, "Draft · made by a monthly expense", TvTone::warn},
                           Row{{{"status", "DRAFT"}}, "Draft · not sent yet", TvTone::neutral},
                           Row{{{"status", "WAITING_APPROVAL"}}, "Waiting for approval", TvTone::info},
                           Row{{{"status", "WAITING_APPROVAL"}, {"statusBasis", {{"approval", {{"approvalLimit", "1000.0000"}}}}}},
                               "Waiting for approval · above EGP\u00A01,000.00", TvTone::info},
                           Row{{{"statusBasis", {{"approval", {{"approvalLimit", "1000.0000"}}}}}}, "Posted · within EGP\u00A01,000.00", TvTone::ok},
                           Row{{{"approvedAt", "2026-03-02T10:00:00Z"}, {"statusBasis", monthly}}, "Posted · approved above the limit", TvTone::ok},
                           Row{{{"statusBasis", monthly}}, "Posted · monthly expense", TvTone::ok},
                           Row{Json::object(), "Posted · no approval limit set", TvTone::ok},
                           Row{{{"status", "DECLINED"}}, "Declined · ", TvTone::error},
                           Row{{{"status", "REVERSED"}, {"reverseReason", "Typed twice"}}, "Reversed · Typed twice", TvTone::neutral},
                           Row{{{"status", "SOMETHING"}}, "Discarded · never posted", TvTone::neutral}}) {
        const StatusLine line = expenseStatus(scope(), expense(row.members));
        EXPECT_EQ(line.text, QString::fromUtf8(row.text)) << row.members.dump();
        EXPECT_EQ(line.tone, row.tone) << row.members.dump();
    }
}

TEST_F(ExpenseWords, MonthlyExpensesReadTheirDayAndStatus) {
    // 11, 12 and 13 take th although they end in 1, 2 and 3, while 21, 22 and 23 follow their last
    // digit again.
    for (const auto& [day, english] : std::vector<std::pair<int, const char*>>{
             {1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"}, {11, "11th"}, {12, "12th"}, {13, "13th"}, {21, "21st"}, {22, "22nd"}, {23, "23rd"}}) {
        EXPECT_EQ(ordinalDay(day), QString::fromUtf8(english));
    }
    struct Row {
        Json members;
        const char* text;
    };
    // A known next draft date is shown in place of the day of the month, and a pause without a
    // name still makes a whole sentence.
    for (const Row& row : {Row{{{"status", "ACTIVE"}, {"dayOfMonth", 5}}, "Active · day 5 of each month"},
                           Row{{{"status", "ACTIVE"}, {"nextDraftOn", "2026-04-05"}}, "Active · next draft 5 Apr 2026"},
                           Row{{{"status", "PAUSED"}, {"pausedByName", "Mona"}}, "Paused by Mona · no drafts until resumed"},
                           Row{{{"status", "PAUSED"}}, "Paused · no drafts until resumed"},
                           Row{{{"status", "ENDED"}}, "Ended · makes no more drafts"}}) {
        EXPECT_EQ(templateStatus(ExpenseTemplate::fromJson(row.members)).text, QString::fromUtf8(row.text)) << row.members.dump();
    }
}

TEST(ExpenseMonths, TheListGoesBackToTheStartMonthAndAtMostTwoYears) {
    // Newest first with both ends included: the start date falls in the middle of November 2025,
    // and that month still counts, which makes four.
    EXPECT_EQ(expenseMonths("2026-02", "2025-11-15"), (std::vector<std::string>{"2026-02", "2026-01", "2025-12", "2025-11"}));
    // From January 2023 to February 2026 would be 38 months, so the cap of 24 decides.
    EXPECT_EQ(expenseMonths("2026-02", "2023-01-01").size(), 24u);
    EXPECT_EQ(expenseMonths("2026-02", ""), (std::vector<std::string>{"2026-02"}));
    // 2024 is a leap year, so February ends on the 29th.
    EXPECT_EQ(lastDayOf("2024-02"), "2024-02-29");
    EXPECT_EQ(lastDayOf("2026-04"), "2026-04-30");
    EXPECT_EQ(twoDecimals(QStringLiteral("12")), "12.00");
    // Spaces around the typed amount are dropped and the missing decimal is filled with a zero.
    EXPECT_EQ(twoDecimals(QStringLiteral(" 12.5 ")), "12.50");
}

}  // namespace
}  // namespace tovera::test
