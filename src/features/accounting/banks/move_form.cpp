/*
 * Lets a user record money moving between drawers, petty cash and banks, or into and out of the
 * owner's hands. The screen loads the money accounts, drops the archived ones and hands the rest
 * to the form. The form keeps what is typed in a state object without widgets, which works out the
 * allowed ends, the first problem, the holding note and the request body. Edits to the kind, ends,
 * amount and date go into that state first, and one refresh then rewrites the labels, the save
 * button and the posting preview from it. A successful save leaves for the banks page; a refusal
 * stays on the form in words.
 */
#include "features/accounting/banks/move_form.h"

#include <QBoxLayout>
#include <QDate>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>

#include "features/accounting/banks/banks_parts.h"
#include "features/accounting/banks/banks_words.h"
#include "features/accounting/banks/cloud_banks_api.h"
#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/page.h"
#include "features/accounting/common/submit_button.h"
#include "protocol/core/business_days.h"
#include "protocol/core/exact_values.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/date_field.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/held_slot.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"
#include "ui/widget_stacks.h"

namespace tovera::banks {
namespace {

QString say(const char16_t* english, const char16_t* arabic) {
    return ToveraLanguage::tr(QString::fromUtf16(english), QString::fromUtf16(arabic));
}

QString text(const std::string& value) { return QString::fromStdString(value); }

// The columns are kind, source kinds, destination kinds; an empty list marks the owner's side,
// which has no account to pick. Row order matters twice: the form pairs its buttons with these
// rows by position, and the first row is the fallback for a kind not found here.
const MoveKindEnds kKinds[] = {
    {"DEPOSIT", {"DRAWER", "PETTY_CASH"}, {"BANK", "DRAWER"}},
    {"WITHDRAW", {"BANK"}, {"DRAWER", "PETTY_CASH"}},
    {"BETWEEN_BANKS", {"BANK"}, {"BANK"}},
    {"PETTY_TOP_UP", {"DRAWER", "BANK"}, {"PETTY_CASH"}},
    {"OWNER_CAPITAL_IN", {}, {"DRAWER", "BANK", "PETTY_CASH"}},
    {"OWNER_WITHDRAWAL", {"DRAWER", "BANK", "PETTY_CASH"}, {}},
};

// An unset id counts as not among the places, so the caller goes on to choose a default.
bool among(const std::vector<const MoneyPlace*>& places, const std::optional<std::string>& id) {
    return id && std::ranges::any_of(places, [&](const MoneyPlace* place) { return place->id == *id; });
}

}  // namespace

std::span<const MoveKindEnds> moveKinds() { return kKinds; }

// The date is declared before the private fields, so it copies today before the same string is
// moved into today_. The defaults come last because they search places_.
MoveFormState::MoveFormState(std::vector<MoneyPlace> places, QString today)
    : date(today), places_(std::move(places)), today_(std::move(today)) {
    pickDefaults();
}

// An unknown kind reads as the first row, so the returned reference is valid whatever setKind was
// given.
const MoveKindEnds& MoveFormState::ends() const {
    const auto found = std::ranges::find(kKinds, kind_, &MoveKindEnds::kind);
    return found != std::end(kKinds) ? *found : kKinds[0];
}

void MoveFormState::setKind(const std::string& kind) {
    kind_ = kind;
    pickDefaults();
}

// The pointer leads into places_, which nothing here changes after construction, so it holds as
// long as this state does. An unset id and an unknown id both give null, which callers read as no
// account on that end.
const MoneyPlace* MoveFormState::byId(const std::optional<std::string>& id) const {
    if (!id) return nullptr;
    const auto found = std::ranges::find(places_, *id, &MoneyPlace::id);
    return found != places_.end() ? &*found : nullptr;
}

// The result follows the order of the accounts, not the order of the kinds. With a bank listed
// before a drawer, the kinds DRAWER and BANK still give the bank first, and that first entry
// becomes the default.
std::vector<const MoneyPlace*> MoveFormState::choices(const std::vector<std::string>& kinds) const {
    std::vector<const MoneyPlace*> found;
    for (const MoneyPlace& place : places_) {
        if (std::ranges::find(kinds, place.kind) != kinds.end()) found.push_back(&place);
    }
    return found;
}

std::vector<const MoneyPlace*> MoveFormState::fromChoices() const { return choices(ends().from); }

std::vector<const MoneyPlace*> MoveFormState::toChoices() const {
    std::vector<const MoneyPlace*> found = choices(ends().to);
    // Several kinds allow the same account kind on both ends: a bank for BETWEEN_BANKS, a drawer
    // for DEPOSIT. Without this the chosen source would be offered as its own destination.
    std::erase_if(found, [this](const MoneyPlace* place) { return from_ && place->id == *from_; });
    return found;
}

bool MoveFormState::hasFrom() const { return !ends().from.empty(); }
bool MoveFormState::hasTo() const { return !ends().to.empty(); }

// The source is settled before the destination, because toChoices leaves out whatever from_ holds
// at that moment. For BETWEEN_BANKS with banks A and B and nothing chosen, from_ becomes A and to_
// becomes B. With bank A alone, to_ stays unset and problem() asks for a destination.
void MoveFormState::pickDefaults() {
    const std::vector<const MoneyPlace*> froms = fromChoices();
    if (!among(froms, from_)) from_ = froms.empty() ? std::nullopt : std::optional(froms.front()->id);
    if (!hasFrom()) from_.reset();
    const std::vector<const MoneyPlace*> tos = toChoices();
    if (!among(tos, to_)) to_ = tos.empty() ? std::nullopt : std::optional(tos.front()->id);
    if (!hasTo()) to_.reset();
}

// The checks run in order and the first failure is the one reported, so later checks can rely on
// earlier ones: the balance comparison, for instance, runs on an amount already found valid.
std::optional<QString> MoveFormState::problem(const AccountingScope& scope) const {
    if (hasFrom() && !from_) return say(u"Pick where the money comes from.", u"اختر مصدر الأموال.");
    if (hasTo() && !to_) return say(u"Pick where the money goes.", u"اختر وجهة الأموال.");
    // setFrom does not touch to_, so picking the current destination as the source leaves both
    // ends equal until another destination is picked. Two unset ends are not reported as equal.
    if (from_ && from_ == to_) return say(u"From and to must be different accounts.", u"يجب أن يختلف المصدر عن الوجهة.");
    const QString typed = typedAmount(amount);
    if (!accounting::validAmount(typed)) return say(u"Type the amount.", u"اكتب المبلغ.");
    // Dates in YYYY-MM-DD order the same as text and as days, so a plain string comparison is
    // enough. Today itself is accepted.
    if (!isIsoDate(date) || trimmedText(date) > today_) {
        return say(u"Type the date as YYYY-MM-DD, not after today.", u"اكتب التاريخ بصيغة YYYY-MM-DD، وليس بعد اليوم.");
    }
    // The limit covers drawers and petty cash whose balance is known. A bank source, the owner's
    // side and an account without a balance pass here. Moving 100 out of a drawer holding 100 is
    // accepted, since the amount must exceed the balance to be stopped.
    const MoneyPlace* source = byId(from_);
    if (source && !source->isBank() && source->balance &&
        accounting::units(text(*source->balance)) < accounting::units(typed)) {
        return say(u"%1 holds %2, less than %3. A drawer or petty cash cannot go below zero.",
                   u"%1 به %2، أقل من %3. لا يمكن أن يقل الدرج أو العهدة عن صفر.")
            .arg(placeName(*source), accounting::money(scope, text(*source->balance)), accounting::money(scope, typed));
    }
    return std::nullopt;
}

// Nothing is said for a bank, the owner's side or an account without a balance, matching the cases
// problem() leaves unlimited.
std::optional<QString> MoveFormState::holding(const AccountingScope& scope) const {
    const MoneyPlace* source = byId(from_);
    if (!source || source->isBank() || !source->balance) return std::nullopt;
    const QString balance = accounting::money(scope, text(*source->balance));
    const QString typed = typedAmount(amount);
    if (!accounting::validAmount(typed)) {
        return say(u"%1 holds %2. A move that would take a drawer below zero cannot be saved.",
                   u"%1 به %2. لا يُحفظ نقل يجعل الدرج أقل من صفر.")
            .arg(placeName(*source), balance);
    }
    // With 500 held and 120 typed this reads 380. It is not cut off at zero: 620 typed gives minus
    // 120, while problem() blocks the save.
    const QString after = accounting::money(scope, text(moneyText(accounting::units(text(*source->balance)) - accounting::units(typed))));
    return say(u"%1 holds %2; after this it holds %3. A move that would take a drawer below zero cannot be saved.",
               u"%1 به %2؛ بعد هذا يصبح %3. لا يُحفظ نقل يجعل الدرج أقل من صفر.")
        .arg(placeName(*source), balance, after);
}

// Expects a state for which problem() found nothing, since the amount is converted here without
// another check.
Json MoveFormState::body() const {
    Json body = {{"kind", kind_}, {"date", trimmedText(date).toStdString()}};
    // An owner end is left out of the body altogether rather than sent empty; the kind tells which
    // side is the owner's.
    if (from_) body["fromAccountId"] = *from_;
    if (to_) body["toAccountId"] = *to_;
    // Going through units and back gives the amount one fixed form however it was typed, so 12.5
    // is sent as 12.5000.
    body["amount"] = moneyText(accounting::units(typedAmount(amount)));
    const QString reference = trimmedText(note);
    if (!reference.isEmpty()) body["note"] = reference.toStdString();
    return body;
}

// The lock is a child of the form itself and not of the panels, so it stays the same when the
// panels are built anew.
MoveForm::MoveForm(const AccountingScope& scope, AccountingLinks links, std::vector<MoneyPlace> places, QWidget* parent)
    : QWidget(parent), scope_(scope), links_(std::move(links)),
      state_(std::move(places), QString::fromStdString(todayIso())), lock_(new SubmitLock(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The builder takes its starting values from state_, so another run for the other width shows
    // what was already chosen and typed.
    layout->addWidget(new PhoneSwitch([this](bool phone) -> QWidget* {
        QWidget* form = formPanel(phone);
        QWidget* posts = postsPanel();
        // Both panels must exist by now: the labels are created empty, and this call fills them
        // and decides which are visible.
        refresh();
        if (phone) return column({form, posts}, 24);
        auto* holder = new QWidget;
        auto* line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(24);
        // The stretch factors share the width 820 to 388, about 68 to 32 percent, and the posting
        // panel keeps at least 260.
        line->addWidget(form, 820);
        line->addWidget(posts, 388, Qt::AlignTop);
        posts->setMinimumWidth(260);
        return holder;
    }));
}

// Builds the field for one end from the current state, so the state must be changed before this is
// called. The choices are fixed once built; a change in what is allowed needs a new field.
QWidget* MoveForm::endPick(bool from) {
    const std::vector<const MoneyPlace*> places = from ? state_.fromChoices() : state_.toChoices();
    PickField<std::string>::Choices choices;
    for (const MoneyPlace* place : places) choices.emplace_back(place->id, placeName(*place));
    std::optional<std::string> value = from ? state_.from() : state_.to();
    // The destination the source took is no longer a choice: the field shows empty.
    auto* pick = new PickField<std::string>(
        std::move(value), std::move(choices),
        [this, from](const std::string& id) {
            if (from) {
                state_.setFrom(id);
                toSlot_->hold(endPick(false));
            } else {
                state_.setTo(id);
            }
            // A refusal speaks of the move last sent, so it is dropped once an end is changed.
            refusal_.reset();
            refresh();
        },
        from ? QStringLiteral("move-from") : QStringLiteral("move-to"));
    return labeledField(from ? say(u"From", u"من") : say(u"To", u"إلى"), pick);
}

QWidget* MoveForm::formPanel(bool phone) {
    // The old buttons belong to an earlier panel; keeping their pointers would also shift the
    // pairing with moveKinds() that refresh relies on.
    kindButtons_.clear();
    std::vector<QWidget*> kindRow;
    std::vector<QWidget*> kindRows;
    const int perRow = phone ? 2 : 3;
    for (const MoveKindEnds& ends : moveKinds()) {
        const std::string kind = ends.kind;
        ToggleButton* button = new ToggleButton(state_.kind() == kind, QStringLiteral("move-kind-") + text(kind), moveKind(kind),
                                                [this, kind] {
                                                    // The kind comes first, as it may replace both ends,
                                                    // and the fields built after it read those new ends.
                                                    state_.setKind(kind);
                                                    refusal_.reset();
                                                    fromSlot_->hold(state_.hasFrom() ? endPick(true) : nullptr);
                                                    toSlot_->hold(state_.hasTo() ? endPick(false) : nullptr);
                                                    refresh();
                                                },
                                                ToggleButton::Size{.height = 46, .width = 100});
        kindButtons_.push_back(button);
        kindRow.push_back(button);
        // A row is added to the form when it is full, so the number of kinds must divide by both 2
        // and 3. The six kinds make three rows of two on a phone and two rows of three otherwise.
        if (static_cast<int>(kindRow.size()) == perRow) {
            kindRows.push_back(row(kindRow, 12, Qt::AlignTop));
            kindRow.clear();
        }
    }
    // Every kind button takes an equal share of its row.
    for (QWidget* kinds : kindRows) {
        for (int at = 0; at < perRow; ++at) static_cast<QBoxLayout*>(kinds->layout())->setStretch(at, 1);
    }
    // The slots let an end field be swapped on its own, without rebuilding the form around the
    // amount, date and note.
    fromSlot_ = new HeldSlot;
    toSlot_ = new HeldSlot;
    fromSlot_->hold(state_.hasFrom() ? endPick(true) : nullptr);
    toSlot_->hold(state_.hasTo() ? endPick(false) : nullptr);
    QLineEdit* amount = textField(QStringLiteral("move-amount"), state_.amount, QStringLiteral("0.00"), 24);
    amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(amount, &QLineEdit::textChanged, this, [this](const QString& typed) {
        state_.amount = typed;
        refusal_.reset();
        refresh();
    });
    auto* date = new TvDateField(QStringLiteral("move-date"), QDate::currentDate());
    // The stored date is put in before the signal is connected, so restoring it is not taken for
    // an edit.
    date->setText(state_.date);
    connect(date, &TvDateField::changed, this, [this, date] {
        state_.date = date->text();
        refresh();
    });
    QLineEdit* note = textField(QStringLiteral("move-note"), state_.note, {}, 500);
    // No refresh is needed, as the note affects neither the checks nor the posting preview.
    connect(note, &QLineEdit::textChanged, this, [this](const QString& typed) { state_.note = typed; });
    holding_ = noteLine(QString(), QStringLiteral("move-hold"));
    problem_ = errorLine(QString(), QStringLiteral("move-problem"));
    refusalLine_ = errorLine(QString(), QStringLiteral("move-refusal"));
    // The save button is rebuilt with the panel but is given the form's own lock. When an outcome
    // stays unconfirmed, the refresh is what brings up the button that opens the recent moves.
    save_ = new SubmitButton({.label = say(u"Save", u"حفظ"),
                              .action = [this] { return save(); },
                              .list = say(u"Recent moves", u"آخر التحركات"),
                              .onUnconfirmed = [this] { refresh(); },
                              .key = QStringLiteral("move-save"),
                              .lock = lock_});
    auto* checkList = new TvButton(actionStyle(TvButtonKind::secondary), say(u"Open Recent moves", u"فتح آخر التحركات"));
    checkList->setObjectName(QStringLiteral("move-check-list"));
    connect(checkList, &QPushButton::clicked, this, [this] { links_.navigate(QStringLiteral("/accounting/banks")); });
    checkList_ = checkList;
    const QString currency = scope_.workspace().currency();
    QWidget* amountField = labeledField(say(u"Amount (%1)", u"المبلغ (%1)").arg(currency), amount);
    QWidget* dateField = labeledField(say(u"Date", u"التاريخ"), date);
    std::vector<QWidget*> fields{fromSlot_, toSlot_, amountField, dateField};
    std::vector<QWidget*> parts = kindRows;
    if (phone) {
        parts.insert(parts.end(), fields.begin(), fields.end());
    } else {
        for (QWidget* field : fields) field->setMaximumWidth(360);
        parts.push_back(row({fromSlot_, toSlot_}, 16, Qt::AlignTop));
        parts.push_back(row({amountField, dateField}, 16, Qt::AlignTop));
    }
    parts.push_back(labeledField(say(u"Reference (optional)", u"المرجع (اختياري)"), note));
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (QWidget* part : {static_cast<QWidget*>(holding_), static_cast<QWidget*>(save_), static_cast<QWidget*>(problem_),
                          static_cast<QWidget*>(refusalLine_), checkList_}) {
        parts.push_back(part);
    }
    return new TitledPanel({.title = say(u"What is moving?", u"ما الذي يُنقل؟"), .child = column(parts, 16), .phone = phone});
}

QWidget* MoveForm::postsPanel() {
    // Returns the row and hands its two labels out through the reference parameters, so that
    // refresh can write to them later.
    const auto postRow = [](const QString& key, const QString& side, TextView*& name, TextView*& amount) {
        name = new TextView(QString(), {.size = 15, .weight = QFont::DemiBold});
        amount = new TextView(QString(), {.size = 15});
        amount->setLayoutDirection(moneyDirection());
        auto* holder = new QWidget;
        holder->setObjectName(key);
        auto* line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(column({name, subLine(side)}, 0), 1);
        line->addWidget(amount, 0, Qt::AlignTop);
        return holder;
    };
    QWidget* debit = postRow(QStringLiteral("move-post-debit"), say(u"Debit", u"مدين"), debitName_, debitAmount_);
    QWidget* credit = postRow(QStringLiteral("move-post-credit"), say(u"Credit", u"دائن"), creditName_, creditAmount_);
    return new TitledPanel({.title = say(u"What this posts", u"ما يُرحّله هذا"), .child = column({debit, credit}, 16)});
}

// Rewrites what is shown from state_, refusal_ and the lock, without reading any input field.
// Handlers therefore store their change before calling it.
void MoveForm::refresh() {
    // These pointers start null and are set by the two panel builders, so a call before the first
    // build does nothing.
    if (save_ == nullptr || debitName_ == nullptr) return;
    for (std::size_t at = 0; at < kindButtons_.size(); ++at) kindButtons_[at]->setSelected(moveKinds()[at].kind == state_.kind());
    const std::optional<QString> holding = state_.holding(scope_);
    holding_->setText(holding.value_or(QString()));
    holding_->setVisible(holding.has_value());
    const std::optional<QString> problem = state_.problem(scope_);
    problem_->setText(problem.value_or(QString()));
    // While the amount is empty the problem stays hidden, so a fresh form does not open with an
    // error. The save button is disabled all the same, because it follows the problem and not its
    // visibility.
    problem_->setVisible(problem && !state_.amount.isEmpty());
    refusalLine_->setText(refusal_.value_or(QString()));
    refusalLine_->setVisible(refusal_.has_value());
    save_->button()->setEnabled(!problem);
    checkList_->setVisible(lock_->lost());
    const QString typed = typedAmount(state_.amount);
    const QString amount = accounting::validAmount(typed) ? accounting::money(scope_, typed) : QStringLiteral("—");
    const MoneyPlace* to = state_.byId(state_.to());
    const MoneyPlace* from = state_.byId(state_.from());
    // The destination is debited and the source credited. Withdrawing 200 from a drawer for the
    // owner shows 200 debited to 3102 and 200 credited to the drawer; capital paid into a bank
    // shows the bank debited and 3101 credited.
    debitName_->setText(to ? placeName(*to) : say(u"Owner withdrawals (3102)", u"مسحوبات المالك (3102)"));
    creditName_->setText(from ? placeName(*from) : say(u"Owner's capital (3101)", u"رأس مال المالك (3101)"));
    debitAmount_->setText(amount);
    creditAmount_->setText(amount);
}

QCoro::Task<void> MoveForm::save() {
    // The form may be destroyed while the request is under way, so members are touched after the
    // wait only once this pointer is found set.
    QPointer<MoveForm> self(this);
    const CloudBanksApi api = banksApiOf(scope_);
    try {
        // The body is built before the wait, so typing during the request does not change what is
        // sent.
        QCoro::Task<MoneyMove> sending = api.move(state_.body());
        co_await std::move(sending);
    } catch (const AccountingFailure& failure) {
        // A refusal is answered on the form, which keeps its input for correction. Other failures
        // go on to whoever awaits this task.
        if (failure.kind() != AccountingFailure::Kind::refused) throw;
        if (!self) co_return;
        refusal_ = refusalWords(scope_, failure, QString());
        refresh();
        co_return;
    }
    if (self) links_.navigate(QStringLiteral("/accounting/banks"));
}

MoveMoneyScreen::MoveMoneyScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("move-money-screen"));
    const CloudBanksApi api = banksApiOf(scope);
    // Both callbacks hold copies of what they need, because they can run after this constructor
    // has returned and its reference parameters are gone.
    auto* body = accounting::loaded<std::vector<MoneyPlace>>(
        [api] { return api.moneyAccounts(); },
        [scope, links](const std::vector<MoneyPlace>& accounts, accounting::LoadedBody::Reload) -> QWidget* {
            std::vector<MoneyPlace> open;
            // If every account is archived the form still opens, with its account ends unset, and
            // problem() keeps it from being saved.
            std::ranges::copy_if(accounts, std::back_inserter(open), [](const MoneyPlace& place) { return !place.archived; });
            return new MoveForm(scope, links, std::move(open));
        });
    auto* page = new AccountingPage(
        scope, {.title = say(u"Move money", u"نقل أموال"),
                .permissions = {"post"},
                .subtitle = say(u"Money moving between drawers, petty cash and banks, and the owner's money in or out",
                                u"نقل الأموال بين الأدراج والعهدة والبنوك، وأموال المالك داخلة أو خارجة"),
                .titleKey = QStringLiteral("move-title"),
                .children = {body}});
    holdPage(this, page);
}

}  // namespace tovera::banks
