#include <QComboBox>

#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "app/main_sale_window_fixture.h"
#include "features/orders/orders_words.h"
#include "features/printing/code128.h"
#include "main_runtime/returns/paid_return_quote.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/runtime/main_services.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/exact_values.h"
#include "support/fake_human_service.h"
#include "support/fake_return_requests.h"
#include "support/fake_return_service.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

const std::string kOwner = countedId(0x4, 1);

UtcDateTime computerNow() {
    return UtcDateTime{std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch())};
}

// The installed pharmacy in its real window sells an order for cash at the
// counter, then takes a box of it back on the return page the way a
// pharmacist does: the cloud prices and authorizes the return, routine sync
// uploads it and the service's echo marks it synced.
class MainPaidReturnEndToEndTest : public MainFirstSaleEndToEndTest {
protected:
    void SetUp() override {
        MainFirstSaleEndToEndTest::SetUp();
        branch_.echoWith([this](const OperationEnvelope& envelope) { return returns_.changes(envelope); });
    }

    // The branch's paid returns, done on the Main or sent for approval, recorded under the owner.
    void returnsNeedApproval(bool need) {
        Json display = pharmacyDisplay();
        display["paid_returns"] = Json{{"need_approval", need}, {"owner_user_id", kOwner}};
        products_.display(std::move(display));
        requests_.needApproval(need);
    }

    // Sells two boxes for cash at the counter and closes the order; its number.
    QString closedCashSaleOfTwoBoxes() {
        [&] {
            ASSERT_NO_FATAL_FAILURE(approvedOrderOfBoxes(2));
            ASSERT_NO_FATAL_FAILURE(payInCash());
            ASSERT_TRUE(waitUntil([this] {
                const CounterView* view = counterScreen()->state().view();
                return view != nullptr && view->order && view->order->status() == OrderState::closed;
            })) << "the order was not closed";
            // The paid panel re-reads once routine sync stores the sale's upload; the page is left after that.
            ASSERT_TRUE(waitUntil([this] {
                return shown(QStringLiteral("receipt-sync-applied")) || shown(QStringLiteral("receipt-sync-incorporated"));
            })) << "the sale was not uploaded";
            counterSettles();
        }();
        if (::testing::Test::HasFatalFailure()) return {};
        return orderNumberOf(*counterScreen()->state().view()->order).value_or(QString());
    }

    // Picks `text` in the select with this key with the arrow keys, as a person does; the page
    // is rebuilt on each pick, so the select is found again after every key.
    void choose(const QString& key, const QString& text) {
        for (int step = 0; step < 20; ++step) {
            auto* box = visible<QComboBox>(key);
            ASSERT_NE(box, nullptr) << key.toStdString();
            const int wanted = box->findText(text);
            ASSERT_GE(wanted, 0) << text.toStdString() << " is not in " << key.toStdString();
            const int at = box->currentIndex();
            if (at == wanted) return;
            const int next = at < wanted ? at + 1 : at - 1;
            box->setFocus();
            QTest::keyClick(box, at < wanted ? Qt::Key_Down : Qt::Key_Up);
            ASSERT_TRUE(waitUntil([&] {
                auto* shownBox = visible<QComboBox>(key);
                return shownBox != nullptr && shownBox->currentIndex() == next;
            })) << key.toStdString() << " did not move to " << next;
        }
        FAIL() << key.toStdString() << " never showed " << text.toStdString();
    }

    // Opens the return page, scans the receipt and picks one box of the sale's line and lot,
    // unopened, back because it was the wrong medicine.
    void draftOneBoxBack(const QString& orderNumber) {
        app_->router().go(QStringLiteral("/main/returns"));
        ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("return-order")); })) << "the return page did not load";
        ASSERT_FALSE(shown(QStringLiteral("return-blocked"))) << textOf(QStringLiteral("return-blocked")).toStdString();
        wedgeScan(receiptCode(orderNumber));
        ASSERT_TRUE(waitUntil([&] {
            auto* order = visible<QComboBox>(QStringLiteral("return-order"));
            return order != nullptr && order->currentText().contains(orderNumber);
        })) << "the scan did not open " << orderNumber.toStdString();
        EXPECT_FALSE(shown(QStringLiteral("return-scan-missing")));

        auto* line = visible<QComboBox>(QStringLiteral("return-line"));
        auto* lot = visible<QComboBox>(QStringLiteral("return-allocation"));
        ASSERT_TRUE(line != nullptr && lot != nullptr);
        ASSERT_EQ(line->count(), 1);
        ASSERT_GE(lot->count(), 1);
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("return-line"), line->itemText(0)));
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("return-allocation"), lot->itemText(0)));
        ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("return-quantity"), QStringLiteral("1")));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("return-add-portion")));
        ASSERT_TRUE(waitUntil([this] { return !keysMatching(QStringLiteral("return-remove-.+")).isEmpty(); }))
            << "the portion was not added";
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("return-reason"), QStringLiteral("Wrong medicine")));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("return-pack-SEALED")));
        ASSERT_TRUE(waitUntil([this] {
            auto* sealed = visible<QAbstractButton>(QStringLiteral("return-pack-SEALED"));
            return sealed != nullptr && sealed->isChecked();
        })) << "the pack was not chosen";
    }

    // The Main signs in, sells two boxes for cash and closes the order, the fake prices returns of it,
    // and the return page drafts one box back; `lot_` and `before_` name the sale's lot and its quantity then.
    void sellThenDraftOneBoxBack() {
        startApp();
        ASSERT_NO_FATAL_FAILURE(signInAndInstall());
        const QString number = closedCashSaleOfTwoBoxes();
        ASSERT_FALSE(number.isEmpty()) << "the closed order has no number";
        const std::string sold = orderId();
        returns_.quoteWith([sale = runTask(runtime().services().returnSales().loadOrder(sold))](const Json& asked) {
            return paidQuote(asked, sale);
        });
        lot_ = firstLot(sold);
        before_ = lotQuantity(lot_);
        ASSERT_NO_FATAL_FAILURE(draftOneBoxBack(number));
    }

    // The sale's first lot and how much of it the Main holds now.
    std::string firstLot(const std::string& orderId) {
        return runTask(runtime().services().returnSales().loadOrder(orderId)).data().at("allocations").at(0).at("inventory_lot_id");
    }
    std::string lotQuantity(const std::string& lot) {
        return runTask(runtime().services().storage().workingQuantity(lot)).toWire();
    }
    MainRuntime& runtime() const { return *main().runtime(); }
    std::string orderId() const { return *counterScreen()->state().view()->order->orderId(); }

    // The confirmation box of the one-step recording is answered "Record return".
    void confirmRecording() {
        ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("return-confirm-record")); })) << "no confirmation";
        EXPECT_TRUE(textOf(QStringLiteral("return-confirm-refund")).contains(QStringLiteral("Hand back")))
            << textOf(QStringLiteral("return-confirm-refund")).toStdString();
        click(QStringLiteral("return-confirm-record"));
    }

    // Recorded on the Main with its box back, then uploaded by routine sync and marked synced by the echo.
    void recordedThenSynced(const std::string& lot, const std::string& before) {
        ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("return-state-COMMITTED_PENDING_UPLOAD")) ||
                                              shown(QStringLiteral("return-state-APPLIED")); }))
            << textOf(QStringLiteral("return-refund-panel")).toStdString();
        EXPECT_EQ(compareDecimals(lotQuantity(lot), before), 1) << "the returned box is not back in its lot";
        EXPECT_TRUE(shown(QStringLiteral("return-recorded")));
        ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("return-state-APPLIED")); }))
            << "the return was not synced: " << textOf(QStringLiteral("return-refund-panel")).toStdString();
        EXPECT_TRUE(textOf(QStringLiteral("return-state-APPLIED")).contains(QStringLiteral("Done · synced")));
        // The start confirms the authorization it was given, under the same request id.
        EXPECT_EQ(authorizationRequests().size(), 1u) << "the start asked under another authorization";
    }

    // The authorization request ids the Main sent.
    std::set<std::string> authorizationRequests() const {
        std::set<std::string> ids;
        for (const RecordedRequest& request : cloud_.requests()) {
            if (request.method == "POST" && request.path().ends_with("/authorize")) {
                ids.insert(Json::parse(request.body).at("authorization_request_id").get<std::string>());
            }
        }
        return ids;
    }

    FakeReturnService returns_{cloud_, scope_, FakeMainLogin::kToken, login_.sessionId(), computerNow};
    FakeHumanService users_{cloud_};
    FakeReturnRequests requests_{cloud_, users_, scope_, FakeMainLogin::kToken, computerNow};
    std::string lot_;
    std::string before_;
};

TEST_F(MainPaidReturnEndToEndTest, ABoxOfAClosedSaleComesBackOnTheMainAndSyncs) {
    returnsNeedApproval(false);
    ASSERT_NO_FATAL_FAILURE(sellThenDraftOneBoxBack());
    EXPECT_FALSE(shown(QStringLiteral("return-ask-approval")));
    click(QStringLiteral("return-prepare"));
    ASSERT_NO_FATAL_FAILURE(confirmRecording());
    ASSERT_NO_FATAL_FAILURE(recordedThenSynced(lot_, before_));
    EXPECT_EQ(requests_.callsOf("ask"), 0);
}

TEST_F(MainPaidReturnEndToEndTest, AReturnApprovedInTheUserAccountIsRecordedOnTheMainAndSyncs) {
    returnsNeedApproval(true);
    ASSERT_NO_FATAL_FAILURE(sellThenDraftOneBoxBack());
    EXPECT_FALSE(shown(QStringLiteral("return-prepare")));
    click(QStringLiteral("return-ask-approval"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("return-approval-WAITING")); }))
        << textOf(QStringLiteral("return-refund-panel")).toStdString();
    EXPECT_EQ(compareDecimals(lotQuantity(lot_), before_), 0) << "nothing comes back while it waits";

    // The owner approves it in the user account, and the Main is asked again.
    std::string requestId;
    for (const RecordedRequest& request : cloud_.requests()) {
        if (request.method == "POST" && request.path() == FakeReturnRequests::kRequests) {
            requestId = Json::parse(request.body).at("intent").at("id");
        }
    }
    ASSERT_FALSE(requestId.empty()) << "the Main did not ask";
    requests_.decide(requestId, true, kOwner, "Hana Samir");
    click(QStringLiteral("return-check-approval"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("return-approval-APPROVED")); }))
        << textOf(QStringLiteral("return-refund-panel")).toStdString();
    EXPECT_TRUE(textOf(QStringLiteral("return-approval-APPROVED")).contains(QStringLiteral("Hana Samir")))
        << textOf(QStringLiteral("return-approval-APPROVED")).toStdString();

    click(QStringLiteral("return-prepare-approved"));
    ASSERT_NO_FATAL_FAILURE(confirmRecording());
    ASSERT_NO_FATAL_FAILURE(recordedThenSynced(lot_, before_));
    EXPECT_EQ(returns_.preparation(requestId)->at("state"), "APPLIED");
}

}  // namespace
}  // namespace tovera::test
