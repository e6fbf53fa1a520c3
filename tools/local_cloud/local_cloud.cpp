#include "local_cloud/local_cloud.h"

#include <QDate>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <map>

#include "local_cloud/held_branch_sales.h"
#include "local_cloud/local_purchases.h"
#include "platform/preferences_store.h"
#include "protocol/core/decode_forms.h"
#include "protocol/core/members.h"
#include "protocol/core/utc_text.h"
#include "support/fake_accounting_answers.h"
#include "support/fake_human_call_center.h"
#include "support/fake_human_service.h"
#include "support/medical_parts.h"
#include "support/seeded_pharmacy.h"
#include "support/untimed_transport_clock.h"

namespace tovera::local {
namespace {

// Whatever the folder held is erased, so a caller must name a folder that may be lost whole. The
// existence test comes first so that a missing folder skips the removal, and making receipts also
// makes the state folder above it. Either step failing throws before a cloud is built.
QDir freshState(const QString& folder) {
    QDir state(folder);
    if ((state.exists() && !state.removeRecursively()) || !QDir().mkpath(state.filePath(QStringLiteral("receipts")))) {
        throw LocalCloudRefused("tovera_local_cloud: cannot make the state folder " + folder.toStdString());
    }
    return state;
}

// A taken port is said in one line before anything starts.
void refuseTakenPort(quint16 port) {
    // The probe lives only for this call, and its destructor frees the port again for the real
    // server to bind. Port 0 is not probed, because it asks the system to pick a free port.
    QTcpServer probe;
    if (port != 0 && !probe.listen(QHostAddress::LocalHost, port)) {
        throw LocalCloudRefused("tovera_local_cloud: port " + std::to_string(port) + " on 127.0.0.1 is in use");
    }
}

// One pharmacy, one account number: the Main terminal and the user accounts sign in with it.
QString accountNumber() { return QString::fromLatin1(test::FakeHumanService::kAccountNumber); }

QString line(const char* label, const QString& value) { return QStringLiteral("    %1 %2").arg(QLatin1String(label), value); }

// The three labels are padded to 15 characters so that the values line up in a column.
QStringList signInLines(const LocalCloudAccount& account) {
    return {line("account number:", account.accountNumber), line("username:      ", account.username),
            line("password:      ", account.password)};
}

// Each branch batch stock's product, by the name the catalogue gives it.
std::function<std::string(const std::string&)> stockProducts(const test::SeededMainDatabase& seed) {
    // Three lookups are chained: product id to name, batch id to that name, stock id to that name.
    // A stock whose batch or product is not listed ends up with an empty name rather than an
    // error.
    const auto& kinds = seed.records().kinds;
    std::map<std::string, std::string> names;
    for (const Json& product : kinds.at("catalog.central_products")) {
        names[test::memberText(product, "id")] = test::memberText(product, "canonical_name");
    }
    std::map<std::string, std::string> batches;
    for (const Json& batch : kinds.at("catalog.manufacturing_batches")) {
        batches[test::memberText(batch, "id")] = names[test::memberText(batch, "product_id")];
    }
    std::map<std::string, std::string> stocks;
    for (const Json& stock : kinds.at("inventory.branch_batch_stocks")) {
        stocks[test::memberText(stock, "id")] = batches[test::memberText(stock, "manufacturing_batch_id")];
    }
    // The returned function owns its map, so it does not depend on the seed staying alive, and it
    // does not notice records added to the seed later. An unknown stock id answers an empty
    // string.
    return [stocks = std::move(stocks)](const std::string& stockId) {
        const auto found = stocks.find(stockId);
        return found != stocks.end() ? found->second : std::string();
    };
}

// The pharmacy trying the program is not VAT-registered: no price of its carries a tax, as its books hold none.
test::SeededMainDatabase untaxedPharmacy() {
    test::SeededMainDatabase seed = test::seededPharmacy();
    // The list is emptied but its kind stays in the map, so a lookup of the kind with at() still
    // succeeds.
    seed.change([](test::SaleCatalogueRecords& records) { records.kinds["catalog.product_tax_rules"].clear(); });
    return seed;
}

// The order an approval priced, as the call centre shows it: its number and totals.
std::optional<Json> approvedOrder(const OperationEnvelope& approval) {
    // Gives nothing when the payload has no order object. The id is required and throws if absent,
    // while a missing number, date or total is just left out. The status is set to APPROVED here
    // whatever the priced order says.
    const Json payload = approval.payload();
    const auto priced = payload.find("order");
    if (priced == payload.end() || !priced->is_object()) return std::nullopt;
    Json order{{"id", priced->at("id")}, {"status", "APPROVED"}};
    for (const char* key : {"order_number", "business_date", "subtotal", "discount_total", "tax_total", "grand_total"}) {
        if (const auto value = priced->find(key); value != priced->end()) order[key] = *value;
    }
    return order;
}

// The first record of the kind with this id, or null.
const Json* recordOf(const test::SaleCatalogueRecords& records, const char* kind, const Json& id) {
    // The result points into the records, so it is valid only while they live unchanged. A null id
    // is turned away first, because a record without an id reads as null too and would otherwise
    // match it.
    const auto listed = records.kinds.find(kind);
    if (id.is_null() || listed == records.kinds.end()) return nullptr;
    const auto found = std::find_if(listed->second.begin(), listed->second.end(),
                                    [&id](const Json& record) { return record.value("id", Json()) == id; });
    return found != listed->second.end() ? &*found : nullptr;
}

// A branch stock with what the service names its count line by: its product's name and its batch's number.
Json namedForCount(Json stock, const test::SaleCatalogueRecords& records) {
    const Json* batch = recordOf(records, "catalog.manufacturing_batches", stock.value("manufacturing_batch_id", Json()));
    // Names are extras on the line: with no batch to follow, the stock goes back as it came, and a
    // batch without a number or a product without a name leaves that one field out.
    if (batch == nullptr) return stock;
    if (const std::string* number = textMember(*batch, "batch_number")) stock["batch_number"] = *number;
    const Json* own = recordOf(records, "catalog.pharmacy_products", batch->value("pharmacy_product_id", Json()));
    const Json* central = recordOf(records, "catalog.central_products", batch->value("product_id", Json()));
    // The pharmacy's own local_name wins, and the central catalogue's canonical_name is used only
    // when there is no own product or it carries no local name.
    const std::string* name = own != nullptr ? textMember(*own, "local_name") : nullptr;
    if (name == nullptr && central != nullptr) name = textMember(*central, "canonical_name");
    if (name != nullptr) stock["product_name"] = *name;
    return stock;
}

}  // namespace

// Picks the first two shelf products, so the shelf must hold at least two or at() throws. The
// constructor loads the medical parts for this same pair and consoleLines prints it, which keeps
// the printed hint true to what the counter is served. The effect text is the first row of the
// INTERACTIONS part, which must not be empty.
LocalCloud::CounterAdvice LocalCloud::counterAdvice() {
    const std::vector<test::ShelfProduct>& shelf = test::pharmacyShelf();
    CounterAdvice advice{&shelf.at(0), &shelf.at(1), {}};
    for (const test::MedicalPartBody& part : test::sevenMedicalParts(advice.first->productId, advice.second->productId)) {
        if (part.part == "INTERACTIONS") advice.effect = QString::fromStdString(part.rows.front().at("effect_en").get<std::string>());
    }
    return advice;
}

std::unique_ptr<LocalCloud> LocalCloud::start(const LocalCloudOptions& options) {
    // The port is checked before freshState runs, so a start refused for a taken port leaves the
    // previous run's folder and receipts as they were.
    refuseTakenPort(options.port);
    return std::unique_ptr<LocalCloud>(new LocalCloud(options, freshState(options.stateFolder)));
}

// C++ builds members in the order the class declares them, not the order of this list. Many take
// earlier ones by argument, such as login_ and seed_ going into mainWork_, so moving a declaration
// can hand over an object that is not built yet. The body then wires the hooks, loads the starting
// data and creates the app last.
LocalCloud::LocalCloud(const LocalCloudOptions& options, QDir state)
    : state_(std::move(state)),
      account_{accountNumber(), QStringLiteral("Till One"), QStringLiteral("secret words")},
      owner_{accountNumber(), QString::fromLatin1(test::FakeHumanService::kOwnerName),
             QString::fromLatin1(test::FakeHumanService::kOwnerPassword)},
      staff_{accountNumber(), QString::fromLatin1(test::SeededBackOffice::kStaffName),
             QString::fromLatin1(test::SeededBackOffice::kStaffPassword)},
      today_(test::pharmacyBusinessDate()),
      scope_(test::SeededMainDatabase::scope()),
      seed_(withSupplierPurchases(untaxedPharmacy())),
      cloud_(options.port),
      branch_(cloud_, scope_, test::FakeMainLogin::kToken),
      login_(cloud_, scope_, account_.username.toLower().toStdString()),
      fullSync_(cloud_, scope_, login_.sessionId(), test::FakeMainLogin::kToken),
      products_(cloud_, scope_, test::FakeMainLogin::kToken),
      customers_(cloud_, scope_, test::FakeMainLogin::kToken),
      medical_(cloud_, test::FakeMainLogin::kToken),
      mainCallCenter_(cloud_, scope_, test::FakeMainLogin::kToken,
                      [this] { return std::pair{branch_.appliedThrough(), branch_.acknowledged()}; }),
      mainWork_(cloud_, branch_, scope_, login_.sessionId(), seed_),
      belowBackOffice_(cloud_.handler()),
      backOffice_(cloud_, today_),
      userServices_(cloud_, backOffice_, scope_, today_, seed_),
      transfers_(cloud_, userServices_.transfers(), mainWork_.receiving(), backOffice_.humans(), seed_, scope_),
      waste_(userServices_.waste(), mainWork_.waste(), [this] { return heldThrough(branch_.appliedThrough()); }),
      supplierReturns_(backOffice_.humans(), backOffice_.supplierBooks(), [this] { return heldThrough(branch_.appliedThrough()); }),
      closedDays_(branch_, backOffice_, stockProducts(seed_)),
      discounts_(branch_, seed_),
      recalls_(cloud_, backOffice_.humans(), scope_, login_.sessionId(), seed_),
      mainCounts_(cloud_, belowBackOffice_),
      counts_(cloud_, branch_, fullSync_, mainWork_.counts(), backOffice_.humans()),
      pharmacyCustomers_(backOffice_, seed_),
      mainCredit_(cloud_, backOffice_, scope_) {
    test::serveSellingDay(branch_, login_, fullSync_, products_);
    // The branch works on the day the checkpoint opens, as the Main's Counts are dated.
    fullSync_.workOn(today_.toString(Qt::ISODate).toStdString());
    // followStock comes last because heldThrough asks waste_ for its write-offs: the stock is
    // worked out after the services above have taken this envelope.
    mainWork_.followApplied([this](const OperationEnvelope& envelope) {
        transfers_.applied(envelope);
        waste_.applied(envelope);
        supplierReturns_.applied(envelope);
        followStock();
    });
    // The owner reads the refund of a return waiting for approval as the preparation prices it.
    userServices_.returnRequests().quoteWith([this](const Json& intent) { return mainWork_.quotes()(intent); });
    // The service posts a branch's business day to the books when the day closes, as the Main opens the next.
    fullSync_.onDayOpened([this](const std::string& opened) { closedDays_.closeBefore(opened); });
    // The call centre finds the branch's Main once the Main terminal has signed in and installed the pharmacy: before,
    // it has no catalogue to take an order on.
    test::FakeHumanCallCenter& callCenter = backOffice_.humans().callCenter();
    callCenter.followMain([this](const std::string&) { return login_.accepted() > 0 && mainSetUp(); });
    // The service hands an order placed there to the branch's Main, and the Main's decision back to the call centre.
    callCenter.forwardOrders(scope_.terminalId(), [this](Json view) { mainCallCenter_.order(std::move(view)); });
    branch_.echoWith([this](const OperationEnvelope& envelope) { return echoed(envelope); });
    // A Full Count lists the branch's stocks as all the Main's uploads left them.
    mainWork_.counts().holdStocks([this] {
        // The held pharmacy is kept in a variable because the loop reads its records by reference.
        // Looping straight over heldThrough(...).records() would, before C++23, destroy the
        // temporary before the first pass.
        const test::SeededMainDatabase held = heldThrough(branch_.appliedThrough());
        std::vector<Json> stocks;
        for (const Json& stock : held.records().kinds.at("inventory.branch_batch_stocks")) {
            stocks.push_back(namedForCount(stock, held.records()));
        }
        return stocks;
    });
    mainWork_.counts().holdLots([this] { return heldLots(); });
    // A receipt at the Main moves on from the stock the service holds, which the Main's sales moved too.
    mainWork_.receiving().holdStocks([this](std::int64_t through) {
        // The stock is worked out up to the point the caller asks for, not up to the latest
        // upload. The lambda returns by value, so the list is copied out before the temporary
        // pharmacy goes.
        return heldThrough(through).records().kinds.at("inventory.branch_batch_stocks");
    });
    // Its stock check answers the stock the Main installs, at the Main's prices, of the one branch both know.
    for (const Json& stock : seed_.records().kinds.at("inventory.branch_batch_stocks")) {
        // Quantity and price are starting values only. followStock later replaces the quantity and
        // priceChanged the price, both found by this branch and stock id.
        callCenter.addStock(scope_.branchId(), stock.at("id").get<std::string>(),
                            stock.at("manufacturing_batch_id").get<std::string>(),
                            stock.value("physical_on_hand_projection", "0"), true, stock.at("box_selling_price").get<std::string>());
    }
    // The back office has the counter's medical advice switched on.
    Json display = test::pharmacyDisplay();
    display["interaction_warnings_enabled"] = true;
    display["alternatives_enabled"] = true;
    products_.display(display);
    login_.requireCredentials(account_.accountNumber.toStdString(), account_.username.toStdString(),
                              account_.password.toStdString());
    const CounterAdvice advice = counterAdvice();
    // One list feeds both the Main's medical download and the call centre, so the two cannot
    // disagree about the pair.
    const std::vector<test::MedicalPartBody> medicalParts =
        test::sevenMedicalParts(advice.first->productId, advice.second->productId);
    for (const test::MedicalPartBody& part : medicalParts) medical_.offer(part, "v1");
    // The call centre's interaction check knows what the Main downloads.
    backOffice_.humans().callCenter().knowMedicine(
        medicalParts, {{advice.first->productId, advice.first->name}, {advice.second->productId, advice.second->name}});
    fullSync_.checkpointContent([this](test::CheckpointPages& pages) {
        // A checkpoint holds the stock up to checkpointedThrough, which is asked for separately
        // from the appliedThrough used elsewhere. The count's day is added to this copy only,
        // leaving seed_ untouched.
        test::SeededMainDatabase held = heldThrough(branch_.checkpointedThrough());
        held.change([this](test::SaleCatalogueRecords& records) { counts_.holdDay(records); });
        // The context is read out of the incoming pages before the assignment replaces them. The
        // applied envelopes and the recalls' part are added to the new pages, so they must follow
        // this line or be overwritten.
        pages = test::pharmacyCheckpoint(test::capturedContext(scope_, pages), held, branch_.revision());
        test::holdAppliedEnvelopes(pages, branch_);
        recalls_.prove(branch_.appliedThrough(), pages);
    });
    discountAfterSetup();
    backOffice_.humans().pricing().followPriceChanges(
        [this](const std::string& stockId, const Json& before, const Json& after) { priceChanged(stockId, before, after); });
    backOffice_.humans().pricing().followDiscountChanges(
        [this](const std::string& stockId, const Json& percent) { discounts_.change(stockId, percent); });
    // cloud_ is the connection's context object, so the slot stops being called once cloud_ is
    // destroyed.
    QObject::connect(&printer_, &test::FakePrinter::jobReceived, &cloud_, [this] { saveReceipt(); });

    // The objects from here on lean on each other in turn: the memory uses the preferences' store,
    // the update engine uses the memory, and the app uses the engine and the preferences. Teardown
    // has to run the other way.
    preferences_ = AppPreferences::load(std::make_unique<PreferencesStore>(state_.filePath(QStringLiteral("preferences.json"))));
    followPreferences(*preferences_);
    memory_ = std::make_unique<SharedUpdateMemory>(preferences_->store());
    updates_ = std::make_unique<AppUpdates>(feed_, installer_, *memory_, patches_, clock_, scheduler_);
    window_.openCentred(QStringLiteral("Tovera POS (local cloud)"), QSize(1280, 720));
    app_ = new ToveraApp(ToveraAppInputs{
        .preferences = *preferences_,
        .updates = *updates_,
        .secureStore = secure_,
        .apiOrigin = cloud_.origin(),
        .applicationSupport = state_.filePath(QStringLiteral("support")),
        .cloud = test::untimedCloudSettings(cloud_.clientTls()),
    });
    window_.setContent(app_);
}

LocalCloud::~LocalCloud() {
    // The root app reads the preferences and the update engine: it goes first.
    delete app_;
    // Members are destroyed only after this body ends, so the feed, installer, memory and clock
    // the engine was given are still alive while it is disposed.
    updates_->dispose();
}

// The origin and the printer's address are asked of the running objects, not taken from the
// options, so the lines describe what is really listening.
QStringList LocalCloud::consoleLines() const {
    QStringList lines{
        QStringLiteral("Local cloud: %1 (this computer only)").arg(QString::fromStdString(cloud_.origin())),
        QStringLiteral("Main terminal: choose \"Open Main\" and sign in with"),
    };
    lines << signInLines(account_)
          << QStringLiteral("  then press \"Full Sync\" to install the pharmacy.")
          << QStringLiteral("User account and Accounting: choose \"User account\" or \"Accounting\" and sign in as")
          << QStringLiteral("  the owner, who opens every section of the user account and accounting:")
          << signInLines(owner_)
          << QStringLiteral("  the staff member, who opens the user account's overview, customers, credit and insurance, call")
          << QStringLiteral("  centre, inbox, lot prices and reports; accounting and the user accounts page stay closed:")
          << signInLines(staff_);
    const CounterAdvice advice = counterAdvice();
    lines << QStringLiteral("Counter advice: sell %1 and %2 in one order to see an interaction warning.")
                 .arg(QString::fromStdString(advice.first->name), QString::fromStdString(advice.second->name))
          << QStringLiteral("Product codes to scan under Sale (type the digits, then Enter):")
          << QStringLiteral("  %1  Calmol (its first batch 10 % off)").arg(QString::fromStdString(test::kGtin));
    int shown = 0;
    for (const test::ShelfProduct& product : test::pharmacyShelf()) {
        // The first four shelf products are listed as they come, and later ones only when near
        // expiry. The counter counts products looked at, not lines printed: with six products of
        // which only the sixth is near expiry, the fifth is skipped at count 4 and the sixth is
        // still shown.
        if (shown++ >= 4 && !product.nearExpiry) continue;
        lines << QStringLiteral("  %1  %2%3")
                     .arg(QString::fromStdString(product.barcode), QString::fromStdString(product.name),
                          product.nearExpiry ? QStringLiteral(" (expires within the month)") : QString());
    }
    lines << QStringLiteral("Receipt printer: on the Main's page press \"Printer\" and enter the address %1").arg(printer_.address())
          << QStringLiteral("Printed receipts are saved in %1").arg(receiptsFolder());
    return lines;
}

// Each call works the whole stock out again and returns a copy, so the caller may keep it, but it
// does not follow later uploads.
std::vector<Json> LocalCloud::heldStocks() const {
    return heldThrough(branch_.appliedThrough()).records().kinds.at("inventory.branch_batch_stocks");
}

std::vector<Json> LocalCloud::heldLots() const {
    return heldThrough(branch_.appliedThrough()).records().kinds.at("inventory.inventory_lots");
}

// Ids are found in the recorded POST bodies, and the service is then asked for the present state
// of each. A request already decided is passed over, and the first one still WAITING in recorded
// order is returned.
std::optional<std::string> LocalCloud::waitingReturnRequest() {
    for (const test::RecordedRequest& request : cloud_.requests()) {
        if (request.method != "POST" || request.path() != test::FakeReturnRequests::kRequests) continue;
        const Json body = parseJsonTextOrDiscarded(request.body);
        // A body that is not a JSON object, or one without an intent, gives an empty id instead of
        // ending the search with an exception.
        const std::string id = body.is_object() ? body.value("intent", Json::object()).value("id", "") : std::string();
        const std::optional<Json> held = userServices_.returnRequests().request(id);
        if (held && held->value("state", "") == "WAITING") return id;
    }
    return std::nullopt;
}

// Returns the first branch of type WAREHOUSE, or an empty string when there is none.
std::string LocalCloud::warehouseId() {
    for (const test::FakeHumanService::Branch& branch : backOffice_.humans().branches()) {
        if (branch.locationType == "WAREHOUSE") return branch.id;
    }
    return {};
}

// An empty answer has two meanings: no transfer carries this request number, or the one that does
// has no status.
std::string LocalCloud::transferStatus(const std::string& requestNumber) {
    test::FakeTransferService& transfers = userServices_.transfers();
    for (const std::string& id : transfers.transferIds()) {
        const Json& row = transfers.transfer(id);
        if (row.value("request_number", "") == requestNumber) return row.value("status", "");
    }
    return {};
}

bool LocalCloud::wasteConfirmedOnMain() {
    const std::vector<Json> wastes = userServices_.waste().wastes();
    // all_of is true for an empty list, so the first test keeps "no waste yet" from counting as
    // done. A cancelled waste counts as settled: CONFIRMED with CANCELLED gives true, and one
    // waste in another status gives false.
    return !wastes.empty() && std::all_of(wastes.begin(), wastes.end(), [](const Json& waste) {
        return waste.value("status", "") == "CONFIRMED" || waste.value("status", "") == "CANCELLED";
    });
}

QCoro::Task<void> LocalCloud::shutDown() {
    // The flag is set before the first suspension, so a second call made during the shutdown does
    // not start it twice. That second call returns at once and does not wait for the first to
    // finish.
    if (std::exchange(shutDown_, true)) co_return;
    co_await app_->shutDown();
}

void LocalCloud::saveReceipt() {
    // The file is numbered by the count of jobs, the new one included, so the first receipt is
    // 1.png. A job that is not a picture still uses up its number: if the second fails, the next
    // receipt is 3.png.
    const QString file = state_.filePath(QStringLiteral("receipts/%1.png").arg(printer_.jobs().size()));
    const QImage page = test::FakePrinter::printedPage(printer_.jobs().back());
    if (page.isNull() || !page.save(file)) {
        qWarning("tovera_local_cloud: printer job %zu is not a receipt picture", printer_.jobs().size());
        return;
    }
    receipts_ << file;
}

// The back office discounts a lot once the first setup has spent its proof, so the feed change comes after the
// installed checkpoint; until the Main's cursor takes it, the Main is told there are changes to read.
bool LocalCloud::mainSetUp() const {
    // Setup is read from the log of Full Sync calls: one bootstrap answered with 200 is enough,
    // and refused attempts do not count. Both the call centre's view of the Main and the first
    // discount wait for this.
    const auto& calls = fullSync_.calls();
    return std::any_of(calls.begin(), calls.end(), [](const test::FakeFullSyncService::Call& call) {
        return call.name == "bootstrap" && call.status == 200;
    });
}

// The seed is changed first, so stock worked out from now on, checkpoints included, carries the
// new price. A Main that is already installed learns of it through the feed change, and the call
// centre is told directly.
void LocalCloud::priceChanged(const std::string& stockId, const Json& before, const Json& after) {
    std::string version;
    seed_.change([&](test::SaleCatalogueRecords& records) {
        Json& stock = records.record("inventory.branch_batch_stocks", stockId);
        // Row versions are text holding a whole number, and stoll throws on text that does not
        // start with one. A stock at "3" becomes "4", and the same "4" goes into the payload so
        // that the seed and the feed agree.
        version = std::to_string(std::stoll(stock.at("row_version").get<std::string>()) + 1);
        stock["row_version"] = version;
        stock["box_selling_price"] = after;
    });
    // The counter is raised before use, so the first change takes 0x1001 and the next 0x1002,
    // giving each its own id within this run.
    const std::string id = test::countedId(5, 0x1000 + ++priceChanges_);
    const Json payload{{"id", id},
                       {"branch_batch_stock_id", stockId},
                       {"old_price", before},
                       {"new_price", after},
                       {"row_version", version},
                       {"changed_at", utcIsoText(std::chrono::time_point_cast<UtcDateTime::duration>(std::chrono::system_clock::now()))}};
    branch_.appendChange({{"entity_type", "LOT_PRICE_CHANGE"}, {"entity_id", id}, {"schema_version", "1"}, {"payload", payload}}, id);
    // The hint follows the append, so a Main that reads as soon as it is told finds the change
    // there.
    branch_.hint("SYNC_CHANGES");
    backOffice_.humans().callCenter().setStockPrice(scope_.branchId(), stockId, after.get<std::string>());
}

// Gathers what one applied envelope adds to the feed, with call centre decisions first. The braced
// list is evaluated from left to right, so the order of the services below is also the order of
// their changes. callCenterDecided also informs the call centre, so it should run once per
// envelope.
std::vector<Json> LocalCloud::echoed(const OperationEnvelope& envelope) {
    std::vector<Json> changes = callCenterDecided(envelope);
    for (std::vector<Json> more : {recalls_.applied(envelope), mainWork_.changes(envelope), counts_.changes(envelope),
                                   mainCredit_.changes(envelope)}) {
        changes.insert(changes.end(), more.begin(), more.end());
    }
    return changes;
}

std::vector<Json> LocalCloud::callCenterDecided(const OperationEnvelope& envelope) {
    std::vector<Json> changes = mainCallCenter_.changes(envelope);
    for (const Json& change : changes) {
        const Json& decision = change.at("payload");
        const std::string state = decision.at("state").get<std::string>();
        // Only an approval carries an order with its totals; for another state the call centre
        // gets the state alone. The changes themselves are returned unaltered for the feed.
        backOffice_.humans().callCenter().decide(decision.at("request_id").get<std::string>(), state,
                                                 state == "APPROVED" ? approvedOrder(envelope) : std::nullopt);
    }
    return changes;
}

// Starts from the seed, applies the uploads up to the given point with their lot moves, then lets
// the suppliers, the recalls and the customers each add their part to the result. Nothing is
// cached, so each call repeats the work. waste_ was itself given a callback to this method, so its
// writeOffs must not use that callback, or the two would call each other without end.
test::SeededMainDatabase LocalCloud::heldThrough(std::int64_t through) const {
    const CommandMoves writeOffs = waste_.writeOffs();
    const CommandMoves adjustments = counts_.moves();
    // One command's moves are its write-offs followed by its count adjustments. The two functions
    // are captured by reference, so this one must not be kept beyond the call.
    const CommandMoves moves = [&](const std::string& commandId) {
        std::vector<LotMove> moved = writeOffs(commandId);
        for (LotMove& more : adjustments(commandId)) moved.push_back(std::move(more));
        return moved;
    };
    return pharmacyCustomers_.held(
        recalls_.held(userServices_.suppliers().held(heldAfterUploads(seed_, branch_.appliedEnvelopes(), through, moves))));
}

void LocalCloud::followStock() {
    // One result serves both the user services and the call centre, so they show the same
    // quantities. Prices are not passed on here; they go through priceChanged.
    const test::SeededMainDatabase held = heldThrough(branch_.appliedThrough());
    userServices_.followStock(held);
    test::FakeHumanCallCenter& callCenter = backOffice_.humans().callCenter();
    for (const Json& stock : held.records().kinds.at("inventory.branch_batch_stocks")) {
        callCenter.setStockOnHand(scope_.branchId(), stock.at("id").get<std::string>(),
                                  stock.value("physical_on_hand_projection", "0"));
    }
}

void LocalCloud::discountAfterSetup() {
    // Revision 0 stands for "not discounted yet", so the discount is made once, on the first pass
    // after setup, and later passes only wait.
    if (mainSetUp() && discountRevision_ == 0) {
        discountRevision_ = discounts_.change(test::kCentralStock, test::kPharmacyDiscountPercent);
    }
    // The polling ends when the Main has acknowledged the discount's revision. If that is 7, an
    // acknowledged 6 brings another hint and another round, and 7 stops it.
    if (discountRevision_ != 0 && branch_.acknowledged() >= discountRevision_) return;
    if (discountRevision_ != 0) branch_.hint("SYNC_CHANGES");
    // Tries again after one second. With cloud_ as the context, a pending shot is dropped when
    // cloud_ is destroyed.
    QTimer::singleShot(1000, &cloud_, [this] { discountAfterSetup(); });
}

}  // namespace tovera::local
