/*
 * Works through the monthly expenses page: adding a template, changing, pausing and ending it, and
 * viewing it without the right to post. Templates are placed in the service before the page opens,
 * or typed into the form. After a click the tests wait for the service's state and then for the
 * redrawn page, and compare the body that was sent.
 */
#include <QApplication>

#include "features/accounting/expenses/expense_fixture.h"
#include "protocol/core/wire_json.h"
#include "ui/controls/tv_dialogs.h"

namespace tovera::test {
namespace {

class MonthlyExpenses : public ExpenseFixture {
protected:
    void openMonthly() {
        open(QStringLiteral("/accounting/expenses/monthly"));
        ASSERT_TRUE(waitFor(QStringLiteral("monthly-list")));
    }
    // A label that is not offered gives -1, and the check stops here with the key and label before
    // pick is given a bad index.
    void choose(const QString& key, const QString& label) {
        const int at = choiceOf(key, label);
        ASSERT_GE(at, 0) << key.toStdString() << " " << label.toStdString();
        pick(key, at);
    }
    // The given members replace the defaults by key, so {"dayOfMonth", 21} takes the place of 5. A
    // nested object such as the category is replaced whole, not merged.
    std::string rentTemplate(Json members = Json::object()) {
        Json stored = {{"name", "Rent"}, {"branchId", firstBranch()}, {"dayOfMonth", 5},
                       {"category", {{"id", "cat-rent"}, {"name", "Rent"}, {"accountCode", "5110"}}},
                       {"amountNet", "1500.0000"}, {"total", "1500.0000"}, {"paidFrom", "PAY_LATER"},
                       {"supplier", {{"id", supplierId_}, {"name", "Nile Pharma"}}}};
        for (auto& [key, value] : members.items()) stored[key] = value;
        return expenses_.addTemplate(stored);
    }
    // The body of the last change sent to the path.
    std::string lastBody(const std::string& path) const {
        const std::vector<RecordedRequest> sent = accounting_.requestsTo(path);
        // Searches from the newest request back and passes over reads, because the list is read
        // again from the same path after a change.
        for (auto request = sent.rbegin(); request != sent.rend(); ++request) {
            if (request->method != "GET") return request->body;
        }
        return {};
    }
};

TEST_F(MonthlyExpenses, AnAddedTemplateIsReadAgainAndOpensSelected) {
    signInOwner();
    openMonthly();
    // Compares the first sentence and the space after it, 24 characters in all, and leaves the
    // rest of the hint open.
    EXPECT_EQ(textOf(QStringLiteral("monthly-none")).left(24), u"No monthly expense yet. ");
    click(QStringLiteral("monthly-new"));
    ASSERT_TRUE(waitFor(QStringLiteral("monthly-name")));
    type(QStringLiteral("monthly-name"), QStringLiteral("  Internet "));
    choose(QStringLiteral("monthly-category"), QStringLiteral("Electricity"));
    // A thousands comma is not accepted: the save button stays off and the page says the form is
    // not ready, until 1500 is typed without it.
    type(QStringLiteral("monthly-amount"), QStringLiteral("1,500"));
    choose(QStringLiteral("monthly-day"), QStringLiteral("28"));
    choose(QStringLiteral("monthly-paid-from"), QStringLiteral("National Bank"));
    EXPECT_FALSE(enabled(QStringLiteral("monthly-save")));
    EXPECT_TRUE(shows(QStringLiteral("monthly-not-ready")));
    type(QStringLiteral("monthly-amount"), QStringLiteral("1500"));
    ASSERT_TRUE(enabled(QStringLiteral("monthly-save")));
    // The choice ends at 28, the last day that every month has, February included.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("monthly-day"))->count(), 28);
    click(QStringLiteral("monthly-save"));
    // The row comes from the list read after the save, and the pause button shows that the new
    // template has been opened from it.
    ASSERT_TRUE(waitFor(QStringLiteral("monthly-row-tpl-1")));
    ASSERT_TRUE(waitFor(QStringLiteral("monthly-pause")));
    // The name goes out trimmed and 1500 becomes "1500.00". No supplierId is sent, since this
    // template never had a supplier.
    EXPECT_EQ(lastBody("/expense-templates"),
              WireJson::javascript(Json{{"name", "Internet"}, {"dayOfMonth", 28}, {"branchId", firstBranch()}, {"categoryId", "cat-power"},
                                        {"amountNet", "1500.00"}, {"paidFrom", "MONEY_ACCOUNT"}, {"moneyAccountId", "bank-1"}}));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("monthly-name"))->text(), u"Internet");
    EXPECT_EQ(textOf(QStringLiteral("monthly-title")), u"Monthly expenses");
}

TEST_F(MonthlyExpenses, AChangeClearsWhatNoLongerAppliesAndPauseResumesTheTemplate) {
    signInOwner();
    const std::string id = rentTemplate();
    openMonthly();
    tapRow(QStringLiteral("monthly-row-") + QString::fromStdString(id));
    ASSERT_TRUE(waitFor(QStringLiteral("monthly-save")));
    EXPECT_TRUE(shows(QStringLiteral("monthly-supplier")));
    // The stored "1500.0000" is put in the field with two decimals and no comma, a form the field
    // itself accepts.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("monthly-amount"))->text(), u"1500.00");
    choose(QStringLiteral("monthly-paid-from"), QString::fromStdString(humans_.branches().front().name + " drawer"));
    EXPECT_FALSE(shows(QStringLiteral("monthly-supplier")));
    click(QStringLiteral("monthly-save"));
    ASSERT_TRUE(waitUntil([this] { return expenses_.templates().front().value("paidFrom", "") == "MONEY_ACCOUNT"; }));
    // The supplier belonged to paying later. With a drawer chosen it is sent as an explicit null,
    // not left out, so the stored one is cleared.
    EXPECT_EQ(lastBody("/expense-templates/" + id),
              WireJson::javascript(Json{{"name", "Rent"}, {"dayOfMonth", 5}, {"branchId", firstBranch()}, {"categoryId", "cat-rent"},
                                        {"amountNet", "1500.00"}, {"paidFrom", "MONEY_ACCOUNT"}, {"moneyAccountId", "drawer-" + firstBranch()},
                                        {"supplierId", nullptr}}));
    ASSERT_TRUE(waitFor(QStringLiteral("monthly-pause")));
    click(QStringLiteral("monthly-pause"));
    ASSERT_TRUE(waitUntil([this] { return expenses_.templates().front().value("status", "") == "PAUSED"; }));
    // The button is looked up afresh on each try and tested for null first, because it may be
    // missing while the page is redrawn. Its key stays the same when its text turns to Resume.
    ASSERT_TRUE(waitUntil([this] { return find<QAbstractButton>(QStringLiteral("monthly-pause")) &&
                                          find<QAbstractButton>(QStringLiteral("monthly-pause"))->text() == u"Resume"; }));
    // Pausing sends the status alone, without the fields of the form.
    EXPECT_EQ(lastBody("/expense-templates/" + id), R"({"status":"PAUSED"})");
    click(QStringLiteral("monthly-pause"));
    ASSERT_TRUE(waitUntil([this] { return expenses_.templates().front().value("status", "") == "ACTIVE"; }));
    ASSERT_TRUE(waitUntil([this] { return find<QAbstractButton>(QStringLiteral("monthly-pause")) &&
                                          find<QAbstractButton>(QStringLiteral("monthly-pause"))->text() == u"Pause"; }));
}

TEST_F(MonthlyExpenses, EndingAsksFirstAndAnEndedTemplateIsReadOnly) {
    signInOwner();
    const std::string id = rentTemplate();
    openMonthly();
    tapRow(QStringLiteral("monthly-row-") + QString::fromStdString(id));
    ASSERT_TRUE(waitFor(QStringLiteral("monthly-end")));
    click(QStringLiteral("monthly-end"));
    // The confirmation is a modal window of its own, so it is found through the application and
    // not among the page's widgets. The cast passes over a modal widget of another type.
    ASSERT_TRUE(waitUntil([] { return qobject_cast<TvConfirmDialog*>(QApplication::activeModalWidget()) != nullptr; }));
    auto* confirm = qobject_cast<TvConfirmDialog*>(QApplication::activeModalWidget());
    EXPECT_EQ(confirm->findChild<QAbstractButton*>(QStringLiteral("monthly-end-confirm"))->text(), u"End it");
    confirm->confirmButton()->click();
    ASSERT_TRUE(waitUntil([this] { return expenses_.templates().front().value("status", "") == "ENDED"; }));
    ASSERT_TRUE(waitFor(QStringLiteral("monthly-ended")));
    // After ending, the buttons for saving and ending are gone, while the name and category fields
    // are switched off.
    EXPECT_FALSE(shows(QStringLiteral("monthly-save")));
    EXPECT_FALSE(shows(QStringLiteral("monthly-end")));
    EXPECT_FALSE(enabled(QStringLiteral("monthly-name")));
    EXPECT_FALSE(enabled(QStringLiteral("monthly-category")));
}

TEST_F(MonthlyExpenses, WithoutThePostRightRowsOpenReadOnly) {
    // The template goes straight into the service, as this user could not add one on the page.
    const std::string id = rentTemplate({{"dayOfMonth", 21}});
    signInStaff({"accounting"});
    openMonthly();
    EXPECT_FALSE(enabled(QStringLiteral("monthly-new")));
    EXPECT_TRUE(shows(QStringLiteral("monthly-hint")));
    tapRow(QStringLiteral("monthly-row-") + QString::fromStdString(id));
    ASSERT_TRUE(waitFor(QStringLiteral("monthly-name")));
    EXPECT_FALSE(shows(QStringLiteral("monthly-hint")));
    EXPECT_FALSE(enabled(QStringLiteral("monthly-name")));
    EXPECT_FALSE(enabled(QStringLiteral("monthly-save")));
    EXPECT_FALSE(enabled(QStringLiteral("monthly-pause")));
    // The single request is the read of the list: opening a row filled the form without another
    // one to this path.
    EXPECT_EQ(accounting_.requestsTo("/expense-templates").size(), 1u);
}

}  // namespace
}  // namespace tovera::test
