/*
 * Runs the work of the payouts page as coroutines over cloud_ and journal_ and announces changes
 * through changed(). start() restores what the journal left in doubt and loads the lists; draw(),
 * dismiss() and recordShort() each set busy_, send, read fresh data back and clear busy_.
 * Categories and checks load without taking busy_, and their failures are only logged, while those
 * of the user's operations go into failure_. After a wait a step tests its QPointer before it
 * touches members, since the controller may be gone. Running counts the steps under way, so that a
 * released controller is deleted after the last.
 */
#include "features/payouts/payouts_controller.h"

#include <QPointer>
#include <QPromise>
#include <QRegularExpression>

#include <QCoro/QCoroFuture>

#include <algorithm>

#include "protocol/core/failure_log.h"
#include "protocol/core/json_number_text.h"
#include "protocol/core/members.h"
#include "ui/display_formats.h"

namespace tovera {

namespace {

constexpr const char* kLogTag = "management_payouts_screen";

// ASCII digits only: a typed Arabic-Indic digit is no amount the service reads.
const QRegularExpression kAmount(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,12}(\\.[0-9]{1,2})?")));
// Reads more than kAmount: up to four decimals, as in 12.5000. Neither pattern has a sign, so a
// negative sum is unreadable, and 12 digits keep the cents below 10^14, well inside 64 bits.
const QRegularExpression kMoney(
    QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{1,12})(?:\\.([0-9]{1,4}))?")));

std::optional<std::string> trimmedOrNone(const QString& text) {
    const QString trimmed = trimmedText(text);
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed.toStdString();
}

}  // namespace

// The journal is kept by reference and must outlive the controller. An empty newId falls back to
// tovera::newId, so that newId_ can be called without a test.
ManagementPayoutsController::ManagementPayoutsController(CloudPayouts payouts, HumanPayoutIntents& journal,
                                                         std::vector<OwnerBranch> branches, IdMaker newId,
                                                         QObject* parent)
    : QObject(parent), cloud_(std::move(payouts)), journal_(journal), branches_(std::move(branches)),
      newId_(newId ? std::move(newId) : IdMaker(tovera::newId)) {}

// Ends the wait of a caller in categoriesSettled() without waiting for the load. loadCategories()
// may finish the same promise again later, which has no effect.
ManagementPayoutsController::~ManagementPayoutsController() {
    if (categoriesDone_) categoriesDone_->finish();
}

std::optional<std::string> ManagementPayoutsController::validAmount(const QString& text) {
    const QString trimmed = trimmedText(text);
    const std::optional<std::int64_t> inCents = cents(trimmed);
    // Both tests are needed: kAmount lets "0.00" through, which the cents stop, and cents() reads
    // "5.0000", which kAmount stops. The trimmed text is returned as typed, so "5" and "5.00" stay
    // different texts.
    if (!kAmount.match(trimmed).hasMatch() || !inCents || *inCents <= 0) return std::nullopt;
    return trimmed.toStdString();
}

std::optional<std::int64_t> ManagementPayoutsController::cents(const QString& text) {
    const QRegularExpressionMatch match = kMoney.match(trimmedText(text));
    if (!match.hasMatch()) return std::nullopt;
    // Padding to four places lets one rule serve short and long decimals: "12.5" gives "5000" with
    // the tail "00", so 12 * 100 + 50 = 1250. "12.345" gives "3450", whose tail "50" is no whole
    // cent, so the answer is none.
    const QString decimals = match.captured(2).leftJustified(4, QLatin1Char('0'));
    if (decimals.mid(2) != QStringLiteral("00")) return std::nullopt;
    return match.captured(1).toLongLong() * 100 + decimals.left(2).toLongLong();
}

std::optional<std::string> ManagementPayoutsController::memberText(const Json& row, const char* key) {
    const Json* value = findMember(row, key);
    if (value != nullptr && value->is_string()) return value->get<std::string>();
    if (value != nullptr && value->is_number()) return jsonNumberText(*value);
    return std::nullopt;
}

QString ManagementPayoutsController::branchName() const {
    for (const OwnerBranch& branch : branches_) {
        if (chosen_ && branch.id() == *chosen_) return QString::fromStdString(branch.name());
    }
    return {};
}

std::optional<Words> ManagementPayoutsController::categoryNameIn(const std::vector<Json>& categories, const Json* id) {
    if (id == nullptr || !id->is_string()) return std::nullopt;
    for (const Json& category : categories) {
        if (!memberIs(category, "id", id->get<std::string>())) continue;
        const QString name = QString::fromStdString(memberText(category, "name").value_or(""));
        const std::optional<std::string> arabic = textOrNone(category, "nameAr");
        return Words{name, arabic && !arabic->empty() ? QString::fromStdString(*arabic) : name};
    }
    // A text id that is not found, also when categories is empty, still counts as classified; none
    // is kept for a payout without a text id.
    return Words{QStringLiteral("Classified in Accounting"), QStringLiteral("مصنّف في الحسابات")};
}

void ManagementPayoutsController::notify() {
    if (!disposed_) emit changed();
}

// Cuts off the receivers of this object's signals but stops no coroutine: those under way run on
// and find disposed_ set after their wait.
void ManagementPayoutsController::dispose() {
    disposed_ = true;
    disconnect(this, nullptr, nullptr, nullptr);
}

void ManagementPayoutsController::release() {
    dispose();
    released_ = true;
    if (idle()) deleteLater();
}

ManagementPayoutsController::Running::Running(ManagementPayoutsController& controller) : controller_(&controller) {
    ++controller.running_;
}

// The controller may already have been destroyed, for example by its QObject parent, and then
// there is no count to lower. deleteLater() waits for the event loop, so the coroutine that is
// just ending still stands on a live object.
ManagementPayoutsController::Running::~Running() {
    if (!controller_) return;
    --controller_->running_;
    if (controller_->released_ && controller_->idle()) controller_->deleteLater();
}

HumanPayoutIntents::List ManagementPayoutsController::lister() const {
    // Captures a copy of cloud_ and not this, so the function can still be called after the
    // controller has gone.
    return [cloud = cloud_](std::string branchId) { return cloud.list(std::move(branchId)); };
}

HumanPayoutIntents::Send ManagementPayoutsController::sender() const {
    return [cloud = cloud_](PayoutRequest request) {
        // The request id is passed on unchanged, so a request sent again carries the id it had the
        // first time.
        return cloud.draw(request.branchId, request.requestId, request.amount, request.categoryId, request.reason,
                          request.shiftId);
    };
}

QCoro::Task<void> ManagementPayoutsController::start() {
    const Running running(*this);
    if (branches_.size() == 1) chosen_ = branches_.front().id();
    QPointer<ManagementPayoutsController> self(this);
    // Both run up to their first wait here and go on beside the settling. They are not awaited and
    // leave busy_ alone, so a slow load does not hold the form back.
    QCoro::Task<void> categories = loadCategories();
    QCoro::Task<void> checks = loadChecks();
    busy_ = true;
    notify();
    std::exception_ptr inDoubt;
    try {
        QCoro::Task<bool> settling = journal_.settle(login(), std::nullopt, lister(), sender());
        co_await std::move(settling);
    } catch (...) {
        inDoubt = std::current_exception();
    }
    if (!self || disposed_) co_return;
    failure_ = inDoubt;
    QCoro::Task<void> restoring = restorePending();
    co_await std::move(restoring);
    if (!self || disposed_) co_return;
    busy_ = false;
    notify();
    if (chosen_) {
        // load() clears failure_ as it starts, so the failure of the settling has to be put back
        // afterwards; a failure of load() itself takes precedence.
        QCoro::Task<void> loading = load();
        co_await std::move(loading);
        // The payout still in doubt stays told while the list reads well.
        if (self && !disposed_ && !failure_ && inDoubt) {
            failure_ = inDoubt;
            notify();
        }
    }
}

QCoro::Task<void> ManagementPayoutsController::restorePending() {
    const Running running(*this);
    QPointer<ManagementPayoutsController> self(this);
    std::vector<PayoutRequest> kept;
    try {
        QCoro::Task<std::vector<PayoutRequest>> reading = journal_.pending(login());
        kept = co_await std::move(reading);
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
    }
    if (!self || disposed_) co_return;
    for (const PayoutRequest& request : kept) {
        if (request.kind == PayoutRequest::kShort) {
            // A short does not go into the form. It waits here until recordShort() is confirmed
            // with the same values and reuses its id.
            pendingShort_ = PendingShortPayout{request.amount, request.categoryId, request.requestId,
                                               request.reason.value_or(""), request.shiftId.value_or("")};
            continue;
        }
        // The draw in doubt stands in the form as it was confirmed, so pressing again sends it again.
        pendingDraw_ = request.requestId;
        amount_ = QString::fromStdString(request.amount);
        reason_ = QString::fromStdString(request.reason.value_or(""));
        chosenCategory_ = request.categoryId;
        const bool known = std::any_of(branches_.begin(), branches_.end(),
                                       [&](const OwnerBranch& branch) { return branch.id() == request.branchId; });
        if (known) chosen_ = request.branchId;
    }
}

QCoro::Task<void> ManagementPayoutsController::choose(std::string branchId) {
    if (busy_) co_return;
    chosen_ = std::move(branchId);
    // The old list goes before the wait, so it is not shown under the new branch; the notify() in
    // load() announces both changes.
    payouts_.reset();
    drawn_.reset();
    QCoro::Task<void> loading = load();
    co_await std::move(loading);
}

QCoro::Task<void> ManagementPayoutsController::load() {
    const Running running(*this);
    if (!chosen_ || disposed_) co_return;
    QPointer<ManagementPayoutsController> self(this);
    // chosen_ is compared with this copy after the wait, so a list read for one branch is not
    // stored under another.
    const std::string branch = *chosen_;
    busy_ = true;
    failure_ = nullptr;
    notify();
    try {
        QCoro::Task<std::vector<Json>> reading = cloud_.list(branch);
        std::vector<Json> listed = co_await std::move(reading);
        if (self && !disposed_ && chosen_ == branch) payouts_ = std::move(listed);
    } catch (...) {
        if (self) failure_ = std::current_exception();
    }
    if (!self || disposed_) co_return;
    busy_ = false;
    notify();
}

QCoro::Task<void> ManagementPayoutsController::loadCategories() {
    const Running running(*this);
    QPointer<ManagementPayoutsController> self(this);
    categoriesPending_ = true;
    categoriesDone_ = std::make_shared<QPromise<void>>();
    categoriesDone_->start();
    // This share keeps the promise alive in the coroutine, so it can be finished when the
    // controller is already gone. It is finished after a failed load too, or categoriesSettled()
    // would go on waiting.
    const std::shared_ptr<QPromise<void>> done = categoriesDone_;
    try {
        QCoro::Task<std::vector<Json>> reading = cloud_.expenseCategories();
        std::vector<Json> listed = co_await std::move(reading);
        if (self && !disposed_) categories_ = std::move(listed);
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
    }
    done->finish();
    if (!self) co_return;
    categoriesPending_ = false;
    notify();
}

// Completion says only that the wait is over: categories_ may be empty after a failure, and the
// controller may be gone, so a caller has to check both.
QCoro::Task<void> ManagementPayoutsController::categoriesSettled() {
    if (!categoriesPending_ || !categoriesDone_) co_return;
    QFuture<void> done = categoriesDone_->future();
    co_await done;
}

QCoro::Task<void> ManagementPayoutsController::loadChecks() {
    const Running running(*this);
    QPointer<ManagementPayoutsController> self(this);
    try {
        QCoro::Task<PayoutChecks> reading = cloud_.checks();
        PayoutChecks answer = co_await std::move(reading);
        if (!self || disposed_) co_return;
        checks_ = std::move(answer);
        notify();
    } catch (...) {
        // Logged and not rethrown: the former checks stay, and dismiss() and recordShort(), which
        // read the checks again after their work, do not fail over it.
        logFailure(kLogTag, std::current_exception());
    }
}

void ManagementPayoutsController::forgetPendingDraw() {
    if (!pendingDraw_) return;
    // An edited form is another payout, so the next draw needs a new id. Clearing it first also
    // makes a run of edits start one settling: when three characters are typed after a failed
    // draw, the second and third call return above.
    pendingDraw_.reset();
    QCoro::Task<void> settling = settleEditedDraw();
}

QCoro::Task<void> ManagementPayoutsController::settleEditedDraw() {
    const Running running(*this);
    QPointer<ManagementPayoutsController> self(this);
    const CloudPayouts cloud = cloud_;
    bool settled = false;
    try {
        QCoro::Task<bool> settling = journal_.settle(cloud.login(), std::string(PayoutRequest::kDraw), lister(), sender());
        settled = co_await std::move(settling);
    } catch (...) {
        // Still in doubt: the next draw settles it before it goes out.
        logFailure(kLogTag, std::current_exception());
    }
    // The settling runs beside the user's typing without taking busy_. The list is read again only
    // if settle() answered true, and is left alone while another operation is busy.
    if (!settled || !self || disposed_ || !chosen_ || busy_) co_return;
    const std::string branch = *chosen_;
    try {
        QCoro::Task<std::vector<Json>> reading = cloud.list(branch);
        std::vector<Json> listed = co_await std::move(reading);
        if (!self || disposed_ || chosen_ != branch) co_return;
        payouts_ = std::move(listed);
        notify();
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
    }
}

void ManagementPayoutsController::setAmount(const QString& text) {
    // Text written back unchanged is no edit. Without this return it would drop the pending draw's
    // id and start a settling.
    if (text == amount_) return;
    amount_ = text;
    drawn_.reset();
    forgetPendingDraw();
    notify();
}

void ManagementPayoutsController::setReason(const QString& text) {
    if (text == reason_) return;
    reason_ = text;
    forgetPendingDraw();
    notify();
}

void ManagementPayoutsController::toggleCategory(const std::string& id) {
    if (chosenCategory_ == id) {
        chosenCategory_.reset();
    } else {
        chosenCategory_ = id;
    }
    drawn_.reset();
    forgetPendingDraw();
    notify();
}

QCoro::Task<void> ManagementPayoutsController::draw() {
    const std::optional<std::string> amount = this->amount();
    if (!chosen_ || !amount || busy_ || disposed_) co_return;
    const Running running(*this);
    QPointer<ManagementPayoutsController> self(this);
    // An id left by a failed send is used again: the first press makes one, the failure keeps it
    // and the second press sends it once more. After an edit pendingDraw_ is empty and a new id is
    // made.
    if (!pendingDraw_) pendingDraw_ = newId_();
    busy_ = true;
    failure_ = nullptr;
    drawn_.reset();
    notify();
    const bool known = chosenCategory_ && std::any_of(categories_.begin(), categories_.end(), [this](const Json& c) {
                           return memberIs(c, "id", *chosenCategory_);
                       });
    PayoutRequest request{.kind = PayoutRequest::kDraw,
                          .branchId = *chosen_,
                          .requestId = *pendingDraw_,
                          .amount = *amount,
                          .categoryId = known ? chosenCategory_ : std::nullopt,
                          .reason = trimmedOrNone(reason_)};
    // After the send the coroutine works from these two copies: the request has been moved away by
    // then, and the list is asked for without a test that the controller is alive.
    const CloudPayouts cloud = cloud_;
    const std::string branch = request.branchId;
    try {
        QCoro::Task<Json> sending = journal_.send(cloud.login(), std::move(request), lister(), sender());
        co_await std::move(sending);
        if (self) pendingDraw_.reset();
        QCoro::Task<std::vector<Json>> reading = cloud.list(branch);
        std::vector<Json> listed = co_await std::move(reading);
        if (!self || disposed_) co_return;
        payouts_ = std::move(listed);
        drawn_ = *amount;
        amount_.clear();
        reason_.clear();
        chosenCategory_.reset();
    } catch (...) {
        if (self) failure_ = std::current_exception();
    }
    if (!self || disposed_) co_return;
    busy_ = false;
    notify();
}

QCoro::Task<void> ManagementPayoutsController::dismiss(std::string differenceId) {
    if (busy_ || disposed_) co_return;
    const Running running(*this);
    QPointer<ManagementPayoutsController> self(this);
    busy_ = true;
    failure_ = nullptr;
    drawn_.reset();
    shortRecorded_.reset();
    notify();
    try {
        QCoro::Task<void> dismissing = cloud_.dismissDifference(std::move(differenceId));
        co_await std::move(dismissing);
        if (self && !disposed_) {
            // The checks are read while busy_ is still set, so another press on the old card is
            // refused in the meantime.
            QCoro::Task<void> reading = loadChecks();
            co_await std::move(reading);
        }
    } catch (...) {
        if (self) failure_ = std::current_exception();
    }
    if (!self || disposed_) co_return;
    busy_ = false;
    notify();
}

QCoro::Task<void> ManagementPayoutsController::recordShort(Json shift, ShortPayoutChoice choice) {
    // The dialog lets only a valid amount through; nothing else is ever sent.
    const std::optional<std::string> amount = validAmount(QString::fromStdString(choice.amount));
    if (busy_ || disposed_ || !amount) co_return;
    const Running running(*this);
    QPointer<ManagementPayoutsController> self(this);
    const std::string shiftId = memberText(shift, "shift_id").value_or("");
    // Only an unchanged repeat reuses the id. If 50.00 failed for a shift, confirming 50.00 with
    // the same reason and category sends the same id, while 40.00, or even 50, gets a new one,
    // because amounts are compared as text.
    const bool same = pendingShort_ && pendingShort_->shiftId == shiftId && pendingShort_->amount == *amount &&
                      pendingShort_->reason == choice.reason && pendingShort_->categoryId == choice.categoryId;
    const std::string requestId = same ? pendingShort_->requestId : newId_();
    pendingShort_ = PendingShortPayout{*amount, choice.categoryId, requestId, choice.reason, shiftId};
    busy_ = true;
    failure_ = nullptr;
    drawn_.reset();
    shortRecorded_.reset();
    notify();
    PayoutRequest request{.kind = PayoutRequest::kShort,
                          .branchId = memberText(shift, "branch_id").value_or(""),
                          .requestId = requestId,
                          .amount = *amount,
                          .categoryId = choice.categoryId,
                          .reason = choice.reason,
                          .shiftId = shiftId};
    const CloudPayouts cloud = cloud_;
    try {
        QCoro::Task<Json> sending = journal_.send(cloud.login(), std::move(request), lister(), sender());
        co_await std::move(sending);
        if (!self || disposed_) co_return;
        pendingShort_.reset();
        QCoro::Task<void> checking = loadChecks();
        co_await std::move(checking);
        if (self && !disposed_ && chosen_) {
            const std::string branch = *chosen_;
            QCoro::Task<std::vector<Json>> reading = cloud.list(branch);
            std::vector<Json> listed = co_await std::move(reading);
            if (self && !disposed_ && chosen_ == branch) payouts_ = std::move(listed);
        }
        if (self && !disposed_) {
            // shift was taken by value, so it can still be read here after the waits.
            shortRecorded_ = ShortRecorded{*amount, memberText(shift, "business_date").value_or("")};
        }
    } catch (...) {
        if (self) failure_ = std::current_exception();
    }
    if (!self || disposed_) co_return;
    busy_ = false;
    notify();
}

}  // namespace tovera
