/*
 * Answers the customer payment page from the Main's own storage and records payments there. read()
 * gathers accounts, names, currency and payment methods in one storage transaction, then compares
 * the snapshot's day with the business day outside it. save() records first, then tries an upload,
 * passes its outcome to the runtime and looks the payment up again for its upload status. Failures
 * of the upload and of that lookup are logged and go no further, since the payment already stands.
 */
#include "features/credit/customer_payment_backend.h"

#include <QString>

#include <algorithm>

#include "features/credit/credit_days.h"
#include "main_runtime/credit/credit_accounts.h"
#include "main_runtime/credit/credit_snapshot.h"
#include "main_runtime/data/main_display.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/runtime/main_services.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/sync/routine_uploader.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "protocol/sales/credit_snapshot.h"

namespace tovera {
namespace {

constexpr std::string_view kLogTag = "main_customer_payment_backend";

// What one read of the store gives before the business day is compared.
struct StoreRead {
    CustomerPaymentPage page;
    // None without a credit snapshot; read() then skips the day comparison and staleDay stays
    // none.
    std::optional<std::string> asOf;
};

}  // namespace

QCoro::Task<CustomerPaymentPage> MainCustomerPaymentBackend::read() {
    MainServices& services = runtime_.services();
    MainStorage& storage = services.storage();
    auto job = [&storage](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        const MainStoreScope& scope = storage.scope();
        const SaleCatalogueSnapshot catalogue = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
        const std::optional<CreditSnapshot> credit = readCreditSnapshot(db, scope.branchId());
        const std::optional<Json> display = readMainDisplay(db, scope);
        std::optional<Json> pharmacy;
        for (const Json& row : catalogue.records("identity.pharmacies")) {
            if (textOr(row, "id", "") == scope.pharmacyId()) {
                pharmacy = row;
                break;
            }
        }
        StoreRead read;
        CustomerPaymentPage& page = read.page;
        // Without a snapshot the accounts stay empty and syncedTime none, while currency, pharmacy
        // name and methods are still filled below.
        if (credit) {
            std::vector<Json> customers;
            std::vector<std::string> ids;
            for (const Json& customer : catalogue.records("pos.customers")) {
                if (memberIsTrue(customer, "is_walk_in")) continue;
                const auto id = customer.find("id");
                if (id == customer.end() || id->is_null()) continue;
                // An id that is not a string is kept as its JSON text, so 42 becomes "42". ids and
                // customers grow together, which lets a position in one serve for the other.
                ids.push_back(id->is_string() ? id->get<std::string>() : id->dump());
                customers.push_back(customer);
            }
            for (CreditAccount& account : creditAccounts(db, *credit, ids)) {
                // A match at position 2 in ids picks customers[2]. This needs each returned
                // account to carry one of the ids passed in.
                const auto at = std::find(ids.begin(), ids.end(), account.customerId);
                const Json& customer = customers[static_cast<std::size_t>(at - ids.begin())];
                page.accounts.push_back(CustomerPaymentAccount{.account = account,
                                                               .id = account.customerId,
                                                               .name = textOr(customer, "name", ""),
                                                               .phone = textOrNone(customer, "phone_normalized")});
            }
            std::sort(page.accounts.begin(), page.accounts.end(),
                      [](const CustomerPaymentAccount& left, const CustomerPaymentAccount& right) {
                          // QString compares by UTF-16 code unit, not by language, so "Zed" comes
                          // before "adam". Equal names have no fixed order, as std::sort is not
                          // stable.
                          return QString::fromStdString(left.name) < QString::fromStdString(right.name);
                      });
            page.syncedTime = credit->syncedTime();
            read.asOf = credit->asOf();
        }
        page.currency = pharmacy ? textOr(*pharmacy, "currency_code", "EGP") : "EGP";
        const Json* receipt = display ? findMember(*display, "receipt") : nullptr;
        const std::string* name = receipt != nullptr && receipt->is_object() ? textMember(*receipt, "pharmacy_name") : nullptr;
        // The receipt's name wins over the pharmacy row's display name; without either the name is
        // empty. The pointer leads into display, which must outlive this use.
        page.pharmacyName = name != nullptr ? *name : pharmacy ? textOr(*pharmacy, "display_name", "") : "";
        const Json* methods = display ? findMember(*display, "payment_methods") : nullptr;
        if (methods != nullptr) {
            // A methods member that yields no list leaves the page without methods rather than
            // failing the read.
            for (PaymentMethodRef& method : PaymentMethodRef::listOf(*methods).value_or(std::vector<PaymentMethodRef>{})) {
                if (!method.systemKey()) page.methods.push_back(std::move(method));
            }
        }
        return read;
    };
    StoreRead read = co_await storage.read(std::move(job));
    if (read.asOf) {
        QString today;
        try {
            QCoro::Task<MainSaleContext> asked = runtime_.mainSaleContext();
            const MainSaleContext context = co_await std::move(asked);
            today = QString::fromStdString(context.businessDate());
        } catch (const std::exception& error) {
            logFailure(kLogTag, error);
            // Without a business date the current Cairo day stands in, so the page still loads.
            today = cairoToday();
        }
        const QString day = cairoDayOf(QString::fromStdString(*read.asOf));
        // Any difference counts, so a snapshot day later than today is reported too.
        if (day != today) read.page.staleDay = day.toStdString();
    }
    // page is a member of a local, so without std::move it would be copied.
    co_return std::move(read.page);
}

QCoro::Task<CustomerPaymentRecord> MainCustomerPaymentBackend::save(std::string amount, CustomerPaymentAccount account,
                                                                    PaymentMethodRef method,
                                                                    std::optional<std::string> received,
                                                                    std::string requestId) {
    MainServices& services = runtime_.services();
    CustomerPaymentService& payments = services.customerPayments();
    QCoro::Task<CustomerPaymentRecord> recording =
        payments.record(std::move(amount), account.id, account.name, std::move(method), std::move(received),
                        std::move(requestId));
    // A failure to record leaves from here uncaught, before any upload is tried.
    CustomerPaymentRecord recorded = co_await std::move(recording);
    UploadProgress upload;
    try {
        QCoro::Task<UploadProgress> uploading = services.uploader().drain();
        upload = co_await std::move(uploading);
    } catch (const std::exception& error) {
        // Recorded all the same: routine sync uploads it later.
        logFailure(kLogTag, error);
        // Carries the failure on to observeUpload(); std::current_exception has to be called
        // inside the handler to get it.
        upload.problem = std::current_exception();
    }
    // The Main's status chips read the outbox and this upload's answer again.
    co_await runtime_.observeUpload(std::move(upload));
    // The payment is committed: a failed read of its upload status leaves it
    // as recorded, never reported as unsaved, or a second press records it twice.
    std::vector<CustomerPaymentRecord> listed;
    try {
        QCoro::Task<std::vector<CustomerPaymentRecord>> listing = payments.list();
        listed = co_await std::move(listing);
    } catch (const std::exception& error) {
        logFailure(kLogTag, error);
    }
    const auto found = std::find_if(listed.begin(), listed.end(),
                                    [&recorded](const CustomerPaymentRecord& payment) { return payment.id == recorded.id; });
    // When the listing failed, listed is empty and the payment is returned as record() gave it.
    co_return found != listed.end() ? *found : recorded;
}

}  // namespace tovera
