/*
 * Works out the report figures of one runtime from its local storage, and asks the cloud for
 * management payouts and for the server's counts of today's shift. sales() shows the usual path:
 * the pharmacy's clock gives the business date, that date gives the first day to read, and the
 * rows read go to a report function. The closing shift draws on more sources, and its payoutsLive
 * flag later decides in status() whether the server is asked. The shift counts receive
 * closingShift() as a callback, so they can work out a shift by the path the screen uses. live()
 * is called again after waits, because the runtime can close while a coroutine is suspended.
 */
#include "features/reports/local_main_report_data.h"

#include <algorithm>
#include <exception>
#include <set>

#include "features/printing/closing_shift_slip.h"
#include "frames/pharmacy_time.h"
#include "features/printing/receipt_document.h"
#include "features/printing/receipt_printer.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/data/receiving_records.h"
#include "main_runtime/reports/main_expiration.h"
#include "main_runtime/reports/main_report_source.h"
#include "main_runtime/reports/main_reports.h"
#include "main_runtime/reports/management_payouts.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/calendar_months.h"
#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/main_store_scope.h"
#include "transport/main_cloud_client.h"

namespace tovera {

namespace {

// Kind under which payouts() keeps the last list read online; the branch id is the second part of
// the key, so each branch has its own copy.
constexpr const char* kPayoutsDocument = "MAIN_MANAGEMENT_PAYOUTS";
constexpr const char* kTag = "report_host";

// The member's text, or the member turned into text; absent reads as null.
std::string memberText(const Json& object, const char* key) {
    const auto found = object.find(key);
    return reportText(found == object.end() ? Json() : *found);
}

// A row the closing shift can use, or none for a row that does not read.
std::optional<ShiftManagementPayout> payoutEntry(const Json& row) {
    // Only a format error turns into none; any other exception goes on to the caller. A reason
    // that is not a string is dropped, while an unreadable amount or time drops the whole row.
    try {
        std::optional<std::string> reason;
        if (const auto found = row.find("reason"); found != row.end() && found->is_string()) {
            reason = found->get<std::string>();
        }
        const auto user = row.find("user_name");
        return ShiftManagementPayout{ReportAmount::parse(memberText(row, "amount")),
                                     ProtocolInstant::parseResponse(memberText(row, "submitted_at")), reason,
                                     user == row.end() ? std::string() : reportText(*user)};
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

// Runs detached from the save that starts it, so every exception has to end here: nobody awaits
// the task to receive one. The pointer is taken by value and lives in the coroutine's own frame,
// independent of the report data that started it.
QCoro::Task<void> startNewDay(QPointer<MainRuntime> runtime) {
    if (!runtime) co_return;
    try {
        QCoro::Task<void> opening = runtime->autoNewDay();
        co_await std::move(opening);
    } catch (...) {
        logFailure("report_host.autoNewDay", std::current_exception());
    }
}

}  // namespace

LocalMainReportData::LocalMainReportData(MainRuntime& runtime, Printer printer, QObject* parent)
    : CountedCashData(parent), runtime_(&runtime), printer_(std::move(printer)) {
    // With this object as the context, Qt drops the connection when the report data is destroyed,
    // so the lambda cannot run on a dead object.
    connect(&runtime.services().routine(), &RoutineSynchronizer::reported, this, [this] { emit changes(); });
}

LocalMainReportData::~LocalMainReportData() = default;

// Covers both a runtime already destroyed, where the QPointer is null, and one that still exists
// but is closed. Inside a coroutine the exception reaches whoever awaits the task, not the line
// that called it.
MainRuntime& LocalMainReportData::live() const {
    if (!runtime_ || runtime_->isClosed()) throw StateError("Runtime closed");
    return *runtime_;
}

MainReportSource& LocalMainReportData::source() {
    // Built on first use over the runtime's storage and reused after that. The operations that use
    // it read the pharmacy's clock first, and that read goes through live().
    if (!source_) source_ = std::make_unique<MainReportSource>(live().services().storage());
    return *source_;
}

MainShiftCounts& LocalMainReportData::counts() {
    if (counts_) return *counts_;
    MainServices& services = live().services();
    // The callback captures this object, which also owns the MainShiftCounts built with it. The
    // strings are moved into closingShift(), whose by-value parameters keep them through its
    // waits.
    MainServices::ClosingShiftOf closingShiftOf = [this](std::string businessDate, std::string from, std::string to) {
        return closingShift(std::move(businessDate), std::move(from), std::move(to));
    };
    counts_ = std::make_unique<MainShiftCounts>(services.storage(), services.environment().newId,
                                                services.shiftCountDependencies(std::move(closingShiftOf)));
    return *counts_;
}

// Reads the clock anew on each call and keeps no copy here, so a changed day start takes effect
// with the next report.
QCoro::Task<MainPharmacyClock> LocalMainReportData::clock() {
    QCoro::Task<MainPharmacyClock> reading = live().services().pharmacyClock();
    co_return co_await std::move(reading);
}

QCoro::Task<std::string> LocalMainReportData::today() {
    QCoro::Task<MainPharmacyClock> reading = clock();
    const MainPharmacyClock pharmacy = co_await std::move(reading);
    // The business date follows the pharmacy's day start rather than midnight: with a day start of
    // 06:00, 02:00 on 5 March still belongs to 4 March.
    co_return pharmacy.businessDate(live().services().environment().clock->now());
}

QCoro::Task<std::string> LocalMainReportData::dayStart() {
    QCoro::Task<MainPharmacyClock> reading = clock();
    const MainPharmacyClock pharmacy = co_await std::move(reading);
    co_return pharmacy.dayStart();
}

QCoro::Task<LocalMainReportData::Names> LocalMainReportData::names() {
    MainStorage& storage = live().services().storage();
    // One serialized job reads both names from a single catalogue snapshot, so branch and pharmacy
    // come from the same state. The scope is copied into the job, while the storage is held by
    // reference.
    auto job = [&storage, scope = storage.scope()](StorageTransaction& transaction) {
        const SaleCatalogueSnapshot catalogue = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
        Names names;
        const std::vector<Json> branches = catalogue.records("identity.branches");
        // Counts all the branch records, not just the one matched below; print() passes the number
        // on in the slip's header.
        names.branches = static_cast<int>(branches.size());
        for (const Json& branch : branches) {
            // Ids are compared as text. If no record matches, the branch name stays empty and the
            // count still stands.
            if (!branch.is_object() || memberText(branch, "id") != scope.branchId()) continue;
            if (const auto name = branch.find("name"); name != branch.end() && !name->is_null()) {
                names.branch = reportText(*name);
            }
            // The first record with the right id ends the search, even when its name is null.
            break;
        }
        for (const Json& pharmacy : catalogue.records("identity.pharmacies")) {
            if (!pharmacy.is_object() || memberText(pharmacy, "id") != scope.pharmacyId()) continue;
            // Unlike the branch name, this one is taken only from a string; otherwise it stays
            // unset and print() puts its own default in the header.
            if (const auto name = pharmacy.find("display_name"); name != pharmacy.end() && name->is_string()) {
                names.pharmacy = name->get<std::string>();
            }
            break;
        }
        return names;
    };
    QCoro::Task<Names> reading = storage.serialized(std::move(job));
    co_return co_await std::move(reading);
}

QCoro::Task<SalesReport> LocalMainReportData::sales() {
    QCoro::Task<std::string> dating = today();
    // The day is fixed once and used both for the first day to read and for the report, so the two
    // agree even if the business day turns during the waits.
    const std::string day = co_await std::move(dating);
    const std::string first = mainFirstDay(day);
    QCoro::Task<ReportSales> reading = source().sales(first);
    const ReportSales sold = co_await std::move(reading);
    QCoro::Task<Names> naming = names();
    const Names named = co_await std::move(naming);
    co_return mainSalesReport(live().services().storage().scope().branchId(), named.branch, sold.orders, sold.refunds,
                              day);
}

QCoro::Task<ExpirationReport> LocalMainReportData::expiration() {
    QCoro::Task<std::string> dating = today();
    std::string day = co_await std::move(dating);
    QCoro::Task<Names> naming = names();
    Names named = co_await std::move(naming);
    QCoro::Task<ExpirationReport> working =
        mainExpirationReport(live().services().storage(), std::move(named.branch), std::move(day));
    co_return co_await std::move(working);
}

QCoro::Task<std::vector<std::string>> LocalMainReportData::shiftDays() {
    QCoro::Task<std::string> dating = today();
    const std::string day = co_await std::move(dating);
    const std::string first = mainFirstDay(day);
    QCoro::Task<ReportSales> reading = source().sales(first);
    const ReportSales sold = co_await std::move(reading);
    // Starting the set with today means the list is never empty, even without a sale. Descending
    // text order is newest first for dates written year, month, day: today 2025-03-05 with two
    // orders on 2025-03-04 gives 2025-03-05, 2025-03-04.
    std::set<std::string, std::greater<>> days{day};
    for (const ReportOrder& order : sold.orders) days.insert(order.businessDate);
    for (const ReportRefund& refund : sold.refunds) days.insert(refund.businessDate);
    co_return std::vector<std::string>(days.begin(), days.end());
}

QCoro::Task<ClosingShift> LocalMainReportData::closingShift(std::string businessDate, std::string from, std::string to) {
    QCoro::Task<MainPharmacyClock> reading = clock();
    const MainPharmacyClock pharmacy = co_await std::move(reading);
    // The window counts back from the shift's own day, not from today: a shift on 2025-03-31 reads
    // from 2025-03-01. Sales and customer payments share this first day, while payouts start at
    // the moment the shift opened.
    const std::string first = plusDays(businessDate, -30);
    QCoro::Task<ReportSales> selling = source().sales(first);
    ReportSales sold = co_await std::move(selling);
    QCoro::Task<Payouts> drawing = payouts(shiftOpenedAt(businessDate, from, to, pharmacy));
    Payouts drawn = co_await std::move(drawing);
    QCoro::Task<std::vector<ShiftCustomerPayment>> paying = source().customerPayments(first);
    std::vector<ShiftCustomerPayment> customerPayments = co_await std::move(paying);
    QCoro::Task<std::vector<ShiftSupplierPayment>> supplying = supplierCash();
    std::vector<ShiftSupplierPayment> suppliers = co_await std::move(supplying);
    // The lists are moved in because nothing here needs them again. slotOf holds its own copy of
    // the clock and places a moment by business date and minute of that day, so orders, payments
    // and payouts are all measured on the same clock.
    co_return tovera::closingShift(ClosingShiftInput{
        .businessDate = businessDate,
        .customerPayments = std::move(customerPayments),
        .dayStart = pharmacy.dayStart(),
        .from = from,
        .orders = std::move(sold.orders),
        .payouts = std::move(drawn.entries),
        .payoutsLive = drawn.online,
        .refunds = std::move(sold.refunds),
        .supplierCash = std::move(suppliers),
        .slotOf =
            [pharmacy](const ProtocolInstant& at) {
                return BusinessMinute{pharmacy.businessDate(at), pharmacy.minuteOfBusinessDay(at)};
            },
        .to = to,
    });
}

// Tries the cloud first and keeps what it returns; on any failure it falls back to the kept copy
// together with the payouts of the last full sync. The online flag tells the closing shift which
// of the two it got.
QCoro::Task<LocalMainReportData::Payouts> LocalMainReportData::payouts(UtcDateTime since) {
    MainRuntime& runtime = live();
    MainStorage& storage = runtime.services().storage();
    const std::string branchId = storage.scope().branchId();
    std::vector<Json> rows;
    bool online = true;
    try {
        QCoro::Task<std::vector<Json>> reading =
            runtime.services().client().managementPayouts(runtime.services().login(), since);
        rows = co_await std::move(reading);
        // The rows are copied into the job as a JSON array, so the list is still there for the
        // result once the job has run.
        auto keep = [items = Json(rows), branchId](StorageTransaction& transaction) {
            LocalDocuments(transaction.connection())
                .put(kPayoutsDocument, branchId, WireJson::javascript(Json{{"items", items}}));
        };
        // live() is asked again because the runtime may have closed during the network read. Its
        // exception is then caught below, and the fallback's own live() call throws it on to the
        // caller.
        QCoro::Task<void> keeping = live().services().storage().serialized(std::move(keep));
        co_await std::move(keeping);
    } catch (...) {
        logFailure(kTag, std::current_exception());
        // A failure to store the copy also lands here, so online stays true only when the list was
        // both read and kept.
        online = false;
    }
    // The fallback stands after the catch block because C++ does not allow co_await inside a
    // handler; the flag carries the outcome across.
    if (!online) {
        QCoro::Task<std::optional<std::string>> reading =
            LocalDocuments::read(live().services().storage(), kPayoutsDocument, branchId);
        const std::optional<std::string> document = co_await std::move(reading);
        std::vector<Json> stored;
        if (document) {
            const Json copy = syncObject(*document);
            // With no kept copy, or one whose items are missing or null, the stored list stays
            // empty and the full sync's payouts are still used.
            if (const auto items = copy.find("items"); items != copy.end() && !items->is_null()) {
                for (const Json& row : lenientObjects(*items)) stored.push_back(row);
            }
        }
        QCoro::Task<std::vector<Json>> checkpoint = fullSyncPayouts(live().services().storage());
        const std::vector<Json> installed = co_await std::move(checkpoint);
        rows = knownPayouts(stored, installed);
    }
    Payouts drawn{.online = online};
    // Rows from either source pass the same filter: one that is not an object or does not read is
    // left out, and the others still count.
    for (const Json& row : rows) {
        if (!row.is_object()) continue;
        if (std::optional<ShiftManagementPayout> entry = payoutEntry(row)) drawn.entries.push_back(std::move(*entry));
    }
    co_return drawn;
}

// Returns the cash payments of all receipts, with no date limit here; each carries its
// confirmation time, by which the closing shift can place it.
QCoro::Task<std::vector<ShiftSupplierPayment>> LocalMainReportData::supplierCash() {
    MainStorage& storage = live().services().storage();
    auto listing = [](StorageTransaction& transaction) {
        return ReceivingRecords(transaction.connection()).receiptsNewestFirst();
    };
    QCoro::Task<std::vector<std::string>> reading = storage.read(std::move(listing));
    const std::vector<std::string> receipts = co_await std::move(reading);
    // Filled by the first receipt paid in cash and then reused, so a branch without such receipts
    // never loads the supplier catalogue.
    std::optional<std::vector<Json>> suppliers;
    std::vector<ShiftSupplierPayment> paid;
    for (const std::string& text : receipts) {
        try {
            const Json document = syncObject(text);
            // The payload is JSON held as text inside the document, hence the second parse.
            const Json payload = syncObject(memberText(document, "raw_payload"));
            const auto receipt = payload.find("receipt");
            if (receipt == payload.end() || !receipt->is_object()) throw FormatException("Expected direct Full Sync object");
            const auto cash = receipt->find("cash_paid");
            // A receipt without a cash amount is an ordinary case, so it is passed over without a
            // log entry and before any supplier lookup.
            if (cash == receipt->end() || !cash->is_string()) continue;
            if (!suppliers) {
                MainStorage& store = live().services().storage();
                auto job = [&store](StorageTransaction& transaction) {
                    return LocalSaleCatalogue(store).snapshotInTransaction(transaction).records("inventory.suppliers");
                };
                QCoro::Task<std::vector<Json>> cataloguing = store.serialized(std::move(job));
                // If this read fails, the catch below skips the current receipt and the list stays
                // unset, so the next cash receipt tries again.
                suppliers = co_await std::move(cataloguing);
            }
            // The dash stays when no supplier has the receipt's id. A match gives its display
            // name, or its legal name when the display name is missing or null.
            std::string supplier = "—";
            const std::string supplierId = memberText(*receipt, "supplier_id");
            for (const Json& row : *suppliers) {
                if (!row.is_object() || memberText(row, "id") != supplierId) continue;
                const auto display = row.find("display_name");
                supplier = display != row.end() && !display->is_null() ? reportText(*display)
                                                                       : memberText(row, "legal_name");
                break;
            }
            paid.push_back(ShiftSupplierPayment{ReportAmount::parse(cash->get<std::string>()),
                                                ProtocolInstant::parse(memberText(*receipt, "confirmed_at")),
                                                memberText(*receipt, "receipt_number"), std::move(supplier)});
        } catch (...) {
            // The try block covers one receipt at a time, so an unreadable one is logged and left
            // out while the rest are still listed.
            logFailure(kTag, std::current_exception());
        }
    }
    co_return paid;
}

QCoro::Task<std::optional<ShiftToClose>> LocalMainReportData::shiftToCloseNow() {
    QCoro::Task<std::optional<ShiftToClose>> reading = readShiftToClose(live().services().storage());
    co_return co_await std::move(reading);
}

// Gathers what the panel needs before a count: whether the shift is today's, what the server and
// this computer already hold, and whether the shift has begun. Failures of the sale context and of
// the server are logged and survived; a failure of the clock or of local storage fails the whole
// status.
QCoro::Task<CountedCashStatus> LocalMainReportData::status(ClosingShift shift) {
    CountedCashStatus status{.online = shift.payoutsLive()};
    try {
        QCoro::Task<MainSaleContext> reading = live().mainSaleContext();
        const MainSaleContext context = co_await std::move(reading);
        status.today = context.businessDate();
    } catch (...) {
        logFailure(kTag, std::current_exception());
    }
    QCoro::Task<MainPharmacyClock> timing = clock();
    const MainPharmacyClock pharmacy = co_await std::move(timing);
    const bool todays = shift.businessDay() == status.today;
    std::optional<std::vector<ShiftCount>> server;
    // The server is asked only when the payouts came online and the shift is today's; otherwise
    // the list stays unset, which is different from an empty answer.
    if (shift.payoutsLive() && todays) {
        try {
            QCoro::Task<std::vector<ShiftCount>> reading = live().services().serverShiftCounts(shift.businessDay());
            server = co_await std::move(reading);
        } catch (...) {
            logFailure(kTag, std::current_exception());
        }
    }
    // Shift ids begin with the business day and a slash, so 2025-03-05/% finds all local counts of
    // that day whatever follows the slash.
    auto listing = [pattern = shift.businessDay() + "/%"](StorageTransaction& transaction) {
        auto statement = transaction.connection().prepare("SELECT shift_id FROM local_shift_counts WHERE shift_id LIKE ?");
        statement.bindText(1, pattern);
        std::vector<std::string> ids;
        while (statement.step()) ids.push_back(statement.text(0));
        return ids;
    };
    QCoro::Task<std::vector<std::string>> reading = live().services().storage().read(std::move(listing));
    std::vector<std::string> ids = co_await std::move(reading);
    QCoro::Task<std::optional<SavedShiftCount>> finding = counts().saved(shift.shiftId());
    status.saved = co_await std::move(finding);
    // False only when the server was due to be asked and gave no answer. A shift of an earlier day
    // gives true although nothing was asked.
    status.serverRead = !(shift.payoutsLive() && todays && !server);
    status.notStarted = !shiftStarted(shift, pharmacy, live().services().environment().clock->now());
    if (server) {
        // A count known both here and on the server appears twice in the list; the overlap check
        // takes them together.
        for (const ShiftCount& count : *server) ids.push_back(count.shiftId);
    }
    status.overlaps = overlapsSavedCount(shift, ids, pharmacy.dayStart());
    co_return status;
}

QCoro::Task<CountSaveResult> LocalMainReportData::save(ClosingShift shift, std::string counted) {
    QCoro::Task<CountSaveResult> saving = counts().save(std::move(shift), std::move(counted));
    CountSaveResult result = co_await std::move(saving);
    // The QPointer is handed over rather than live(), so a runtime closed by now cannot turn a
    // kept count into an error. The coroutine goes on after its task is discarded, and its
    // failures are only logged.
    if (std::holds_alternative<CountSaveResult::Saved>(result.value)) static_cast<void>(startNewDay(runtime_));
    co_return result;
}

QCoro::Task<std::optional<bool>> LocalMainReportData::print(ClosingShift shift, bool arabic,
                                                            std::optional<ReportAmount> counted) {
    QCoro::Task<ReceiptPrinter*> finding = printer_();
    ReceiptPrinter* printer = co_await std::move(finding);
    // Without a printer service the answer is none before any names or clock are read.
    if (printer == nullptr) co_return std::nullopt;
    QCoro::Task<Names> naming = names();
    const Names named = co_await std::move(naming);
    const ReceiptHeader header{
        .pharmacyName = QString::fromStdString(named.pharmacy.value_or("Tovera")),
        .branchName = QString::fromStdString(named.branch),
        .branchCount = named.branches,
    };
    QCoro::Task<MainPharmacyClock> reading = clock();
    const MainPharmacyClock pharmacy = co_await std::move(reading);
    // "05/03/2025 09:07" on the pharmacy's clock.
    const QString printedAt = pharmacyDateTime(pharmacy, live().services().environment().clock->now())
                                  .toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    // The printer supplies the paper width and calls this to build the slip, so the lambda holds
    // copies of all the slip needs instead of references into this call.
    QCoro::Task<bool> printing = printer->printWidget([shift, arabic, counted, header, printedAt](double width) {
        return closingShiftSlip(shift, arabic, counted, header, printedAt, width);
    });
    co_return co_await std::move(printing);
}

}  // namespace tovera
