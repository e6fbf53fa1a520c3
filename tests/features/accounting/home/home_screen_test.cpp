/*
 * Drives the accounting home page through the real screen against fake services, then checks the
 * month list, the attention line and the basis texts as plain functions. The screen tests follow
 * one path: prepare the fake's answers, sign in, open the page, wait for a widget by name, then
 * read texts and the requests the fake recorded. Answers have to be in place before the page
 * opens, because the page reads them on loading. The last tests save images of the page in both
 * languages and themes.
 */
#include <QComboBox>

#include "features/accounting/accounting_fixture.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/home/home_answers.h"
#include "features/accounting/home/home_basis.h"
#include "features/accounting/home/home_controller.h"
#include "protocol/accounting/home.h"
#include "support/screen_images.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

// Gives each test the sample home answer, five attention items and a ledger difference of 12.5000,
// all set before sign-in. Tests that need another answer replace it before they open the page.
class AccountingHome : public AccountingFixture {
protected:
    void SetUp() override {
        AccountingFixture::SetUp();
        accounting_.setHome(sampleHome());
        std::vector<Json> items;
        // Five items are more than the three cards the home page shows, so the cut-off and the
        // "See all 5" link can both be tested.
        for (int at = 1; at <= 5; ++at) items.push_back(attentionItem("a" + std::to_string(at), "UNBALANCED"));
        accounting_.setAttention(items);
        accounting_.setReport("aged-receivables", {{"on", "2026-03-14"}, {"ledgerCheck", {{"difference", "12.5000"}}}});
    }
    // Reads the first money text inside the named widget. When the widget or its money text is
    // absent it returns a marker with the key, so a failed comparison names what was missing
    // instead of crashing on a null pointer.
    QString moneyOf(const QString& key) const {
        QWidget* holder = find(key);
        auto* money = holder ? holder->findChild<MoneyText*>() : nullptr;
        return money ? money->text() : QStringLiteral("<missing %1>").arg(key);
    }
};

// Walks the whole page for an owner: figures, compact attention cards, owe card, requests sent,
// and the link to the full list. Amounts have four decimals in the answer and two on screen, with
// a no-break space after the currency.
TEST_F(AccountingHome, ShowsTheFiguresOfTheFakesBooks) {
    signInOwner();
    open(QStringLiteral("/accounting"));
    ASSERT_TRUE(waitFor(QStringLiteral("home-sales")));
    EXPECT_EQ(moneyOf(QStringLiteral("home-sales")), u"EGP\u00A0125,000.50");
    EXPECT_EQ(moneyOf(QStringLiteral("home-net-profit")), u"EGP\u00A0-1,250.50");
    EXPECT_EQ(find<QWidget>(QStringLiteral("home-net-profit"))->findChild<MoneyText*>()->textStyle().color.resolve(),
              ToveraColors::of().red);
    EXPECT_EQ(moneyOf(QStringLiteral("home-we-owe")), u"EGP\u00A064,000.00");
    EXPECT_EQ(moneyOf(QStringLiteral("money-total")), u"EGP\u00A05,000.00");
    // Fatal on purpose, since the next line dereferences the widget. The bank account came without
    // a balance and must show the hidden mark.
    ASSERT_NE(find(QStringLiteral("money-bank")), nullptr);
    EXPECT_NE(find(QStringLiteral("money-bank"))->findChild<QWidget*>(QStringLiteral("figure-hidden")), nullptr);
    EXPECT_EQ(textOf(QStringLiteral("coming-bills-value")), u"EGP\u00A012,000.00 · 1 bill");
    // The day shown is `dueOn`, 12 April, not the `ruleDate` of 10 April.
    EXPECT_EQ(textOf(QStringLiteral("coming-vat-value")), u"EGP\u00A02,100.00 · due 12 Apr 2026");
    EXPECT_EQ(textOf(QStringLiteral("coming-withholding-value")), u"Not shown");
    EXPECT_EQ(textOf(QStringLiteral("accounting-home-title")), u"Accounting home");

    // The top of the list: three compact cards offer no "Post again" or "Dismiss", and a link to all five.
    EXPECT_TRUE(shows(QStringLiteral("attention-item-a3")));
    // Items a1 to a3 get a card, so a4 is the first that must be absent.
    EXPECT_EQ(find(QStringLiteral("attention-item-a4")), nullptr);
    EXPECT_EQ(find(QStringLiteral("attention-retry-a1")), nullptr);
    EXPECT_EQ(find(QStringLiteral("attention-dismiss-a1")), nullptr);
    ASSERT_NE(find<QAbstractButton>(QStringLiteral("attention-see-all")), nullptr);
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("attention-see-all"))->text(), u"See all 5");

    // The owe card and its ledger check, read once for the day of the answer.
    ASSERT_TRUE(waitFor(QStringLiteral("home-owe-ledger")));
    EXPECT_EQ(textOf(QStringLiteral("home-owe-ledger")),
              u"From Credit and insurance; differs from 1130 in the ledger by 12.50 (Aged receivables says why)");
    EXPECT_EQ(moneyOf(QStringLiteral("home-owe-total")), u"EGP\u00A09,000.00");
    // The ledger check is a second read. Its day is the answer's "today", 2026-03-14, although the
    // basis text of the owe card mentions 2026-03-31.
    const std::vector<RecordedRequest> reports = accounting_.requestsTo("/reports/aged-receivables");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].target.find("on=2026-03-14"), std::string::npos);
    const std::vector<RecordedRequest> homes = accounting_.requestsTo("/home");
    ASSERT_EQ(homes.size(), 1u);
    // An owner's first read has no query at all: neither month nor branch is sent, and the answer
    // itself says which month it covers.
    EXPECT_EQ(homes[0].target.find('?'), std::string::npos);

    click(QStringLiteral("attention-see-all"));
    settle();
    EXPECT_EQ(router_->location(), u"/accounting/attention");
    EXPECT_TRUE(waitFor(QStringLiteral("attention-panel")));
}

// A missing key and a null one mean different things. Without the key there is no card; with null
// the card appears with the hidden mark, but without its parts or its open link.
TEST_F(AccountingHome, TheOweCardShowsOnlyWhenTheAnswerCarriesItsFigure) {
    Json withoutOwe = sampleHome();
    withoutOwe.erase("customersAndCompaniesOwe");
    accounting_.setHome(withoutOwe);
    signInOwner();
    open(QStringLiteral("/accounting"));
    ASSERT_TRUE(waitFor(QStringLiteral("home-sales")));
    EXPECT_EQ(find(QStringLiteral("home-owe")), nullptr);

    Json hidden = sampleHome();
    hidden["customersAndCompaniesOwe"] = nullptr;
    accounting_.setHome(hidden);
    // Leaving for the attention page and coming back makes the home page read again, which is how
    // it picks up the replaced answer.
    open(QStringLiteral("/accounting/attention"));
    open(QStringLiteral("/accounting"));
    ASSERT_TRUE(waitFor(QStringLiteral("home-owe")));
    QWidget* card = find(QStringLiteral("home-owe"));
    EXPECT_NE(card->findChild<QWidget*>(QStringLiteral("figure-hidden")), nullptr);
    EXPECT_EQ(card->findChild<QWidget*>(QStringLiteral("home-owe-customers")), nullptr);
    EXPECT_EQ(card->findChild<QWidget*>(QStringLiteral("home-owe-open")), nullptr);
    // Covers both loads above: with no owe figure there is nothing to compare with the ledger, so
    // the report is not requested.
    EXPECT_TRUE(accounting_.requestsTo("/reports/aged-receivables").empty());
}

// The refusal has to be handled without the user: no retry button shows, and the second request
// carries the id of the first branch. Exactly two reads also proves that the page does not keep
// retrying.
TEST_F(AccountingHome, ABranchRequiredRefusalChoosesTheFirstBranchAndLoadsAgain) {
    accounting_.setBranchRequired(true);
    humans_.addBranch("Uptown");
    signInOwner();
    open(QStringLiteral("/accounting"));
    ASSERT_TRUE(waitFor(QStringLiteral("home-sales")));
    EXPECT_FALSE(shows(QStringLiteral("accounting-retry")));
    const std::vector<RecordedRequest> homes = accounting_.requestsTo("/home");
    ASSERT_EQ(homes.size(), 2u);
    EXPECT_NE(homes[1].target.find("branchId=" + humans_.branches().front().id), std::string::npos);
    EXPECT_EQ(textOf(QStringLiteral("accounting-branch-line")), QString::fromStdString(humans_.branches().front().name));
    EXPECT_TRUE(waitFor(QStringLiteral("home-owe-ledger")));
}

// The first entry of the branch box is the first branch itself, not a choice for all branches, and
// it is already selected. The very first home read carries a branch id, so this user does not go
// through the refusal that an owner may meet.
TEST_F(AccountingHome, AStaffUserGetsTheirFirstBranchAndNeverAllBranches) {
    humans_.addBranch("Uptown");
    signInStaff({"accounting"});
    open(QStringLiteral("/accounting"));
    ASSERT_TRUE(waitFor(QStringLiteral("home-sales")));
    auto* branch = find<QComboBox>(QStringLiteral("accounting-home-branch"));
    ASSERT_NE(branch, nullptr);
    ASSERT_EQ(branch->count(), 2);
    EXPECT_EQ(branch->itemText(0), QString::fromStdString(humans_.branches().front().name));
    EXPECT_EQ(branch->currentIndex(), 0);
    EXPECT_NE(accounting_.requestsTo("/home").front().target.find("branchId="), std::string::npos);
    EXPECT_TRUE(waitFor(QStringLiteral("home-owe-ledger")));
}

// The first reply is held while the same owner signs in again. The new login loads its own page
// with a second read, and the late reply must neither add a second page nor disturb the figures
// shown.
TEST_F(AccountingHome, AnAnswerThatArrivesAfterTheLoginChangedIsDropped) {
    signInOwner();
    accounting_.holdNextReply("/home");
    open(QStringLiteral("/accounting"));
    // The request must have reached the fake before the login changes; otherwise there would be no
    // old answer in flight to drop.
    ASSERT_TRUE(waitUntil([this] { return accounting_.requestsTo("/home").size() == 1; }));
    session_.signIn(login(FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword));
    settle();
    ASSERT_TRUE(waitFor(QStringLiteral("home-sales")));
    EXPECT_EQ(accounting_.requestsTo("/home").size(), 2u);
    cloud_.releaseHeld();
    // A read sent after the release comes back after the held answer, which the old page has dropped by then.
    runTask(AccountingHttp(client_, session_.login()).get("/settings"));
    settle();
    EXPECT_EQ(view_->findChildren<QWidget*>(QStringLiteral("accounting-home")).size(), 1);
    EXPECT_EQ(moneyOf(QStringLiteral("home-sales")), u"EGP\u00A0125,000.50");
    EXPECT_TRUE(waitFor(QStringLiteral("home-owe-ledger")));
}

// Months run newest first, with both end months included, and each value is the first day of its
// month.
TEST(HomeMonths, RunFromTodayBackToTheStartOfTheBooks) {
    using Months = std::vector<std::string>;
    // Keeps the value of each choice and leaves out its label, so the checks do not depend on
    // wording.
    const auto values = [](const HomeController::MonthChoices& choices) {
        Months kept;
        for (const auto& [value, label] : choices) kept.push_back(value);
        return kept;
    };
    EXPECT_EQ(values(homeMonths("2025-11-01", "2026-02-14")), (Months{"2026-02-01", "2026-01-01", "2025-12-01", "2025-11-01"}));
    // The list stops at 24 months: from February 2026 that reaches back to March 2024, though the
    // books start in January 2023.
    const Months threeYears = values(homeMonths("2023-01-01", "2026-02-14"));
    ASSERT_EQ(threeYears.size(), 24u);
    EXPECT_EQ(threeYears.back(), "2024-03-01");
    // With an empty start, or one later than today, only today's month is left. When today cannot
    // be read as a date, as with "2026", only the start month is.
    EXPECT_EQ(values(homeMonths("", "2026-02-14")), Months{"2026-02-01"});
    EXPECT_EQ(values(homeMonths("2027-01-01", "2026-02-14")), Months{"2026-02-01"});
    EXPECT_EQ(values(homeMonths("2025-11-01", "2026")), Months{"2025-11-01"});
}

// `blockingLock` alone decides whether something stops the lock; the other two counts only supply
// the words. The last case shows it: items and statements are still 1 and 2, yet a zero there
// gives "Nothing stops".
TEST(HomeAttentionLine, SaysWhatStopsTheMonthsLock) {
    HomeAttention attention{.month = "2026-03-01"};
    EXPECT_EQ(attentionLine(attention, false), u"Nothing stops the March lock");
    EXPECT_EQ(attentionLine(attention, true), u"لا شيء يمنع قفل مارس");
    attention.blockingLock = 1;
    attention.blockingItems = 1;
    attention.statementsInProgress = 2;
    EXPECT_EQ(attentionLine(attention, false), u"1 item and 2 statements being matched stop the March lock");
    EXPECT_EQ(attentionLine(attention, true), u"عنصر واحد و2 كشوف قيد المطابقة تمنع قفل مارس");
    // A month that is not a full date is shown as it came instead of a month name.
    attention.month = "2026";
    attention.blockingLock = 0;
    EXPECT_EQ(attentionLine(attention, false), u"Nothing stops the 2026 lock");
}

// English joins the basis texts of the answer and rewrites their ISO dates, so 2026-03-10 becomes
// 10 Mar 2026. Arabic cannot reuse those English texts and builds its sentences from the fields,
// such as `ruleDate` and `dueOn`.
TEST(HomeExplanations, ArabicWordsOfTheirOwnWithArabicDates) {
    const tovera::AccountingHome home = tovera::AccountingHome::fromJson(sampleHome());
    const HomeBasis arabic(home, true);
    EXPECT_EQ(arabic.vat(), u"صافي الضريبة المستحقة في إقرار مارس 2026 · قاعدة البلد تعطي 10 أبريل 2026، وهو ليس يوم عمل بنكي، لذا ينتقل إلى 12 أبريل 2026");
    EXPECT_EQ(arabic.total(), u"الأرصدة أعلاه زائد المدفوعات في الطريق؛ 1 من أرصدة البنوك غير معروضة لهذا المستخدم وليست في الإجمالي");
    EXPECT_EQ(arabic.withholding(), u"يظهر للصيدلية كلها فقط: يحتاج إلى صلاحية على كل الفروع ودون اختيار فرع");
    EXPECT_EQ(arabic.account(home.money.accounts[1]), u"رصيد البنك غير معروض لهذا المستخدم · مطابق مع كشف البنك حتى 10 مارس 2026");
    const HomeBasis english(home, false);
    EXPECT_EQ(english.vat(), u"Net VAT of the return · Moved to a bank day");
    EXPECT_EQ(english.account(home.money.accounts[1]), u"Hidden for this user · Matched to 10 Mar 2026");
}

class AccountingHomeImages : public AccountingHome {
protected:
    // The frame with the home page at 1280 x 720 in each language and theme, once `shown` is on screen.
    void saveEveryLook(const QString& shown, const QString& name) {
        // Four rounds, one for each pair of language and theme. The look is applied first and the
        // page is then left and opened again, so it is built under that look. A failed ASSERT
        // returns from this helper and skips the remaining looks.
        for (const char* language : {"en", "ar"}) {
            for (const bool dark : {false, true}) {
                ToveraLook::instance().apply(QLocale(QString::fromLatin1(language)), dark);
                open(QStringLiteral("/accounting/attention"));
                open(QStringLiteral("/accounting"));
                ASSERT_TRUE(waitFor(shown));
                ASSERT_TRUE(resizeForImage(*view_, QSize(1280, 720)));
                expectTextsWhole(*view_);
                EXPECT_TRUE(saveScreenImage(view_.get(), name));
            }
        }
    }
};

TEST_F(AccountingHomeImages, TheFrameWithTheHomePageInBothLanguagesAndThemes) {
    signInOwner();
    // Waits for the ledger line because it needs the second read, so the image is not taken with
    // the owe card half filled.
    saveEveryLook(QStringLiteral("home-owe-ledger"), QStringLiteral("accounting-home"));
}

TEST_F(AccountingHomeImages, TheNotSetUpPanelInBothLanguagesAndThemes) {
    // Set before sign-in, so the page meets books that are not started and shows the set-up panel
    // instead of figures.
    accounting_.setStarted(false);
    signInOwner();
    saveEveryLook(QStringLiteral("accounting-not-set-up"), QStringLiteral("accounting-home-not-set-up"));
}

}  // namespace
}  // namespace tovera::test
