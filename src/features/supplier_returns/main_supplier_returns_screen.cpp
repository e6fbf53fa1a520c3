/*
 * Shows the supplier returns page while Main has a runtime, and a request to authenticate while it
 * has none. The screen renders on every change of the auth controller, but swaps its content only
 * when the runtime is a different one. The host it puts in place owns the backend, builds the page
 * at once with a default currency and then reads the pharmacy's own from local storage. The slip
 * header is read from the main display whenever the page calls for it.
 */
#include "features/supplier_returns/main_supplier_returns_screen.h"

#include <QPointer>
#include <QVBoxLayout>

#include <memory>

#include "features/main/main_auth_controller.h"
#include "features/supplier_returns/main_supplier_return_backend.h"
#include "features/supplier_returns/supplier_returns_page.h"
#include "main_runtime/data/main_display.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/runtime/main_services.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

// Starts from the default header and fills it step by step. The pharmacy name is the gate: without
// it the branch name and count stay at their defaults even when the receipt object has them.
ReceiptHeader supplierReturnHeader(const std::optional<Json>& display) {
    ReceiptHeader header{QStringLiteral("Tovera"), std::nullopt, std::nullopt, 1};
    // The empty iterator only stands in when there is no object to search. The next line tests for
    // that first and returns before the iterator is used.
    const auto receipt = display && display->is_object() ? display->find("receipt") : Json::const_iterator();
    if (!display || !display->is_object() || receipt == display->end() || !receipt->is_object()) return header;
    const auto pharmacy = receipt->find("pharmacy_name");
    if (pharmacy == receipt->end() || !pharmacy->is_string()) return header;
    header.pharmacyName = QString::fromStdString(pharmacy->get<std::string>());
    if (const std::optional<std::string> branch = lenientNullableText(*receipt, "branch_name"))
        header.branchName = QString::fromStdString(*branch);
    // Only a JSON integer is taken: 3 sets the count, while "3" or 3.0 leaves it at 1.
    if (const auto count = receipt->find("branch_count"); count != receipt->end() && count->is_number_integer()) {
        header.branchCount = count->get<int>();
    }
    return header;
}

namespace {

// One runtime's page, with the pharmacy's currency once it is read.
class SupplierReturnsHost : public QWidget {
public:
    SupplierReturnsHost(MainRuntime& runtime, MainSupplierReturnsScreen::Printer printer,
                        PharmacyClockSource pharmacyClock)
        : runtime_(runtime), backend_(std::make_unique<MainSupplierReturnBackend>(runtime)),
          printer_(std::move(printer)), pharmacyClock_(std::move(pharmacyClock)), layout_(new QVBoxLayout(this)) {
        setObjectName(QStringLiteral("supplier-returns-host"));
        layout_->setContentsMargins(0, 0, 0, 0);
        // The page must exist before the currency is read, because readCurrency() hands its result
        // to page_.
        build();
        readCurrency();
    }

private:
    void build() {
        MainStorage& storage = runtime_.services().storage();
        SupplierReturnsInputs inputs{
            .backend = backend_.get(),
            .currencyCode = currency_,
            .header = [&storage]() -> QCoro::Task<ReceiptHeader> {
                QCoro::Task<std::optional<Json>> reading = readMainDisplay(storage);
                const std::optional<Json> display = co_await std::move(reading);
                co_return supplierReturnHeader(display);
            },
            .recordedNote = Words{QStringLiteral("It uploads to the server at the next sync."),
                                  QStringLiteral("يُرفع إلى الخادم في المزامنة التالية.")},
            .printer = printer_,
            .pharmacyClock = pharmacyClock_};
        page_ = new SupplierReturnsPage(std::move(inputs));
        layout_->addWidget(page_);
    }

    // Runs in the background after construction, so the page is usable meanwhile. The host may be
    // deleted during the read, for instance when the runtime changes, and the QPointer shows that
    // on resuming.
    QCoro::Task<void> readCurrency() {
        QPointer<SupplierReturnsHost> self(this);
        MainStorage& storage = runtime_.services().storage();
        std::optional<std::string> found;
        try {
            auto read = [&storage](StorageTransaction& transaction) {
                const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
                for (const Json& row : snapshot.records("identity.pharmacies")) {
                    const auto id = row.find("id");
                    // Only the row of the pharmacy the storage is scoped to counts. Once it is
                    // found the search ends, even if its currency code is missing or not a text,
                    // which gives no currency.
                    if (id == row.end() || !id->is_string() || id->get<std::string>() != storage.scope().pharmacyId()) continue;
                    const auto code = row.find("currency_code");
                    return code != row.end() && code->is_string() ? std::optional<std::string>(code->get<std::string>())
                                                                  : std::optional<std::string>();
                }
                return std::optional<std::string>();
            };
            QCoro::Task<std::optional<std::string>> reading = storage.read(std::move(read));
            found = co_await std::move(reading);
        } catch (const std::exception& error) {
            // A failed read is only logged, and the page stays on the currency it has.
            logFailure("supplier_return_hosts", error);
        }
        // The self test has to come first, as currency_ belongs to the host. An unchanged code
        // needs no update of the page.
        if (!self || !found || QString::fromStdString(*found) == currency_) co_return;
        currency_ = QString::fromStdString(*found);
        page_->setCurrencyCode(currency_);
    }

    MainRuntime& runtime_;
    std::unique_ptr<MainSupplierReturnBackend> backend_;
    MainSupplierReturnsScreen::Printer printer_;
    PharmacyClockSource pharmacyClock_;
    QVBoxLayout* layout_;
    SupplierReturnsPage* page_ = nullptr;
    // Used from the first build until the read finds another code.
    QString currency_ = QStringLiteral("EGP");
};

}  // namespace

MainSupplierReturnsScreen::MainSupplierReturnsScreen(MainAuthController& main, Printer printer, QWidget* parent)
    : QWidget(parent), main_(main), printer_(std::move(printer)), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("main-supplier-returns"));
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&main_, &MainAuthController::changed, this, &MainSupplierReturnsScreen::render);
    // Called once directly, so the screen has content before the first change is signalled.
    render();
}

void MainSupplierReturnsScreen::render() {
    MainRuntime* runtime = main_.runtime();
    // A change that leaves the runtime the same keeps the page with whatever was entered in it.
    // The test of shown_ lets the first render through when there is no runtime yet and both
    // pointers are null.
    if (shown_ != nullptr && runtime == runtime_) return;
    runtime_ = runtime;
    if (runtime == nullptr) {
        auto* waiting = new TextView(ToveraLanguage::tr(QStringLiteral("Authenticate Main to return stock to a supplier."),
                                                        QStringLiteral("صادق المحطة الرئيسية لإرجاع مخزون لمورد.")),
                                     TvTextStyle{15, QFont::Normal, &ToveraColors::mutedText});
        waiting->setObjectName(QStringLiteral("supplier-returns-authenticate"));
        waiting->setAlignment(Qt::AlignCenter);
        replaceHeld(layout_, shown_, waiting, Qt::AlignCenter);
        return;
    }
    // The clock function captures the controller by reference and not this screen, and asks it for
    // the current clock on every call.
    replaceHeld(layout_, shown_,
                new SupplierReturnsHost(*runtime, printer_, [&main = main_] { return main.pharmacyClock(); }));
}

}  // namespace tovera
