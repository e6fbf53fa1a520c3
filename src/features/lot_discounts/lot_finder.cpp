/*
 * Holds what a lot page has found at its branch and announces changes through changed(). Typed
 * text, scans and the discounted listing all pass through find(), which allows one visible search
 * at a time by busy_. A branch choice or dispose() moves generation_ on, and find() compares it
 * after its wait to drop an answer that came too late. The chosen lot is kept as an id, so it
 * survives a new list that still contains it.
 */
#include "features/lot_discounts/lot_finder.h"

#include <QPointer>

#include <algorithm>

#include "features/scanning/scanned_code.h"
#include "protocol/core/json_text.h"
#include "protocol/core/members.h"
#include "ui/display_formats.h"

namespace tovera {

namespace {

// A query of white space alone counts as nothing, so Enter in an empty field does not start a
// search.
bool anyCriterion(const LotDiscountSearch& criteria) {
    return criteria.discounted || !isBlankText(QString::fromStdString(criteria.query)) || criteria.code ||
           criteria.batch || criteria.stock;
}

std::string stockIdOf(const Json& lot) { return jsonValueText(memberOrNull(lot, "branch_batch_stock_id")); }

}  // namespace

LotDiscountSearch scannedLot(const QString& scanned) {
    const ScannedCode code = ScannedCode::parse(scanned.toStdString());
    LotDiscountSearch criteria;
    criteria.code = code.gtin() ? *code.gtin() : code.text();
    // With two batches read there is no telling which one is meant, so the code alone is searched
    // and the list shows its lots.
    if (code.batches().size() == 1) criteria.batch = code.batch();
    return criteria;
}

LotFinder::LotFinder(std::vector<OwnerBranch> branches, Search search, bool listDiscounted, QObject* parent)
    : QObject(parent), branches_(std::move(branches)), search_(std::move(search)), listDiscounted_(listDiscounted) {
    if (branches_.size() == 1) branchId_ = branches_.front().id();
}

// Null while no branch is chosen or the id is not in the list. The pointer stays good as long as
// the finder, since branches_ does not change after construction.
const OwnerBranch* LotFinder::chosenBranch() const {
    const auto chosen = std::find_if(branches_.begin(), branches_.end(),
                                     [this](const OwnerBranch& branch) { return branch.id() == branchId_; });
    return chosen == branches_.end() ? nullptr : &*chosen;
}

QString LotFinder::branchName() const {
    const OwnerBranch* chosen = chosenBranch();
    return chosen ? QString::fromStdString(chosen->name()) : QString();
}

QString LotFinder::currency() const {
    const OwnerBranch* chosen = chosenBranch();
    return QString::fromStdString(chosen ? chosen->currency().value_or("EGP") : "EGP");
}

// Points into lots_, so it must not be kept across a search or a branch choice, both of which
// replace that list.
const Json* LotFinder::lot() const {
    if (!lots_ || !selectedId_) return nullptr;
    const auto found = std::find_if(lots_->begin(), lots_->end(),
                                    [this](const Json& lot) { return stockIdOf(lot) == *selectedId_; });
    return found == lots_->end() ? nullptr : &*found;
}

QCoro::Task<void> LotFinder::start() {
    if (!listDiscounted_ || !branchId_) co_return;
    QCoro::Task<void> listing = find({.discounted = true});
    co_await std::move(listing);
}

QCoro::Task<void> LotFinder::chooseBranch(std::optional<std::string> branchId) {
    if (disposed_) co_return;
    branchId_ = std::move(branchId);
    // A search still running will find its generation stale and return without clearing the flag.
    // Left set, it would also make the find() below return at once.
    busy_ = false;
    ++generation_;
    lots_.reset();
    selectedId_.reset();
    lastSearch_.reset();
    clearNotices();
    ++listVersion_;
    emit changed();
    if (!listDiscounted_ || !branchId_) co_return;
    QCoro::Task<void> listing = find({.discounted = true});
    co_await std::move(listing);
}

void LotFinder::clearNotices() {
    failure_ = nullptr;
    operationFailure_ = nullptr;
    askedForBranch_ = false;
    saved_.reset();
}

// A failed search leaves the earlier lots, choice and lastSearch_ in place and sets failure_
// alone.
QCoro::Task<void> LotFinder::find(LotDiscountSearch criteria, bool refresh) {
    if (disposed_ || !branchId_ || busy_ || !anyCriterion(criteria)) co_return;
    const std::string branchId = *branchId_;
    const int generation = generation_;
    if (!refresh) {
        busy_ = true;
        clearNotices();
        ++listVersion_;
        emit changed();
    }
    QPointer<LotFinder> self(this);
    std::exception_ptr failure;
    std::vector<Json> found;
    try {
        QCoro::Task<std::vector<Json>> searching = search_(branchId, criteria);
        found = co_await std::move(searching);
    } catch (...) {
        failure = std::current_exception();
    }
    // self comes first: generation_ may not be read once the finder is deleted.
    if (!self || generation_ != generation) co_return;
    if (failure) {
        failure_ = failure;
    } else {
        lastSearch_ = criteria;
        // Worked out before `found` is moved into lots_ on the next step.
        const bool kept = selectedId_ && std::any_of(found.begin(), found.end(), [this](const Json& lot) {
                              return stockIdOf(lot) == *selectedId_;
                          });
        lots_ = std::move(found);
        if (!kept) {
            selectedId_.reset();
            // A single hit needs no click. With two or more, nothing is chosen until pick().
            if (lots_->size() == 1) selectedId_ = stockIdOf(lots_->front());
            emit lotReplaced();
        }
    }
    // A refresh did not set the flag, and an ordinary search may have set it while the refresh
    // waited; clearing it here would let a second one start beside that.
    if (!refresh) busy_ = false;
    ++listVersion_;
    emit changed();
}

QCoro::Task<void> LotFinder::scan(QString scanned) {
    if (!branchId_) {
        failure_ = nullptr;
        askedForBranch_ = true;
        ++listVersion_;
        emit changed();
        co_return;
    }
    // A medicine name typed quickly and ended with Enter reads as a scan, but a box's code always holds digits: the
    // name is searched as typed and stays in the search field.
    if (std::none_of(scanned.begin(), scanned.end(), [](QChar letter) { return letter.isDigit(); })) {
        searchText_ = trimmedText(scanned);
        QCoro::Task<void> finding = findTyped();
        co_await std::move(finding);
        co_return;
    }
    // Emptied before the signal, so a listener that reads searchText() gets the empty text.
    searchText_.clear();
    emit searchCleared();
    QCoro::Task<void> finding = find(scannedLot(scanned));
    co_await std::move(finding);
}

// The id is not checked against the list; lot() is null for one that is not there. Unlike a
// search, this emits lotReplaced() even when the same lot is picked again.
void LotFinder::pick(const std::string& stockId) {
    if (busy_) return;
    selectedId_ = stockId;
    clearNotices();
    emit lotReplaced();
    ++listVersion_;
    emit changed();
}

void LotFinder::setSearchText(QString text) { searchText_ = std::move(text); }

// The flag stops later searches and branch choices, the new generation the answer already awaited.
void LotFinder::dispose() {
    disposed_ = true;
    ++generation_;
}

void LotFinder::begin() {
    busy_ = true;
    clearNotices();
    ++listVersion_;
    emit changed();
}

// Closes what begin() opened. A null failure clears that of an earlier operation.
void LotFinder::end(std::exception_ptr failure) {
    busy_ = false;
    ++listVersion_;
    operationFailure_ = failure;
    if (failure) askedForBranch_ = false;
    emit changed();
}

// listVersion_ stays as it is: a notice alone gives no reason to draw the list again.
void LotFinder::setSaved(std::optional<Words> saved, bool clearFailure) {
    if (clearFailure) {
        failure_ = nullptr;
        operationFailure_ = nullptr;
        askedForBranch_ = false;
    }
    saved_ = std::move(saved);
    emit changed();
}

}  // namespace tovera
