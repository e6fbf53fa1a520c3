// A cashier on a Main whose cloud takes no upload opens "Customer payment"
// from the counter, takes a customer's payment on account and the receipt
// prints; once the cloud takes uploads again the payment is uploaded once,
// carries the service's number and the Main shows it synced.
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

#include "app/on_account_fixture.h"
#include "features/credit/customer_payment_receipt.h"
#include "features/credit/customer_payment_screen.h"
#include "features/printing/off_screen_render.h"
#include "features/printing/printed_pictures.h"
#include "main_runtime/credit/credit_snapshot.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/storage/main_storage.h"
#include "support/fake_customer_payments.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

class MainCustomerPaymentEndToEndTest : public MainOnAccountTest {
protected:
    void SetUp() override {
        MainOnAccountTest::SetUp();
        branch_.echoWith([this](const OperationEnvelope& envelope) { return payments_.changes(envelope); });
    }

    std::vector<OperationEnvelope> paymentEnvelopes() const {
        std::vector<OperationEnvelope> payments;
        for (OperationEnvelope& envelope : runTask(storage().outbox())) {
            if (envelope.operation().operationType() == "CUSTOMER_PAYMENT") payments.push_back(std::move(envelope));
        }
        return payments;
    }

    QString chipText() const {
        auto* chip = visible<StatusChip>(QStringLiteral("customer-payment-state"));
        return chip != nullptr ? chip->label()->text() : QString();
    }

    FakeCustomerPayments payments_;
};

TEST_F(MainCustomerPaymentEndToEndTest, AnOfflinePaymentPrintsItsReceiptAndUploadsOnceWhenTheCloudIsBack) {
    startApp();
    ASSERT_NO_FATAL_FAILURE(signInAndInstall());
    ASSERT_NO_FATAL_FAILURE(choosePrinter());
    branch_.hint("SYNC_CHANGES");
    ASSERT_TRUE(waitUntil([this] { return creditRead(); })) << "the Main read no credit snapshot";
    branch_.pauseUploads(true);

    app_->router().go(QStringLiteral("/main/sale"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("counter-customer-payment")); }))
        << "the counter offers no customer payment";
    counterSettles();
    click(QStringLiteral("counter-customer-payment"));
    ASSERT_TRUE(waitUntil([this] {
        auto* customer = visible<QComboBox>(QStringLiteral("customer-payment-customer"));
        return customer != nullptr && customer->count() == 1;
    })) << "the customers who buy on account are not listed";
    auto* customer = visible<QComboBox>(QStringLiteral("customer-payment-customer"));
    EXPECT_EQ(customer->itemText(0), QStringLiteral("Hany Samir"));
    QTest::keyClick(customer, Qt::Key_Down);
    // The cashier reads the customer's balance before typing: the page has drawn the figures of the choice.
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("customer-payment-balance-now")); }));
    EXPECT_EQ(visible<QComboBox>(QStringLiteral("customer-payment-method"))->currentText(), QStringLiteral("Cash"));
    typeInto(QStringLiteral("customer-payment-amount"), QStringLiteral("150"));
    typeInto(QStringLiteral("customer-payment-received"), QStringLiteral("200"));
    click(QStringLiteral("customer-payment-save"));

    ASSERT_TRUE(waitUntil([this] { return printer_.jobs().size() == 1 && shown(QStringLiteral("customer-payment-next")); }))
        << "the payment was not saved and printed";
    // The state chip is made anew with the receipt and shows on the event loop's next turn.
    EXPECT_TRUE(waitUntil([this] { return chipText() == QStringLiteral("Saved on Main · waiting to sync"); }))
        << chipText().toStdString();
    const std::vector<OperationEnvelope> recorded = paymentEnvelopes();
    ASSERT_EQ(recorded.size(), 1u) << "one local command";
    const std::string operationId = recorded.front().id();
    EXPECT_GE(branch_.uploadsOf(operationId), 1) << "the save tried to upload at once";
    EXPECT_TRUE(branch_.applied().empty());
    // While the payment waits, the bar says why and nothing in it reads as synced.
    EXPECT_TRUE(waitUntil([this] { return barChips().contains(QStringLiteral("Uploads paused")); }))
        << barChips().join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(barChips().contains(QStringLiteral("Synced"))) << barChips().join(QStringLiteral(", ")).toStdString();

    // The paper is the saved payment's receipt: 150.00 taken, 50.00 change.
    auto* screen = app_->window()->findChild<CustomerPaymentScreen*>();
    ASSERT_TRUE(screen != nullptr && screen->saved());
    const CustomerPaymentRecord saved = *screen->saved();
    EXPECT_EQ(moneyText(saved.amount), "150.0000");
    EXPECT_EQ(moneyText(*saved.balanceBefore), "1200.0000");
    const ReceiptPicture picture = runTask(renderPrintable(
        [&saved](double width) {
            return customerPaymentReceipt(saved, false, QStringLiteral("EGP"), QStringLiteral("Tovera Pharmacy"), width);
        },
        384));
    const QImage paper = FakePrinter::printedPage(printer_.jobs().front());
    const QImage rendered = printedDots(picture);
    EXPECT_EQ(paper.size(), rendered.size());
    EXPECT_TRUE(paper == rendered.convertToFormat(paper.format())) << "the paper is not the payment's receipt";
    // Wide enough for the receipt beside the form.
    saveLooks(QStringLiteral("main-customer-payment-receipt"), QSize(1600, 1000));

    // The cloud takes uploads again: routine sync sends the payment and takes its echo.
    branch_.pauseUploads(false);
    branch_.hint("SYNC_CHANGES");
    ASSERT_TRUE(waitUntil([this] {
        return branch_.applied().size() == 1 && branch_.acknowledged() == branch_.revision() &&
               barChips().contains(QStringLiteral("Synced"));
    })) << barChips().join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(branch_.applied().front(), operationId);
    ASSERT_EQ(payments_.posted().size(), 1u);
    const std::vector<CustomerPaymentRecord> listed = runTask(main().runtime()->customerPayments().list());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front().status, std::optional<std::string>("APPLIED"));
    EXPECT_EQ(listed.front().number, payments_.posted().at(saved.id).at("number")) << "the service's number is kept";
    EXPECT_EQ(printer_.jobs().size(), 1u);
}

}  // namespace
}  // namespace tovera::test
