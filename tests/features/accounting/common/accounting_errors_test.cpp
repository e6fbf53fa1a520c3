/*
 * Checks the sentences shown for accounting failures in English and Arabic. The refusal table is
 * compared row by row with what accountingErrorText() returns in each language. Whole failures
 * then go through accountingFailureText(), where kind, code and status together pick the sentence.
 * The unconfirmed and preview wordings are covered last, since they depend on where the user
 * should look and on whether anything could have been saved.
 */
#include "features/accounting/common/accounting_errors.h"

#include <gtest/gtest.h>

#include <set>

#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/refusal_codes.h"
#include "ui/look_fixture.h"

namespace tovera {
namespace {

class AccountingErrorsTest : public test::LookTest {};

TEST_F(AccountingErrorsTest, EveryRefusalCodeHasItsWordsInBothLanguagesOnce) {
    const auto codes = refusalCodes();
    // The count and the two end rows are fixed, so adding or moving a code at either end means
    // changing these lines too.
    ASSERT_EQ(codes.size(), 132u);
    EXPECT_EQ(codes.front().code, "ACCOUNT_NOT_FOUND");
    EXPECT_EQ(codes.back().code, "INTERNAL_SERVER_ERROR");
    std::set<std::string_view> seen;
    for (const RefusalCode& code : codes) {
        // insert() reports false for a code already in the set, so a duplicate fails here under
        // its own name.
        EXPECT_TRUE(seen.insert(code.code).second) << code.code;
        EXPECT_FALSE(code.english.empty()) << code.code;
        EXPECT_FALSE(code.arabic.empty()) << code.code;
        EXPECT_TRUE(code.english.ends_with('.')) << code.code;
        // Arabic words, not an English copy.
        EXPECT_NE(QString::fromUtf8(code.arabic.data(), qsizetype(code.arabic.size())).indexOf(QChar(0x0627)), -1)
            << code.code;
        // The language is switched for each code, so the lookup is tested against both columns of
        // the row. The texts are views with a length, hence the explicit size in the conversion.
        show("ar", false);
        EXPECT_EQ(accountingErrorText(code.code), QString::fromUtf8(code.arabic.data(), qsizetype(code.arabic.size())));
        show("en", false);
        EXPECT_EQ(accountingErrorText(code.code), QString::fromUtf8(code.english.data(), qsizetype(code.english.size())));
    }
}

TEST_F(AccountingErrorsTest, ARefusalShowsItsCodesWordsAnUnknownOneTheGenericWordsAndA403TheMissingRight) {
    struct Row {
        AccountingFailure failure;
        const char* english;
    };
    // The status matters just for a code without words of its own. NEW_CODE gives the
    // missing-right sentence with 403 and the generic one with 400, while BRANCH_FORBIDDEN keeps
    // its words at 403. The server's detail text is not shown.
    for (const Row& row : {
             Row{AccountingFailure::refused("BRANCH_FORBIDDEN", "", {}, 403),
                 "Your user account does not work in every branch this touches."},
             Row{AccountingFailure::refused("NEW_CODE", "", {}, 403), "Your user account does not open this. Ask the owner."},
             Row{AccountingFailure::refused("NEW_CODE", "detail never shown", {}, 400),
                 "The server refused this. Try again, or ask the owner."},
             Row{AccountingFailure::refused("BILL_OVERPAID", "", {}, 409), "This pays more than the bill still owes."},
             Row{AccountingFailure::notSetUp(), "Accounting is not set up yet."},
             Row{AccountingFailure::notAvailable(), "Accounting is not available on this server yet."},
             Row{AccountingFailure::offline(), "Accounting needs the internet. Nothing was saved."},
             Row{AccountingFailure::unconfirmed(), "We could not confirm this was saved. Check the list before trying again."},
         }) {
        EXPECT_EQ(accountingFailureText(row.failure), QString::fromUtf8(row.english)) << row.english;
    }
    show("ar", false);
    // This call gets the code alone, without a status, so it can give no more than the generic
    // words.
    EXPECT_EQ(accountingErrorText("NEW_CODE"), u"رفض الخادم هذا الطلب. حاول مرة أخرى أو اسأل المالك.");
    EXPECT_EQ(accountingFailureText(AccountingFailure::refused("NEW_CODE", "", {}, 403)),
              u"حساب المستخدم الخاص بك لا يفتح هذا. اسأل المالك.");
}

TEST_F(AccountingErrorsTest, TheUnconfirmedWordsNameWhereToCheck) {
    // Without an argument the sentence points to "the list"; a given place takes that position in
    // it.
    EXPECT_EQ(unconfirmedText(), u"We could not confirm this was saved. Check the list before trying again.");
    EXPECT_EQ(accountingFailureText(AccountingFailure::unconfirmed(), QStringLiteral("this asset")),
              u"We could not confirm this was saved. Check this asset before trying again.");
    show("ar", false);
    EXPECT_EQ(unconfirmedText(), u"لم نتمكن من التأكد من الحفظ. راجع القائمة قبل المحاولة مرة أخرى.");
    EXPECT_EQ(unconfirmedText(QStringLiteral("المصروفات")),
              u"لم نتمكن من التأكد من الحفظ. راجع المصروفات قبل المحاولة مرة أخرى.");
}

TEST_F(AccountingErrorsTest, AFailedPreviewChangedNothing) {
    // A preview saves nothing, so an unconfirmed one is worded as offline and does not send the
    // user to check a list. A refused preview keeps the words of its code.
    EXPECT_EQ(previewFailureText(AccountingFailure::unconfirmed()), u"Accounting needs the internet. Nothing was saved.");
    EXPECT_EQ(previewFailureText(AccountingFailure::refused("UNBALANCED")), u"Debits and credits must be equal.");
}

}  // namespace
}  // namespace tovera
