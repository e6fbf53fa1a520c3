/*
 * Checks the approvals page for paid returns, first through its static text functions on requests
 * built from JSON, then as a live page against a fake service. Most live tests queue requests with
 * ask(), let open() show the page and wait for its first read, press buttons by object name, and
 * wait with settled() before they read texts or chips. A request asked after open() needs a new
 * read of the lists to show up. The language lives in the shared ToveraLook instance, so a test
 * that switches it sets English again at its end.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "features/returns/return_approvals_page.h"
#include "features/returns/return_requests_fixture.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"

namespace tovera::test {
namespace {

using Page = ReturnApprovalsPage;

// Lays `members` over a minimal waiting request. A given key replaces the whole default value, so
// {"state", "APPROVED"} turns the same request into a decided one.
ReturnRequest requestOf(Json members) {
    Json request{{"id", "r-1"}, {"state", "WAITING"}};
    for (auto& [key, value] : members.items()) request[key] = value;
    return ReturnRequest::fromJson(request);
}

// Expected texts must hold the invisible direction marks, since the comparisons are exact. U+2066
// forces left-to-right, used here for codes such as "A-17"; U+2068 in fsi() takes the direction
// from the first strong character, used for names in either script; U+2069 closes both.
QString lri(const QString& text) { return QChar(0x2066) + text + QChar(0x2069); }
QString fsi(const QString& text) { return QChar(0x2068) + text + QChar(0x2069); }

TEST(ReturnApprovalsWordsTest, AnEntrySaysWhatItKnowsAndNamesWhatItLacks) {
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    const Json line{{"name", "Panadol"}, {"quantity", "2.500000"}, {"unit", "Box"}, {"batch", "B-7"}, {"expiry", "2027-03"}};
    const Json bare{{"name", "Gauze"}, {"quantity", "1"}};
    const ReturnRequest full = requestOf({{"order_number", "A-17"},
                                          {"branch_name", "Downtown"},
                                          {"quote", {{"grand_total", "1234.5000"}}},
                                          {"display", {{"lines", {line, bare}},
                                                       {"refunds", {{{"name", "Cash"}, {"amount", "10.5"}},
                                                                    {{"name", "Visa"}, {"amount", "2"}}}}}}});
    EXPECT_EQ(Page::title(full), lri("A-17") + " · " + fsi("Downtown"));
    // "1234.5000" gains a thousands separator and is cut to two decimals.
    EXPECT_EQ(Page::money(full.grandTotal()), "1,234.50");
    // The quantity loses its trailing zeros, "2.500000" to "2.5", and the month "2027-03" is
    // written out as "Mar 2027".
    EXPECT_EQ(Page::line(full.lines().at(0)), fsi("Panadol") + " · 2.5 " + fsi("Box") + " · batch " + lri("B-7") +
                                                  " · Mar 2027");
    // A missing unit simply drops out, while a missing batch or expiry is named, so the approver
    // sees that it is unknown.
    EXPECT_EQ(Page::line(full.lines().at(1)), fsi("Gauze") + " · 1 · no batch · No expiry");
    EXPECT_EQ(Page::refunds(full), "Refund to " + fsi("Cash") + " 10.50 · " + fsi("Visa") + " 2.00");

    // With a null order number, no branch, no quote and no refunds, each text falls back to its
    // own wording instead of an empty string.
    const ReturnRequest bareRequest = requestOf({{"display", {{"order_number", nullptr}}}});
    EXPECT_EQ(Page::title(bareRequest), "Paid order");
    EXPECT_EQ(Page::money(bareRequest.grandTotal()), "—");
    EXPECT_EQ(Page::refunds(bareRequest), "Refund in cash");

    struct Row {
        Json members;
        QString english;
        QString arabic;
    };
    // The name is trimmed, so " Amal " reads as "Amal" and a name of two spaces counts as none.
    // Name and reason are independent: a refusal may show either, both or neither.
    const std::vector<Row> rows = {
        {{{"state", "APPROVED"}, {"decided_by_name", " Amal "}}, "Approved by " + fsi("Amal"), "وافق عليه " + fsi("Amal")},
        {{{"state", "APPROVED"}, {"decided_by_name", "  "}}, "Approved", "تمت الموافقة"},
        {{{"state", "REFUSED"}, {"decided_by_name", "Amal"}, {"reason", "Opened"}},
         "Refused by " + fsi("Amal") + " · " + fsi("Opened"), "رفضه " + fsi("Amal") + " · " + fsi("Opened")},
        {{{"state", "REFUSED"}, {"reason", "Opened"}}, "Refused · " + fsi("Opened"), "مرفوض · " + fsi("Opened")},
        {{{"state", "REFUSED"}}, "Refused", "مرفوض"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.english.toStdString());
        EXPECT_EQ(Page::decision(requestOf(row.members)), row.english);
        // The words follow the language at the moment of the call. English must be back before the
        // next row, whose first check expects it.
        ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
        EXPECT_EQ(Page::decision(requestOf(row.members)), row.arabic);
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    }
}

class ReturnApprovalsPageTest : public ReturnRequestsFixture {
protected:
    void SetUp() override {
        ReturnRequestsFixture::SetUp();
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        requests_.nameBranch("Downtown");
        // Ignores the intent it is given, so the requests asked in these tests carry the same
        // quote, with a total of 30.5.
        requests_.quoteWith([](const Json&) { return paidReturnQuoteJson(); });
    }

    // The page in a window, once its first read ended.
    Page& open() {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        page_ = new Page(CloudReturnApprovals(client_, user()));
        layout->addWidget(page_);
        showAt(*window_, 1000, 760);
        settled();
        return *page_;
    }
    void settled() {
        // A timeout here ends this helper but not the test that called it, because an ASSERT
        // leaves just the function it stands in.
        ASSERT_TRUE(waitUntil([&] { return !page_->working(); }));
        settle();
    }
    // Every text the page shows now.
    QStringList texts() const {
        QStringList shown;
        for (const TextView* view : page_->findChildren<TextView*>()) {
            // Visibility is judged relative to the window, so a text inside a hidden ancestor is
            // left out even if it was never hidden itself.
            if (view->isVisibleTo(window_.get())) shown.push_back(view->text());
        }
        return shown;
    }
    // Compares whole texts, not parts: "1 waiting" does not match a view that reads "11 waiting".
    bool shows(const QString& text) const { return texts().contains(text); }
    // Inside a drawing the page replaced and hid; a new one may not be shown yet.
    bool discarded(const QWidget* widget) const {
        for (; widget != nullptr && widget != page_; widget = widget->parentWidget()) {
            // A child that was never shown also reports isHidden(). The explicit show/hide
            // attribute tells it apart from a drawing that was hidden on purpose, and the walk up
            // finds such a drawing around a nested widget.
            if (widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide)) return true;
        }
        return false;
    }
    // The widget under `key` in the page as drawn now, not in one that awaits its deletion.
    template <typename Widget = QAbstractButton>
    Widget* current(const QString& key) const {
        // Right after a redraw two widgets can carry the same key, the old one still waiting for
        // its deletion, so the first match may be stale. Finding none records a failure and gives
        // null, which click() and chip() check for.
        for (Widget* found : page_->findChildren<Widget*>(key)) {
            if (!discarded(found)) return found;
        }
        ADD_FAILURE() << "no " << key.toStdString();
        return nullptr;
    }
    void click(const QString& key) {
        QAbstractButton* button = current(key);
        ASSERT_NE(button, nullptr);
        // Qt ignores click() on a disabled button, so without this check the test would go on as
        // if the press had happened.
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        button->click();
    }
    TvFormDialog* refuseDialog() const {
        TvFormDialog* dialog = nullptr;
        // The lookup stores its result while it polls. After a timeout the dialog is still null,
        // which is why callers assert on it.
        waitUntil([&] { return (dialog = window_->findChild<TvFormDialog*>("return-refuse-dialog")) != nullptr; });
        return dialog;
    }
    // Refuses the request with `reason` typed into the dialog.
    void refuse(const std::string& id, const QString& reason) {
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("return-refuse-") + QString::fromStdString(id)));
        TvFormDialog* dialog = refuseDialog();
        ASSERT_NE(dialog, nullptr);
        keyed<QLineEdit>(*dialog, "return-refuse-reason")->setText(reason);
        // Counted before the press, so the wait below is for this refusal and not an earlier one:
        // with one refusal already sent, it waits for the second. Once the call has arrived,
        // settled() waits for the page to finish with the answer.
        const int sent = requests_.callsOf("refuse");
        keyed(*dialog, "return-refuse-confirm")->click();
        ASSERT_TRUE(waitUntil([&] { return requests_.callsOf("refuse") > sent; }));
        settled();
    }
    QString chip(const std::string& id) const {
        auto* found = current<StatusChip>(QStringLiteral("return-request-decision-") + QString::fromStdString(id));
        // An empty text makes the caller's comparison fail instead of dereferencing null.
        return found == nullptr ? QString() : found->label()->text();
    }

    std::unique_ptr<QWidget> window_;
    // Owned by window_, whose layout takes it as a child. Null until open() ran, so the helpers
    // that use it need open() first.
    Page* page_ = nullptr;
};

TEST_F(ReturnApprovalsPageTest, AnApprovedRequestMovesToTheDecidedListUnderTheApprover) {
    const std::string id = ask(1);
    Page& page = open();
    EXPECT_TRUE(shows("1 waiting"));
    EXPECT_TRUE(shows(lri("A-17") + " · " + fsi("Downtown")));
    EXPECT_TRUE(shows(fsi("30.50")));
    EXPECT_TRUE(shows("None yet."));
    EXPECT_EQ(current<TextView>(QString::fromStdString("return-request-refunds-" + id))->text(), "Refund in cash");

    click(QString::fromStdString("return-approve-" + id));
    // Checked before any event is processed: the press itself must put the page to work.
    EXPECT_TRUE(page.working());
    settled();
    EXPECT_TRUE(shows("0 waiting"));
    EXPECT_TRUE(shows("No return is waiting. Main asks here when a cashier prepares one."));
    EXPECT_EQ(chip(id), "Approved by " + fsi("Amal"));
    // The id travels in the path, so an approval sends an empty object.
    EXPECT_EQ(bodiesTo("/api/v1/pos/return-requests/" + id + "/approve"), std::vector<std::string>{"{}"});
    EXPECT_EQ(page.failureText(), std::nullopt);

    // Possible just because the first request is decided; the service refuses another ask while
    // one still waits.
    ask(2);
    click("returns-refresh");
    settled();
    // The held answer keeps the read open until releaseHeld(), which gives the test time to look
    // at the buttons while the page works.
    requests_.refuseNext("list", FakeAnswer::json(200, "[]").delivered(FakeAnswer::Delivery::held));
    click("returns-refresh");
    ASSERT_TRUE(waitUntil([&] { return cloud_.holding(); }));
    settle();
    EXPECT_FALSE(current("returns-refresh")->isEnabled()) << "no second call while one runs";
    EXPECT_FALSE(current(QString::fromStdString("return-approve-" + paidId(2)))->isEnabled());
    cloud_.releaseHeld();
    settled();
    EXPECT_TRUE(current("returns-refresh")->isEnabled());
}

TEST_F(ReturnApprovalsPageTest, ARefusalAsksForAnOptionalReasonAndKeepingItWaitingSendsNothing) {
    const std::string first = ask(1);
    Page& page = open();
    click(QString::fromStdString("return-refuse-" + first));
    TvFormDialog* dialog = refuseDialog();
    ASSERT_NE(dialog, nullptr);
    // The same limit as the service, which answers 400 to a reason of 501 characters.
    EXPECT_EQ(keyed<QLineEdit>(*dialog, "return-refuse-reason")->maxLength(), 500);
    EXPECT_EQ(dialog->cancelButton()->text(), "Keep it waiting");
    dialog->cancelButton()->click();
    // Waits until the dialog is really gone, or refuse() below could find the old one under the
    // same name.
    ASSERT_TRUE(waitUntil([&] { return window_->findChild<TvFormDialog*>("return-refuse-dialog") == nullptr; }));
    settle();
    EXPECT_FALSE(page.working());
    EXPECT_EQ(requests_.callsOf("refuse"), 0);

    // A reason of nothing but spaces counts as none: the chip shows no reason and the body sent is
    // "{}".
    ASSERT_NO_FATAL_FAILURE(refuse(first, "   "));
    EXPECT_EQ(chip(first), "Refused by " + fsi("Amal"));
    const std::string second = ask(2);
    current("returns-refresh")->click();
    settled();
    ASSERT_NO_FATAL_FAILURE(refuse(second, "  Box opened "));
    EXPECT_EQ(chip(second), "Refused by " + fsi("Amal") + " · " + fsi("Box opened"));
    const std::vector<std::string> sent = {bodiesTo("/api/v1/pos/return-requests/" + first + "/refuse").at(0),
                                           bodiesTo("/api/v1/pos/return-requests/" + second + "/refuse").at(0)};
    EXPECT_EQ(sent, (std::vector<std::string>{"{}", R"({"reason":"Box opened"})"}));
}

TEST_F(ReturnApprovalsPageTest, FailuresShowTheirTextOverWhatTheListsLastHeld) {
    const std::string taken = ask(1);
    Page& page = open();
    // Decides behind the page's back. The page still offers the approve button, so its call meets
    // a conflict, after which it reads the lists again and shows who decided.
    requests_.decide(taken, true, "u-2", "Other");
    click(QString::fromStdString("return-approve-" + taken));
    settled();
    EXPECT_TRUE(shows("This return was already decided. The list is up to date now."));
    EXPECT_EQ(chip(taken), "Approved by " + fsi("Other"));

    const std::string second = ask(2);
    current("returns-refresh")->click();
    settled();
    struct Row {
        const char* name;
        FakeAnswer answer;
    };
    // An error status and a 200 whose body is no request end in the same text. Both leave the
    // request waiting, so the second row can press the same button again.
    const std::vector<Row> rows = {
        {"a refusal", FakeAnswer::problem(500, "INTERNAL", "Broken")},
        {"an answer that is no request", FakeAnswer::json(200, "[]")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        requests_.refuseNext("approve", row.answer);
        click(QString::fromStdString("return-approve-" + second));
        settled();
        EXPECT_TRUE(shows("The decision was not saved. Try again."));
        EXPECT_TRUE(shows("1 waiting"));
    }

    requests_.refuseNext("list", FakeAnswer::problem(503, "UNAVAILABLE", "Down"));
    current("returns-refresh")->click();
    settled();
    EXPECT_TRUE(shows("Returns could not be read. Check the connection and try again."));
    EXPECT_TRUE(shows("1 waiting")) << "the lists keep what they held";
    EXPECT_EQ(chip(taken), "Approved by " + fsi("Other"));

    // The conflict on approval triggers a new read, and that read fails too. Its text wins over
    // "already decided", since the lists are not up to date.
    requests_.refuseNext("list", FakeAnswer::problem(503, "UNAVAILABLE", "Down"));
    requests_.refuseNext("approve", FakeAnswer::problem(409, "CONFLICT", "Decided"));
    click(QString::fromStdString("return-approve-" + second));
    settled();
    EXPECT_EQ(page.failureText()->en, "Returns could not be read. Check the connection and try again.")
        << "a failed re-read shows its own text";
}

TEST_F(ReturnApprovalsPageTest, BeforeTheFirstReadTheWaitingPanelHasNoCountAndAFailedReadShowsItsEmptyText) {
    // Scripted before open(), which starts the first read. With nothing read yet, "0 waiting"
    // would state a count the page does not know.
    requests_.refuseNext("list", FakeAnswer::problem(503, "UNAVAILABLE", "Down"));
    open();
    EXPECT_TRUE(shows("Returns could not be read. Check the connection and try again."));
    EXPECT_TRUE(shows("No return is waiting. Main asks here when a cashier prepares one."));
    EXPECT_FALSE(shows("0 waiting"));
}

TEST_F(ReturnApprovalsPageTest, TheHostBuildsAFreshPageForEverySignIn) {
    ReturnApprovalsHost host(*controller_);
    ASSERT_NE(host.approvals(), nullptr);
    // A QPointer turns null when its object is destroyed, which lets the test see the old page go.
    QPointer<ReturnApprovalsPage> first = host.approvals();
    ASSERT_TRUE(waitUntil([&] { return !first->working(); }));

    signIn(FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword);
    ASSERT_NE(host.approvals(), nullptr);
    EXPECT_NE(host.approvals(), first.data()) << "the same user signing in again gets a fresh page";
    // Deferred deletions wait for the event loop, so they are delivered by hand here before the
    // check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    ASSERT_TRUE(waitUntil([&] { return !host.approvals()->working(); }));

    // A staff account with "returns" gets a page as the owner does; after logout there is none.
    service_.addStaff("clerk", "clerk-password", {"returns"});
    signIn("clerk", "clerk-password");
    ASSERT_NE(host.approvals(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !host.approvals()->working(); }));

    runTask(controller_->logout());
    EXPECT_EQ(host.approvals(), nullptr);
}

TEST_F(ReturnApprovalsPageTest, ImagesOfWaitingAndDecidedRequests) {
    const std::string refused = ask(1, Json{{"order_number", nullptr}, {"lines", display().at("lines")}});
    // Decided before the next ask, so that the service accepts it.
    requests_.decide(refused, false, "u-2", "Mona", "The box was opened and half used");
    const std::string approved = ask(2);
    requests_.decide(approved, true, "u-2", "Mona");
    Json split = display("B-204");
    split["lines"].push_back(Json{{"name", "بانادول إكسترا"}, {"quantity", "1"}, {"unit", "علبة"}, {"batch", nullptr},
                                  {"expiry", nullptr}});
    // The two refunds add up to the quoted total: 20 + 10.5 = 30.5.
    split["refunds"] = Json::array({Json{{"name", "Cash"}, {"amount", "20"}}, Json{{"name", "Account"}, {"amount", "10.5"}}});
    ask(3, split);
    Page page(CloudReturnApprovals(client_, user()));
    ASSERT_TRUE(waitUntil([&] { return !page.working(); }));
    ASSERT_EQ(page.waitingRequests()->size(), 1u);
    ASSERT_EQ(page.decidedRequests()->size(), 2u);
    // Two languages, two themes and two widths make eight drawings of one page, which is read once
    // and redrawn as the look changes.
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            ToveraLook::instance().apply(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")), dark);
            for (const auto& [width, form] : {std::pair{420, "narrow"}, std::pair{1000, "wide"}}) {
                SCOPED_TRACE(std::string(form) + (arabic ? " ar" : " en") + (dark ? " dark" : " light"));
                showAt(page, width, 1000);
                settle();
                expectButtonLabelsFit(page);
                expectTextsWhole(page);
                EXPECT_TRUE(saveScreenImage(&page, QStringLiteral("return_approvals"), QString::fromLatin1(form)));
            }
        }
    }
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

}  // namespace
}  // namespace tovera::test
