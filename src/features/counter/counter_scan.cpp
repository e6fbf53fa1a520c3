/*
 * Turns a scanned, submitted or picked medicine into an EDIT step for the open order, and a typed
 * text into catalogue hits kept in the screen state. A code is matched against the view's
 * unblocked choices; a match passes through unit or batch dialogs to a quantity dialog, and
 * sendEdit() gives the resulting lines to the controller. Without a match the catalogue is
 * searched instead. The steps are coroutines over one shared CounterScreenState, so after a wait
 * they ask shown() before using it and read the view again. A generation number separates the
 * current search from outdated ones, and Running counts the steps that make a new scan wait.
 */
#include "features/counter/counter_scan.h"

#include <QTimer>

#include <map>
#include <utility>

#include "features/counter/counter_catalogue_cells.h"
#include "features/counter/counter_choice_dialog.h"
#include "features/counter/counter_controller.h"
#include "features/counter/counter_customer.h"
#include "features/counter/counter_edits.h"
#include "features/counter/counter_fields_dialog.h"
#include "features/counter/counter_screen_state.h"
#include "features/counter/sale_notice.h"
#include "features/scanning/scanned_code.h"
#include "main_runtime/counter/earliest_expiry_pick.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

bool openOrder(const CounterView* view) {
    return view != nullptr && view->order && view->order->status() == OrderState::open;
}

// The accessor ScannedCode::pick() uses on each candidate; it returns a reference, so no code list
// is copied while the choices are gone through.
const std::vector<std::string>& codesOf(const CounterChoice* choice) { return choice->codes; }

// The price after the lot discount in the view's currency, isolated for a sentence.
QString optionPrice(const CounterChoice& choice, const QString& currency) {
    // With no currency, as when there is no view to read it from, the label falls back to the bare
    // number.
    const QString price = fromStd(choice.priceAfter());
    return firstStrongIsolate(currency.isEmpty() ? displayDecimal(price) : CounterScreenState::money(currency, price));
}

QString soldNowWords(const std::vector<CounterChoice>& choices) {
    // The total covers all the choices while the unit's word comes from the first one, so the list
    // must not be empty and should hold one unit, as a group made by addUnits() does.
    const QString available = fromStd(wholeUnitsAvailable(choices));
    return ToveraLanguage::tr("Only %1 %2 can be sold now.", "يمكن بيع %1 %2 فقط الآن.")
        .arg(available, CounterCatalogue::unitsIn(choices.front(), available));
}

QString waitForTheStep() {
    return ToveraLanguage::tr("Wait for the current step to finish, then add the medicine.",
                              "انتظر حتى تنتهي الخطوة الحالية، ثم أضف الدواء.");
}

}  // namespace

CounterScan::CounterScan(CounterScreenState& state, CounterOrderStart& start, QObject* parent)
    : QObject(parent), state_(state), start_(start) {
    // A scan kept while the controller was busy with another part's step has no Running to wake
    // it, so the controller's change signal does.
    connect(&state_.controller(), &CounterController::changed, this, &CounterScan::takeUpHeldLater);
}

CounterScan::~CounterScan() = default;

// The pointer is tested first because state_ is reached through it.
bool CounterScan::shown(const QPointer<CounterScan>& self) { return self && self->state_.mounted(); }

void CounterScan::say(const QString& text) const {
    if (state_.mounted()) showSaleNotice(state_.screen, text);
}

// The first reason that applies is the one told: a block, then an action in doubt, then a busy
// controller, then the lack of an open order. None also comes back when the screen is gone, so an
// empty answer does not prove that an order is open. steps_ is left out on purpose of the caller:
// addProduct() asks while its own step is already counted.
std::optional<QString> CounterScan::cannotAdd() const {
    if (!state_.mounted()) return std::nullopt;
    const CounterView* view = state_.view();
    const CounterController& counter = state_.controller();
    if (view != nullptr && view->blocked)
        return ToveraLanguage::tr("Sales are blocked, so medicines cannot be added now.",
                                  "البيع محظور، لذلك لا يمكن إضافة الأدوية الآن.");
    if (counter.pending())
        return ToveraLanguage::tr(
            "The last action is not finished yet. Check what happened before adding medicines.",
            "الإجراء الأخير لم يكتمل بعد. تحقق مما حدث قبل إضافة الأدوية.");
    if (counter.busy())
        return waitForTheStep();
    if (openOrder(view)) return std::nullopt;
    return ToveraLanguage::tr("Start an open order to add medicines.", "ابدأ طلبًا مفتوحًا لإضافة الأدوية.");
}

std::optional<std::string> CounterScan::customerFor(const CounterView* view) const {
    if (state_.customerId) return state_.customerId;
    if (view != nullptr) return walkInCustomerId(view->customers);
    return std::nullopt;
}

// Batch and expiry can each be missing, which gives four sentences. Batch A12 with no expiry reads
// "Sell batch A12 first."; no batch but an expiry names the stock with no batch number and its
// date.
QString CounterScan::sellFirstText(const std::optional<std::string>& batch,
                                   const std::optional<std::string>& firstExpiry) {
    const bool arabic = ToveraLanguage::isArabic();
    const std::optional<QString> date =
        firstExpiry ? std::optional(formatBusinessDate(fromStd(*firstExpiry), arabic)) : std::nullopt;
    if (!batch) {
        if (!date)
            return ToveraLanguage::tr("Sell the stock with no batch number first.",
                                      "بِع المخزون الذي ليس له رقم تشغيلة أولاً.");
        return ToveraLanguage::tr("Sell the stock with no batch number first: it expires %1.",
                                  "بِع المخزون الذي ليس له رقم تشغيلة أولاً، ينتهي في %1.")
            .arg(*date);
    }
    if (!date) return ToveraLanguage::tr("Sell batch %1 first.", "بِع التشغيلة %1 أولاً.").arg(fromStd(*batch));
    return ToveraLanguage::tr("Sell batch %1 first: it expires %2.", "بِع التشغيلة %1 أولاً، تنتهي في %2.")
        .arg(fromStd(*batch), *date);
}

void CounterScan::sayQuantityAboveZero() { say(ToveraLanguage::tr("Enter a quantity above 0.", "أدخل كمية أكبر من 0.")); }

void CounterScan::saySellFirst(const CounterChoice& choice) { say(sellFirstText(choice.batch, choice.firstExpiry)); }

// Counts one step of the counter for as long as its coroutine runs.
class CounterScan::Running {
public:
    explicit Running(CounterScan& scan) : scan_(&scan) { ++scan.steps_; }
    ~Running() {
        if (!scan_) return;
        --scan_->steps_;
        // The step ending here may be the one a kept scan waits for. If two steps were counted,
        // the number falls from 2 to 1 and the later check leaves the scan held until the other
        // one ends.
        scan_->takeUpHeldLater();
    }
    // A copy would lower the count a second time for a step that was counted once.
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    // A coroutine can outlast the CounterScan it counts for; the destructor then finds null and
    // leaves the count alone.
    QPointer<CounterScan> scan_;
};

// Both halves are needed: steps_ covers a dialog waiting for the user while the controller is
// idle, busy() covers work that other parts asked of the controller.
bool CounterScan::stepRunning() const { return steps_ > 0 || state_.controller().busy(); }

QCoro::Task<void> CounterScan::scan(QString text) {
    // With the dialog of scan A open, scan B goes into held_ and scan C gets the notice and is
    // dropped. This path returns before a Running is made, since a waiting scan that counted as a
    // step would block itself.
    if (stepRunning()) {
        if (held_) {
            say(waitForTheStep());
        } else {
            held_ = std::move(text);
        }
        co_return;
    }
    // Lives until the coroutine ends, by an exception too, so each early co_return of scanNow() is
    // covered without code of its own.
    const Running running(*this);
    QCoro::Task<void> scanning = scanNow(std::move(text));
    co_await std::move(scanning);
}

void CounterScan::takeUpHeldLater() {
    if (!held_) return;
    // Callers are a signal and the destructor of an ending step, so the work is put off to a turn
    // of its own. Both may post a timer for the same scan: the first to run takes it and the
    // others find held_ empty.
    QTimer::singleShot(0, this, [this] {
        // Another step may have begun since the timer was posted. The scan then stays held, and
        // the end of that step posts again.
        if (!held_ || stepRunning()) return;
        if (!state_.mounted()) {
            held_.reset();
            return;
        }
        // held_ is emptied before the scan starts, so a second timer cannot run the same code
        // again and the place is free for a scan made during this one.
        runCounterStep(scan(*std::exchange(held_, std::nullopt)));
    });
}

// The dialogs that get this function are opened inside a counted step, so scan() keeps the code
// instead of opening a second dialog over the first.
std::function<void(const QString&)> CounterScan::scansMeanwhile() {
    return [self = QPointer<CounterScan>(this)](const QString& code) {
        if (self) runCounterStep(self->scan(code));
    };
}

QCoro::Task<void> CounterScan::scanNow(QString text) {
    QPointer<CounterScan> self = this;
    const bool filtered = !state_.search.text().isEmpty();
    state_.search.clear();
    // The list stops following the search the scan emptied, whatever the scan finds.
    if (filtered) state_.notify();
    // A typed search still waiting or under way must not put its hits over what this scan finds.
    dropHits();
    const CounterScreenConfig& config = state_.config();
    CounterController& counter = state_.controller();
    const CounterView* view = state_.view();
    // An order is started only when the view has none at all. One that exists in another state
    // than open is not replaced; the openOrder() check further down ends the scan quietly.
    if (!config.paymentTerminal && !counter.busy() && !counter.pending() && view != nullptr && !view->blocked &&
        !view->order) {
        if (!customerFor(view)) {
            say(ToveraLanguage::tr("Choose the customer, then scan again.", "اختر العميل، ثم امسح مرة أخرى."));
            co_return;
        }
        if (!state_.orderType) {
            say(ToveraLanguage::tr("Choose Pick-up or Delivery, then scan again.",
                                   "اختر استلام أو توصيل، ثم امسح مرة أخرى."));
            co_return;
        }
        co_await start_.startOrder();
        if (!shown(self)) co_return;
        // The pointer read before the wait shows the counter without an order. Whether the start
        // succeeded is learned from this fresh view, by the openOrder() check below.
        view = state_.view();
    }
    if (config.paymentTerminal) {
        say(ToveraLanguage::tr("Items are added on the Main or Secondary terminal.",
                               "تُضاف الأصناف من المحطة الرئيسية أو الثانوية."));
        co_return;
    }
    if (counter.busy() || view == nullptr || view->blocked) co_return;
    // An action in doubt would drop the edit after the dialog: say so before asking anything.
    if (counter.pending()) {
        // The view is known not to be blocked here, so cannotAdd() reaches its pending answer.
        if (auto refusal = cannotAdd()) say(*refusal);
        co_return;
    }
    if (!openOrder(view)) co_return;

    const ScannedCode code = ScannedCode::parse(text.toStdString());
    // Only the matches are copied out of the view's many choices.
    std::vector<const CounterChoice*> saleable;
    for (const auto& choice : view->choices)
        if (!choice.blocked) saleable.push_back(&choice);
    // Values, not pointers, because the dialogs below wait and the view with its choices may be
    // replaced in the meantime.
    std::vector<CounterChoice> matches;
    for (const CounterChoice* match : code.pick(saleable, codesOf)) matches.push_back(*match);
    // Kept before the list is narrowed to the scanned batch, as namedBatch() must see the batches
    // that should be sold sooner. If the code fits A, B and C and names B, matches becomes B alone
    // while allMatches still holds all three.
    const std::vector<CounterChoice> allMatches = matches;
    if (code.batch() && !matches.empty()) {
        // A choice stays if its batch is among code.batches(); one without a batch number cannot
        // answer a code that names a batch and is left out.
        std::vector<CounterChoice> ofBatch;
        for (const auto& match : matches)
            if (match.batch && std::find(code.batches().begin(), code.batches().end(), *match.batch) !=
                                   code.batches().end())
                ofBatch.push_back(match);
        if (ofBatch.empty()) {
            say(ToveraLanguage::tr("This branch has no saleable stock of batch %1.",
                                   "لا يوجد مخزون قابل للبيع من التشغيلة %1 في هذا الفرع.")
                    .arg(fromStd(*code.batch())));
            co_return;
        }
        matches = std::move(ofBatch);
    }
    // The code names no batch, so addUnits() asks at most for the unit and leaves the batches to
    // quantityEarliest().
    if (!code.batch() && !matches.empty()) {
        co_await addUnits(matches);
        co_return;
    }
    if (matches.size() == 1) {
        co_await namedBatch(matches.front(), allMatches);
        co_return;
    }
    // Several stocks or units can carry the named batch, so the user picks one before the expiry
    // rule is applied to it.
    if (matches.size() > 1) {
        const auto chosen = co_await chooseBatch(matches);
        if (chosen && shown(self)) co_await namedBatch(*chosen, allMatches);
        co_return;
    }
    if (!shown(self)) co_return;
    // Reached when no unblocked choice matches, so a code whose stock is all blocked ends here
    // too. A text typed during the wait raises the generation again, and this answer is then
    // dropped together with its notice.
    const int generation = ++state_.searchGeneration;
    std::string query = code.gtin().value_or(code.text());
    const std::vector<CatalogueHit> hits = co_await whileSearching(generation, std::move(query));
    if (!shown(self) || state_.searchGeneration != generation) co_return;
    if (!hits.empty()) {
        state_.hits = hits;
        // Marks the hits as a scan's, so the next change of the search text clears them in
        // searchChanged() instead of keeping them as stale.
        state_.hitsFromScan = true;
        state_.hitsStale = false;
        state_.notify();
    }
    // Hits mean the catalogue knows the medicine although the view had no unblocked choice for it,
    // hence two different answers.
    say(hits.empty() ? ToveraLanguage::tr("No medicine for sale matches this code.",
                                          "لا يوجد دواء متاح للبيع يطابق هذا الرمز.")
                     : ToveraLanguage::tr("No stock of this medicine in this branch.",
                                          "لا يوجد مخزون من هذا الدواء في هذا الفرع."));
}

void CounterScan::submitted(const QString& typed) {
    const QString text = trimmedText(typed);
    // An empty Enter would open an empty order with nothing to add to it.
    if (text.isEmpty()) return;
    const ScannedCode code = ScannedCode::parse(text.toStdString());
    // A first digit and no space make a code: "12345" passes, "500 mg" does not. What fails is
    // still compared with the codes of the view's choices below, so a code beginning with a letter
    // is recognised as well.
    bool isCode = text.front().isDigit() && !text.contains(u' ');
    if (!isCode && state_.view() != nullptr)
        for (const auto& choice : state_.view()->choices)
            if (code.matches(choice.codes)) {
                isCode = true;
                break;
            }
    if (!isCode) {
        // Enter starts no search for plain text; the delayed one from searchChanged() serves it.
        state_.searchFocus.dropFocus();
        return;
    }
    runCounterStep(scan(typed));
}

void CounterScan::searchChanged(const QString& typed) {
    searchToTop();
    // Ends the wait set by the previous change, so "pa" followed by "pan" within 300 ms searches
    // for "pan" alone.
    state_.searchTimer.reset();
    const QString text = trimmedText(typed);
    // Raised even for a text too short to search, so that an answer still under way for the older
    // text is refused when it arrives.
    const int generation = ++state_.searchGeneration;
    // From two characters on, the old hits stay visible as stale until the new answer replaces
    // them. A shorter text, or hits left by a scan, clear the list at once.
    if (text.size() >= 2 && !state_.hitsFromScan) {
        state_.hitsStale = !state_.hits.empty();
    } else {
        state_.hits.clear();
        state_.hitsFromScan = false;
        state_.hitsStale = false;
    }
    state_.notify();
    if (text.size() < 2) return;
    QPointer<CounterScan> self = this;
    state_.searchTimer = state_.scheduler().once(kSearchDelay, [self, generation, query = text.toStdString()] {
        if (self) runCounterStep(self->typedSearch(generation, query));
    });
}

QCoro::Task<void> CounterScan::typedSearch(int generation, std::string text) {
    QPointer<CounterScan> self = this;
    const std::vector<CatalogueHit> hits = co_await whileSearching(generation, std::move(text));
    // A later change or a scan has taken a newer generation, so these hits belong to a text nobody
    // asks for now.
    if (!shown(self) || state_.searchGeneration != generation) co_return;
    state_.hits = hits;
    state_.hitsStale = false;
    state_.notify();
}

QCoro::Task<std::vector<CatalogueHit>> CounterScan::whileSearching(int generation, std::string search) {
    QPointer<CounterScan> self = this;
    // Marks this generation as the one being searched. If search 5 is overtaken by search 6, the
    // end of 5 finds 6 here and leaves it, so the mark lasts until 6 is answered.
    state_.searchingGeneration = generation;
    state_.notify();
    std::vector<CatalogueHit> hits;
    try {
        hits = co_await state_.controller().searchCatalogue(std::move(search));
    } catch (...) {
        // A failed search has to take its mark away too, or it would stay set until another search
        // or a scan; the exception then goes on to the caller.
        if (shown(self) && state_.searchingGeneration == generation) {
            state_.searchingGeneration.reset();
            state_.notify();
        }
        throw;
    }
    // Without a screen the state is left untouched. The callers test shown() again before they use
    // the hits.
    if (!shown(self)) co_return hits;
    if (state_.searchingGeneration == generation) {
        state_.searchingGeneration.reset();
        state_.notify();
    }
    co_return hits;
}

void CounterScan::dropHits() {
    state_.searchTimer.reset();
    // Resetting the timer stops a search that has not begun; the new generation disowns one that
    // has.
    ++state_.searchGeneration;
    bool changed = false;
    if (state_.searchingGeneration) {
        state_.searchingGeneration.reset();
        changed = true;
    }
    if (!state_.hits.empty()) {
        state_.hits.clear();
        state_.hitsFromScan = false;
        state_.hitsStale = false;
        changed = true;
    }
    // One notification serves both changes, and none is sent when there was nothing to drop.
    if (changed) state_.notify();
}

void CounterScan::searchToTop() {
    // Only a visible field on a screen narrower than 640 is moved. mounted() is asked before the
    // width, which is read through the screen pointer.
    if (!state_.searchKey || !state_.searchKey->isVisible() || !state_.mounted() || state_.screen->width() >= 640)
        return;
    QPointer<CounterScan> self = this;
    state_.searchToTopTimer = state_.scheduler().once(kToTopDelay, [self] {
        // The screen or the field may have gone during the 350 ms, and the scroll function is set
        // from outside, so all three are tested when the timer fires.
        if (shown(self) && self->state_.searchKey && self->scrollSearchToTop) self->scrollSearchToTop();
    });
}

QCoro::Task<void> CounterScan::addProduct(CounterProductRow row) {
    const Running running(*this);
    // Unlike a scan, a product is not kept for later: while the controller is busy it is answered
    // with a notice and has to be added again.
    if (auto refusal = cannotAdd()) {
        say(*refusal);
        co_return;
    }
    if (state_.config().paymentTerminal) co_return;
    // If all the choices are blocked the list stays empty, and addUnits() returns without a
    // dialog.
    std::vector<CounterChoice> saleable;
    for (const auto& choice : row.choices())
        if (!choice.blocked) saleable.push_back(choice);
    co_await addUnits(std::move(saleable));
}

QCoro::Task<void> CounterScan::addUnits(std::vector<CounterChoice> choices) {
    // The calls to front() below need at least one choice.
    if (choices.empty()) co_return;
    QPointer<CounterScan> self = this;
    // unitIds keeps the units in the order first met, which the map, sorted by id, would lose.
    // Stocks A in boxes, B in strips and C in boxes give boxes then strips, with A and C in the
    // group of boxes.
    std::vector<std::string> unitIds;
    std::map<std::string, std::vector<CounterChoice>> groups;
    for (const auto& choice : choices) {
        if (!groups.contains(choice.unitId)) unitIds.push_back(choice.unitId);
        groups[choice.unitId].push_back(choice);
    }
    std::string unitId = unitIds.front();
    if (unitIds.size() > 1) {
        std::vector<CounterOption> options;
        const QString currency = state_.view() ? fromStd(state_.view()->currency) : QString();
        for (const auto& id : unitIds) {
            const std::vector<CounterChoice>& group = groups[id];
            // Price and availability come from the group's first product row; the group's first
            // choice stands in when no row or no unit is made from it.
            const auto rows = productRows(group);
            const std::vector<CounterChoice> units = rows.empty() ? std::vector<CounterChoice>{} : rows.front().units();
            const CounterChoice& priced = units.empty() ? group.front() : units.front();
            const QString available =
                CounterCatalogue::availableIn(rows.empty() ? group.front() : rows.front().shown());
            options.push_back({QStringList{CounterCatalogue::unitIn(group.front()), optionPrice(priced, currency),
                                           ToveraLanguage::tr("%1 available", "%1 متاح").arg(available)}
                                   .join(QStringLiteral(" · ")),
                               QStringLiteral("counter-unit-") + fromStd(id)});
        }
        QString title = ToveraLanguage::tr("Choose unit", "اختر العبوة");
        QString name = fromStd(choices.front().shownName(ToveraLanguage::isArabic()));
        QCoro::Task<std::optional<int>> choosing = showCounterChoice(state_.screen, std::move(title), std::move(name),
                                                                     std::move(options), QString(), scansMeanwhile());
        const auto chosen = co_await std::move(choosing);
        if (!chosen || !shown(self)) co_return;
        // The options were added in the order of unitIds, so the chosen index names the unit.
        unitId = unitIds[static_cast<std::size_t>(*chosen)];
    }
    co_await quantityEarliest(groups[unitId]);
}

// Returns the pick by its index in its own copy of the choices, which a new view cannot disturb.
// It does not look at the screen after the wait, so callers test shown() before going on.
QCoro::Task<std::optional<CounterChoice>> CounterScan::chooseBatch(std::vector<CounterChoice> choices) {
    const bool arabic = ToveraLanguage::isArabic();
    const QString currency = state_.view() ? fromStd(state_.view()->currency) : QString();
    std::vector<CounterOption> options;
    for (const auto& choice : choices) {
        QStringList parts{fromStd(choice.shownName(arabic)), CounterCatalogue::unitIn(choice),
                          optionPrice(choice, currency)};
        if (choice.batch) parts << ToveraLanguage::tr("batch %1", "التشغيلة %1").arg(fromStd(*choice.batch));
        options.push_back({parts.join(QStringLiteral(" · ")),
                           QStringLiteral("counter-batch-") + fromStd(choice.stockId + "-" + choice.unitId)});
    }
    QString title = ToveraLanguage::tr("Choose unit / batch", "اختر العبوة / الدفعة");
    QString subtitle;
    QCoro::Task<std::optional<int>> choosing = showCounterChoice(state_.screen, std::move(title), std::move(subtitle),
                                                                 std::move(options), QString(), scansMeanwhile());
    const auto chosen = co_await std::move(choosing);
    if (!chosen) co_return std::nullopt;
    co_return choices[static_cast<std::size_t>(*chosen)];
}

QCoro::Task<void> CounterScan::quantityEarliest(std::vector<CounterChoice> choices) {
    QPointer<CounterScan> self = this;
    // A quantity is spread over the batches only if each choice has a factor. With one missing,
    // the user names a single batch and quantity() handles it alone.
    const bool everyFactor =
        std::all_of(choices.begin(), choices.end(), [](const CounterChoice& choice) { return choice.factor; });
    if (!everyFactor) {
        const std::optional<QString> defaultTitle;
        if (choices.size() == 1) {
            co_await quantity(choices.front(), defaultTitle);
            co_return;
        }
        const auto chosen = co_await chooseBatch(choices);
        if (chosen && shown(self)) co_await quantity(*chosen, defaultTitle);
        co_return;
    }
    const CounterView* view = state_.view();
    if (!openOrder(view)) co_return;
    // The field's refusal and the final edit work on this same copy of the cart, so both judge a
    // quantity against the same lines.
    const CounterCart cart = CounterEdits::cartOf(view->order);
    const CounterEdits::UnitStart start = CounterEdits::unitStart(cart, choices.front().unitId);
    CounterFields fields{fromStd(choices.front().shownName(ToveraLanguage::isArabic())), fromStd(start.quantity),
                         fromStd(start.discount), CounterCatalogue::unitOf(choices.front()), scansMeanwhile()};
    // More than the batches hold is refused beside the field, the product still chosen.
    fields.refusal = [cart, choices, discount = start.discount](const std::string& quantity) -> std::optional<QString> {
        if (CounterEdits::earliestExpiryEdit(cart, choices, discount, quantity)) return std::nullopt;
        return soldNowWords(choices);
    };
    const auto typed = co_await showCounterFields(state_.screen, std::move(fields));
    if (!typed || !shown(self)) co_return;
    const std::string quantityText = typed->at(QStringLiteral("quantity")).toStdString();
    if (!CounterEdits::readsAsQuantity(quantityText)) {
        sayQuantityAboveZero();
        co_return;
    }
    // Worked out again because the discount may have been changed: the refusal beside the field
    // tested the quantity with the starting discount, so this can still come back empty.
    const auto lines =
        CounterEdits::earliestExpiryEdit(cart, choices, typed->at(QStringLiteral("discount")).toStdString(), quantityText);
    if (!lines) {
        say(soldNowWords(choices));
        co_return;
    }
    co_await sendEdit(*lines);
}

QCoro::Task<void> CounterScan::namedBatch(CounterChoice choice, std::vector<CounterChoice> matches) {
    const CounterView* view = state_.view();
    // With the rule in force, a batch that is not first in line is refused with the name of the
    // one to sell. The comparison stays within one unit, so boxes are not held back by strips.
    if (view != nullptr && view->forceFirstExpiryFirstOut) {
        std::vector<CounterChoice> sameUnit;
        for (const auto& match : matches)
            if (match.unitId == choice.unitId) sameUnit.push_back(match);
        if (auto first = sellFirst(choice, sameUnit)) {
            saySellFirst(*first);
            co_return;
        }
    }
    std::optional<QString> defaultTitle;
    co_await quantity(std::move(choice), std::move(defaultTitle));
}

QCoro::Task<void> CounterScan::addBatch(CounterChoice choice, std::optional<QString> title) {
    const Running running(*this);
    const CounterView* view = state_.view();
    if (view != nullptr && view->forceFirstExpiryFirstOut) {
        CounterCart lines = CounterEdits::cartOf(view->order);
        // A trial line that is never sent: it asks sellBefore() whether the cart with this batch
        // added would pass over stock that must go first. The real quantity is asked for
        // afterwards.
        lines.push_back(CounterCartLine{choice.stockId, choice.unitId, "1", "0", std::nullopt});
        if (auto first = sellBefore(lines, view->choices)) {
            saySellFirst(*first);
            co_return;
        }
    }
    co_await quantity(std::move(choice), std::move(title));
}

QCoro::Task<void> CounterScan::quantity(CounterChoice choice, std::optional<QString> title) {
    QPointer<CounterScan> self = this;
    const CounterView* view = state_.view();
    if (!openOrder(view)) co_return;
    const CounterCart cart = CounterEdits::cartOf(view->order);
    // A batch already in the cart opens with its own quantity and discount, so a line of 3 starts
    // at 3; a new one starts at 1 with discount 0. The pointer leads into cart, which must not
    // change while it is used.
    const CounterCartLine* line = CounterEdits::lineOf(cart, choice);
    CounterFields fields{title.value_or(fromStd(choice.shownName(ToveraLanguage::isArabic()))),
                         line ? fromStd(line->quantity) : QStringLiteral("1"),
                         line ? fromStd(line->discount) : QStringLiteral("0"), CounterCatalogue::unitOf(choice),
                         scansMeanwhile()};
    // The captures are copies, and the discount is read here, before fields is moved into the
    // dialog.
    fields.refusal = [cart, choice, discount = fields.discount.toStdString()](const std::string& quantity) {
        return CounterEdits::quantityEdit(cart, choice, discount, quantity)
                   ? std::nullopt
                   : std::optional(ToveraLanguage::tr("Enter a quantity above 0.", "أدخل كمية أكبر من 0."));
    };
    const auto typed = co_await showCounterFields(state_.screen, std::move(fields));
    if (!typed || !shown(self)) co_return;
    const auto lines = CounterEdits::quantityEdit(cart, choice, typed->at(QStringLiteral("discount")).toStdString(),
                                                  typed->at(QStringLiteral("quantity")).toStdString());
    if (!lines) {
        sayQuantityAboveZero();
        co_return;
    }
    co_await sendEdit(*lines);
}

QCoro::Task<void> CounterScan::sendEdit(std::vector<CounterCartLine> lines) {
    QPointer<CounterScan> self = this;
    const CounterView* view = state_.view();
    // The order may have gone while a dialog was open; nothing is sent then.
    if (view == nullptr || !view->order) co_return;
    CounterStep step;
    step.kind = "EDIT";
    step.customerId = view->order->customerId();
    step.lines = std::move(lines);
    step.reviewedVersion = view->order->version();
    co_await state_.controller().perform(std::move(step));
    // Gives the search field the focus again once the step is over, unless the screen went away
    // during the wait.
    if (shown(self)) state_.searchFocus.requestFocus();
}

}  // namespace tovera
