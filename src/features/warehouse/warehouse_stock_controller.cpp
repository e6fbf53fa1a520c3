/*
 * Holds the state of one warehouse stock form, for a receipt or for starting stock, and runs its
 * requests. Typed texts stay raw in texts_ and are parsed again whenever a check or an amount
 * needs them. Control runs from search to pick, which loads the units, then to addLine, which
 * moves the form into lines_, and to save, which sends them. The three requests go through
 * busyStep one at a time, while loadSuppliers may run beside them. stopped_ silences the object
 * after dispose or release, and running_ counts open requests so that a released object is deleted
 * only after the last one.
 */
#include "features/warehouse/warehouse_stock_controller.h"

#include <algorithm>

#include "features/warehouse/cloud_warehouse.h"
#include "features/warehouse/warehouse_stock_words.h"
#include "main_runtime/catalogue/unit_amounts.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"
#include "protocol/receiving/receipt_bonus.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

using Field = WarehouseStockController::Field;

// Digit limits of a decimal, before and after the point: {9, 6} for quantities and {12, 4} for
// prices.
struct Shape {
    std::size_t integers;
    std::size_t fractions;
};

// The normalised text when it has the shape, else none.
std::optional<std::string> shaped(const std::string& typed, Shape shape) {
    std::string normal = typedDecimal(typed);
    if (!matchDecimal(normal, {.integerDigits = shape.integers, .fractionDigits = shape.fractions})) return std::nullopt;
    return normal;
}

std::string trimmed(const std::string& text) { return std::string(trimWhiteSpace(text)); }

}  // namespace

WarehouseStockController::WarehouseStockController(std::unique_ptr<CloudWarehouse> warehouse, OwnerBranch branch,
                                                   bool receiving, IdMaker newId, QObject* parent)
    : QObject(parent), warehouse_(std::move(warehouse)), branch_(std::move(branch)), receiving_(receiving),
      newId_(std::move(newId)) {}

// Defined here, where cloud_warehouse.h is included, because deleting through the unique_ptr needs
// the complete type.
WarehouseStockController::~WarehouseStockController() = default;

void WarehouseStockController::notify() {
    if (!stopped_) emit changed();
}

// Only silences the controller: open requests run on, but their results and failures are dropped.
// release() also arranges the deletion.
void WarehouseStockController::dispose() { stopped_ = true; }

void WarehouseStockController::release() {
    stopped_ = true;
    released_ = true;
    // With a request still open, the deletion is left to the end of busyStep or loadSuppliers, as
    // their coroutines use this object when they resume.
    if (running_ == 0) deleteLater();
}

void WarehouseStockController::setText(Field field, std::string text) {
    if (stopped_) return;
    texts_[static_cast<std::size_t>(field)] = std::move(text);
    // An edited search text may no longer name the picked product, so lineReady() fails until
    // another pick.
    if (field == Field::search) picked_.reset();
    notify();
}

// The pointer goes into units_ and dangles once that list changes. An id that is not in the list
// gives null, which lineReady refuses.
const TransferCatalogUnit* WarehouseStockController::chosenUnit() const {
    const auto found = std::find_if(units_.begin(), units_.end(),
                                    [this](const TransferCatalogUnit& unit) { return unit.id() == chosenUnit_; });
    return found == units_.end() ? nullptr : &*found;
}

std::optional<std::string> WarehouseStockController::typedValue(Field field) const {
    const std::string& typed = text(field);
    switch (field) {
    case Field::quantity: {
        std::optional<std::string> value = shaped(typed, {9, 6});
        if (value && Quantity(*value).units() <= 0) return std::nullopt;
        return value;
    }
    case Field::bonus:
        // A blank bonus counts as 0 and does not hold the line back, while a malformed one gives
        // none.
        if (trimWhiteSpace(typed).empty()) return "0";
        return shaped(typed, {9, 6});
    case Field::cost:
    case Field::boxPrice:
        return shaped(typed, {12, 4});
    case Field::batch:
    case Field::invoiceNumber: {
        std::string value = trimmed(typed);
        if (value.empty()) return std::nullopt;
        return value;
    }
    default:
        // Other fields have their own readers: the expiry goes through WarehouseExpiry::parse, the
        // invoice total through invoiceTotal().
        return std::nullopt;
    }
}

std::optional<std::string> WarehouseStockController::invoiceTotal() const {
    const std::optional<std::string> value = shaped(text(Field::invoiceTotal), {15, 4});
    if (!value) return std::nullopt;
    return Money(*value).toWire();
}

// The total is optional: a blank one is not bad and save() then sends none, but a text that cannot
// be read blocks ready().
bool WarehouseStockController::invoiceTotalBad() const {
    return !trimWhiteSpace(text(Field::invoiceTotal)).empty() && !invoiceTotal();
}

// Tells whether the new line's amount, or its sum with the lines already listed, goes beyond what
// Money accepts. The FormatException that signals this is turned into true. Without a usable
// quantity or cost there is nothing to test, and lineReady refuses those cases itself.
bool WarehouseStockController::lineTooLarge() const {
    const std::optional<std::string> quantity = typedValue(Field::quantity);
    const std::optional<std::string> cost = typedValue(Field::cost);
    if (!quantity || !cost) return false;
    try {
        BigInteger units = Money(receiptPaidAmount(*quantity, *cost)).units();
        for (const WarehouseLine& line : lines_) units += Money(line.paidAmount()).units();
        // The sum of units is written as text and read back so that Money applies its own limits
        // to the total.
        static_cast<void>(Money(Money::fromUnits(units).toWire()));
        return false;
    } catch (const FormatException&) {
        return true;
    }
}

// addLine dereferences these values without tests of its own, so whatever it reads has to be
// checked here.
bool WarehouseStockController::lineReady() const {
    const bool common = picked_ && chosenUnit() != nullptr && typedValue(Field::batch) &&
                        WarehouseExpiry::parse(text(Field::expiry)) && typedValue(Field::quantity) &&
                        typedValue(Field::cost) && !lineTooLarge();
    return common && (!receiving_ || (typedValue(Field::boxPrice) && typedValue(Field::bonus)));
}

bool WarehouseStockController::ready() const {
    if (lines_.empty()) return false;
    return !receiving_ || (chosenSupplier_ && typedValue(Field::invoiceNumber) && !invoiceTotalBad());
}

std::string WarehouseStockController::linesTotal() const {
    BigInteger units = 0;
    for (const WarehouseLine& line : lines_) units += Money(line.paidAmount()).units();
    return Money::fromUnits(units).toWire();
}

std::optional<InvoiceDifference> WarehouseStockController::invoiceDifference() const {
    const std::optional<std::string> total = invoiceTotal();
    if (!total || lines_.empty()) return std::nullopt;
    // An invoice of 150 against lines of 120 and 30.5 differs by -0.5: the amount is shown as 0.5,
    // and the direction goes along as `difference > 0`.
    const BigInteger difference = Money(*total).units() - Money(linesTotal()).units();
    if (difference == 0) return InvoiceDifference{ToveraLanguage::tr(invoiceMatchesWords()), TvTone::ok};
    const QString amount =
        displayDecimal(QString::fromStdString(Money::fromUnits(difference < 0 ? BigInteger(-difference) : difference).toWire()));
    return InvoiceDifference{invoiceDifferenceText(amount, difference > 0), TvTone::warn};
}

std::optional<QString> WarehouseStockController::saved() const {
    if (!saved_) return std::nullopt;
    return savedText(receiving_, QString::fromStdString(branch_.name()));
}

QString WarehouseStockController::problemText() const {
    if (!problem_) return {};
    std::vector<QString> names;
    for (const WarehouseLine& line : lines_) names.push_back(QString::fromStdString(line.product().name));
    return warehouseProblemText(problem_, QString::fromStdString(branch_.name()), names);
}

// Runs one request with busy_ set, so that a second search, pick or save returns at once until it
// ends. `steps` is taken by value because a coroutine lambda reads its captures from the lambda
// object, which has to live in this frame until the await is over. A failure is kept in problem_,
// and `saving` records whether a save caused it.
QCoro::Task<void> WarehouseStockController::busyStep(std::function<QCoro::Task<void>()> steps, bool clearsProblem,
                                                     bool saving) {
    busy_ = true;
    if (clearsProblem) problem_ = nullptr;
    // Counted before notify(), so a listener that calls release() does not schedule the deletion
    // while this step is starting.
    ++running_;
    notify();
    try {
        auto running = steps();
        co_await std::move(running);
    } catch (...) {
        if (!stopped_) {
            problem_ = std::current_exception();
            problemOfSave_ = saving;
        }
    }
    --running_;
    // deleteLater() only queues the deletion, so stopped_ can still be read below.
    if (released_ && running_ == 0) deleteLater();
    if (stopped_) co_return;
    busy_ = false;
    notify();
}

// Leaves busy_ alone, so the form stays usable while the suppliers load. That is why running_ is a
// count and not a flag: this request and a busy step can overlap.
QCoro::Task<void> WarehouseStockController::loadSuppliers() {
    if (!receiving_ || stopped_) co_return;
    ++running_;
    try {
        auto reading = warehouse_->suppliers();
        std::vector<WarehouseSupplier> suppliers = co_await std::move(reading);
        if (!stopped_) suppliers_ = std::move(suppliers);
    } catch (...) {
        if (!stopped_) {
            problem_ = std::current_exception();
            problemOfSave_ = false;
        }
    }
    --running_;
    if (released_ && running_ == 0) deleteLater();
    if (stopped_) co_return;
    notify();
}

QCoro::Task<void> WarehouseStockController::search() {
    const std::string query = trimmed(text(Field::search));
    if (busy_ || stopped_ || utf16Length(query) < 2) co_return;
    auto step = busyStep([this, query]() -> QCoro::Task<void> {
        auto searching = warehouse_->search(query);
        std::vector<WarehouseProduct> found = co_await std::move(searching);
        if (!stopped_) found_ = std::move(found);
    });
    co_await std::move(step);
}

QCoro::Task<void> WarehouseStockController::pick(std::size_t index) {
    if (busy_ || stopped_ || index >= std::min(found_.size(), kShownProducts)) co_return;
    // A copy, because found_ is cleared below and the request needs the product after that.
    const WarehouseProduct product = found_[index];
    picked_ = product;
    found_.clear();
    // Written directly, since setText would drop the product just picked.
    texts_[static_cast<std::size_t>(Field::search)] = product.name;
    units_.clear();
    chosenUnit_.reset();
    auto step = busyStep([this, product]() -> QCoro::Task<void> {
        auto reading = warehouse_->units(product);
        std::vector<TransferCatalogUnit> units = co_await std::move(reading);
        if (stopped_) co_return;
        // Largest factor first, so that the front unit becomes the default: of the factors 1, 10
        // and 100 it is the one of 100. Units with equal factors keep their order.
        std::stable_sort(units.begin(), units.end(), [](const TransferCatalogUnit& a, const TransferCatalogUnit& b) {
            return a.factor().units() > b.factor().units();
        });
        units_ = std::move(units);
        if (!units_.empty()) chosenUnit_ = units_.front().id();
    }, false);
    co_await std::move(step);
}

void WarehouseStockController::chooseUnit(const std::string& unitId) {
    if (busy_ || stopped_) return;
    chosenUnit_ = unitId;
    notify();
}

void WarehouseStockController::chooseSupplier(std::optional<std::string> supplierId) {
    if (busy_ || stopped_) return;
    chosenSupplier_ = std::move(supplierId);
    notify();
}

void WarehouseStockController::addLine() {
    if (busy_ || stopped_ || !lineReady()) return;
    // lineReady() has checked the optionals read here. Starting stock gets a bonus of 0 and no box
    // price, whatever those fields hold.
    lines_.emplace_back(*picked_, *chosenUnit(), *typedValue(Field::batch), *typedValue(Field::quantity),
                        *typedValue(Field::cost), receiving_ ? *typedValue(Field::bonus) : "0",
                        receiving_ ? typedValue(Field::boxPrice) : std::nullopt,
                        *WarehouseExpiry::parse(text(Field::expiry)));
    picked_.reset();
    units_.clear();
    chosenUnit_.reset();
    // The supplier and the invoice fields are left alone, as they belong to the whole document and
    // not to a line.
    for (Field field : {Field::search, Field::batch, Field::expiry, Field::quantity, Field::bonus, Field::cost, Field::boxPrice}) {
        texts_[static_cast<std::size_t>(field)].clear();
    }
    saved_ = false;
    // A new document; an earlier starting-stock attempt stays in the user's journal, to be cancelled.
    saveId_.reset();
    notify();
}

void WarehouseStockController::removeLine(std::size_t index) {
    if (busy_ || stopped_ || index >= lines_.size()) return;
    // Later lines move down by one, so indexes taken before this call no longer fit.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
    notify();
}

QCoro::Task<void> WarehouseStockController::save() {
    if (busy_ || stopped_ || !ready()) co_return;
    // Kept after a failed save, so pressing save again sends the same id. A successful save or an
    // added line drops it.
    if (!saveId_) saveId_ = newId_();
    saved_ = false;
    auto step = busyStep([this]() -> QCoro::Task<void> {
        const std::string id = *saveId_;
        if (receiving_) {
            // ready() has checked the supplier and the invoice number, and lines_ stays unchanged
            // during the request because addLine and removeLine return while busy_ is set.
            auto receiving = warehouse_->receive(branch_.id(), id, invoiceTotal(), lines_,
                                                 *typedValue(Field::invoiceNumber), *chosenSupplier_);
            co_await std::move(receiving);
        } else {
            auto saving = warehouse_->saveStartingStock(branch_.id(), id, lines_);
            co_await std::move(saving);
        }
        // Reached only when the request did not throw. After a failure the lines, the invoice
        // fields and the id remain for another try.
        if (stopped_) co_return;
        saved_ = true;
        lines_.clear();
        texts_[static_cast<std::size_t>(Field::invoiceNumber)].clear();
        texts_[static_cast<std::size_t>(Field::invoiceTotal)].clear();
        saveId_.reset();
    }, true, true);
    co_await std::move(step);
}

}  // namespace tovera
