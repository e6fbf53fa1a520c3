/*
 * Judges a typed box price, words what is wrong with it, and carries one lot's price change from
 * the fields to the cloud. The setters record each edit, canSave() weighs it against the finder's
 * chosen lot, and save() sends the change, clears the fields and repeats the last search. The
 * finder holds the lot, the busy state, the generation and the saved message, and its signals are
 * passed on as changed(). pendingId_ ties a repeated press to the attempt before it.
 */
#include "features/pricing/lot_prices_controller.h"

#include <QPointer>
#include <QRegularExpression>

#include "features/lot_discounts/lot_helpers.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/json_text.h"
#include "protocol/core/members.h"
#include "transport/human_cloud_client.h"
#include "ui/display_formats.h"
#include "ui/problem_text.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

// A box above this is a typing slip far more often than a price.
constexpr const char* kUsualBoxPriceLimit = "100000";

// Anchoring makes the whole text match, so "12.5x" fails instead of passing on its "12.5".
bool matches(const QString& pattern, const QString& text) {
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

bool wellFormedPrice(const QString& price) { return matches(QStringLiteral("\\d{1,12}(\\.\\d{1,2})?"), price); }

// The current price is checked for plain decimal shape before it is compared. A lot with no price,
// or with one in another shape, therefore counts as different from whatever was typed.
bool samePrice(const QString& price, const std::optional<std::string>& current) {
    return current && matches(QStringLiteral("\\d+(\\.\\d+)?"), QString::fromStdString(*current)) &&
           compareDecimals(price.toStdString(), *current) == 0;
}

}  // namespace

bool validLotPrice(const QString& typed, const std::optional<std::string>& current) {
    const QString price = trimmedText(typed);
    // The shape is tested first, so compareDecimals() sees only plain digits here. "0.00" passes
    // the shape and is stopped by the comparison with zero.
    return wellFormedPrice(price) && compareDecimals(price.toStdString(), "0") > 0 && !samePrice(price, current);
}

std::optional<Words> lotPriceNote(const QString& typed, const std::optional<std::string>& current) {
    const QString price = trimmedText(typed);
    if (price.isEmpty()) return std::nullopt;
    // Tested before the shape, which "-5" fails too: otherwise a negative price would get the note
    // about digits and decimals.
    if (price.startsWith(QLatin1Char('-'))) {
        return Words{QStringLiteral("A price cannot be below zero."), QStringLiteral("لا يمكن أن يكون السعر أقل من صفر.")};
    }
    if (!wellFormedPrice(price)) {
        return Words{QStringLiteral("Type the price in digits with at most 2 decimals, for example 12.50."),
                     QStringLiteral("اكتب السعر بالأرقام بخانتين عشريتين على الأكثر، مثل 12.50.")};
    }
    if (compareDecimals(price.toStdString(), "0") <= 0) {
        return Words{QStringLiteral("A price must be above zero."), QStringLiteral("يجب أن يكون السعر أكبر من صفر.")};
    }
    if (samePrice(price, current)) {
        return Words{QStringLiteral("This is the lot's price now."), QStringLiteral("هذا هو سعر التشغيلة الحالي.")};
    }
    // Only a caution: validLotPrice() has no such limit, so the price can still be saved. 100000
    // itself gets no note, 100000.01 does.
    if (compareDecimals(price.toStdString(), kUsualBoxPriceLimit) > 0) {
        const Words money = lotMoneyWords(price.toStdString());
        return Words{money.en + QStringLiteral(" a box is far above any medicine's price. Check it before saving."),
                     money.ar + QStringLiteral(" للعلبة أعلى بكثير من سعر أي دواء. تحقق منه قبل الحفظ.")};
    }
    return std::nullopt;
}

QString lotPriceProblem(const std::exception_ptr& failure) {
    ProblemTextWords words;
    words.unreachable = {QStringLiteral("Tovera cannot be reached. Check the internet and try again; pressing again never "
                                        "changes the price twice."),
                         QStringLiteral("تعذر الوصول إلى توفيرا. تحقق من الإنترنت وحاول مرة أخرى؛ الضغط مرة أخرى لا يغيّر "
                                        "السعر مرتين.")};
    words.statuses = {
        {403, {QStringLiteral("This user account may not change lot prices at this branch."),
               QStringLiteral("لا يُسمح لحساب المستخدم هذا بتغيير أسعار التشغيلات في هذا الفرع.")}},
        {409, {QStringLiteral("Someone changed this lot's price meanwhile. Search again to see the price now."),
               QStringLiteral("غيّر شخص آخر سعر هذه التشغيلة في الأثناء. ابحث مرة أخرى لترى السعر الحالي.")}},
    };
    words.serverWords = false;
    return problemText(failure, words);
}

LotPricesController::LotPricesController(CloudLotPrices prices, std::vector<OwnerBranch> branches,
                                         IdMaker newRequestId, QObject* parent)
    : QObject(parent),
      prices_(std::move(prices)),
      newRequestId_(std::move(newRequestId)),
      finder_(
          std::move(branches),
          [calls = prices_](std::string branchId, LotDiscountSearch criteria) {
              // The search runs on its own copy of the calls. That copy is taken while finder_ is
              // initialised, so prices_ must stay declared before finder_.
              return calls.search(std::move(branchId),
                                  LotSearch{std::move(criteria.query), std::move(criteria.code), std::move(criteria.batch)});
          },
          false) {
    connect(&finder_, &LotFinder::changed, this, &LotPricesController::changed);
    // What was typed was meant for the previous lot, so neither the text nor the request id may
    // carry over to the next one.
    connect(&finder_, &LotFinder::lotReplaced, this, [this] {
        clearFields();
        pendingId_.reset();
    });
}

bool LotPricesController::canSave() const {
    const Json* lot = finder_.lot();
    return lot != nullptr && !finder_.busy() && !finder_.disposed() && validLotPrice(newPrice_, textOrNone(*lot, "box_selling_price"));
}

// Leaves pendingId_ alone; both callers reset it themselves.
void LotPricesController::clearFields() {
    newPrice_.clear();
    reason_.clear();
    emit fieldsCleared();
}

void LotPricesController::setNewPrice(QString text) {
    newPrice_ = std::move(text);
    // A request id stands for one price and reason. After a failed save of 12, pressing again
    // sends the same id; typing 13 first makes the next save take a new one.
    pendingId_.reset();
    if (finder_.saved()) finder_.setSaved({}, false);
    emit changed();
}

void LotPricesController::setReason(QString text) {
    reason_ = std::move(text);
    pendingId_.reset();
    emit changed();
}

QCoro::Task<void> LotPricesController::save() {
    if (!canSave()) co_return;
    // A copy, because the finder may replace its lot while the change is awaited, and the batch is
    // still needed for the message afterwards.
    const Json lot = *finder_.lot();
    if (!pendingId_) pendingId_ = newRequestId_();
    const std::string requestId = *pendingId_;
    const std::string price = trimmedText(newPrice_).toStdString();
    const QString reasonText = trimmedText(reason_);
    const std::optional<std::string> reason =
        reasonText.isEmpty() ? std::nullopt : std::optional<std::string>(reasonText.toStdString());
    // Kept in the coroutine, so the call does not depend on a member of a controller that may be
    // destroyed during the wait.
    const CloudLotPrices calls = prices_;
    finder_.begin();
    // Read after begin(), so the number compared later is the one in force once this change has
    // started.
    const int generation = finder_.generation();
    QPointer<LotPricesController> self(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<void> changing =
            calls.change(jsonValueText(memberOrNull(lot, "branch_batch_stock_id")), requestId,
                         textOrNone(lot, "box_selling_price"), price, reason);
        co_await std::move(changing);
    } catch (...) {
        failure = std::current_exception();
    }
    // self is tested first, since finder_ is gone with the controller. Another generation means
    // the finder has moved on, and this answer must not touch its state.
    if (!self || finder_.generation() != generation) co_return;
    if (failure) {
        finder_.end(failure);
        co_return;
    }
    pendingId_.reset();
    const std::optional<std::string> batch = textOrNone(lot, "batch_number");
    const QString batchText = batch ? QString::fromStdString(*batch) : QStringLiteral("—");
    const Words money = lotMoneyWords(price);
    const Words saved{QStringLiteral("Saved. Batch ") + batchText + QStringLiteral(" now sells at ") + money.en +
                          QStringLiteral("."),
                      QStringLiteral("تم الحفظ. التشغيلة ") + batchText + QStringLiteral(" تُباع الآن بسعر ") + money.ar +
                          QStringLiteral(".")};
    // Emptied before end(): with no price typed canSave() is false, so the price just saved cannot
    // be sent again once the finder stops being busy.
    clearFields();
    finder_.end(nullptr);
    finder_.setSaved(saved, false);
    // Repeating the search brings the new price into the list. The message is set before it, to
    // show meanwhile, and again after it if the generation is still this change's.
    if (const std::optional<LotDiscountSearch> last = finder_.lastSearch()) {
        QCoro::Task<void> refreshing = finder_.find(*last);
        co_await std::move(refreshing);
        if (self && finder_.generation() == generation) finder_.setSaved(saved, false);
    }
}

}  // namespace tovera
