/*
 * Follows one order from quote to receipt and checks that the payment step and the Main agree on
 * its money. The order is opened and approved through the service, passed through JSON as a
 * counter view, and paid on a PaymentStep driven by keys and mouse. The confirmed lines are split
 * again, turned into captures and given to pay, then close. Each stage uses what the one before it
 * left, and sums are compared in whole units of 0.0001.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "features/counter/order_money.h"
#include "features/counter/payment_step.h"
#include "main_runtime/sales/payment_fixture.h"
#include "payment_fixture.h"
#include "protocol/counter/counter_view.h"
#include "support/run_task.h"
#include "ui/controls/tv_dialogs.h"

namespace tovera {
namespace {

using namespace test;

// The confirmed lines as the Main's capture takes them: each share of the
// split one capture, the cash one with what was handed over.
std::vector<PaymentCapture> capturesOf(const PaymentSplit& split, const std::vector<Json>& methods) {
    std::vector<PaymentCapture> captures;
    unsigned long long id = 0;
    for (const PaymentShare& share : split.shares()) {
        const auto method = std::find_if(methods.begin(), methods.end(), [&](const Json& each) { return each.at("id") == share.method.id(); });
        // A share with cash received is captured at the sum received, with the share itself in
        // `allocated`; without it both are equal. A cash share of 99.00 paid with 120.00 gives
        // amount 120.00 and allocated 99.00. The method's JSON is found by id, so `methods` must
        // hold each method of the split.
        captures.push_back(PaymentCapture::share({.amount = moneyText(share.received.value_or(share.amount)),
                                                  .capturedAt = "2025-03-01T09:35:00Z",
                                                  .givesChange = share.method.givesChange(),
                                                  .extra = std::nullopt,
                                                  .id = countedId(0x1c, ++id),
                                                  .method = *method,
                                                  .percentLabel = share.percentLabel,
                                                  .allocated = moneyText(share.amount)}));
    }
    return captures;
}

class PaymentEndToEnd : public PaymentEventTest {
protected:
    // The look is one shared instance, so a language or theme set by a test would otherwise carry
    // over to the next.
    void TearDown() override {
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        PaymentEventTest::TearDown();
    }
};

TEST_F(PaymentEndToEnd, AnApprovedOrderIsPaidByCashWithChangeAndCardAndTheMainTakesIt) {
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    runTask(service_->open(quote({{.id = countedId(0x9, 1), .discount = "0", .saleQuantity = "1", .stockId = kCentralStock,
                                   .packagingUnitId = kBox}}),
                           at("09:20:00"), requestId(90)));
    const StoredLocalResult approval = runTask(service_->approve(at("09:30:00"), "1", kPaidOrder, requestId(91)));
    const Json approved = approval.envelope().payload().at("order");
    grand_ = Money(approved.at("grand_total").get<std::string>()).units();
    Json cashMethod = methodObject(4, "Cash");
    // Lets the Cash row take a received sum above its share; the same JSON object later goes into
    // the capture.
    cashMethod["gives_change"] = true;
    const Json cardMethod = methodObject(5, "Card");

    // The till's view of the order, as the Main builds it and a till reads it.
    CounterView shown;
    shown.order = CounterOrder(approved);
    shown.currency = "EGP";
    shown.paymentMethods = std::vector<PaymentMethodRef>{*PaymentMethodRef::tryParse(cashMethod), *PaymentMethodRef::tryParse(cardMethod)};
    // The round trip through JSON makes the step work from what survives the wire, not from the
    // objects built here.
    const CounterView view = counterViewFromJson(counterViewToJson(shown));
    ASSERT_TRUE(view.order && view.paymentMethods);
    const std::string due = OrderMoney(*view.order).due();
    ASSERT_EQ(ExactDecimal::parseUnits(due, 4, 19), grand_);

    // Stays empty until onConfirm runs, which tells "never confirmed" from "confirmed with no
    // lines". Declared before the step, so it outlives the callback that refers to it.
    std::optional<std::vector<PaymentLine>> confirmed;
    PaymentStepConfig config;
    config.methods = *view.paymentMethods;
    config.due = due;
    config.currency = QString::fromStdString(view.currency);
    config.onConfirm = [&](std::vector<PaymentLine> lines) -> QCoro::Task<void> {
        confirmed = std::move(lines);
        co_return;
    };
    PaymentStep step(config);
    showAt(step, 560, 1400);

    // Cash pays all but 1.00 and takes 20.00 more than the order; Card the rest.
    const QString cashShare = PaymentStep::plain(grand_ - 10000);
    // The change is counted from the cash share, not the order: (grand + 20.00) − (grand − 1.00) =
    // 21.00.
    const QString handedOver = PaymentStep::plain(grand_ + 200000);
    typeInto(keyed<QLineEdit>(step, "payment-amount-0"), cashShare);
    typeInto(keyed<QLineEdit>(step, "payment-received-0"), handedOver);
    EXPECT_EQ(shownText(step, "payment-status"), "EGP 1.00 left to allocate.");
    QTest::mouseClick(keyed<TvButton>(step, "payment-add"), Qt::LeftButton);
    EXPECT_EQ(keyed<QComboBox>(step, "payment-method-1")->currentText(), "Card");
    EXPECT_EQ(keyed<QLineEdit>(step, "payment-amount-1")->text(), "1.00");
    EXPECT_EQ(shownText(step, "payment-change-0"), "Change to give back: EGP 21.00");
    EXPECT_EQ(shownText(step, "payment-status"), "The payment methods cover the amount due exactly.");

    QTest::mouseClick(keyed<TvButton>(step, "payment-review"), Qt::LeftButton);
    auto* summary = openDialog<TvFormDialog>("payment-summary");
    ASSERT_NE(summary, nullptr);
    QStringList texts;
    for (auto* text : summary->findChildren<TextView*>()) texts << text->text();
    EXPECT_TRUE(texts.contains("Change to give back"));
    EXPECT_TRUE(texts.contains("EGP 21.00"));
    QTest::mouseClick(summary->submitButton(), Qt::LeftButton);
    // Lets the confirm handler run before its result is read.
    settle();
    ASSERT_TRUE(confirmed);
    ASSERT_EQ(confirmed->size(), 2u);

    const PaymentSplit split = PaymentSplit::of(grand_, *confirmed, *view.paymentMethods);
    ASSERT_FALSE(split.problem());
    const StoredLocalResult paid = pay(capturesOf(split, {cashMethod, cardMethod}), "2", 1);
    // The captured total counts the cash handed over: grand + 20.00 in cash and 1.00 by card is
    // grand + 21.00, or 210000 units more.
    EXPECT_EQ(Json::parse(paid.resultJson()).at("captured_total"), grandPlus(210000));
    const Json receipt = Json::parse(close("3", 2).resultJson()).at("receipt");
    EXPECT_EQ(receipt.at("overpayment"), "21.0000");
    EXPECT_EQ(receipt.at("payments").size(), 2u);
}

}  // namespace
}  // namespace tovera
