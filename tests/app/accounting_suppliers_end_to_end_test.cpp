#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include "app/human_window_fixture.h"
#include "features/accounting/accounting_session_stub.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/suppliers/suppliers_parts.h"
#include "features/printing/off_screen_render.h"
#include "features/printing/payment_voucher.h"
#include "features/printing/printed_pictures.h"
#include "features/printing/printer_choice.h"
#include "features/printing/printer_settings.h"
#include "protocol/accounting/payments.h"
#include "protocol/core/business_days.h"
#include "support/fake_accounting_assets.h"
#include "support/fake_accounting_banks.h"
#include "support/fake_accounting_bills.h"
#include "support/fake_accounting_payables_reports.h"
#include "support/fake_accounting_reports.h"
#include "support/fake_accounting_service.h"
#include "support/fake_accounting_supplier_lists.h"
#include "support/fake_accounting_supplier_payments.h"
#include "support/fake_printer.h"
#include "support/fake_supplier_books.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

// The owner of a pharmacy whose bills above 5,000 need approval and whose
// supplies are withheld at 1 % enters a supplier's bill with a fridge on it,
// sends and approves it, pays part of it with withholding and a return's
// credit note, prints the voucher, loses the answer of a second payment,
// reverses that one, and ends on the supplier's statement and the ageing,
// exporting both.
class AccountingSuppliersEndToEndTest : public HumanWindowTest {
protected:
    void SetUp() override {
        HumanWindowTest::SetUp();
        for (FakeAccountingFamily* family : std::initializer_list<FakeAccountingFamily*>{&payments_, &lists_, &assets_, &bills_, &reports_, &sheets_}) {
            accounting_.addFamily(*family);
        }
        accounting_.setSettings({{"mode", "SIMPLE"},
                                 {"accountingStartDate", "2025-01-01"},
                                 {"approvalLimit", "5000.0000"},
                                 {"withholdingSupplies", "0.01"}});
        books_.today = todayIso();
        books_.addSupplier({.id = "sup-nile", .name = "Nile Pharma", .paymentDays = 30, .withholdingType = "SUPPLIES"});
        note_ = books_.addCreditNote("sup-nile", "200.0000").value("id", "");
        assets_.setToday(todayIso());
        const auto account = [](const char* id, const char* code, const char* name, const char* type) {
            return Json{{"id", id}, {"code", code}, {"name", name}, {"type", type}, {"children", Json::array()}};
        };
        assets_.setChart(Json::array({account("acc-6100", "6100", "Shelving", "EXPENSE"), account("acc-1210", "1210", "Equipment", "ASSET"),
                                      account("acc-1290", "1290", "Accumulated depreciation", "ASSET"),
                                      account("acc-7101", "7101", "Depreciation expense", "EXPENSE")}));
        assets_.setTypes({{{"id", "type-fridge"}, {"name", "Fridges"}, {"method", "STRAIGHT_LINE"}, {"setBy", "RATE"},
                           {"charges", "MONTHS"}, {"ratePercent", "20.0000"}}});
        payments_.setMoneyAccounts({{{"id", "bank-1"}, {"kind", "BANK"}, {"name", "National Bank"}}});
        sheets_.setSheet("supplier-statement", "PK\x03\x04 statement");
        sheets_.setSheet("aged-payables", "PK\x03\x04 aged");
    }
    // Waits for what the page now shown draws; the pages it replaced go as they would in the app's own loop.
    bool waitDrawn(const std::function<bool()>& drawn) {
        return waitUntil([&drawn] {
            dropReplacedPages();
            return drawn();
        });
    }
    void waitShown(const QString& key) { ASSERT_TRUE(waitDrawn([this, key] { return shown(key); })) << key.toStdString(); }
    // Picks a choice once the drop-down offers it: some choices come from a later read.
    void choose(const QString& key, const QString& label) {
        ASSERT_TRUE(waitDrawn([this, key, label] {
            const auto* box = visible<QComboBox>(key);
            return box != nullptr && box->findText(label) >= 0;
        })) << key.toStdString() << " offers no " << label.toStdString();
        auto* box = visible<QComboBox>(key);
        const int at = box->findText(label);
        box->setCurrentIndex(at);
        emit box->activated(at);
        dropReplacedPages();
    }
    void tick(const QString& key) {
        auto* box = visible<QCheckBox>(key);
        ASSERT_NE(box, nullptr) << key.toStdString();
        if (!box->isChecked()) box->click();
        dropReplacedPages();
    }
    bool ticked(const QString& key) const {
        const auto* box = visible<QCheckBox>(key);
        return box != nullptr && box->isChecked();
    }
    QString textOf(const QString& key) const {
        auto* view = visible<TextView>(key);
        return view ? view->text() : QStringLiteral("<missing %1>").arg(key);
    }
    void waitText(const QString& key, const QString& text) {
        ASSERT_TRUE(waitDrawn([&] { return textOf(key) == text; })) << key.toStdString() << ": " << textOf(key).toStdString();
    }
    bool enabled(const QString& key) const {
        const QWidget* control = visible(key);
        return control != nullptr && control->isEnabled();
    }
    void enterLine(int at, const QString& account, const QString& amount) {
        const QString line = QStringLiteral("new-bill-line-%1-").arg(at);
        choose(line + QStringLiteral("account"), account);
        typeInto(line + QStringLiteral("amount"), amount);
    }
    // From the bill's page to the record-payment page with the bill ticked and the bank chosen.
    void openPaymentOf(const QString& bill) {
        click("bill-pay");
        waitShown(QStringLiteral("pay-amount-") + bill);
        choose("pay-account", QStringLiteral("National Bank"));
    }
    std::size_t paymentPosts() const {
        std::size_t posts = 0;
        for (const RecordedRequest& request : accounting_.requestsTo("/payments")) posts += request.method == "POST" ? 1 : 0;
        return posts;
    }
    // Exports the report shown under the key into the folder and checks the file kept the service's bytes.
    void exportInto(const QString& reportKey, const QString& file, const QByteArray& bytes) {
        files_.answer = folder_.filePath(file);
        click(QStringLiteral("report-export-") + reportKey);
        waitText("report-export-message", QStringLiteral("Saved: ") + folder_.filePath(file));
        QFile saved(folder_.filePath(file));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), bytes);
    }

    FakeHumanService service_{cloud_};
    FakeAccountingService accounting_{cloud_, service_};
    FakeSupplierBooks books_;
    FakeAccountingBanks banks_;
    FakeAccountingSupplierLists lists_{cloud_, service_, books_, banks_};
    FakeAccountingAssets assets_;
    FakeAccountingBills bills_{books_, accounting_, assets_};
    FakeAccountingSupplierPayments payments_{books_, accounting_};
    FakeAccountingPayablesReports reports_{books_};
    FakeAccountingReports sheets_;
    FakePrinter printer_;
    QTemporaryDir folder_;
    std::string note_;
};

TEST_F(AccountingSuppliersEndToEndTest, ABillWithAFridgeIsApprovedPaidReversedAndSeenOnTheStatementAndTheAgeing) {
    const std::shared_ptr<PrinterSettings> printers = runTask(PrinterSettings::load(preferences_->store()));
    runTask(printers->choose({.name = QStringLiteral("Front desk"), .address = printer_.address(), .kind = PrinterKind::lan}));
    click("mode-accounting");
    ASSERT_TRUE(waitUntil([this] { return shown("human-login-submit"); }));
    signIn("owner", FakeHumanService::kOwnerPassword);

    // The supplier's invoice: shelves as an expense and a fridge as a fixed asset, kept as a draft.
    go("/accounting/suppliers/bills/new");
    choose("new-bill-supplier", QStringLiteral("Nile Pharma"));
    typeInto("new-bill-invoice", QStringLiteral("INV-500"));
    enterLine(0, QStringLiteral("Shelving"), QStringLiteral("1000"));
    click("new-bill-add-line");
    enterLine(1, QStringLiteral("1210 Equipment"), QStringLiteral("6000"));
    click("new-bill-line-1-asset");
    typeInto("bill-asset-name", QStringLiteral("Display fridge"));
    choose("bill-asset-type", QStringLiteral("Fridges"));
    click("bill-asset-save");
    waitText("new-bill-line-1-asset-name", QStringLiteral("Fixed asset: Display fridge · made when the bill is confirmed"));
    waitText("new-bill-total", QStringLiteral("EGP\u00A07,000.00"));
    click("new-bill-draft");

    // Sent above the limit, it waits for approval; the owner approves it and the fridge is made.
    click("bill-submit");
    waitShown("bill-approve");
    ASSERT_EQ(books_.bills.size(), 1u);
    const std::string billId = books_.bills.front().value("id", "");
    const QString bill = QString::fromStdString(billId);
    EXPECT_EQ(books_.bills.front().value("status", ""), "WAITING_APPROVAL");
    click("bill-approve");
    waitShown("bill-line-asset-2");
    EXPECT_EQ(books_.bills.front().value("status", ""), "CONFIRMED");
    ASSERT_EQ(assets_.assets().size(), 1u);
    EXPECT_EQ(assets_.assets().front().value("name", ""), "Display fridge");

    // Part of it paid from the bank with the return's credit note; 1 % of what the money pays is withheld.
    openPaymentOf(bill);
    tick(QStringLiteral("pay-note-") + QString::fromStdString(note_));
    typeInto(QStringLiteral("pay-amount-") + bill, QStringLiteral("3000"));
    waitText("pay-money", QStringLiteral("EGP\u00A02,772.00"));
    EXPECT_EQ(textOf("pay-credit"), QStringLiteral("EGP\u00A0-200.00"));
    EXPECT_EQ(textOf("pay-withheld"), QStringLiteral("EGP\u00A0-28.00"));
    click("pay-save");
    waitText("payment-title", QStringLiteral("Payment PAY-0001 · Nile Pharma"));
    ASSERT_EQ(books_.payments.size(), 1u);
    const Payment first = Payment::fromJson(books_.payments.front());
    EXPECT_EQ(first.gross, "3000.0000");
    EXPECT_EQ(first.creditUsed, "200.0000");
    EXPECT_EQ(first.withholding, "28.0000");
    EXPECT_EQ(first.netPaid, "2772.0000");
    EXPECT_EQ(books_.bills.front().value("status", ""), "PARTLY_PAID");

    // The voucher that comes out of the printer is the payment the service recorded.
    click("payment-print");
    ASSERT_TRUE(waitDrawn([this] { return printer_.jobs().size() == 1 && textOf("payment-print-note") == "Sent to the printer."; }));
    const QImage printed = FakePrinter::printedPage(printer_.jobs().front());
    ASSERT_FALSE(printed.isNull());
    OfflineWorkspace offline{"EG"};
    const AccountingScope scope{offline.workspace()};
    const WithholdingBasis& basis = first.withholdingBasis;
    const QString basisText = accounting::withholdingBasisText(scope, basis.base, basis.floor, basis.rate, basis.reason, basis.type);
    const PrintableBuilder voucher = [&](double width) { return paymentVoucher(first, false, QStringLiteral("EGP"), basisText, width); };
    EXPECT_EQ(printed, printedDots(runTask(renderPrintable(voucher, printed.width()))));

    // A second payment whose answer is lost: the form is disarmed, and the lists read again show it recorded.
    click(QStringLiteral("payment-bill-") + bill);
    waitShown("bill-pay");
    openPaymentOf(bill);
    typeInto(QStringLiteral("pay-amount-") + bill, QStringLiteral("500"));
    waitText("pay-money", QStringLiteral("EGP\u00A0495.00"));
    accounting_.loseNextReply("/payments");
    click("pay-save");
    ASSERT_TRUE(waitDrawn([this] { return textOf("pay-latest").startsWith(QStringLiteral("Latest in Payments: PAY-0002 · ")); }))
        << textOf("pay-latest").toStdString();
    waitShown(QStringLiteral("pay-bill-") + bill);
    EXPECT_EQ(textOf("submit-failure"), QStringLiteral("We could not confirm this was saved. Check Payments before trying again."));
    EXPECT_FALSE(ticked(QStringLiteral("pay-bill-") + bill));
    EXPECT_FALSE(enabled("pay-save"));
    EXPECT_EQ(paymentPosts(), 2u);
    ASSERT_EQ(books_.payments.size(), 2u);
    EXPECT_EQ(books_.bills.front().value("outstanding", ""), "3500.0000");

    // The owner opens it from the banner and reverses it with a reason.
    click("pay-latest-open");
    waitText("payment-title", QStringLiteral("Payment PAY-0002 · Nile Pharma"));
    const std::string second = books_.payments.back().value("id", "");
    click("payment-reverse");
    typeInto("reverse-reason", QStringLiteral("Paid twice by mistake"));
    click("reverse-confirm");
    waitShown("payment-reversed");
    EXPECT_EQ(books_.payment(second)->value("status", ""), "REVERSED");
    EXPECT_EQ(books_.payment(second)->value("reversalReason", ""), "Paid twice by mistake");
    EXPECT_EQ(books_.bills.front().value("outstanding", ""), "4000.0000");

    // The statement runs the bill, the return, both payments and the reversal down to what is still owed.
    go("/accounting/suppliers/s/sup-nile");
    waitText("statement-closing-balance", QStringLiteral("EGP\u00A04,000.00"));
    EXPECT_EQ(textOf("statement-title"), QStringLiteral("Nile Pharma"));
    EXPECT_TRUE(shown("statement-line-4"));
    EXPECT_FALSE(shown("statement-line-5"));
    exportInto(QStringLiteral("supplier-statement"), QStringLiteral("statement.xlsx"), QByteArray("PK\x03\x04 statement"));

    // The ageing has it not due yet, the credit note used up.
    go("/accounting/suppliers/aged");
    waitText("aged-total", QStringLiteral("EGP\u00A04,000.00"));
    EXPECT_TRUE(shown("aged-row-sup-nile"));
    exportInto(QStringLiteral("aged-payables"), QStringLiteral("aged.xlsx"), QByteArray("PK\x03\x04 aged"));
}

}  // namespace
}  // namespace tovera::test
