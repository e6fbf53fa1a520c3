/*
 * Builds the form that edits one monthly expense and sends its changes. The fields and pickers
 * share one State: text stays in the line edits, picks go into optionals, and a change of either
 * ends in refresh(), which sets what is visible and whether Save is enabled. Picking a branch also
 * rebuilds the "Paid from" picker, as its choices depend on the branch. Save turns State into JSON
 * and creates or updates the template; Pause, Resume and End send a status alone. The requests run
 * as coroutines that hold State weakly, because the form can be gone before the answer arrives.
 */
#include "features/accounting/expenses/monthly_expense_form.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "features/accounting/common/accounting_errors.h"
#include "features/accounting/common/accounting_session.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/expenses/expenses_api.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "features/accounting/settings/settings_parts.h"
#include "protocol/identity/user_identity.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera {

using namespace expenses;

namespace {

// A stored amount as the field shows it: two decimals, no grouping.
QString fieldAmount(const std::string& amount) { return accountingAmount(qtext(amount)).remove(QLatin1Char(',')); }

QString monthlyWords() { return say(u"Monthly expenses", u"المصروفات الشهرية"); }

}  // namespace

// Held by the form through a shared_ptr, so it keeps one address while callbacks refer to its
// members. The widget pointers do not own anything. `vat` stays null when the books are not VAT
// registered; `save`, `notReady` and `endError` stay null for an ended template, which gets no
// buttons.
struct MonthlyExpenseForm::State {
    AccountingScope scope;
    std::optional<ExpenseTemplate> stored;
    MonthlyData data;
    std::function<void(std::string)> saved;
    // True when the user may post and the template has not ended. When false, the pickers get an
    // empty callback and the buttons an empty action.
    bool editable = false;
    std::optional<std::string> category;
    std::optional<std::string> branch;
    std::optional<std::int64_t> day;
    std::optional<std::string> paidFrom;
    std::optional<std::string> supplier;
    QLineEdit* name = nullptr;
    QLineEdit* amount = nullptr;
    QLineEdit* vat = nullptr;
    QVBoxLayout* paidHolder = nullptr;
    QWidget* paidField = nullptr;
    QWidget* owed = nullptr;
    SubmitButton* save = nullptr;
    TextView* notReady = nullptr;
    TextView* endError = nullptr;

    // Reads `name` and `amount` without a null check, so both fields must exist before the first
    // call. VAT may be blank but not malformed, and a supplier is required only for PAY_LATER: a
    // bank account with no supplier passes, PAY_LATER with no supplier does not.
    bool ready() const {
        const QString vatText = vat ? settings::trimmed(vat->text()) : QString();
        return !settings::trimmed(name->text()).isEmpty() && category && day && branch && paidFrom &&
               accounting::validAmount(settings::trimmed(amount->text())) && (vatText.isEmpty() || accounting::validAmount(vatText)) &&
               (paidFrom != "PAY_LATER" || supplier);
    }

    // Run after each change of a value that ready() looks at. The null checks serve the ended
    // form, where ready() is then not called at all.
    void refresh() {
        if (owed) owed->setVisible(paidFrom == "PAY_LATER");
        if (save) save->button()->setEnabled(editable && ready());
        if (notReady) notReady->setVisible(!ready());
    }

    // Offers the accounts that suit the current branch. A choice the new list lacks is dropped
    // first, so Save cannot send an account of another branch; the same happens when a stored
    // template's account is no longer offered, and Save then waits for a new pick.
    void placePaidFrom() {
        const PaidFromItems items = paidFromItems(data.accounts, branch);
        if (paidFrom && !offersChoice(items, *paidFrom)) paidFrom.reset();
        std::function<void(const std::string&)> onPick;
        if (editable) onPick = [this](const std::string& choice) { paidFrom = choice; refresh(); };
        auto* pick = new PickField<std::string>(paidFrom, PickField<std::string>::Choices(items.begin(), items.end()), onPick,
                                                QStringLiteral("monthly-paid-from"));
        rebuildPage(paidHolder, paidField, labeledField(say(u"Paid from", u"دُفع من"), pick));
    }

    // Save stays disabled until ready() holds, so the value_or fallbacks only keep an empty
    // optional from being dereferenced.
    Json body() const {
        Json body = Json::object();
        body["name"] = settings::trimmed(name->text()).toStdString();
        body["dayOfMonth"] = day.value_or(1);
        body["branchId"] = branch.value_or("");
        body["categoryId"] = category.value_or("");
        body["amountNet"] = twoDecimals(settings::trimmed(amount->text()));
        if (vat) {
            if (const QString typed = settings::trimmed(vat->text()); !typed.isEmpty()) body["vat"] = twoDecimals(typed);
        }
        paidFromBody(body, paidFrom.value_or(""), supplier);
        // Must follow paidFromBody, since the checks look at which keys it wrote. A new template
        // has nothing to clear, so its absent keys stay absent.
        if (stored) {
            // A payer or supplier that no longer applies is cleared on the service.
            if (!body.contains("moneyAccountId")) body["moneyAccountId"] = nullptr;
            if (!body.contains("supplierId")) body["supplierId"] = nullptr;
        }
        return body;
    }
};

MonthlyExpenseForm::MonthlyExpenseForm(const AccountingScope& scope, std::optional<ExpenseTemplate> stored, const MonthlyData& data,
                                       std::function<void(std::string)> saved, std::function<void(const QString&)> navigate,
                                       QWidget* parent)
    : QWidget(parent), state_(std::make_shared<State>(State{.scope = scope, .stored = std::move(stored), .data = data, .saved = std::move(saved)})) {
    State& state = *state_;
    const bool ended = state.stored && state.stored->status == "ENDED";
    state.editable = scope.workspace().can("post") && !ended;
    if (state.stored) {
        const ExpenseTemplate& shown = *state.stored;
        state.category = shown.categoryId;
        state.branch = shown.branchId;
        state.day = shown.dayOfMonth;
        state.paidFrom = paidFromChoice(shown);
        state.supplier = shown.supplierId;
    } else {
        state.branch = startBranch(scope);
    }
    // Weak, because the form's members are destroyed before its child widgets: a field that still
    // reports a change then finds no State and does nothing.
    const auto changed = [weak = std::weak_ptr<State>(state_)](const QString&) {
        if (auto held = weak.lock()) held->refresh();
    };
    std::vector<QWidget*> parts;
    if (state.stored) {
        const StatusLine status = templateStatus(*state.stored);
        auto* chip = new StatusChip(status.text, status.tone, true);
        parts.push_back(row({chip}, 0, Qt::AlignTop));
        if (state.stored->createdByName) {
            parts.push_back(noteText(say(u"Added by %1", u"أضافه %1").arg(qtext(*state.stored->createdByName)), QStringLiteral("monthly-added-by")));
        }
    }
    settings::SettingsField name = settings::settingsField(say(u"Name", u"الاسم"), state.stored ? qtext(state.stored->name) : QString(),
                                                           {.key = QStringLiteral("monthly-name"), .enabled = state.editable, .onChanged = changed});
    state.name = name.edit;
    state.name->setMaxLength(120);
    parts.push_back(name.view);
    // Makes the callback that stores a pick in `target` and refreshes. It keeps a reference, so
    // `target` must be a member of State and not a local of this constructor. The value type
    // follows the optional: a string for category and supplier, an int64 for the day.
    const auto picker = [&state](auto& target) {
        using Value = typename std::decay_t<decltype(target)>::value_type;
        std::function<void(const Value&)> onPick;
        if (state.editable) onPick = [&target, &state](const Value& value) { target = value; state.refresh(); };
        return onPick;
    };
    PickField<std::string>::Choices categories;
    for (const settings::ExpenseCategory& category : expenseCategories(state.data.categories)) {
        categories.emplace_back(category.id, categoryName(category));
    }
    parts.push_back(labeledField(say(u"What for", u"الغرض"),
                                 new PickField<std::string>(state.category, std::move(categories), picker(state.category),
                                                            QStringLiteral("monthly-category"))));
    PickField<std::string>::Choices branches;
    for (const OwnerBranch& branch : scope.workspace().session().branches()) branches.emplace_back(branch.id(), qtext(branch.name()));
    std::function<void(const std::string&)> pickBranch;
    // Not made by `picker`, because the payment choices must be rebuilt before refresh(): the
    // rebuild may clear paidFrom, and ready() has to see that.
    if (state.editable) pickBranch = [&state](const std::string& id) {
        state.branch = id;
        state.placePaidFrom();
        state.refresh();
    };
    parts.push_back(labeledField(say(u"Branch", u"الفرع"),
                                 new PickField<std::string>(state.branch, std::move(branches), pickBranch, QStringLiteral("monthly-branch"))));
    settings::SettingsField amount =
        settings::settingsField(say(u"Amount (%1)", u"المبلغ (%1)").arg(scope.workspace().currency()),
                                state.stored ? fieldAmount(state.stored->amountNet) : QString(),
                                {.key = QStringLiteral("monthly-amount"), .enabled = state.editable, .leftToRight = true, .onChanged = changed});
    state.amount = amount.edit;
    parts.push_back(amount.view);
    if (vatRegistered(scope)) {
        // A stored VAT of zero shows as a blank field, not as an amount.
        const bool hasVat = state.stored && accounting::units(qtext(state.stored->vat)) != 0;
        settings::SettingsField vat = settings::settingsField(
            say(u"VAT on the bill (optional)", u"ض.ق.م على الفاتورة (اختياري)"), hasVat ? fieldAmount(state.stored->vat) : QString(),
            {.key = QStringLiteral("monthly-vat"), .enabled = state.editable, .leftToRight = true, .onChanged = changed});
        state.vat = vat.edit;
        parts.push_back(vat.view);
    }
    PickField<std::int64_t>::Choices days;
    for (std::int64_t day = 1; day <= 28; ++day) days.emplace_back(day, QString::number(day));
    parts.push_back(column({labeledField(say(u"Day of the month", u"يوم الشهر"),
                                         new PickField<std::int64_t>(state.day, std::move(days), picker(state.day), QStringLiteral("monthly-day"))),
                            noteText(say(u"Up to the 28th, so every month has the day.", u"حتى يوم 28، ليكون اليوم في كل شهر."))},
                           6));
    // The holder has to exist before placePaidFrom() fills it. Later rebuilds happen inside it, so
    // the field keeps its place in the form.
    state.paidHolder = new QVBoxLayout;
    state.paidHolder->setContentsMargins(0, 0, 0, 0);
    auto* paid = new QWidget;
    paid->setLayout(state.paidHolder);
    state.placePaidFrom();
    parts.push_back(paid);
    PickField<std::string>::Choices suppliers;
    // Suppliers that could not be read give an empty list, not an error. Choosing PAY_LATER then
    // shows a picker with nothing to pick, and unless the template already has a supplier, Save
    // stays disabled.
    for (const SupplierTerms& supplier : state.data.suppliers.value_or(std::vector<SupplierTerms>{})) {
        suppliers.emplace_back(supplier.id, qtext(supplier.name));
    }
    state.owed = labeledField(say(u"Owed to", u"مستحق لـ"), new PickField<std::string>(state.supplier, std::move(suppliers), picker(state.supplier),
                                                                                        QStringLiteral("monthly-supplier")));
    parts.push_back(state.owed);

    if (ended) {
        parts.push_back(noteText(say(u"Ended: it cannot change. Drafts already made stay in Expenses.",
                                     u"منتهٍ: لا يمكن تغييره. المسودات التي أُنشئت تبقى في المصروفات."),
                                 QStringLiteral("monthly-ended")));
    } else {
        const CloudExpensesApi api = expensesApiOf(scope);
        const std::weak_ptr<State> weak = state_;
        const std::string id = state.stored ? state.stored->id : std::string();
        // Used when the answer to a request was lost: the change may or may not have been made, so
        // the page is told to read again instead of guessing. `id` is empty for a new template.
        const auto afterLost = [weak, id] {
            if (auto held = weak.lock()) held->saved(id);
        };
        std::vector<QWidget*> buttons;
        SubmitButton::Action save;
        // The body and the callback are copied out before the request, and the strong reference is
        // released, so a running request does not keep State alive. An empty id means create, and
        // `saved` then gets the id the service returned.
        if (state.editable) save = [api, weak, id]() -> QCoro::Task<void> {
            auto held = weak.lock();
            if (!held) co_return;
            const Json body = held->body();
            const std::function<void(std::string)> saved = held->saved;
            held.reset();
            if (id.empty()) {
                QCoro::Task<ExpenseTemplate> creating = api.createTemplate(body);
                const ExpenseTemplate made = co_await std::move(creating);
                saved(made.id);
            } else {
                QCoro::Task<ExpenseTemplate> updating = api.updateTemplate(id, body);
                co_await std::move(updating);
                saved(id);
            }
        };
        state.save = new SubmitButton({.label = say(u"Save", u"حفظ"),
                                       .action = std::move(save),
                                       .list = monthlyWords(),
                                       .onUnconfirmed = afterLost,
                                       .key = QStringLiteral("monthly-save")});
        buttons.push_back(state.save);
        if (state.stored) {
            const bool paused = state.stored->status == "PAUSED";
            SubmitButton::Action toggle;
            // Sends only the status, so edits in the fields that were not saved are not part of
            // it. PAUSED becomes ACTIVE, and any other status here becomes PAUSED.
            if (state.editable) toggle = [api, weak, id, paused]() -> QCoro::Task<void> {
                const std::function<void(std::string)> saved = weak.lock() ? weak.lock()->saved : nullptr;
                QCoro::Task<ExpenseTemplate> updating = api.updateTemplate(id, Json{{"status", paused ? "ACTIVE" : "PAUSED"}});
                co_await std::move(updating);
                if (saved) saved(id);
            };
            buttons.push_back(new SubmitButton({.label = paused ? say(u"Resume", u"استئناف") : say(u"Pause", u"إيقاف مؤقت"),
                                                .action = std::move(toggle),
                                                .list = monthlyWords(),
                                                .onUnconfirmed = afterLost,
                                                .kind = TvButtonKind::secondary,
                                                .key = QStringLiteral("monthly-pause")}));
            auto* end = new TvButton(actionStyle(TvButtonKind::secondary, 46), say(u"End", u"إنهاء"));
            end->setObjectName(QStringLiteral("monthly-end"));
            end->setEnabled(state.editable);
            const QString title = say(u"End %1?", u"إنهاء %1؟").arg(qtext(state.stored->name));
            connect(end, &QPushButton::clicked, this, [this, api, weak, id, title]() -> void {
                // A lambda without captures, called at once with its values as parameters: these
                // are copied into the coroutine frame and survive each suspension, while captures
                // would go with the closure. Nothing awaits the task, so a failure has to be
                // caught in here.
                static_cast<void>([](QPointer<MonthlyExpenseForm> self, CloudExpensesApi api, std::weak_ptr<State> weak, std::string id,
                                     QString title) -> QCoro::Task<void> {
                    QCoro::Task<bool> asking = showTvConfirm(
                        self, {.title = title,
                               .message = say(u"It makes no more drafts and cannot be changed again. Drafts already made stay as they are.",
                                              u"لن ينشئ مسودات بعد الآن ولا يمكن تغييره مرة أخرى. المسودات التي أُنشئت تبقى كما هي."),
                               .confirmLabel = say(u"End it", u"إنهاء"),
                               .confirmKey = QStringLiteral("monthly-end-confirm"),
                               .confirmStyle = actionStyle(TvButtonKind::decline, 46)});
                    const bool confirmed = co_await std::move(asking);
                    // The form may have been destroyed while the question was open; nothing is
                    // sent then, even if the user confirmed.
                    if (!confirmed || !self) co_return;
                    try {
                        QCoro::Task<ExpenseTemplate> ending = api.updateTemplate(id, Json{{"status", "ENDED"}});
                        co_await std::move(ending);
                        // `held` keeps State, and with it the callback, alive during the call,
                        // which makes the page read again and replace this form.
                        if (auto held = weak.lock()) held->saved(id);
                    } catch (const AccountingFailure& failure) {
                        if (auto held = weak.lock()) showLine(held->endError, accountingFailureText(failure));
                    }
                }(this, api, weak, id, title));
            });
            buttons.push_back(end);
        }
        parts.push_back(row(buttons, 12, Qt::AlignTop));
        state.endError = hiddenErrorLine(QStringLiteral("monthly-end-error"));
        parts.push_back(state.endError);
        state.notReady = noteText(say(u"Fill the name, what for, amount, day and where it is paid from.",
                                      u"املأ الاسم والغرض والمبلغ واليوم ومصدر الدفع."),
                                  QStringLiteral("monthly-not-ready"));
        parts.push_back(state.notReady);
        parts.push_back(noteText(say(u"Changes apply from the next draft; drafts already made stay as they are.",
                                     u"التغييرات تسري من المسودة التالية؛ المسودات التي أُنشئت تبقى كما هي.")));
    }
    if (!state.stored) {
        auto* back = new TvButton(tvButton(TvButtonKind::ghost), say(u"Back to Expenses", u"العودة إلى المصروفات"));
        back->setObjectName(QStringLiteral("monthly-back"));
        // Captured by value, since the constructor's parameter is gone by the time the button is
        // clicked.
        connect(back, &QPushButton::clicked, this, [navigate] { navigate(QStringLiteral("/accounting/expenses")); });
        parts.push_back(back);
    }
    auto* panel = new TitledPanel({.title = state.stored ? qtext(state.stored->name) : say(u"New monthly expense", u"مصروف شهري جديد"),
                                   .child = column(parts, 14)});
    panel->setObjectName(QStringLiteral("monthly-form"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    // Has to come last: it reads the fields and sets the first state of Save, the hint and "Owed
    // to", which shows only for PAY_LATER.
    state.refresh();
}

}  // namespace tovera
