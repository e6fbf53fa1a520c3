/*
 * Checks the choices behind the report filters and the combo boxes built on them. The period,
 * comparison and as-of lists come from plain functions that take the current day as an ISO text
 * argument, so the expected values are fixed dates, compared as labels through labels() or as
 * periods. The pickers are read through choicesOf(), then driven by sending the box's activated
 * signal, after which the test looks at what the callback stored. Labels are worded in the
 * language of the current look, so a test that wants Arabic applies it before asking for text.
 */
#include "features/accounting/reports/report_filters.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <memory>

#include "features/accounting/accounting_session_stub.h"
#include "ui/design/tovera_look.h"
#include "ui/look_fixture.h"

namespace tovera::test {
namespace {

using accounting::ReportPeriod;

const std::string kDowntown = "b0000000-0000-4000-8000-000000000001";
const std::string kMaadi = "b0000000-0000-4000-8000-000000000002";

QStringList labels(const std::vector<ReportPeriod>& periods) {
    QStringList texts;
    for (const ReportPeriod& period : periods) texts << period.label();
    return texts;
}

// A picker that is not a combo box gives an empty list, because the loop tests the cast pointer
// first; the comparison then fails instead of the test crashing.
QStringList choicesOf(QWidget* picker) {
    auto* box = qobject_cast<QComboBox*>(picker);
    QStringList texts;
    for (int at = 0; box && at < box->count(); ++at) texts << box->itemText(at);
    return texts;
}

using ReportFilters = LookTest;

TEST_F(ReportFilters, PeriodChoicesRunBackToTheBooksStartWithoutRepeats) {
    const ReportPeriod mayToDate{QStringLiteral("2025-05-01"), QStringLiteral("2025-05-20")};
    // The books start in mid-August 2024, yet the whole month Aug 2024 and the whole quarter Jul –
    // Sep 2024 are offered, since each holds that day. The order is the running month, whole
    // months, the running quarter, whole quarters, the last three months and the year to date.
    EXPECT_EQ(labels(accounting::periodChoices(QStringLiteral("2025-05-20"), QStringLiteral("2024-08-15"), mayToDate)),
              (QStringList{u"1 – 20 May 2025"_qs, u"Apr 2025"_qs, u"Mar 2025"_qs, u"Feb 2025"_qs, u"Jan 2025"_qs,
                           u"Dec 2024"_qs, u"Nov 2024"_qs, u"Oct 2024"_qs, u"Sep 2024"_qs, u"Aug 2024"_qs,
                           u"1 Apr – 20 May 2025"_qs, u"Jan – Mar 2025"_qs, u"Oct – Dec 2024"_qs,
                           u"Jul – Sep 2024"_qs, u"1 Mar – 20 May 2025"_qs, u"1 Jan – 20 May 2025"_qs}));
    // The quarter so far, the last three months and the year to date are one period on 15 March.
    const ReportPeriod marchToDate{QStringLiteral("2025-03-01"), QStringLiteral("2025-03-15")};
    EXPECT_EQ(labels(accounting::periodChoices(QStringLiteral("2025-03-15"), {}, marchToDate)),
              (QStringList{u"1 – 15 Mar 2025"_qs, u"1 Jan – 15 Mar 2025"_qs}));
    // With no books start, no earlier month or quarter is listed. In May the three remaining
    // ranges start on 1 Apr, 1 Mar and 1 Jan, so none drops out as a repeat.
    EXPECT_EQ(labels(accounting::periodChoices(QStringLiteral("2025-05-20"), {}, mayToDate)),
              (QStringList{u"1 – 20 May 2025"_qs, u"1 Apr – 20 May 2025"_qs, u"1 Mar – 20 May 2025"_qs,
                           u"1 Jan – 20 May 2025"_qs}));
    // A period of the user's own comes first.
    const ReportPeriod own{QStringLiteral("2025-01-05"), QStringLiteral("2025-01-20")};
    EXPECT_EQ(accounting::periodChoices(QStringLiteral("2025-05-20"), {}, own).front(), own);
    // Both ends name the month here, unlike "1 – 20 May 2025", where the period starts on the
    // first of its month.
    EXPECT_EQ(own.label(), u"5 Jan – 20 Jan 2025");
    // 24 months and 5 quarters at most.
    const std::vector<ReportPeriod> long_ = accounting::periodChoices(QStringLiteral("2025-05-20"), QStringLiteral("2020-01-01"), mayToDate);
    // One running month, 24 whole months, 5 quarters with the running one counted among them as in
    // the first list, then the last three months and the year to date: 32 in all.
    EXPECT_EQ(long_.size(), 1u + 24u + 5u + 2u);
    // Index 0 is May 2025 to date and index 1 is Apr 2025, so index 24 lies 24 months back.
    EXPECT_EQ(long_[24].label(), u"May 2023");
}

TEST_F(ReportFilters, TheLabelsFollowTheLanguage) {
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    EXPECT_EQ((ReportPeriod{QStringLiteral("2025-01-01"), QStringLiteral("2025-03-31")}.label()), u"يناير – مارس 2025");
    // These are whole months too, but they cross a year, so the label falls back to full days with
    // a year at each end.
    EXPECT_EQ((ReportPeriod{QStringLiteral("2024-12-01"), QStringLiteral("2025-02-28")}.label()),
              u"1 ديسمبر 2024 – 28 فبراير 2025");
    EXPECT_EQ((ReportPeriod{QStringLiteral("2025-03-01"), QStringLiteral("2025-03-31")}.monthWord()), u"مارس");
}

TEST_F(ReportFilters, CompareAndAsOfChoices) {
    // A part of a month is compared with the whole month before it and with the same days one year
    // earlier.
    EXPECT_EQ(labels(accounting::compareChoices({QStringLiteral("2025-05-01"), QStringLiteral("2025-05-20")})),
              (QStringList{u"Apr 2025"_qs, u"1 – 20 May 2024"_qs}));
    const std::vector<ReportPeriod> leap = accounting::compareChoices({QStringLiteral("2024-02-01"), QStringLiteral("2024-02-29")});
    // 2023 has no 29 February, so the end of the year-earlier period moves on to 1 March.
    EXPECT_EQ(leap[1], (ReportPeriod{QStringLiteral("2023-02-01"), QStringLiteral("2023-03-01")}));
    EXPECT_EQ(leap[0], (ReportPeriod{QStringLiteral("2024-01-01"), QStringLiteral("2024-01-31")}));
    // The day itself comes first, then month ends going back. 28 February is left out because it
    // lies before the books start on 1 March.
    EXPECT_EQ(accounting::asOfChoices(QStringLiteral("2025-05-20"), QStringLiteral("2025-03-01")),
              (std::vector<QString>{QStringLiteral("2025-05-20"), QStringLiteral("2025-04-30"), QStringLiteral("2025-03-31")}));
    // quarter() gives the last finished quarter before the day, not the one the day falls in.
    EXPECT_EQ((ReportPeriod::quarter(QStringLiteral("2025-02-10"))),
              (ReportPeriod{QStringLiteral("2024-10-01"), QStringLiteral("2024-12-31")}));
    EXPECT_EQ((ReportPeriod::lastThreeMonths(QStringLiteral("2025-02-10"))),
              (ReportPeriod{QStringLiteral("2024-12-01"), QStringLiteral("2025-02-10")}));
    EXPECT_EQ((ReportPeriod::lastMonth(QStringLiteral("2025-01-10"))),
              (ReportPeriod{QStringLiteral("2024-12-01"), QStringLiteral("2024-12-31")}));

    const ReportPeriod may{QStringLiteral("2025-05-01"), QStringLiteral("2025-05-20")};
    const ReportPeriod own{QStringLiteral("2025-02-01"), QStringLiteral("2025-02-14")};
    std::optional<ReportPeriod> picked;
    // The period of 1 – 14 Feb is not among the choices made for May, so it is added at the end,
    // as index 3, and selected.
    std::unique_ptr<QWidget> compare(accounting::comparePick(may, own, [&](const std::optional<ReportPeriod>& p) { picked = p; }));
    EXPECT_EQ(compare->objectName(), u"report-compare");
    EXPECT_EQ(choicesOf(compare.get()), (QStringList{u"No compare"_qs, u"Compare: Apr 2025"_qs,
                                                      u"Compare: 1 – 20 May 2024"_qs, u"Compare: 1 – 14 Feb 2025"_qs}));
    EXPECT_EQ(qobject_cast<QComboBox*>(compare.get())->currentIndex(), 3);
    // Qt sends activated for a user's choice only, not for an index set in code, so the test sends
    // the signal itself.
    emit qobject_cast<QComboBox*>(compare.get())->activated(1);
    EXPECT_EQ(picked, (ReportPeriod{QStringLiteral("2025-04-01"), QStringLiteral("2025-04-30")}));
    emit qobject_cast<QComboBox*>(compare.get())->activated(0);
    EXPECT_EQ(picked, std::nullopt);
}

TEST_F(ReportFilters, BranchesFollowWhoIsSignedIn) {
    StubAccountingSession session;
    session.setBranches({sampleBranch(kDowntown, "Downtown"), sampleBranch(kMaadi, "Maadi")});
    HumanCloudClient client("https://127.0.0.1:9");
    AccountingWorkspace workspace(session, AccountingHttp(client, sampleLogin(true)));
    // The scope is made once, before any of the sign-ins below. The cases change the session and
    // the workspace under it, so the helpers have to read both at the time of the call.
    const AccountingScope scope(workspace);
    struct Case {
        const char* name;
        bool owner;
        std::optional<std::string> chosen;
        QStringList offered;
        std::optional<std::string> opensOn;
    };
    // An owner is offered "All branches" and opens on it, stored as nullopt, unless the workspace
    // has a chosen branch. A clerk gets no such choice and opens on the first branch.
    const Case cases[] = {
        {"the owner", true, std::nullopt, {u"All branches"_qs, u"Downtown"_qs, u"Maadi"_qs}, std::nullopt},
        {"the owner with a chosen branch", true, kMaadi, {u"All branches"_qs, u"Downtown"_qs, u"Maadi"_qs}, kMaadi},
        {"a clerk of two branches", false, std::nullopt, {u"Downtown"_qs, u"Maadi"_qs}, kDowntown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.signIn(sampleLogin(c.owner), {"accounting"});
        workspace.setBranchId(c.chosen);
        // A start value that is neither nullopt nor a branch id shows whether the callback ran.
        std::optional<std::string> picked = "none";
        std::unique_ptr<QWidget> picker(accounting::branchPick(scope, accounting::defaultBranch(scope),
                                                               [&](const std::optional<std::string>& id) { picked = id; }));
        EXPECT_EQ(choicesOf(picker.get()), c.offered);
        EXPECT_EQ(accounting::defaultBranch(scope), c.opensOn);
        // The last choice is Maadi in each case, whether or not "All branches" shifts the indexes.
        emit qobject_cast<QComboBox*>(picker.get())->activated(c.offered.size() - 1);
        EXPECT_EQ(picked, kMaadi);
    }
    EXPECT_EQ(accounting::branchName(scope, std::nullopt), u"All branches");
    EXPECT_EQ(accounting::branchName(scope, kDowntown), u"Downtown");
    EXPECT_EQ(accounting::branchName(scope, "elsewhere"), u"One branch");

    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    // 15 January is not a day the list would offer by itself, so it is put in front and 20 May
    // follows.
    std::unique_ptr<QWidget> asOf(accounting::asOfPick(scope, QStringLiteral("2025-05-20"), QStringLiteral("2025-01-15"), {}));
    EXPECT_EQ(asOf->objectName(), u"report-as-of");
    const QStringList days = choicesOf(asOf.get());
    ASSERT_GE(days.size(), 2);
    EXPECT_EQ(days[0], u"في 15 يناير 2025");
    EXPECT_EQ(days[1], u"في 20 مايو 2025");
}

}  // namespace
}  // namespace tovera::test
