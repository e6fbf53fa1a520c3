/*
 * Drives the suppliers page through its widgets and checks both what it shows and which reads it
 * made. The fixture seeds the fake server before each test; a test then changes the seed if it
 * needs to, signs in, opens the page and looks widgets up by object name. The page combines three
 * reads: the ageing gives the sums owed, the bills due give the dates and holds, and the supplier
 * list gives the terms. Which of these an account may read, and which branch is chosen, changes
 * the rows, the chips and the buttons. Seeding and refusals have to come before the page is
 * opened, as the page reads on opening.
 */
#include "features/accounting/suppliers/supplier_lists_fixture.h"
#include "protocol/core/business_days.h"

namespace tovera::test {
namespace {

class SuppliersScreenTest : public SupplierListsFixture {
protected:
    void SetUp() override {
        SupplierListsFixture::SetUp();
        seedOwed();
    }
    // Sign in first. A failed assertion in here returns from this helper alone, so the calling
    // test goes on and may report further failures.
    void openSuppliers() {
        open(QStringLiteral("/accounting/suppliers"));
        ASSERT_TRUE(waitFor(QStringLiteral("suppliers-list")));
    }
    // The terms line and the due line of a supplier's row.
    QStringList linesOf(const std::string& id) const { return textsIn(QStringLiteral("supplier-bills-") + QString::fromStdString(id)); }
    QString chipOf(const std::string& id) const { return chipText(QStringLiteral("supplier-chip-") + QString::fromStdString(id)); }
    // The paths of the reads the page made, in order.
    std::vector<std::string> readsInOrder() const {
        // Keeps the three reads that build the page and drops the rest, such as those of the
        // sign-in. Each is cut to its last path segment: a path ending in "/reports/bills-due" is
        // kept as "bills-due".
        std::vector<std::string> paths;
        for (const RecordedRequest& request : cloud_.requests()) {
            const std::string path = request.path();
            if (path.ends_with("/reports/aged-payables") || path.ends_with("/reports/bills-due") || path == FakeAccountingSupplierLists::kSuppliers) {
                paths.push_back(path.substr(path.rfind('/') + 1));
            }
        }
        return paths;
    }
};

// The order matters because the bills-due window ends thirty days after the day of the ageing: a
// window through 30 July belongs to an ageing of 30 June. The two reads therefore cannot be
// swapped or started together.
TEST_F(SuppliersScreenTest, ReadsTheAgeingThenTheBillsDueThroughThirtyDaysThenTheSuppliers) {
    signInOwner();
    openSuppliers();
    EXPECT_EQ(readsInOrder(), (std::vector<std::string>{"aged-payables", "bills-due", "suppliers"}));
    EXPECT_EQ(lastQuery("/reports/aged-payables"), "");
    EXPECT_EQ(lastQuery("/reports/bills-due"), "pageSize=200&through=2026-07-30");
    EXPECT_EQ(figureOf(QStringLiteral("suppliers-we-owe")), u"EGP\u00A0735.00");
    EXPECT_EQ(figureOf(QStringLiteral("suppliers-overdue")), u"EGP\u00A0420.00");
    // The week from the bills-due report's today: the held bill of 2 Jul and Delta's of 6 Jul.
    EXPECT_EQ(figureOf(QStringLiteral("suppliers-week")), u"EGP\u00A0120.00");
    EXPECT_EQ(figureOf(QStringLiteral("suppliers-credits")), u"EGP\u00A060.00");
    EXPECT_TRUE(textsIn(QStringLiteral("suppliers-list")).contains(u"4 suppliers we owe"));
}

TEST_F(SuppliersScreenTest, EachRowTellsItsTermsWhatIsDueAndWhetherItIsLate) {
    signInOwner();
    openSuppliers();
    struct Case {
        const char* supplier;
        QStringList lines;
        QString chip;
    };
    // The chip counts late bills when the due list holds some ("1 overdue"), and drops the number
    // when the ageing alone says the supplier is late. kCairo and sup-aswan both lack payment
    // days, yet just kCairo gets the "No due date" chip, so missing terms do not decide it alone.
    // The hold reason stands between U+2068 and U+2069, which isolate its text direction from the
    // rest of the line.
    const std::vector<Case> cases{
        {kNile, {QStringLiteral("terms 30 days"), QStringLiteral("1 past due, on hold (\u2068Wrong prices\u2069) · oldest due 10 Jun")}, QStringLiteral("1 overdue")},
        // Overdue in the ageing, with no late bill among the 200 due bills.
        {kDelta, {QStringLiteral("services · terms 45 days"), QStringLiteral("next due 6 Jul")}, QStringLiteral("overdue")},
        {kCairo, {QStringLiteral("no payment days"), QStringLiteral("no due date: never overdue")}, QStringLiteral("No due date")},
        {"sup-aswan", {QStringLiteral("no payment days"), QStringLiteral("nothing due in the next 30 days")}, QStringLiteral("Nothing overdue")},
    };
    for (const Case& row : cases) {
        // Names the supplier in failure output, as the checks below would otherwise look alike for
        // each row.
        SCOPED_TRACE(row.supplier);
        EXPECT_EQ(linesOf(row.supplier), row.lines);
        EXPECT_EQ(chipOf(row.supplier), row.chip);
    }
    tapRow(QStringLiteral("supplier-row-sup-nile"));
    EXPECT_EQ(router_->location(), u"/accounting/suppliers/s/sup-nile");
}

TEST_F(SuppliersScreenTest, AnAgeingWithoutItsDayReadsTheBillsDueFromToday) {
    setAged("", {agedRow(kNile, "Nile Pharma", {{"notDue", "10.0000"}, {"total", "10.0000"}})}, agedRow("", "", {{"total", "10.0000"}}));
    // With a report day of 1 July the week ends on 7 July: b1 falls on that last day and counts
    // its 10.00, while b2, due on 8 July, leaves its 5.00 out.
    setDue("2026-07-01", {dueBill("b1", kNile, "2026-07-07", "10.0000"), dueBill("b2", kNile, "2026-07-08", "5.0000")});
    signInOwner();
    openSuppliers();
    // The window is counted from todayIso(), not from the day in the bills-due answer, which is
    // unknown until that read has come back.
    EXPECT_EQ(lastQuery("/reports/bills-due"), "pageSize=200&through=" + plusDays(todayIso(), 30));
    // The week runs from the report's today through the sixth day after it.
    EXPECT_EQ(figureOf(QStringLiteral("suppliers-week")), u"EGP\u00A010.00");
    QStringList tileTexts;
    // The object name sits on the figure itself, so the tile's other texts are reached through its
    // parent. They are joined into the failure message to show what the tile did say.
    for (const TextView* text : find(QStringLiteral("suppliers-week"))->parentWidget()->findChildren<TextView*>()) tileTexts << text->text();
    EXPECT_TRUE(tileTexts.contains(u"Due 1 Jul – 7 Jul · 1 bill")) << tileTexts.join(u" | ").toStdString();
}

TEST_F(SuppliersScreenTest, SearchFiltersTheLoadedRowsWithoutReadingAgain) {
    signInOwner();
    openSuppliers();
    // Counted after the page has loaded, so that a later difference could come only from the
    // search.
    const std::size_t reads = cloud_.requests().size();
    // Upper case on purpose: the match ignores case.
    type(QStringLiteral("suppliers-search"), QStringLiteral("NILE"));
    EXPECT_TRUE(textsIn(QStringLiteral("suppliers-list")).contains(u"1 supplier we owe"));
    EXPECT_TRUE(shows(QStringLiteral("supplier-row-sup-nile")));
    EXPECT_FALSE(shows(QStringLiteral("supplier-row-sup-delta")));
    type(QStringLiteral("suppliers-search"), QStringLiteral("zzz"));
    // What the list holds is said: a supplier owed nothing is no match of it.
    EXPECT_TRUE(textsIn(QStringLiteral("suppliers-list")).contains(u"0 suppliers we owe"));
    EXPECT_TRUE(textsIn(QStringLiteral("suppliers-list"))
                    .contains(u"None of the suppliers we owe matches this search. Suppliers owed nothing are not listed here."));
    // Asserted because the lines below dereference the widget found under this name.
    ASSERT_TRUE(shows(QStringLiteral("suppliers-none")));
    // The words stand in from the card's edges.
    QWidget* list = find(QStringLiteral("suppliers-list"));
    // The geometry is mapped into the list's own coordinates; otherwise the margins would be
    // measured from whichever widget holds the words.
    const QRect none(find(QStringLiteral("suppliers-none"))->mapTo(list, QPoint()), find(QStringLiteral("suppliers-none"))->size());
    EXPECT_GE(none.left(), 24);
    EXPECT_LE(none.right(), list->width() - 24);
    EXPECT_LE(none.bottom(), list->height() - 24);
    // The figures stay those of the whole report.
    EXPECT_EQ(figureOf(QStringLiteral("suppliers-we-owe")), u"EGP\u00A0735.00");
    EXPECT_EQ(cloud_.requests().size(), reads);
}

// This account has neither the supplier list nor the right to post. The page still opens: the
// missing list costs it the terms line alone, and the missing right disables both buttons and
// shows the note saying so.
TEST_F(SuppliersScreenTest, AnAccountRefusedTheSupplierListSeesNoTermsAndCannotPost) {
    signInStaff({"accounting"});
    openSuppliers();
    for (const char* supplier : {kNile, kCairo}) {
        // Asserted so that front() is not called on an empty list.
        ASSERT_EQ(linesOf(supplier).size(), 2);
        EXPECT_EQ(linesOf(supplier).front(), u"Terms need the Suppliers section");
    }
    // Without terms no supplier is known to lack payment days.
    EXPECT_EQ(chipOf(kCairo), u"Nothing overdue");
    EXPECT_FALSE(enabled(QStringLiteral("suppliers-new-bill")));
    EXPECT_FALSE(enabled(QStringLiteral("suppliers-record-payment")));
    EXPECT_TRUE(shows(QStringLiteral("accounting-needs-post")));
}

TEST_F(SuppliersScreenTest, ABranchReadsTheAgeingOfThatBranchOnlyAndTheBillsDueOfAll) {
    signInOwner();
    openSuppliers();
    auto* branch = find<QComboBox>(QStringLiteral("suppliers-branch"));
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(branch->itemText(0), u"All branches");
    EXPECT_EQ(branch->currentIndex(), 0);
    // Entry 0 is "All branches", so entry 1 picked below is the service's first branch.
    const std::string first = humans_.branches().front().id;
    pick(QStringLiteral("suppliers-branch"), 1);
    // Waiting for the second ageing request comes first: the busy line may not be up yet right
    // after the pick, and its absence alone would then prove nothing.
    ASSERT_TRUE(waitUntil([this] { return accounting_.requestsTo("/reports/aged-payables").size() == 2; }));
    // The old list stays shown under the busy line until the branch's whole read has ended.
    ASSERT_TRUE(waitUntil([this] { return !shows(QStringLiteral("busy-bar")); }));
    ASSERT_TRUE(waitFor(QStringLiteral("suppliers-list")));
    EXPECT_EQ(accounting_.requestsTo("/reports/bills-due").size(), 2U);
    EXPECT_EQ(lastQuery("/reports/aged-payables"), "branchId=" + first);
    EXPECT_EQ(lastQuery("/reports/bills-due"), "pageSize=200&through=2026-07-30");
    // The box is looked up again, so the check does not depend on the earlier widget having
    // outlived the reload.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("suppliers-branch"))->currentIndex(), 1);
}

TEST_F(SuppliersScreenTest, StaffOfSomeBranchesStartOnNoChoiceAndReadEveryBranchTheyHold) {
    signInStaff({"accounting", "accounting_post", "suppliers"});
    openSuppliers();
    auto* branch = find<QComboBox>(QStringLiteral("suppliers-branch"));
    ASSERT_NE(branch, nullptr);
    // findText() gives -1 when no entry matches, and a currentIndex() of -1 means nothing is
    // chosen. The ageing is then asked for without a branchId, so no single branch is picked on
    // the account's behalf.
    EXPECT_EQ(branch->findText(QStringLiteral("All branches")), -1);
    EXPECT_EQ(branch->currentIndex(), -1);
    EXPECT_EQ(lastQuery("/reports/aged-payables"), "");
    EXPECT_TRUE(enabled(QStringLiteral("suppliers-record-payment")));
    EXPECT_FALSE(shows(QStringLiteral("accounting-needs-post")));
}

TEST_F(SuppliersScreenTest, AFailedReadShowsTheFailureInPlaceOfThePageAndTriesAgain) {
    // Refuses one request, so the first load fails and the retry gets through. It is set before
    // the page opens, since the read starts then.
    accounting_.refuseNext("/reports/bills-due", 500, "INTERNAL_SERVER_ERROR");
    signInOwner();
    // Opened directly because openSuppliers() waits for the list, which does not appear after a
    // failed read.
    open(QStringLiteral("/accounting/suppliers"));
    ASSERT_TRUE(waitFor(QStringLiteral("accounting-retry")));
    EXPECT_FALSE(shows(QStringLiteral("suppliers-search")));
    EXPECT_TRUE(shows(QStringLiteral("supplier-tab-0")));
    click(QStringLiteral("accounting-retry"));
    ASSERT_TRUE(waitFor(QStringLiteral("suppliers-list")));
}

TEST_F(SuppliersScreenTest, APhoneListsCardsAndLeavesOutTheWeekAndTheCredits) {
    signInOwner();
    open(QStringLiteral("/accounting"));
    // The window is narrowed before the suppliers page is opened, so the page is loaded at phone
    // width. The test waits for a row here instead of using openSuppliers().
    narrow();
    open(QStringLiteral("/accounting/suppliers"));
    ASSERT_TRUE(waitFor(QStringLiteral("supplier-row-sup-nile")));
    // The type is part of the check: the same object name is used for the row on a wide window,
    // and the lookup succeeds here only if it belongs to a ListItemCard.
    EXPECT_NE(find<ListItemCard>(QStringLiteral("supplier-row-sup-nile")), nullptr);
    EXPECT_TRUE(shows(QStringLiteral("suppliers-we-owe")));
    EXPECT_FALSE(shows(QStringLiteral("suppliers-week")));
    EXPECT_FALSE(shows(QStringLiteral("suppliers-credits")));
    EXPECT_FALSE(shows(QStringLiteral("suppliers-aged")));
}

}  // namespace
}  // namespace tovera::test
