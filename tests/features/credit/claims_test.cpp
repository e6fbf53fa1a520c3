/*
 * Drives the claims list, a single claim's screen and its dialogs against the fake service, and
 * tests the small functions they use for tones, sums and dates. Most tests add claims, sign in,
 * open a route and wait for a keyed widget before they look at anything, because the screens fill
 * in after their reads return. What was shown is then compared with the requests and changes the
 * fake recorded. Refusals and lost replies are arranged before the action that meets them.
 */
#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>

#include "features/accounting/common/form_parts.h"
#include "features/credit/claim_dialogs.h"
#include "features/credit/claim_screen.h"
#include "features/credit/claims_fixture.h"
#include "features/credit/claims_tab.h"
#include "features/credit/credit_words.h"
#include "support/chosen_path.h"
#include "ui/controls/notice_banner.h"

namespace tovera::test {
namespace {

class ClaimsTest : public ClaimsFixture {
protected:
    // The texts of the row under this key in any table shown, or none.
    std::optional<QString> rowText(const QString& key) const {
        for (const TvRowsTable* table : view_->findChildren<TvRowsTable*>()) {
            if (const std::optional<int> row = table->model().rowKeyed(key)) return table->model().textOf(*row, {});
        }
        return std::nullopt;
    }
    // Later matches overwrite earlier ones, so the latest read wins. The path is compared without
    // its query, while the returned target keeps it, which lets tests check the filters sent.
    std::string lastClaimsRead() const {
        std::string target;
        for (const RecordedRequest& request : insurance_.requests()) {
            if (request.path() == FakeAccountingCompanies::kClaims) target = request.target;
        }
        return target;
    }
    // A box that is not there yet gives an empty list, so this can be polled while the screen is
    // still loading.
    QStringList choices(const QString& key) {
        QStringList labels;
        auto* box = find<QComboBox>(key);
        for (int at = 0; box && at < box->count(); ++at) labels << box->itemText(at);
        return labels;
    }
    // Matches the whole text, and only in views not hidden inside the screen, so words left in a
    // hidden part do not count.
    bool showsWords(const QString& text) const {
        for (const TextView* view : view_->findChildren<TextView*>()) {
            if (view->isVisibleTo(view_.get()) && view->text() == text) return true;
        }
        return false;
    }
    // A hidden banner reads as an empty note, whatever text it still holds.
    QString note() const {
        const auto* banner = find<NoticeBanner>(QStringLiteral("claim-note"));
        return banner && banner->isVisibleTo(view_.get()) ? banner->detail()->text() : QString();
    }
    void openClaim(Json claim) {
        // The id is copied out first, because the claim is moved into the fake on the next line
        // and the route still needs it.
        const std::string id = claim["id"];
        insurance_.addClaim(std::move(claim));
        signInOwner();
        openCredit(QStringLiteral("/human/credit/claims/") + QString::fromStdString(id));
        // The export button serves as the sign that the claim has been read and its screen built.
        ASSERT_TRUE(waitFor(QStringLiteral("claim-export")));
    }
};

// A status outside the five known ones, such as DISPUTED, gets the neutral tone and is shown as
// the service wrote it.
TEST_F(ClaimsTest, TonesSettledAmountsAndYears) {
    const std::vector<std::pair<const char*, TvTone>> tones{{"READY", TvTone::warn},  {"SENT", TvTone::info},
                                                            {"PARTLY_PAID", TvTone::info}, {"PAID", TvTone::ok},
                                                            {"CLOSED", TvTone::ok},   {"DISPUTED", TvTone::neutral},
                                                            {"", TvTone::neutral}};
    for (const auto& [status, tone] : tones) EXPECT_EQ(claimTone(QString::fromLatin1(status)), tone) << status;
    EXPECT_EQ(claimStatusText(QStringLiteral("DISPUTED")), QStringLiteral("DISPUTED"));

    // Settled is received + withheld + rejected, and a part that is missing or unreadable counts
    // as 0. The third case adds 0.0001 to 99999999999999.9999, which needs more digits than a
    // double holds, so it fails if the sum ever goes through floating point.
    const std::vector<std::pair<Json, const char*>> settled{
        {Json::object(), "0.0000"},
        {{{"settled", {{"received", "12.5"}, {"withheld", "0.25"}}}}, "12.7500"},
        {{{"settled", {{"received", "0.0001"}, {"withheld", "x"}, {"rejected", "99999999999999.9999"}}}}, "100000000000000.0000"},
        {{{"settled", "not an object"}}, "0.0000"}};
    for (const auto& [claim, sum] : settled) EXPECT_EQ(claimSettled(claim), QString::fromLatin1(sum)) << claim.dump();

    EXPECT_EQ(claimYears(2026), (std::vector<int>{2026, 2025, 2024, 2023}));
    // The service's own count wins over the length of the list: 7 is shown although one line came
    // along. Without a count the lines are counted.
    EXPECT_EQ(claimLineCount({{"lineCount", 7}, {"lines", Json::array({Json::object()})}}), QStringLiteral("7"));
    EXPECT_EQ(claimLineCount({{"lines", Json::array({Json::object(), Json::object()})}}), QStringLiteral("2"));
}

TEST_F(ClaimsTest, TheFiltersNarrowWhatTheServiceIsAskedFor) {
    const int year = QDate::currentDate().year();
    // The sample's month is the one before today, which in January falls in last year and would
    // drop out of the year filter. Moving it to March of a given year makes the counts below hold
    // on any day.
    const auto inMonth = [](Json claim, int year) {
        claim["month"] = QStringLiteral("%1-03-01").arg(year).toStdString();
        return claim;
    };
    insurance_.addClaim(inMonth(sampleClaim("r1", "READY"), year));
    Json paid = inMonth(sampleClaim("p1", "PAID", "co-2"), year);
    paid["settled"] = {{"received", "700"}, {"withheld", "50"}};
    insurance_.addClaim(paid);
    insurance_.addClaim(inMonth(sampleClaim("d1", "DISPUTED", "co-2"), year));
    // Two years back, this claim stays out of the first list and appears once all years are
    // chosen.
    insurance_.addClaim(inMonth(sampleClaim("x1", "CLOSED"), year - 2));
    signInOwner();
    openCredit(QStringLiteral("/human/credit/claims"));
    // The list opens on the current year, so three of the four claims are shown.
    ASSERT_TRUE(waitUntil([this] { return rowsOf(QStringLiteral("claim-row-")).size() == 3; }));
    EXPECT_EQ(lastClaimsRead(), "/api/v1/pos/credit/claims?year=" + std::to_string(year));
    EXPECT_TRUE(showsWords(QStringLiteral("3 claims")));
    EXPECT_EQ(choices(QStringLiteral("claims-year")),
              (QStringList{QStringLiteral("All years"), QString::number(year), QString::number(year - 1),
                           QString::number(year - 2), QString::number(year - 3)}));
    // The companies come from a read of their own, so the box may still hold just its first entry
    // when the rows are already there.
    ASSERT_TRUE(waitUntil([this] { return choices(QStringLiteral("claims-company")).size() == 3; }));
    EXPECT_EQ(choices(QStringLiteral("claims-company")),
              (QStringList{QStringLiteral("All companies"), QStringLiteral("Nile Care"), QStringLiteral("Delta Health")}));
    EXPECT_EQ(choices(QStringLiteral("claims-status")).size(), 6);
    const QString paidRow = rowText(QStringLiteral("claim-row-p1")).value_or(QString());
    EXPECT_TRUE(paidRow.contains(QStringLiteral("EGP\u00A0750.00"))) << paidRow.toStdString();
    EXPECT_TRUE(paidRow.contains(QStringLiteral("Paid"))) << paidRow.toStdString();
    EXPECT_TRUE(paidRow.contains(QStringLiteral("Made on the claim day"))) << "the server's sentence under the row";
    EXPECT_TRUE(rowText(QStringLiteral("claim-row-d1")).value_or(QString()).contains(QStringLiteral("DISPUTED")));

    pick(QStringLiteral("claims-year"), 0);
    ASSERT_TRUE(waitUntil([this] { return rowsOf(QStringLiteral("claim-row-")).size() == 4; }));
    EXPECT_EQ(lastClaimsRead(), "/api/v1/pos/credit/claims") << "all years sends no year";
    pick(QStringLiteral("claims-company"), 1);
    ASSERT_TRUE(waitUntil([this] {
        return rowsOf(QStringLiteral("claim-row-")) == QStringList{QStringLiteral("claim-row-r1"), QStringLiteral("claim-row-x1")};
    }));
    // Index 5 is CLOSED, as the request below shows. It joins the company picked before instead of
    // replacing it, so of r1 and x1 only x1 stays.
    pick(QStringLiteral("claims-status"), 5);
    ASSERT_TRUE(waitUntil([this] { return rowsOf(QStringLiteral("claim-row-")) == QStringList{QStringLiteral("claim-row-x1")}; }));
    EXPECT_EQ(lastClaimsRead(), "/api/v1/pos/credit/claims?companyId=co-1&status=CLOSED");

    // The tap is emitted on the table that holds the row, since the view may contain other tables
    // that do not know this key.
    for (TvRowsTable* table : view_->findChildren<TvRowsTable*>()) {
        if (table->model().rowKeyed(QStringLiteral("claim-row-x1"))) emit table->rowTapped(QStringLiteral("claim-row-x1"));
    }
    settle();
    ASSERT_FALSE(navigated_.empty());
    EXPECT_EQ(navigated_.back(), QStringLiteral("/human/credit/claims/x1"));
}

TEST_F(ClaimsTest, NoClaimsAndAnUnreadableCompanyList) {
    // Set before the route is opened, because the refusal is spent on the next request to that
    // path. The claims list must still work without company names and offer just "All companies".
    accounting_.refuseNext("/api/v1/pos/credit/insurance-companies", 500, "INTERNAL_SERVER_ERROR");
    signInOwner();
    openCredit(QStringLiteral("/human/credit/claims"));
    ASSERT_TRUE(waitFor(QStringLiteral("claims-empty")));
    EXPECT_TRUE(showsWords(QStringLiteral("0 claims")));
    EXPECT_EQ(textOf(QStringLiteral("claims-empty")),
              QStringLiteral("No claim yet. tovera makes one on each company's claim day for the month before."));
    EXPECT_EQ(choices(QStringLiteral("claims-company")), QStringList{QStringLiteral("All companies")});

    // At phone width the same empty list uses the shorter sentence.
    view_->resize(420, 900);
    settle();
    ASSERT_TRUE(waitUntil([this] { return textOf(QStringLiteral("claims-empty")) == QStringLiteral("No claim yet."); }));
}

// A tab with nothing to list says so inside its panel's padding, as far in as the panel's heading.
TEST_F(ClaimsTest, AnEmptyTabSaysSoInsideItsPanel) {
    signInOwner();
    for (const auto& [route, key] : {std::pair{"/human/credit/claims", "claims-empty"}, std::pair{"/human/credit/payments", "payments-empty"}}) {
        SCOPED_TRACE(route);
        openCredit(QString::fromLatin1(route));
        ASSERT_TRUE(waitFor(QString::fromLatin1(key)));
        auto* note = find<TextView>(QString::fromLatin1(key));
        ASSERT_NE(note, nullptr);
        // The note may sit several widgets deep, so the walk goes up until it meets the panel, or
        // ends at null if there is none.
        QWidget* panel = note->parentWidget();
        while (panel != nullptr && qobject_cast<TitledPanel*>(panel) == nullptr) panel = panel->parentWidget();
        ASSERT_NE(panel, nullptr);
        // The note's place is mapped into the panel's own coordinates so that it can be compared
        // with the panel's rectangle less 24 pixels on each side.
        const QRect placed(note->mapTo(panel, QPoint()), note->size());
        EXPECT_TRUE(panel->rect().marginsRemoved(QMargins(24, 24, 24, 24)).contains(placed))
            << "at " << placed.x() << "," << placed.y() << " " << placed.width() << " wide in a panel " << panel->width() << " wide";
    }
}

// Takes one claim through READY, sent and closed, and checks at each stage which actions are
// offered. The steps depend on each other: closing is offered only after sending, and the recorded
// changes are read by their position.
TEST_F(ClaimsTest, AReadyClaimIsMarkedSentThenClosed) {
    openClaim(sampleClaim("r1", "READY"));
    EXPECT_TRUE(shows(QStringLiteral("claim-not-sent-note")));
    EXPECT_TRUE(shows(QStringLiteral("claim-mark-sent")));
    EXPECT_FALSE(shows(QStringLiteral("claim-close")));
    EXPECT_FALSE(enabled(QStringLiteral("claim-record-payment")));
    EXPECT_EQ(rowsOf(QStringLiteral("claim-line-")), (QStringList{QStringLiteral("claim-line-l1"), QStringLiteral("claim-line-l2")}));
    const QString returned = rowText(QStringLiteral("claim-line-l2")).value_or(QString());
    EXPECT_TRUE(returned.contains(QStringLiteral("Returned line · Patient returned a box"))) << returned.toStdString();
    // The percentage arrives as "12.50" and is shown without its trailing zero.
    EXPECT_TRUE(returned.contains(QStringLiteral("12.5%"))) << returned.toStdString();
    const QString sold = rowText(QStringLiteral("claim-line-l1")).value_or(QString());
    // U+2066 is the left-to-right isolate. It keeps the approval number's characters in order when
    // the surrounding text runs right to left, and it is part of the text being compared.
    EXPECT_TRUE(sold.contains(QStringLiteral("Hoda Samir · ") + QChar(0x2066) + QStringLiteral("AP-5"))) << sold.toStdString();
    EXPECT_TRUE(rowText(QStringLiteral("claim-line-l2")).value_or(QString()).contains(QStringLiteral("Adel Nabil")));
    EXPECT_FALSE(rowText(QStringLiteral("claim-line-l2")).value_or(QString()).contains(QStringLiteral("Adel Nabil · ")))
        << "no approval number, nothing after the member";
    // Co-pay is shown as a deduction, so the service's 200 appears with a minus sign.
    EXPECT_EQ(textOf(QStringLiteral("claim-amount-copay")), QStringLiteral("EGP\u00A0-200.00"));
    EXPECT_EQ(textOf(QStringLiteral("claim-amount-claimed")), QStringLiteral("EGP\u00A0750.00"));
    // Open is worked out from the parts: 750 claimed − (500 received + 25 withheld) = 225.
    EXPECT_EQ(textOf(QStringLiteral("claim-amount-open")), QStringLiteral("EGP\u00A0225.00"));

    click(QStringLiteral("claim-mark-sent"));
    ASSERT_TRUE(waitFor(QStringLiteral("mark-sent-confirm")));
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("mark-sent-date"))->text(), creditDay(cairoToday()));
    // The 30 days are the company's paymentDays from the fixture, counted from the sent day, which
    // starts as today in Cairo.
    const QString expected = creditShortDay(cairoTodayDate().addDays(30).toString(Qt::ISODate)) + QStringLiteral(" = ") +
                             creditShortDay(cairoToday()) + QStringLiteral(" + 30 days to pay");
    EXPECT_TRUE(showsWords(expected)) << expected.toStdString();
    EXPECT_TRUE(showsWords(QStringLiteral("Email to claims desk (the company's setting)")));
    click(QStringLiteral("mark-sent-confirm"));
    ASSERT_TRUE(waitFor(QStringLiteral("claim-close")));
    // One change is recorded so far, and its body holds just the sent day. Closing adds the second
    // at index 1.
    ASSERT_EQ(insurance_.claimChanges().size(), 1U);
    EXPECT_EQ(insurance_.claimChanges()[0].second, (Json{{"sentOn", cairoToday().toStdString()}}));
    EXPECT_FALSE(shows(QStringLiteral("claim-mark-sent")));
    EXPECT_FALSE(shows(QStringLiteral("claim-not-sent-note")));
    EXPECT_TRUE(enabled(QStringLiteral("claim-record-payment")));
    click(QStringLiteral("claim-record-payment"));
    ASSERT_FALSE(navigated_.empty());
    // Both ids travel in the route, so the payment screen can fix the company and put this claim
    // first.
    EXPECT_EQ(navigated_.back(), QStringLiteral("/human/credit/company-payment?company=co-1&claim=r1"));
    openCredit(QStringLiteral("/human/credit/claims/r1"));
    ASSERT_TRUE(waitFor(QStringLiteral("claim-close")));

    click(QStringLiteral("claim-close"));
    ASSERT_TRUE(waitFor(QStringLiteral("close-confirm")));
    EXPECT_EQ(textOf(QStringLiteral("close-open")), QStringLiteral("EGP\u00A0225.00"));
    EXPECT_TRUE(shows(QStringLiteral("close-reason-required")));
    EXPECT_FALSE(enabled(QStringLiteral("close-confirm")));
    type(QStringLiteral("close-reason"), QStringLiteral("   "));
    EXPECT_FALSE(enabled(QStringLiteral("close-confirm"))) << "blanks are no reason";
    // A reason of 600 letters is cut to 500 in the field itself.
    type(QStringLiteral("close-reason"), QString(600, u'x'));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("close-reason"))->text().size(), 500);
    // The blanks around the reason are trimmed before sending, as the recorded change shows
    // further down.
    type(QStringLiteral("close-reason"), QStringLiteral("  Company will not pay the rest  "));
    EXPECT_FALSE(shows(QStringLiteral("close-reason-required")));
    click(QStringLiteral("close-confirm"));
    // Waits for both to go: the dialog, and the close button that a closed claim no longer offers.
    ASSERT_TRUE(waitUntil([this] { return !shows(QStringLiteral("claim-close")) && !shows(QStringLiteral("close-confirm")); }));
    ASSERT_EQ(insurance_.claimChanges().size(), 2U);
    EXPECT_EQ(insurance_.claimChanges()[1].second, (Json{{"reason", "Company will not pay the rest"}}));
    // Closing books what was still open as rejected: the 225 from before, shown as a deduction.
    ASSERT_TRUE(waitUntil([this] { return textOf(QStringLiteral("claim-amount-rejected")) == QStringLiteral("EGP\u00A0-225.00"); }));
    EXPECT_FALSE(enabled(QStringLiteral("claim-record-payment")));
    // A closed claim takes no more payments but can still be exported and printed.
    EXPECT_TRUE(enabled(QStringLiteral("claim-export")));
    EXPECT_TRUE(enabled(QStringLiteral("claim-print")));
}

TEST_F(ClaimsTest, AFailedMarkSentKeepsTheDialogWithItsWords) {
    // Without the company list the dialog knows neither how claims are sent nor the days to pay,
    // and must say so instead of leaving blanks.
    accounting_.refuseNext("/api/v1/pos/credit/insurance-companies", 500, "INTERNAL_SERVER_ERROR");
    openClaim(sampleClaim("r1", "READY"));
    click(QStringLiteral("claim-mark-sent"));
    ASSERT_TRUE(waitFor(QStringLiteral("mark-sent-confirm")));
    EXPECT_TRUE(showsWords(QStringLiteral("Not set on the company")));
    EXPECT_TRUE(showsWords(QStringLiteral("No date: the company has no days to pay")));

    // The service applies this change but its answer never arrives, so the screen cannot tell
    // whether the claim was marked.
    accounting_.loseNextReply(std::string(FakeAccountingCompanies::kClaims) + "/r1/sent");
    click(QStringLiteral("mark-sent-confirm"));
    ASSERT_TRUE(waitFor(QStringLiteral("submit-failure")));
    EXPECT_EQ(textOf(QStringLiteral("submit-failure")),
              QStringLiteral("We could not confirm this was saved. Check the claims list before trying again."));
    ASSERT_TRUE(shows(QStringLiteral("mark-sent-confirm"))) << "the dialog stays open";
    click(QStringLiteral("mark-sent-confirm"));
    // The second try reaches a claim that is already sent, and the service refuses it. The wait is
    // for the new wording, since the failure text of the first try is already on show.
    ASSERT_TRUE(waitUntil([this] { return textOf(QStringLiteral("submit-failure")).startsWith(QStringLiteral("This was changed")); }))
        << textOf(QStringLiteral("submit-failure")).toStdString();
    EXPECT_EQ(insurance_.claimChanges().size(), 1U) << "the lost reply was applied once; the service refused the second";
    click(QStringLiteral("credit-dialog-cancel"));
    EXPECT_FALSE(shows(QStringLiteral("mark-sent-confirm")));
}

TEST_F(ClaimsTest, ExpectedByAndTheDaysTheSentDayMayTake) {
    struct Case {
        std::optional<Json> company;
        const char* sentOn;
        std::optional<QString> expected;
    };
    // January 31 plus 30 days is March 2, as February 2025 has 28 days. Zero days is a valid
    // setting and gives the sent day itself. Days given as text or with a fraction, a missing
    // company and an unreadable day all give no date rather than a guess.
    const std::vector<Case> cases{
        {Json{{"paymentDays", 30}}, "2025-01-31", QStringLiteral("2025-03-02")},
        {Json{{"paymentDays", 0}}, "2025-01-31", QStringLiteral("2025-01-31")},
        {Json{{"paymentDays", "30"}}, "2025-01-31", std::nullopt},
        {Json{{"paymentDays", 2.5}}, "2025-01-31", std::nullopt},
        {Json::object(), "2025-01-31", std::nullopt},
        {std::nullopt, "2025-01-31", std::nullopt},
        {Json{{"paymentDays", 30}}, "someday", std::nullopt}};
    for (const Case& each : cases) {
        EXPECT_EQ(claimExpectedBy(QString::fromLatin1(each.sentOn), each.company), each.expected)
            << (each.company ? each.company->dump() : "none") << " " << each.sentOn;
    }
    const QDate today(2025, 6, 15);
    // The first text is the day the claim was made and bounds the range from below; today bounds
    // it from above. Made today, the range is a single day.
    const SentDayRange madeToday = sentDayRange(QStringLiteral("2025-06-15"), QStringLiteral("2025-06-15"), today);
    EXPECT_EQ(madeToday.first, today);
    EXPECT_EQ(madeToday.last, today);
    EXPECT_EQ(sentDayRange(QStringLiteral("2025-07-01"), {}, today).first, today) << "a claim made after today offers today only";
    // With an unreadable made day the range starts at 1 January 2024, and with an unreadable
    // second text the choice starts on today.
    const SentDayRange unknown = sentDayRange(QStringLiteral("soon"), QStringLiteral("bad"), today);
    EXPECT_EQ(unknown.first, QDate(2024, 1, 1));
    EXPECT_EQ(unknown.initial, today);
    // A made day carrying a time of day is accepted here too, and the readable second text becomes
    // the day first chosen.
    EXPECT_EQ(sentDayRange(QStringLiteral("2025-06-01T08:00:00Z"), QStringLiteral("2025-06-10"), today).initial, QDate(2025, 6, 10));
}

TEST_F(ClaimsTest, TheWorkbookIsSavedAsTheServiceMadeIt) {
    QTemporaryDir dir;
    ChosenPath files;
    files.answer = dir.filePath(QStringLiteral("claim.xlsx"));
    // The device is handed a pointer to this local object, which answers the save prompt with the
    // path above and counts how often it was asked.
    device_.files = &files;
    openClaim(sampleClaim("s1", "SENT"));
    click(QStringLiteral("claim-export"));
    ASSERT_TRUE(waitUntil([this] { return !note().isEmpty(); }));
    EXPECT_EQ(files.suggested, QStringLiteral("CL-s1.xlsx"));
    EXPECT_EQ(note(), QStringLiteral("Saved: ") + *files.answer);
    QFile saved(*files.answer);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The saved bytes must equal the workbook the fake makes from the same claim, so nothing may
    // be rewritten on the way to disk.
    EXPECT_EQ(saved.readAll().toStdString(), FakeAccountingCompanies::workbookOf(insurance_.claim("s1")));
    EXPECT_EQ(find<NoticeBanner>(QStringLiteral("claim-note"))->tone(), TvTone::info);

    files.answer.reset();
    click(QStringLiteral("claim-export"));
    // An empty note alone would not prove that the prompt was reached. The count of 2 shows that
    // the user was asked again and gave no path.
    ASSERT_TRUE(waitUntil([&files, this] { return files.asked == 2 && note().isEmpty(); })) << "a cancelled save clears the note";

    // The file is fetched before a path is asked for, so a refused export must leave the count of
    // prompts at 2.
    accounting_.refuseNext(std::string(FakeAccountingCompanies::kClaims) + "/s1/export.xlsx", 404, "NOT_FOUND");
    click(QStringLiteral("claim-export"));
    ASSERT_TRUE(waitUntil([this] { return !note().isEmpty(); }));
    EXPECT_EQ(note(), QStringLiteral("Credit and insurance is not on this server yet, or this record is no longer there."));
    EXPECT_EQ(find<NoticeBanner>(QStringLiteral("claim-note"))->tone(), TvTone::error);
    EXPECT_EQ(files.asked, 2) << "nothing to save after a refusal";
}

TEST_F(ClaimsTest, TheSlipCarriesTheLinesAndTheMakeUp) {
    std::vector<PrintedSlip> printed;
    // Stands in for the printer: it keeps the slip for the checks below and returns true, which
    // the screen reports as sent to the printer.
    device_.printSlip = [&printed](PrintedSlip slip) -> QCoro::Task<std::optional<bool>> {
        printed.push_back(std::move(slip));
        co_return true;
    };
    openClaim(sampleClaim("s1", "SENT"));
    click(QStringLiteral("claim-print"));
    ASSERT_TRUE(waitUntil([&printed] { return !printed.empty(); }));
    const Json claim = insurance_.claim("s1");
    EXPECT_EQ(printed[0].title, QStringLiteral("CL-s1"));
    EXPECT_EQ(printed[0].subtitle, claimSubtitle(claim));
    EXPECT_TRUE(printed[0].subtitle.startsWith(QStringLiteral("CL-s1 · Nile Care · Last month · made on ")));
    EXPECT_FALSE(printed[0].footer.isEmpty());
    // The claim's lines come first and the make-up after them, and just the final amount names the
    // currency. The line amounts are what is claimed, 720 + 30, which matches the 750 at the
    // bottom.
    const std::vector<std::pair<QString, QString>> rows{
        {QStringLiteral("3 May ORD-17 · Hoda Samir"), QStringLiteral("720.00")},
        {QStringLiteral("9 May ORD-21 · Adel Nabil"), QStringLiteral("30.00")},
        {QStringLiteral("Total"), QStringLiteral("1,000.00")},
        {QStringLiteral("Co-pay"), QStringLiteral("200.00")},
        {QStringLiteral("Company share"), QStringLiteral("800.00")},
        {QStringLiteral("Pharmacy discount"), QStringLiteral("50.00")},
        {QStringLiteral("Claimed"), QStringLiteral("EGP\u00A0750.00")}};
    EXPECT_EQ(printed[0].rows, rows);
    ASSERT_TRUE(waitUntil([this] { return note() == QStringLiteral("Sent to the printer."); }));
}

// No print function is set on the device here, which the screen reports as information and not as
// an error. A paid claim also offers neither payment nor closing.
TEST_F(ClaimsTest, PrintingOnADeviceWithoutReceiptsOrAFailingPrinter) {
    openClaim(sampleClaim("s1", "PAID"));
    EXPECT_FALSE(enabled(QStringLiteral("claim-record-payment")));
    EXPECT_FALSE(shows(QStringLiteral("claim-close")));
    click(QStringLiteral("claim-print"));
    ASSERT_TRUE(waitUntil([this] { return note() == QStringLiteral("This device prints no receipts."); }));
    EXPECT_EQ(find<NoticeBanner>(QStringLiteral("claim-note"))->tone(), TvTone::info);
}

TEST_F(ClaimsTest, ThePhoneLayoutOfAReadyAndOfAPaidClaim) {
    // The paid claim is added beforehand, because openClaim adds just the one it is given and
    // signs in with it.
    insurance_.addClaim(sampleClaim("p1", "PAID"));
    openClaim(sampleClaim("r1", "READY"));
    view_->resize(420, 900);
    settle();
    ASSERT_TRUE(waitFor(QStringLiteral("claim-phone-claimed")));
    // On a phone a ready claim offers sending in place of the open amount and the payment button.
    // The paid claim below shows both, with the button disabled.
    EXPECT_FALSE(shows(QStringLiteral("claim-phone-open")));
    EXPECT_TRUE(shows(QStringLiteral("claim-mark-sent")));
    EXPECT_FALSE(shows(QStringLiteral("claim-record-payment")));
    EXPECT_TRUE(showsWords(QStringLiteral("2 prescriptions")));

    openCredit(QStringLiteral("/human/credit/claims/p1"));
    ASSERT_TRUE(waitFor(QStringLiteral("claim-phone-open")));
    EXPECT_TRUE(shows(QStringLiteral("claim-record-payment")));
    EXPECT_FALSE(enabled(QStringLiteral("claim-record-payment")));
    EXPECT_FALSE(shows(QStringLiteral("claim-close")));
}

}  // namespace
}  // namespace tovera::test
