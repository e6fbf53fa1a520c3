/*
 * Lets the user search for a product, load its market price and save a new one or clear it, as a
 * chain of coroutines over one form widget. find() fills results_, a click on a result runs
 * choose(), which loads answer_ and then companies_, and save() sends the text of the price field.
 * Those optionals are the form's state, and the show and refresh methods redraw from them, so a
 * step sets its members first and redraws after. The form can be destroyed during a wait, so a
 * coroutine checks its QPointer before touching members again.
 */
#include "features/credit/market_price_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "features/accounting/common/money_text.h"
#include "features/accounting/common/submit_button.h"
#include "features/credit/claim_payment_figures.h"
#include "features/credit/credit_api.h"
#include "features/credit/credit_days.h"
#include "features/credit/credit_dialog.h"
#include "features/credit/credit_host.h"
#include "features/credit/credit_parts.h"
#include "features/credit/credit_scope.h"
#include "features/credit/credit_words.h"
#include "features/credit/insurance_parts.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_bar.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/tv_spinner.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

using L = ToveraLanguage;

QWidget* stack(const std::vector<QWidget*>& items, int spacing = 8) { return stackedColumn(items, spacing); }

// One batch as price, batch, day and branch. An entry without a price has nothing to format, so
// its "basis" text stands in for the whole line; showProduct() relies on that when it decides
// whether to add the basis as a line of its own.
QString batchLine(const CreditScope& scope, const Json& entry) {
    if (!creditGiven(entry, "price")) return serverLine(entry, "basis");
    const QString price = accountingMoney(scope.currency, creditText(entry, "price"), L::isArabic());
    const QString day = creditShortDay(creditText(entry, "receivedDate"));
    if (L::isArabic()) {
        // U+2066 and U+2069 isolate the batch as left-to-right, so its letters and digits keep
        // their order inside the Arabic sentence. All four values go into one arg() call, so a
        // "%1" inside a batch or branch name is not taken for a placeholder.
        return QStringLiteral("%1 · %2 · استُلمت %3، %4")
            .arg(price, QChar(0x2066) + creditText(entry, "batch") + QChar(0x2069), day, creditText(entry, "branchName"));
    }
    return QStringLiteral("%1 · %2 · received %3, %4").arg(price, creditText(entry, "batch"), day, creditText(entry, "branchName"));
}

}  // namespace

// The wording follows from which price is there: no new price reads as cleared, a new price
// without an old one as set, and both as changed. The missing new price is tested first, so a
// change with neither price reads as cleared.
QString marketPriceHistoryLine(const Json& change) {
    const QString user = creditText(change, "changedBy");
    const QString day = creditShortDay(cairoDayOf(creditText(change, "changedAt")));
    const QString old = bucketLine({creditText(change, "oldPrice")});
    if (!creditGiven(change, "newPrice")) {
        return L::tr(QStringLiteral("Cleared by %1 on %2 (was %3)."), QStringLiteral("مسحه %1 في %2 (كان %3).")).arg(user, day, old);
    }
    if (!creditGiven(change, "oldPrice")) return L::tr(QStringLiteral("Set by %1 on %2."), QStringLiteral("أدخله %1 في %2.")).arg(user, day);
    return L::tr(QStringLiteral("Changed by %1 on %2 (was %3)."), QStringLiteral("غيّره %1 في %2 (كان %3).")).arg(user, day, old);
}

// The form keeps `scope` by reference, so the caller has to keep it alive as long as the form. The
// fields and error lines are created here without a parent and get one when the layouts below take
// them in.
MarketPriceForm::MarketPriceForm(const CreditScope& scope, bool fullScreen, Close close, QWidget* parent)
    : QWidget(parent),
      scope_(scope),
      close_(std::move(close)),
      search_(creditField(QStringLiteral("market-price-search"))),
      price_(creditField(QStringLiteral("market-price-field"))),
      problemLine_(creditErrorLine(QStringLiteral("market-price-problem"))),
      failureLine_(creditErrorLine(QStringLiteral("market-price-failure"))) {
    wordsDirection(search_);
    // Return starts the same search as the button. It still fires while the button is disabled,
    // which is why find() checks searching_ itself.
    connect(search_, &QLineEdit::returnPressed, this, [this] { static_cast<void>(find()); });
    findButton_ = new TvButton(actionStyle(TvButtonKind::secondary, 48), L::tr(QStringLiteral("Find"), QStringLiteral("بحث")));
    findButton_->setObjectName(QStringLiteral("market-price-find"));
    connect(findButton_, &QPushButton::clicked, this, [this] { static_cast<void>(find()); });
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(search_, 1);
    line->addWidget(findButton_);
    searchBusy_ = new BusyBar(row);
    searchPart_ = stack({labeledField(L::tr(QStringLiteral("Product (name or own code)"), QStringLiteral("المنتج (الاسم أو الرمز الخاص)")),
                                      searchBusy_),
                         heldSlot(resultsHolder_)});
    amountInput(price_);
    price_->setFixedWidth(280);
    connect(price_, &QLineEdit::textChanged, this, [this] { refreshAction(); });
    pricePart_ = stack({labeledField(amountLabel(scope_, QStringLiteral("Latest market price"), QStringLiteral("أحدث سعر في السوق")), price_),
                        problemLine_,
                        mutedLine(L::tr(QStringLiteral("A company that charges the latest market price uses it at co-pay 0% when it is "
                                                       "above the last batch price at the branch. Empty or lower: the last batch price is used."),
                                        QStringLiteral("الشركة التي تحاسب بأحدث سعر في السوق تستخدمه عند تحمل 0% إذا كان أعلى من سعر "
                                                       "آخر تشغيلة في الفرع. فارغ أو أقل: يُستخدم سعر آخر تشغيلة.")))});
    // There is no price to edit before a product is loaded; showProduct() reveals this part once
    // answer_ is set.
    pricePart_->hide();
    QWidget* frame = creditDialogFrame(
        {.title = L::tr(QStringLiteral("Latest market price"), QStringLiteral("أحدث سعر في السوق")),
         .body = {searchPart_, heldSlot(productHolder_), pricePart_, heldSlot(historyHolder_), failureLine_},
         .action = [this](bool phone) -> QWidget* {
             submit_ = new SubmitButton({.label = L::tr(QStringLiteral("Save"), QStringLiteral("حفظ")),
                                         .action = [this] { return save(); },
                                         .list = L::tr(QStringLiteral("the product"), QStringLiteral("المنتج")),
                                         .onDone = [this] {
                                             // save() also returns normally without sending
                                             // anything when a check fails, so finishing alone
                                             // does not prove a save. Only saved_ closes the form
                                             // with true.
                                             if (saved_) close_(true);
                                         },
                                         .stretch = phone,
                                         .failureText = [](const AccountingFailure& failure) -> std::optional<QString> {
                                             return creditFailureText(failure, L::tr(QStringLiteral("the product"), QStringLiteral("المنتج")));
                                         },
                                         .key = QStringLiteral("market-price-save")});
             // Stays hidden until refreshAction() finds a loaded answer to save against.
             submit_->hide();
             return submit_;
         },
         .width = 592},
        fullScreen, [this] { close_(std::nullopt); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
}

// The reason the typed price can't be saved, or none. Empty text passes because it means "no
// market price". "12.5" passes; "12.345" and "12." fail the pattern; "0.00" fits the pattern but
// fails the test for more than 0. The pattern runs first, so creditUnits() is given well-formed
// text only.
std::optional<QString> MarketPriceForm::problem() const {
    static const QRegularExpression price(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+(\\.[0-9]{1,2})?")));
    const QString text = trimmedText(price_->text());
    if (text.isEmpty() || (price.match(text).hasMatch() && creditUnits(text) > 0)) return std::nullopt;
    return L::tr(QStringLiteral("Enter a price above 0, with up to 2 decimals, or clear it."),
                 QStringLiteral("أدخل سعرًا أكبر من 0 بحد أقصى منزلتين عشريتين، أو امسحه."));
}

// True only when saving would remove a stored price. With an empty field and no stored price there
// is nothing to clear, and the button keeps its "Save" label.
bool MarketPriceForm::clears() const {
    return trimmedText(price_->text()).isEmpty() && answer_ && creditGiven(*answer_, "price");
}

// Searches by the trimmed text and redraws the result list. Blank text, or a search already
// running, makes it a no-op, so two answers can't race to fill results_.
QCoro::Task<void> MarketPriceForm::find() {
    const QString text = trimmedText(search_->text());
    if (text.isEmpty() || searching_) co_return;
    QPointer<MarketPriceForm> self(this);
    // A copy held by the coroutine keeps the API object alive through the wait, even if the form
    // goes away.
    std::shared_ptr<CreditApi> api = scope_.api;
    searching_ = true;
    failure_.reset();
    showFailure();
    findButton_->setEnabled(false);
    searchBusy_->setBusy(true);
    std::optional<std::vector<std::pair<QString, QString>>> found;
    std::optional<AccountingFailure> failed;
    try {
        QCoro::Task<std::vector<std::pair<QString, QString>>> asked = api->searchProducts(text);
        found = co_await std::move(asked);
    } catch (const AccountingFailure& failure) {
        failed = failure;
    }
    // Success and an AccountingFailure both arrive here, and the form may be gone by now. Members
    // are touched only after this check.
    if (!self) co_return;
    searching_ = false;
    findButton_->setEnabled(true);
    searchBusy_->setBusy(false);
    // A failed search leaves the earlier results in place, shown together with the failure line.
    if (found) results_ = std::move(found);
    failure_ = failed;
    showFailure();
    showResults();
}

// Tells three states apart: no search has succeeded yet (the slot is emptied), a search found
// nothing (a line says so), and a search found products (one button each).
void MarketPriceForm::showResults() {
    std::vector<QWidget*> items;
    if (results_ && results_->empty()) {
        items.push_back(mutedLine(L::tr(QStringLiteral("No product of the pharmacy matches this."), QStringLiteral("لا يوجد منتج للصيدلية مطابق.")),
                                  QStringLiteral("market-price-none")));
    }
    for (std::size_t at = 0; results_ && at < results_->size(); ++at) {
        // Copied so that the click handler owns its product and doesn't point into results_, which
        // a later search replaces.
        const std::pair<QString, QString> product = (*results_)[at];
        auto* option = new TvButton(actionStyle(TvButtonKind::ghost, 44), product.second);
        option->setObjectName(QStringLiteral("market-price-option-%1").arg(at));
        option->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(option, &QPushButton::clicked, this, [this, product] { static_cast<void>(choose(product)); });
        items.push_back(option);
    }
    replaceHeld(resultsHolder_, resultsHeld_, items.empty() ? nullptr : stack(items, 4));
}

// Fixes the form on one product and loads it in two steps: first the price, which the form can't
// work without, then the companies, which are extra information. The product is drawn before the
// first wait, so its name and a spinner show at once.
QCoro::Task<void> MarketPriceForm::choose(std::pair<QString, QString> product) {
    QPointer<MarketPriceForm> self(this);
    std::shared_ptr<CreditApi> api = scope_.api;
    product_ = std::move(product);
    answer_.reset();
    failure_.reset();
    showFailure();
    // Nothing in the form shows the search part again, so another product needs a new dialog.
    searchPart_->hide();
    showProduct();
    try {
        QCoro::Task<Json> asked = api->marketPrice(product_->first.toStdString());
        Json answer = co_await std::move(asked);
        if (!self) co_return;
        self->answer_ = std::move(answer);
    } catch (const AccountingFailure& failure) {
        if (!self) co_return;
        self->failure_ = failure;
        // failure_ has to be set before both redraws: showProduct() keeps its spinner for as long
        // as there is neither an answer nor a failure.
        self->showFailure();
        self->showProduct();
        co_return;
    }
    const QString price = creditText(*answer_, "price");
    // answer_ is already set here, because changing the text runs refreshAction(), which reads it.
    // Commas are removed since problem() accepts digits and a point only: "1,250.00" has to become
    // "1250.00" or the stored price itself would be reported as a problem.
    price_->setText(creditGiven(*answer_, "price") ? accountingAmount(price).remove(u',') : QString());
    // Also needed for the button state: an empty field set to empty text emits no textChanged.
    showProduct();
    try {
        QCoro::Task<std::vector<Json>> asked = api->companies();
        const std::vector<Json> companies = co_await std::move(asked);
        if (!self) co_return;
        std::vector<Json> charging;
        for (const Json& company : companies) {
            // Both conditions count: a company that charges the market price but isn't active is
            // left out of the "Used by" line.
            if (memberIsTrue(company, "chargesMarketPrice") && creditText(company, "status") == u"ACTIVE") {
                charging.push_back(company);
            }
        }
        self->companies_ = std::move(charging);
        self->showProduct();
    } catch (const std::exception& error) {
        // A failure here is logged only. The price is already loaded and stays editable, and
        // companies_ stays unset, so no "Used by" line appears.
        logFailure("market_price_dialog", error);
    }
}

// Redraws everything about the chosen product from answer_, companies_ and failure_, whichever of
// them have arrived. It reads product_ without a check, so product_ must be set before the call,
// as choose() does.
void MarketPriceForm::showProduct() {
    std::vector<QWidget*> items{new TextView(product_->second, {.size = 16, .weight = QFont::DemiBold})};
    if (answer_) {
        bool first = true;
        for (const Json& entry : creditList(*answer_, "lastBatchPrices")) {
            // The label stands beside the first batch only; later ones get an empty label and read
            // as a continuation.
            items.push_back(keyValueLine(first ? L::tr(QStringLiteral("Last batch price"), QStringLiteral("سعر آخر تشغيلة")) : QString(),
                                         batchLine(scope_, entry)));
            // Without a price batchLine() has already shown the basis, and a second line would
            // repeat it.
            if (creditGiven(entry, "price") && creditGiven(entry, "basis")) items.push_back(keyValueLine({}, serverLine(entry, "basis")));
            first = false;
        }
    }
    // Unset means the companies aren't loaded, and the line is left out. An empty list means they
    // were loaded and none qualified, and the line says so.
    if (companies_) {
        QStringList used;
        for (const Json& company : *companies_) {
            used << L::tr(QStringLiteral("%1 (co-pay 0% only)"), QStringLiteral("%1 (التحمل 0% فقط)")).arg(companyName(company));
        }
        items.push_back(keyValueLine(L::tr(QStringLiteral("Used by"), QStringLiteral("تستخدمه")),
                                     used.isEmpty() ? L::tr(QStringLiteral("No company charges the latest market price now"),
                                                            QStringLiteral("لا توجد شركة تحاسب بأحدث سعر في السوق الآن"))
                                                    : used.join(QStringLiteral(" · "))));
    }
    if (!answer_ && !failure_) items.push_back(new TvSpinner);
    std::vector<QWidget*> changes;
    if (answer_) {
        const Json& history = creditList(*answer_, "history");
        const QString kept = L::tr(QStringLiteral("Each change is kept."), QStringLiteral("يُحفظ كل تغيير."));
        changes.push_back(mutedLine(history.empty() ? L::tr(QStringLiteral("Never set. Each change is kept."),
                                                            QStringLiteral("لم يُدخل من قبل. يُحفظ كل تغيير."))
                                                    : marketPriceHistoryLine(history.front()) + u' ' + kept,
                                    QStringLiteral("market-price-history")));
        // At most five changes show: the first entry above plus entries 1 to 4. With seven in the
        // history, the last two are left out.
        for (std::size_t at = 1; at < history.size() && at < 5; ++at) changes.push_back(mutedLine(marketPriceHistoryLine(history[at])));
    }
    replaceHeld(historyHolder_, historyHeld_, changes.empty() ? nullptr : stack(changes, 4));
    replaceHeld(productHolder_, productHeld_, stack(items));
    pricePart_->setVisible(answer_.has_value());
    refreshAction();
}

// Brings the problem line and the save button in step with the typed text. Runs on every change of
// the text and at the end of showProduct().
void MarketPriceForm::refreshAction() {
    const std::optional<QString> problem = this->problem();
    problemLine_->setText(problem.value_or(QString()));
    problemLine_->setVisible(problem.has_value());
    // The button is made by the frame's action callback, so submit_ is null until that has run.
    if (!submit_) return;
    submit_->setVisible(answer_.has_value());
    submit_->button()->setLabel(clears() ? L::tr(QStringLiteral("Clear the price"), QStringLiteral("مسح السعر"))
                                         : L::tr(QStringLiteral("Save"), QStringLiteral("حفظ")));
    submit_->button()->setEnabled(!problem);
}

void MarketPriceForm::showFailure() {
    failureLine_->setText(failure_ ? creditFailureText(*failure_) : QString());
    failureLine_->setVisible(failure_.has_value());
}

// Sends the price for the chosen product, with an empty field sent as no value, which clears it.
// If the call throws, saved_ stays false and the exception goes on to the submit button, which
// words it through its failureText.
QCoro::Task<void> MarketPriceForm::save() {
    if (problem() || !product_) co_return;
    QPointer<MarketPriceForm> self(this);
    std::shared_ptr<CreditApi> api = scope_.api;
    const QString text = trimmedText(price_->text());
    QCoro::Task<Json> sent =
        api->setMarketPrice(product_->first.toStdString(), text.isEmpty() ? std::nullopt : std::optional(text.toStdString()));
    co_await std::move(sent);
    if (self) self->saved_ = true;
}

QCoro::Task<std::optional<bool>> showMarketPriceDialog(QWidget* opener, const CreditScope& scope) {
    QCoro::Task<std::optional<bool>> shown = showCreditDialog<bool>(
        opener, scope, [](const CreditScope& inner, bool fullScreen, std::function<void(std::optional<bool>)> close) -> QWidget* {
            return new MarketPriceForm(inner, fullScreen, std::move(close));
        });
    co_return co_await std::move(shown);
}

QCoro::Task<void> openMarketPriceDialog(QWidget* opener, AccountingSession& session, AccountingDevice device) {
    // The dialog gets the scope by reference, so this shared pointer stays in the coroutine until
    // the dialog has completed.
    const std::shared_ptr<CreditScope> scope = creditScopeOf(session, std::move(device), {});
    if (!scope) co_return;
    QCoro::Task<std::optional<bool>> shown = showMarketPriceDialog(opener, *scope);
    co_await std::move(shown);
}

}  // namespace tovera
