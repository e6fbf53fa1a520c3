/*
 * Runs the setup of products and packaging units for one login and holds what its page shows.
 * Operations that change something go through `run`, which admits one at a time, turns a failure
 * into a problem code and then reads the journal again. Creations pass through the journal, and an
 * entry left in state UNKNOWN holds back further creations until an observe or settle call
 * resolves it. The login can end during any wait, so results are stored only after `active` is
 * checked again. `Hold` keeps the object alive while a coroutine still uses it.
 */
#include "features/sale_setup/sale_setup_controller.h"

#include <algorithm>

#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/decode_forms.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/transfers/transfer_catalogue.h"
#include "transport/human_cloud_client.h"

namespace tovera {

namespace {

constexpr const char* kTag = "sale_setup_controller";
// Bounds both central searches: at most 20 * 100 = 2000 rows of the pharmacy's copies, or 20 * 50
// = 1000 catalogue products.
constexpr std::size_t kMostPages = 20;

std::string trimmed(const std::string& text) { return std::string(trimWhiteSpace(text)); }

// A name of spaces alone counts as none, but a present name is returned untrimmed.
std::optional<std::string> presentName(const Json& row, std::string_view key) {
    const std::optional<std::string> name = textOrNone(row, key);
    if (!name || isBlank(*name)) return std::nullopt;
    return name;
}

// The problem code of a failed operation; other failures are logged.
std::string problemCodeOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ProblemFailure& refused) {
        // Only 401 and 403 have codes of their own; 404, 500 and also a status of 0 become
        // REQUEST_FAILED.
        const int status = refused.problem().status();
        return status == 401 ? "AUTHENTICATION_REQUIRED" : status == 403 ? "PERMISSION_DENIED" : "REQUEST_FAILED";
    } catch (const FormatException&) {
        return "UNSUPPORTED_RESPONSE";
    } catch (const UnsupportedError&) {
        return "UNSUPPORTED_BOUNDARY";
    } catch (...) {
        logFailure(kTag, failure);
        return "SETUP_UNAVAILABLE";
    }
}

// Called only after `problemCodeOf` gave AUTHENTICATION_REQUIRED, which comes from a
// ProblemFailure alone. Any other exception would pass through to the caller.
ProblemDetails problemOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ProblemFailure& refused) {
        return refused.problem();
    }
}

bool inDoubt(const StoredSaleSetup& entry, const char* kind) {
    return entry.kind() == kind && entry.state() == "UNKNOWN";
}

}  // namespace

// Counts the coroutines that still use the controller after a wait. Holds nest, as when
// `saveNames` holds one around the one in `run`.
SaleSetupController::Hold::Hold(SaleSetupController& owner) : owner_(owner) { ++owner_.running_; }

SaleSetupController::Hold::~Hold() {
    // The last hold to end deletes a released controller. `deleteLater` puts this off to the event
    // loop, so the coroutine that is just finishing does not lose the object under it.
    if (--owner_.running_ == 0 && owner_.released_) owner_.deleteLater();
}

SaleSetupController::SaleSetupController(Setup setup)
    : client_(setup.client),
      journal_(setup.journal),
      login_(std::move(setup.login)),
      isCurrent_(std::move(setup.isCurrent)),
      onAuthenticationRequired_(std::move(setup.onAuthenticationRequired)),
      newId_(std::move(setup.newId)) {}

bool SaleSetupController::active() const { return !disposed_ && isCurrent_(); }

bool SaleSetupController::canCreatePackaging() const {
    if (!active() || !loaded_ || busy_ || !product_) return false;
    // An uncertain packaging entry blocks only its own product, since a second create could repeat
    // a unit that the first one did make. Other products stay open for new units.
    return std::none_of(entries_.begin(), entries_.end(), [this](const StoredSaleSetup& entry) {
        const std::optional<std::string> productId = entry.productId();
        return inDoubt(entry, "PACKAGING") && productId && sameIdText(*productId, product_->id());
    });
}

bool SaleSetupController::canCreateProduct() const {
    if (!active() || !loaded_ || busy_) return false;
    // Here a single uncertain product entry blocks every new product, whatever its name.
    return std::none_of(entries_.begin(), entries_.end(),
                        [](const StoredSaleSetup& entry) { return inDoubt(entry, "LOCAL_PRODUCT"); });
}

std::optional<Json> SaleSetupController::productRow() const {
    if (!product_) return std::nullopt;
    return product_->toJson();
}

void SaleSetupController::notify() {
    if (!disposed_) emit changed();
}

void SaleSetupController::forgetProduct() {
    product_.reset();
    packaging_.clear();
}

// A call made while inactive or busy returns without running the action and without setting a
// problem. Failures of the action end up in `problem_` and are not thrown to the caller; only a
// failure of the authentication hand-off is thrown, after the state has settled.
QCoro::Task<void> SaleSetupController::run(std::function<QCoro::Task<void>()> action) {
    if (!active() || busy_) co_return;
    const Hold hold(*this);
    // Set before the first wait, so a second call that arrives while the action is suspended is
    // turned back.
    busy_ = true;
    problem_.reset();
    notify();
    std::exception_ptr failure;
    try {
        QCoro::Task<void> acting = action();
        co_await std::move(acting);
    } catch (...) {
        // Only stored here, because co_await is not allowed inside a catch handler and both the
        // hand-off and the reload have to wait.
        failure = std::current_exception();
    }
    std::exception_ptr handOff;
    if (failure) {
        problem_ = problemCodeOf(failure);
        // The hand-off is skipped when the login has already ended during the action.
        if (*problem_ == "AUTHENTICATION_REQUIRED" && active()) {
            try {
                QCoro::Task<void> handing = onAuthenticationRequired_(problemOf(failure));
                co_await std::move(handing);
            } catch (...) {
                handOff = std::current_exception();
            }
        }
    }
    // Checked anew, since the login may have ended during the action or the hand-off; its entries
    // and product must then not stay on show.
    if (!active()) {
        entries_.clear();
        forgetProduct();
        loaded_ = false;
    } else {
        std::exception_ptr reloadFailure;
        try {
            // Done after a failure as well as a success, because the checks before a creation rely
            // on `entries_` showing any entry that the action left uncertain.
            QCoro::Task<void> reloading = reload();
            co_await std::move(reloading);
        } catch (...) {
            reloadFailure = std::current_exception();
        }
        if (reloadFailure) {
            logFailure(kTag, reloadFailure);
            // Without a readable journal, uncertain entries cannot be seen, so clearing `loaded_`
            // closes both kinds of creation. This problem replaces the one the action may have
            // set.
            loaded_ = false;
            problem_ = "SECURE_HISTORY_UNAVAILABLE";
        }
    }
    // Cleared before the signal, so a listener that asks whether it can create gets the answer for
    // the idle state.
    busy_ = false;
    notify();
    if (handOff) std::rethrow_exception(handOff);
}

QCoro::Task<void> SaleSetupController::reload() {
    QCoro::Task<std::vector<StoredSaleSetup>> reading = journal_.entries(*login_);
    std::vector<StoredSaleSetup> entries = co_await std::move(reading);
    // The entries were read for a login that has ended meanwhile, so they are dropped.
    if (!active()) co_return;
    entries_ = std::move(entries);
    loaded_ = true;
}

QCoro::Task<void> SaleSetupController::load() {
    QCoro::Task<void> running = run([this]() -> QCoro::Task<void> {
        QCoro::Task<void> reloading = reload();
        co_await std::move(reloading);
    });
    co_await std::move(running);
}

QCoro::Task<void> SaleSetupController::loadProduct(std::string productId) {
    QCoro::Task<void> running = run([this, productId]() -> QCoro::Task<void> {
        // Dropped before the reading starts, so a failed load leaves no product selected instead
        // of the previous one.
        forgetProduct();
        QCoro::Task<LocalProduct> reading = client_.localProduct(*login_, productId);
        LocalProduct product = co_await std::move(reading);
        QCoro::Task<std::vector<LocalPackaging>> listing = client_.localPackaging(*login_, productId);
        std::vector<LocalPackaging> units = co_await std::move(listing);
        // An inactive product ends as the problem UNSUPPORTED_BOUNDARY, and nothing of it is
        // stored.
        if (!memberIs(product.toJson(), "status", "ACTIVE")) throw UnsupportedError("Inactive pharmacy product");
        if (!active()) co_return;
        // Product and units are stored together, only after both readings succeeded, so the units
        // never belong to another product.
        product_ = std::move(product);
        packaging_ = std::move(units);
    });
    co_await std::move(running);
}

void SaleSetupController::clearProductSelection() {
    if (!active() || busy_) return;
    forgetProduct();
    notify();
}

QCoro::Task<void> SaleSetupController::createPackaging(std::string displayName, std::string factor, bool isBaseUnit,
                                                       bool isSellable, std::string unitCode) {
    if (!canCreatePackaging()) co_return;
    std::optional<LocalPackagingRequest> request;
    try {
        // The request is built before `run`, so input it refuses reaches neither the journal nor
        // the service.
        request.emplace(unitCode, displayName, factor, isBaseUnit, isSellable);
    } catch (const std::exception& refused) {
        logFailure(kTag, refused);
        problem_ = "INVALID_INPUT";
        notify();
        co_return;
    }
    QCoro::Task<void> running = run([this, request = *request]() -> QCoro::Task<void> {
        const std::string productId = product_->id();
        HumanCloudClient& client = client_;
        const Login login = login_;
        QCoro::Task<StoredSaleSetup> creating =
            journal_.createPackaging(*login_, newId_(), productId, request, [&client, login, productId, request]() {
                return client.createLocalPackaging(*login, productId, request);
            });
        co_await std::move(creating);
        // The list is read afresh instead of adding the new unit by hand. Should this reading
        // fail, a problem is shown although the creation itself has gone through.
        QCoro::Task<std::vector<LocalPackaging>> listing = client_.localPackaging(*login_, productId);
        std::vector<LocalPackaging> units = co_await std::move(listing);
        if (active()) packaging_ = std::move(units);
    });
    co_await std::move(running);
}

QCoro::Task<void> SaleSetupController::createProduct(std::string category, std::string ownCode, std::string description,
                                                     bool expires, bool hasBatchNumbers, std::string englishName,
                                                     std::string arabicName) {
    if (!canCreateProduct()) co_return;
    const std::string code = trimmed(ownCode);
    const std::string text = trimmed(description);
    const std::string nameAr = trimmed(arabicName);
    Json fields = Json::object();
    // The English name is set even when it is empty, which leaves judging it to the request below.
    // The other texts are left out when blank: an Arabic name of two spaces gives no
    // "local_name_ar" key.
    fields["local_name"] = trimmed(englishName);
    if (!nameAr.empty()) fields["local_name_ar"] = nameAr;
    fields["local_category"] = category;
    if (!code.empty()) fields["local_code"] = code;
    if (!text.empty()) fields["local_description"] = text;
    fields["local_has_batch_numbers"] = hasBatchNumbers;
    fields["local_has_expiry"] = expires;
    std::optional<LocalProductRequest> request;
    try {
        request.emplace(fields);
    } catch (const std::exception& refused) {
        logFailure(kTag, refused);
        problem_ = "INVALID_INPUT";
        notify();
        co_return;
    }
    QCoro::Task<void> running = run([this, request = *request]() -> QCoro::Task<void> {
        // From here on the former product is no longer selected, even when the creation fails;
        // `open` selects the new one.
        forgetProduct();
        HumanCloudClient& client = client_;
        const Login login = login_;
        QCoro::Task<StoredSaleSetup> creating = journal_.createLocalProduct(
            *login_, newId_(), request, [&client, login, request]() { return client.createLocalProduct(*login, request); });
        StoredSaleSetup entry = co_await std::move(creating);
        QCoro::Task<void> opening = open(std::move(entry));
        co_await std::move(opening);
    });
    co_await std::move(running);
}

// Selects the product that a journal entry holds as its result, together with its units. An entry
// without a result is read as "null", which is not an object, and so fails as
// UNSUPPORTED_RESPONSE.
QCoro::Task<void> SaleSetupController::open(StoredSaleSetup entry) {
    const Json result = parseJsonTextOrDiscarded(entry.rawResult().value_or("null"));
    if (!result.is_object()) throw FormatException("Expected direct Full Sync object");
    LocalProduct product(result, login_->user().pharmacyId());
    QCoro::Task<std::vector<LocalPackaging>> listing = client_.localPackaging(*login_, product.id());
    std::vector<LocalPackaging> units = co_await std::move(listing);
    if (!active()) co_return;
    product_ = std::move(product);
    packaging_ = std::move(units);
}

// Gives the general failures of a name save their own code. Codes that call for another step, such
// as AUTHENTICATION_REQUIRED or SECURE_HISTORY_UNAVAILABLE, are kept. `run` has signalled the
// general code by then, hence the second signal.
void SaleSetupController::namesFailure() {
    if (problem_ && isOneOf(*problem_, {"REQUEST_FAILED", "UNSUPPORTED_RESPONSE", "SETUP_UNAVAILABLE"})) {
        problem_ = "NAMES_NOT_SAVED";
        notify();
    }
}

QCoro::Task<void> SaleSetupController::saveNames(std::string arabicName, std::string englishName) {
    if (!product_ || !active() || busy_) co_return;
    // Only the English name is required; a blank Arabic name is passed on.
    if (isBlank(englishName)) {
        problem_ = "INVALID_INPUT";
        notify();
        co_return;
    }
    // The hold inside `run` ends when that returns, but `namesFailure` still uses the object
    // afterwards, so this one spans both.
    const Hold hold(*this);
    QCoro::Task<void> running = run([this, arabicName, englishName]() -> QCoro::Task<void> {
        const std::string productId = product_->id();
        QCoro::Task<Json> saving = client_.updateProductNames(*login_, productId, englishName, arabicName);
        const Json saved = co_await std::move(saving);
        LocalProduct product(saved, login_->user().pharmacyId());
        if (active() && product_ && product_->id() == productId) product_ = std::move(product);
    });
    co_await std::move(running);
    namesFailure();
}

QCoro::Task<void> SaleSetupController::saveDescription(std::string text) {
    if (!product_ || !active() || busy_) co_return;
    const Hold hold(*this);
    // The action writes to this local by reference, which holds because this coroutine waits for
    // `run` before it ends.
    bool unreached = false;
    QCoro::Task<void> running = run([this, text, &unreached]() -> QCoro::Task<void> {
        const std::string productId = product_->id();
        std::optional<LocalProduct> saved;
        try {
            QCoro::Task<LocalProduct> saving = client_.updateLocalProductDescription(*login_, productId, text);
            LocalProduct answer = co_await std::move(saving);
            saved.emplace(std::move(answer));
        } catch (const ProblemFailure& refused) {
            // A problem with status 0 is taken as a save whose outcome is unknown, while one with
            // status 500 is a plain failure. The exception goes on to `run`, which sets the
            // problem code.
            unreached = refused.problem().status() == 0;
            throw;
        }
        if (active() && product_ && product_->id() == productId) product_ = std::move(saved);
    });
    co_await std::move(running);
    // Overwritten after each run that returns, so a later save that succeeds clears an earlier
    // doubt. It is set before the signal below, which a status of 0 leads to through
    // REQUEST_FAILED.
    descriptionUncertain_ = unreached;
    if (problem_ && isOneOf(*problem_, {"REQUEST_FAILED", "UNSUPPORTED_RESPONSE", "SETUP_UNAVAILABLE"})) {
        problem_ = "DESCRIPTION_NOT_SAVED";
        notify();
    }
}

// Does not go through `run`: it works while another operation is busy, leaves `problem_` alone and
// throws its failures to the caller. An empty query gives an empty list without a call.
QCoro::Task<std::vector<CentralProductNames>> SaleSetupController::findCentral(std::string text) {
    const std::string query = trimmed(text);
    if (query.empty() || !active()) co_return std::vector<CentralProductNames>{};
    const Hold hold(*this);
    std::exception_ptr failure;
    std::vector<CentralProductNames> found;
    try {
        QCoro::Task<std::vector<CentralProductNames>> finding = findCopies(query);
        found = co_await std::move(finding);
    } catch (const ProblemFailure& refused) {
        // Only a service that lacks the search route leads to the slower catalogue search; any
        // other problem is thrown on.
        if (!refused.problem().routeMissing()) throw;
        failure = std::current_exception();
    }
    if (!failure) co_return found;
    QCoro::Task<std::vector<CentralProductNames>> fallback = findInCatalogue(query);
    std::vector<CentralProductNames> listed = co_await std::move(fallback);
    co_return listed;
}

QCoro::Task<std::vector<CentralProductNames>> SaleSetupController::findCopies(std::string text) {
    std::vector<CentralProductNames> found;
    for (std::size_t page = 0; page < kMostPages; ++page) {
        QCoro::Task<std::vector<Json>> searching =
            client_.searchPharmacyProductRows(*login_, text, static_cast<std::int64_t>(page * 100));
        const std::vector<Json> rows = co_await std::move(searching);
        for (const Json& row : rows) {
            const std::optional<std::string> productId = textOrNone(row, "product_id");
            const std::optional<std::string> rowId = textOrNone(row, "id");
            const std::optional<std::string> name = presentName(row, "canonical_name");
            // A row needs both ids, a name that is not blank and the status ACTIVE; others are
            // skipped without failing the search.
            if (!productId || !rowId || !name || !memberIs(row, "status", "ACTIVE")) continue;
            found.push_back({*productId, *rowId, *name, presentName(row, "local_name"), presentName(row, "local_name_ar")});
        }
        // Counts the rows as received, before the filter: a page of 100 with 60 usable rows still
        // leads to the next, which starts at offset 100.
        if (rows.size() < 100) break;
    }
    co_return found;
}

QCoro::Task<std::vector<CentralProductNames>> SaleSetupController::findInCatalogue(std::string text) {
    // The pharmacy's rows are read once and serve later searches until `openCentralNames` drops
    // them.
    if (!centralRows_) {
        QCoro::Task<std::vector<Json>> reading = client_.pharmacyProductRows(*login_);
        const std::vector<Json> rows = co_await std::move(reading);
        std::map<std::string, Json> byProduct;
        for (const Json& row : rows) {
            const std::optional<std::string> productId = textOrNone(row, "product_id");
            // Keyed by the lower-case product id so that ids differing only in case meet. When two
            // active rows share a product, the later one wins.
            if (productId && memberIs(row, "status", "ACTIVE")) byProduct.insert_or_assign(lowerAscii(*productId), row);
        }
        centralRows_ = std::move(byProduct);
    }
    std::vector<CentralProductNames> found;
    for (std::size_t page = 0; page < kMostPages; ++page) {
        QCoro::Task<std::vector<TransferCatalogProduct>> searching =
            client_.searchTransferProducts(*login_, text, static_cast<std::int64_t>(page * 50));
        const std::vector<TransferCatalogProduct> products = co_await std::move(searching);
        // `openCentralNames` can drop the rows while this search waits; it then ends with what it
        // has found so far.
        if (!centralRows_) co_return found;
        for (const TransferCatalogProduct& product : products) {
            const auto row = centralRows_->find(lowerAscii(product.id()));
            // Catalogue products for which the pharmacy has no active row are left out, as there
            // is no row whose names could be saved.
            if (row == centralRows_->end()) continue;
            const Json& id = memberOrNull(row->second, "id");
            found.push_back({product.id(), id.is_string() ? id.get<std::string>() : WireJson::javascript(id),
                             product.centralName(), presentName(row->second, "local_name"),
                             presentName(row->second, "local_name_ar")});
        }
        if (products.size() < 50) break;
    }
    co_return found;
}

// Allowed while a save is running; `saveCentralNames` compares the row before it replaces the
// choice.
void SaleSetupController::pickCentral(CentralProductNames names) {
    if (!active()) return;
    chosenCentral_ = std::move(names);
    notify();
}

void SaleSetupController::clearCentral() {
    if (!chosenCentral_) return;
    chosenCentral_.reset();
    notify();
}

// The next catalogue search then reads the pharmacy's rows again.
void SaleSetupController::openCentralNames() { centralRows_.reset(); }

QCoro::Task<void> SaleSetupController::saveCentralNames(std::string arabicName, std::string englishName) {
    if (!chosenCentral_ || !active() || busy_) co_return;
    const Hold hold(*this);
    QCoro::Task<void> running = run([this, arabicName, englishName]() -> QCoro::Task<void> {
        // Copied, because another product can be picked or the choice cleared while the save
        // waits.
        const CentralProductNames chosen = *chosenCentral_;
        QCoro::Task<Json> saving = client_.updateProductNames(*login_, chosen.rowId, englishName, arabicName);
        const Json saved = co_await std::move(saving);
        const std::optional<std::string> productId = textOrNone(saved, "product_id");
        // An answer without a product id, or with that of another product, is refused before it
        // can reach the cached rows or the choice.
        if (!productId || !sameIdText(*productId, chosen.catalogueProductId)) {
            throw FormatException("Saved names of another product");
        }
        // Updates the cached row, so later searches show the new names without reading all rows
        // again. This happens even when the choice has changed.
        if (centralRows_) centralRows_->insert_or_assign(lowerAscii(*productId), saved);
        // A product picked during the save stays chosen and is not replaced by the saved one.
        if (active() && chosenCentral_ && chosenCentral_->rowId == chosen.rowId) {
            chosenCentral_ = CentralProductNames{chosen.catalogueProductId, chosen.rowId, chosen.catalogueName,
                                                 presentName(saved, "local_name"), presentName(saved, "local_name_ar")};
        }
    });
    co_await std::move(running);
    namesFailure();
}

// Reads the entry from the journal itself, not from `entries_`, and fails with the given text
// unless it is of this kind and still UNKNOWN. For packaging it also ensures a product id, which
// the callers take without checking.
QCoro::Task<StoredSaleSetup> SaleSetupController::uncertainEntry(std::string entryId, std::string kind,
                                                                 std::string required) {
    QCoro::Task<StoredSaleSetup> reading = journal_.read(*login_, entryId);
    StoredSaleSetup entry = co_await std::move(reading);
    if (entry.kind() != kind || entry.state() != "UNKNOWN" || (kind == "PACKAGING" && !entry.productId())) {
        throw StateError(required);
    }
    co_return entry;
}

QCoro::Task<void> SaleSetupController::observePackaging(std::string entryId) {
    QCoro::Task<void> running = run([this, entryId]() -> QCoro::Task<void> {
        QCoro::Task<StoredSaleSetup> reading = uncertainEntry(entryId, "PACKAGING", "Original uncertain packaging required");
        const StoredSaleSetup entry = co_await std::move(reading);
        const std::string productId = *entry.productId();
        QCoro::Task<std::vector<LocalPackaging>> listing = client_.localPackaging(*login_, productId);
        std::vector<LocalPackaging> units = co_await std::move(listing);
        if (active() && product_ && sameIdText(product_->id(), productId)) packaging_ = units;
        // Absent means that none of the listed units is compatible with the entry's request.
        const bool absent = compatibleUnits(entry, units, login_->user().pharmacyId()).empty();
        // Only an entry whose unit was not found is offered for settling as not created; finding
        // one withdraws an earlier offer.
        if (active()) absentPackaging_ = absent ? std::optional<std::string>(entryId) : std::nullopt;
        QCoro::Task<StoredSaleSetup> settling = journal_.observePackaging(*login_, entryId, std::move(units));
        co_await std::move(settling);
    });
    co_await std::move(running);
}

QCoro::Task<void> SaleSetupController::settlePackagingNotCreated(std::string entryId) {
    QCoro::Task<void> running = run([this, entryId]() -> QCoro::Task<void> {
        // An offer for another entry, or none at all, is refused, so `observePackaging` has to
        // come first.
        if (absentPackaging_ != entryId) throw StateError("Offered choice required");
        QCoro::Task<StoredSaleSetup> reading = uncertainEntry(entryId, "PACKAGING", "Original uncertain packaging required");
        const StoredSaleSetup entry = co_await std::move(reading);
        const std::string productId = *entry.productId();
        // Read once more, since the unit may have appeared after the offer was made; the journal
        // settles on this newer list.
        QCoro::Task<std::vector<LocalPackaging>> listing = client_.localPackaging(*login_, productId);
        std::vector<LocalPackaging> units = co_await std::move(listing);
        if (active() && product_ && sameIdText(product_->id(), productId)) packaging_ = units;
        QCoro::Task<StoredSaleSetup> settling = journal_.settlePackagingNotCreated(*login_, entryId, std::move(units));
        co_await std::move(settling);
        // Withdrawn only after the journal has settled, so a failure before this leaves the offer
        // open for another try.
        if (active()) absentPackaging_.reset();
    });
    co_await std::move(running);
}

QCoro::Task<void> SaleSetupController::observeProduct(std::string entryId) {
    QCoro::Task<void> running = run([this, entryId]() -> QCoro::Task<void> {
        // A choice offered earlier ends here, even when the new search fails.
        pendingChoice_.reset();
        QCoro::Task<StoredSaleSetup> reading = uncertainEntry(entryId, "LOCAL_PRODUCT", "Original uncertain product required");
        const StoredSaleSetup entry = co_await std::move(reading);
        const Json request = entry.request();
        const std::optional<std::string> code = textOrNone(request, "local_code");
        // Searches by the product's own code when the request has one, otherwise by its name,
        // trimmed and cut to 200 UTF-16 units.
        const std::string query(firstUtf16Units(trimmed(code.value_or(stringField(request, "local_name"))), 200));
        QCoro::Task<std::vector<LocalProduct>> searching = client_.localProducts(*login_, query);
        std::vector<LocalProduct> listed = co_await std::move(searching);
        // Exactly 100 matches are already too many; 99 still go on to the journal, which picks the
        // candidates.
        if (listed.size() >= 100) throw FormatException("Too many matches");
        QCoro::Task<std::vector<LocalProduct>> choosing = journal_.localProductCandidates(*login_, entryId, std::move(listed));
        std::vector<LocalProduct> candidates = co_await std::move(choosing);
        // Settles by itself only on a single candidate for a request with a code. Without a code,
        // or with none or two candidates, the entry stays uncertain and the candidates are offered
        // to `settleProduct`.
        if (!code || candidates.size() != 1) {
            if (active()) pendingChoice_ = PendingProductChoice{entryId, std::move(candidates)};
            co_return;
        }
        QCoro::Task<StoredSaleSetup> settling = journal_.settleLocalProduct(*login_, entryId, candidates.front());
        StoredSaleSetup settled = co_await std::move(settling);
        QCoro::Task<void> opening = open(std::move(settled));
        co_await std::move(opening);
    });
    co_await std::move(running);
}

// Settles an entry on one of the offered candidates, or on none of them when `product` is empty.
QCoro::Task<void> SaleSetupController::settleProduct(std::string entryId, std::optional<LocalProduct> product) {
    QCoro::Task<void> running = run([this, entryId, product]() -> QCoro::Task<void> {
        // The entry must be the one offered, and a given product must be among its candidates by
        // id; an empty product needs only the entry to match.
        const bool offered =
            pendingChoice_ && pendingChoice_->entryId == entryId &&
            (!product || std::any_of(pendingChoice_->candidates.begin(), pendingChoice_->candidates.end(),
                                     [&](const LocalProduct& candidate) { return candidate.id() == product->id(); }));
        if (!offered) throw StateError("Offered choice required");
        // Cleared before settling, so after a failure the product has to be observed again for a
        // new offer.
        pendingChoice_.reset();
        QCoro::Task<StoredSaleSetup> settling = journal_.settleLocalProduct(*login_, entryId, product);
        StoredSaleSetup settled = co_await std::move(settling);
        if (!product) co_return;
        QCoro::Task<void> opening = open(std::move(settled));
        co_await std::move(opening);
    });
    co_await std::move(running);
}

// Ends the signals and makes `active` false, so running actions store no more results. The object
// itself stays, and calling this again does nothing.
void SaleSetupController::dispose() {
    if (disposed_) return;
    disposed_ = true;
    disconnect(this, &SaleSetupController::changed, nullptr, nullptr);
}

void SaleSetupController::release() {
    dispose();
    released_ = true;
    // With nothing running no hold is left to delete the object, so it is done here; otherwise the
    // last hold does it.
    if (running_ == 0) deleteLater();
}

}  // namespace tovera
