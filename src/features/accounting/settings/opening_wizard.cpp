/*
 * Builds the opening pages of the accounting settings: the body of the asked step beside a panel
 * of step chips. Steps 1 and 2 share the workspace's draft until accounting starts: step 1 writes
 * its choices there, and step 2's submit joins them with the VAT answers into the setup request.
 * The server's answer goes to the workspace, and from then on the presence of its settings
 * switches both steps to sending differences. Moving between steps goes through links.navigate
 * with a step path, so what must survive a move has to be in the draft or the settings.
 */
#include "features/accounting/settings/opening_wizard.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>
#include <map>

#include "features/accounting/common/submit_button.h"
#include "features/accounting/settings/opening_form.h"
#include "features/accounting/settings/settings_api.h"
#include "features/accounting/settings/settings_page.h"
#include "features/accounting/settings/settings_parts.h"
#include "features/accounting/settings/settings_words.h"
#include "protocol/accounting/settings.h"
#include "protocol/core/members.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera::settings {
namespace {

// Both texts are UTF-16 literals, written with a u prefix, so the Arabic needs no conversion from
// a narrow encoding.
QString say(const char16_t* english, const char16_t* arabic) {
    return ToveraLanguage::tr(QString::fromUtf16(english), QString::fromUtf16(arabic));
}
std::string wire(const QString& text) { return text.toStdString(); }
QString text(const std::string& value) { return QString::fromStdString(value); }
std::optional<QString> textOf(const std::optional<std::string>& value) {
    return value ? std::optional(text(*value)) : std::nullopt;
}
// An empty optional means accounting has not started; both steps and the wizard choose their
// branch by it. This is a reference to what the workspace holds, so code that must keep one view
// of it across a wait takes a copy, as StepTwo::submit does.
const std::optional<AccountingSettings>& settingsOf(const AccountingScope& scope) { return scope.workspace().settings(); }

// A step's chip, opening its step when tapped where that is allowed.
class StepChip : public StatusChip {
public:
    // An empty function makes a plain chip: it keeps the normal cursor and a tap does nothing.
    StepChip(const QString& label, TvTone tone, std::function<void()> open) : StatusChip(label, tone, true), open_(std::move(open)) {
        if (open_) setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        StatusChip::mouseReleaseEvent(event);
        // A press that is dragged off the chip and released outside counts as cancelled. The call
        // comes last because navigating may replace the page this chip sits on.
        if (open_ && rect().contains(event->position().toPoint())) open_();
    }

private:
    std::function<void()> open_;
};

QString stepPath(int step) { return QStringLiteral("/accounting/opening/%1").arg(step); }

// A chip opens its step once accounting has started, and before that only when it lies behind the
// current step, so the chips offer no jump past the setup request. On step 2 before the start,
// chip 1 is tappable while chips 2 and 3 are not.
QWidget* stepsPanel(const AccountingLinks& links, int step, bool started) {
    const std::array<Words, 3> titles{{{QStringLiteral("How the books are kept"), QStringLiteral("طريقة مسك الدفاتر")},
                                        {QStringLiteral("VAT registration"), QStringLiteral("التسجيل الضريبي")},
                                        {QStringLiteral("Opening balances"), QStringLiteral("الأرصدة الافتتاحية")}}};
    std::vector<QWidget*> chips;
    for (int n = 1; n <= 3; ++n) {
        TvTone tone = TvTone::neutral;
        // The current step wins over the done tone, and the start alone does not mark step 3 as
        // done. With accounting started and step 1 open the chips come out info, ok, neutral; on
        // step 3 they are ok, ok, info.
        if (n == step) tone = TvTone::info;
        else if (n < step || (started && n < 3)) tone = TvTone::ok;
        std::function<void()> open;
        if (started || n < step) open = [links, n] { links.navigate(stepPath(n)); };
        auto* chip = new StepChip(QStringLiteral("%1. ").arg(n) + ToveraLanguage::tr(titles[n - 1]), tone, std::move(open));
        chip->setObjectName(QStringLiteral("opening-step-%1").arg(n));
        chips.push_back(chip);
    }
    return settingsPanel(say(u"Steps", u"الخطوات"), std::nullopt, std::move(chips));
}

// The first string of an entry is the value kept in the draft and sent as openingDay in the setup
// request. openingDayLine compares against the same spelling, so the two have to change together.
std::vector<ValueChoice<QString>> openingDayChoices() {
    return {{QStringLiteral("CURRENT"), QStringLiteral("current"),
             {QStringLiteral("The business day Main is in now"), QStringLiteral("يوم العمل الحالي على المحطة الرئيسية")}},
            {QStringLiteral("NEXT"), QStringLiteral("next"), {QStringLiteral("The next business day"), QStringLiteral("يوم العمل التالي")}}};
}

// Any value other than NEXT gets the text for the current day, which agrees with the draft's
// default of CURRENT.
QString openingDayLine(const QString& day) {
    if (day == u"NEXT") {
        return say(u"Today's sales and records stay before the opening and are not posted. The opening balances are typed once "
                   u"Main has started the next business day.",
                   u"مبيعات اليوم وسجلاته تبقى قبل الافتتاح ولا تُقيَّد. تُكتب الأرصدة الافتتاحية بعد أن تبدأ المحطة الرئيسية يوم العمل التالي.");
    }
    return say(u"The opening balances are the stock and money at the start of today's business day: every sale and record of "
               u"today posts at the day's close.",
               u"الأرصدة الافتتاحية هي المخزون والأموال في بداية يوم العمل الحالي: كل مبيعات اليوم وسجلاته تُقيَّد مع قفلة اليوم.");
}

// Step 1: the opening day (before the start), the mode and the sales entries.
class StepOne : public QWidget {
public:
    // The rows start from the shown values, and picks are held in day_, mode_ and sales_entries_.
    // Nothing is written to the draft or sent until Next is pressed.
    StepOne(const AccountingScope& scope, AccountingLinks links) : scope_(scope), links_(std::move(links)) {
        const std::optional<AccountingSettings>& settings = settingsOf(scope_);
        const bool canChange = scope_.workspace().can("setup");
        // Makes the change handler of a row: store the pick in the given member, then run the
        // refresh. Without the setup right it returns an empty function, so a pick has nothing to
        // call. The handler keeps a reference to what it is given, so that must be a member of
        // this widget and not a local.
        const auto pick = [canChange](std::optional<QString>& pending, std::function<void()> then) {
            std::function<void(const QString&)> change;
            if (canChange) change = [&pending, then](const QString& value) { pending = value; then(); };
            return change;
        };
        std::vector<QWidget*> children;
        // The day can be chosen only before the start. Afterwards days_ and dayLine_ stay null,
        // which refresh() tests for, and a locked field shows the start date instead.
        if (!settings) {
            dayLine_ = basisLine(openingDayLine(shownDay()));
            children.push_back(subheading(say(u"The opening balances open", u"الأرصدة الافتتاحية تفتح")));
            days_ = new ChoiceRow<QString>(QStringLiteral("opening-day"), openingDayChoices(), shownDay(),
                                           pick(day_, [this] { refresh(); }));
            children.push_back(days_);
            children.push_back(dayLine_);
        } else {
            const SettingsField started =
                settingsField(say(u"Accounting started on · locked", u"بدأت المحاسبة في · مقفل"),
                              showDate(text(settings->accountingStartDate)),
                              {.key = QStringLiteral("opening-start-date"), .suffix = lockedWords(), .enabled = false});
            started.view->setMaximumWidth(360);
            children.push_back(started.view);
        }
        children.push_back(basisLine(say(u"Documents before that day are not posted. Stock and balances on that day become the opening.",
                                         u"المستندات قبل ذلك اليوم لا تُقيَّد. المخزون والأرصدة في ذلك اليوم تصبح الافتتاح.")));
        children.push_back(subheading(say(u"Mode", u"الوضع")));
        modes_ = new ChoiceRow<QString>(QStringLiteral("opening-mode"), modeChoices(), shownMode(), pick(mode_, [this] { refresh(); }));
        children.push_back(modes_);
        children.push_back(subheading(say(u"Sales entries", u"قيود المبيعات")));
        sales_ = new ChoiceRow<QString>(QStringLiteral("opening-sales"), salesChoices(), shownSales(),
                                        pick(sales_entries_, [this] { refresh(); }));
        children.push_back(sales_);
        // The submit action may run when the page has already been replaced; the guarded pointer
        // turns that into a no-op instead of a call on a deleted widget.
        QPointer<StepOne> self(this);
        children.push_back(new SubmitButton({.label = say(u"Next", u"التالي"),
                                             .action = [self]() -> QCoro::Task<void> {
                                                 if (!self) co_return;
                                                 QCoro::Task<void> going = self->next();
                                                 co_await std::move(going);
                                             },
                                             .list = settingsListWords(),
                                             .onDone = [links = links_] { links.navigate(stepPath(2)); },
                                             .key = QStringLiteral("opening-next")}));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(settingsPanel(say(u"How the books are kept", u"طريقة مسك الدفاتر"), std::nullopt, std::move(children)));
    }

private:
    // A pick made on this page comes first, then the draft. The settings are not consulted because
    // the day is open to choice only before the start.
    QString shownDay() const { return day_.value_or(openingDraft(scope_.workspace()).openingDay); }
    // Order of precedence: the pick on this page, the saved settings, the draft. Once accounting
    // has started the draft no longer decides the mode.
    QString shownMode() const {
        if (mode_) return *mode_;
        if (const auto& settings = settingsOf(scope_)) return text(settings->mode);
        return openingDraft(scope_.workspace()).mode;
    }
    QString shownSales() const {
        if (sales_entries_) return *sales_entries_;
        // A change waiting in salesEntriesNext is shown in place of the one in force, so the page
        // reflects the latest choice. next() compares against the same value: with PER_DAY in
        // force and another value waiting, picking PER_DAY again is sent as a change.
        if (const auto& settings = settingsOf(scope_)) return text(settings->salesEntriesNext.value_or(settings->salesEntries));
        return openingDraft(scope_.workspace()).salesEntries;
    }
    // Writes the shown values back into the rows, so a row displays the stored pick and the
    // explanation under the days follows the chosen day.
    void refresh() {
        if (days_ != nullptr) {
            days_->setValue(shownDay());
            dayLine_->setText(openingDayLine(shownDay()));
        }
        modes_->setValue(shownMode());
        sales_->setValue(shownSales());
    }

    // Before the start, Next copies the three shown choices into the draft and finishes with no
    // request; step 2 sends them later. After the start it sends what differs from the settings,
    // so a changed mode alone gives a body with just that key.
    QCoro::Task<void> next() {
        const std::optional<AccountingSettings>& settings = settingsOf(scope_);
        if (!settings) {
            OpeningDraft& draft = openingDraft(scope_.workspace());
            draft.mode = shownMode();
            draft.salesEntries = shownSales();
            draft.openingDay = shownDay();
            co_return;
        }
        Json body = Json::object();
        if (wire(shownMode()) != settings->mode) body["mode"] = wire(shownMode());
        if (wire(shownSales()) != settings->salesEntriesNext.value_or(settings->salesEntries)) {
            body["salesEntries"] = wire(shownSales());
        }
        // With no difference, or no right to change, the task still completes normally, so Next
        // can move on to step 2.
        if (body.empty() || !scope_.workspace().can("setup")) co_return;
        // Taken before the wait because the page may be gone when the answer arrives; after
        // co_await the code uses locals and no members.
        AccountingWorkspace* workspace = &scope_.workspace();
        QCoro::Task<AccountingSettings> saving = settingsApiOf(scope_).saveSettings(std::move(body));
        AccountingSettings answered = co_await std::move(saving);
        workspace->started(std::move(answered));
    }

    AccountingScope scope_;
    AccountingLinks links_;
    // This and the next two are empty until something is picked on this page; the shown methods
    // fill the gap from the settings or the draft.
    std::optional<QString> day_;
    std::optional<QString> mode_;
    std::optional<QString> sales_entries_;
    ChoiceRow<QString>* days_ = nullptr;
    TextView* dayLine_ = nullptr;
    ChoiceRow<QString>* modes_ = nullptr;
    ChoiceRow<QString>* sales_ = nullptr;
};

// Step 2: the VAT registration, and before the start the request that starts accounting.
class StepTwo : public QWidget {
public:
    // The VAT choice and the date live in members, while the number is read from its field when it
    // is needed. After the start the fields are filled from the settings, and a number or date
    // missing there comes from the draft.
    StepTwo(const AccountingScope& scope, AccountingLinks links) : scope_(scope), links_(std::move(links)) {
        const std::optional<AccountingSettings>& settings = settingsOf(scope_);
        const OpeningDraft& draft = openingDraft(scope_.workspace());
        vat_ = settings ? settings->vatRegistered : draft.vatRegistered;
        since_ = settings && settings->vatSince ? textOf(settings->vatSince) : draft.vatSince;
        const QString number = settings && settings->vatNumber ? text(*settings->vatNumber) : draft.vatNumber;
        const bool canChange = scope_.workspace().can("setup");

        // Left empty without the setup right, as are pickSince and submit below, so the page shows
        // the answers but has no handlers that change them.
        std::function<void(const bool&)> pickVat;
        if (canChange) pickVat = [this](const bool& vat) { vat_ = vat; refresh(); };
        vatRow_ = new ChoiceRow<bool>(QStringLiteral("opening-vat"), vatChoices(), vat_, pickVat);
        const SettingsField numberField = settingsField(
            vatNumberLabel(), number, {.key = QStringLiteral("opening-vat-number"), .enabled = canChange, .leftToRight = true});
        number_ = numberField.edit;
        std::function<void(const QString&)> pickSince;
        // No refresh here, since no other control depends on the date.
        if (canChange) pickSince = [this](const QString& day) { since_ = day; };
        auto* sinceBox = new DateBox({.label = vatSinceLabel(),
                                      .key = QStringLiteral("opening-vat-since"),
                                      .value = since_,
                                      .onPick = pickSince,
                                      .placeholder = chooseDateWords()});
        vatFields_ = new FlipRow({{numberField.view, 1}, {sinceBox, 1}}, 16, 12);

        QPointer<StepTwo> self(this);
        SubmitButton::Action submit;
        if (canChange) {
            // The check covers a page that went away before the action ran; submit() itself deals
            // with one that goes away during the request.
            submit = [self]() -> QCoro::Task<void> {
                if (!self) co_return;
                QCoro::Task<void> submitting = self->submit();
                co_await std::move(submitting);
            };
        }
        AccountingWorkspace* workspace = &scope_.workspace();
        // The button's callbacks may run after the page or the workspace has gone, so they hold
        // guarded pointers to both.
        QPointer<AccountingWorkspace> guarded(workspace);
        // When the outcome of a request is not confirmed, the workspace is loaded again, so the
        // next attempt starts from what the server holds and not from a guess about whether the
        // change was stored.
        auto* button = new SubmitButton(
            {.label = settings ? say(u"Next", u"التالي") : say(u"Start accounting", u"بدء المحاسبة"),
             .action = std::move(submit),
             .list = settingsListWords(),
             .onUnconfirmed = [guarded] { if (guarded) static_cast<void>(guarded->load()); },
             .onDone = [self, guarded, links = links_] {
                 // submit() handles a validation refusal itself and completes normally, so onDone
                 // can run then too; error_ is what keeps the user on this step to read the
                 // message.
                 if (self && self->error_) return;
                 // Step 3 needs the settings: without them openingWizard would show the hint to go
                 // back to step 1.
                 if (guarded && guarded->settings()) links.navigate(stepPath(3));
             },
             .key = settings ? QStringLiteral("opening-step2-next") : QStringLiteral("opening-setup")});
        auto* back = new TvButton(actionStyle(TvButtonKind::ghost), say(u"Back", u"رجوع"));
        back->setObjectName(QStringLiteral("opening-back"));
        // Returning to this step builds a new StepTwo, so before the start the answers survive the
        // trip through the draft. The number is stored as it stands in the field and trimmed when
        // a request is built.
        QObject::connect(back, &QPushButton::clicked, this, [this] {
            OpeningDraft& kept = openingDraft(scope_.workspace());
            kept.vatRegistered = vat_;
            kept.vatNumber = number_->text();
            kept.vatSince = since_;
            links_.navigate(stepPath(1));
        });
        auto* buttons = new QWidget;
        auto* row = new QHBoxLayout(buttons);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(button, 0, Qt::AlignTop);
        row->addWidget(back, 0, Qt::AlignTop);
        row->addStretch(1);
        errorLine_ = errorLine({}, QStringLiteral("opening-setup-error"));
        auto* stock = new TextView(stockCostLine(), {.size = 14, .weight = QFont::DemiBold, .color = &ToveraColors::mutedText});
        // The note about starting applies only before the start; afterwards a null pointer takes
        // its place in the list.
        std::vector<QWidget*> children{
            subheading(say(u"Is the pharmacy VAT-registered?", u"هل الصيدلية مسجلة في ضريبة القيمة المضافة؟")),
            vatRow_, vatFields_, stock, buttons, errorLine_,
            settings ? nullptr
                     : basisLine(say(u"Start accounting turns the books on from the opening day you chose. Opening balances come next.",
                                     u"بدء المحاسبة يشغّل الدفاتر من يوم الافتتاح الذي اخترته. الأرصدة الافتتاحية تأتي بعد ذلك."))};
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(settingsPanel(say(u"Tax", u"الضريبة"), std::nullopt, std::move(children)));
        // Has to follow the creation of vatRow_, vatFields_ and errorLine_, which refresh() uses
        // without a null check. Coming after the layout work, it also avoids showing the VAT
        // fields while they have no parent, which Qt would do in a separate window.
        refresh();
    }

private:
    // Switching VAT off hides the number and date but leaves their values in place, so switching
    // it on again brings them back.
    void refresh() {
        vatRow_->setValue(vat_);
        vatFields_->setVisible(vat_);
        errorLine_->setVisible(error_.has_value());
        errorLine_->setText(error_.value_or(QString()));
    }

    // Builds the request of a started workspace from the differences alone. When the number and
    // date equal the saved ones, switching VAT off gives a body with vatRegistered false and
    // nothing else.
    Json changes(const AccountingSettings& settings) const {
        Json body = Json::object();
        if (vat_ != settings.vatRegistered) body["vatRegistered"] = vat_;
        const std::string number = wire(trimmed(number_->text()));
        // A missing saved number compares as empty, so an untouched blank field adds nothing.
        // Clearing a saved number sends null and not an empty string.
        if (number != settings.vatNumber.value_or("")) body["vatNumber"] = number.empty() ? Json(nullptr) : Json(number);
        const std::optional<std::string> since = since_ ? std::optional(wire(*since_)) : std::nullopt;
        if (since != settings.vatSince) body["vatSince"] = textOrNull(since);
        return body;
    }

    // Takes step 1's answers from the draft and the VAT answers from this page. In contrast to
    // changes(), the number and date are added only when VAT is on and they are filled in, so a
    // number typed before VAT was switched off stays out of the request.
    Json startBody() const {
        const OpeningDraft& draft = openingDraft(scope_.workspace());
        Json body = {{"mode", wire(draft.mode)},
                     {"salesEntries", wire(draft.salesEntries)},
                     {"openingDay", wire(draft.openingDay)},
                     {"vatRegistered", vat_}};
        const QString number = trimmed(number_->text());
        if (vat_ && !number.isEmpty()) body["vatNumber"] = wire(number);
        if (vat_ && since_) body["vatSince"] = wire(*since_);
        return body;
    }

    // Sends the setup request before the start, or the differences after it, and passes the answer
    // to the workspace. When nothing changed it completes without a request, which still lets the
    // page move on to step 3.
    QCoro::Task<void> submit() {
        // The old message goes first; a leftover error_ would also hold the user on this step
        // after a later success.
        error_.reset();
        refresh();
        // Once the request has been awaited, the widget is reached through self alone. The
        // workspace has its own pointer because the answer is stored even when the page is gone.
        QPointer<StepTwo> self(this);
        AccountingWorkspace* workspace = &scope_.workspace();
        // A copy, so the branch and the comparison rest on one state of the settings. The api
        // object is likewise a local of the coroutine and lasts through the wait.
        const std::optional<AccountingSettings> settings = settingsOf(scope_);
        const CloudSettingsApi api = settingsApiOf(scope_);
        try {
            if (!settings) {
                QCoro::Task<AccountingSettings> starting = api.setup(startBody());
                AccountingSettings answered = co_await std::move(starting);
                workspace->started(std::move(answered));
            } else if (Json body = changes(*settings); !body.empty()) {
                QCoro::Task<AccountingSettings> saving = api.saveSettings(std::move(body));
                AccountingSettings answered = co_await std::move(saving);
                workspace->started(std::move(answered));
            }
        } catch (const AccountingFailure& failure) {
            // Only a refusal that has one of these codes and a detail text is shown on the form.
            // Any other failure, such as one of these codes with an empty detail, is rethrown to
            // whoever awaits the task, here the button's action.
            const bool validation = failure.code() == "SETTINGS_INVALID" || failure.code() == "VALIDATION_ERROR";
            if (failure.kind() != AccountingFailure::Kind::refused || failure.detail().empty() || !validation) throw;
            if (!self) co_return;
            self->error_ = text(failure.detail());
            self->refresh();
        }
    }

    AccountingScope scope_;
    AccountingLinks links_;
    bool vat_ = false;
    std::optional<QString> since_;
    // Set while a refusal is on show; refresh() displays it and onDone tests it.
    std::optional<QString> error_;
    ChoiceRow<bool>* vatRow_ = nullptr;
    QLineEdit* number_ = nullptr;
    QWidget* vatFields_ = nullptr;
    TextView* errorLine_ = nullptr;
};

// Takes the place of step 3 while there are no settings, for example when its path is opened
// directly before the start.
QWidget* needsSteps(const AccountingLinks& links) {
    auto* go = new TvButton(actionStyle(TvButtonKind::primary), say(u"Step 1", u"الخطوة 1"));
    go->setObjectName(QStringLiteral("opening-go-step1"));
    QObject::connect(go, &QPushButton::clicked, go, [links] { links.navigate(stepPath(1)); });
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(go);
    row->addStretch(1);
    return settingsPanel(say(u"Start with step 1", u"ابدأ بالخطوة 1"), std::nullopt,
                         {new TextView(say(u"Choose how the books are kept first.", u"اختر طريقة مسك الدفاتر أولًا."), {.size = 14}),
                          holder});
}

QString subtitleOf(int step, const std::optional<AccountingSettings>& settings) {
    if (step == 1) return say(u"Step 1 of 3 · how the books are kept", u"الخطوة 1 من 3 · طريقة مسك الدفاتر");
    if (step == 2) return say(u"Step 2 of 3 · tax", u"الخطوة 2 من 3 · الضريبة");
    // Without a start date the subtitle falls back to the wording below, which has no gap to fill.
    if (settings && !settings->accountingStartDate.empty()) {
        return say(u"Step 3 of 3 · balances on %1, the day accounting started", u"الخطوة 3 من 3 · الأرصدة في %1، يوم بدء المحاسبة")
            .arg(showDate(text(settings->accountingStartDate)));
    }
    return say(u"Step 3 of 3 · balances on the day accounting started", u"الخطوة 3 من 3 · الأرصدة يوم بدء المحاسبة");
}

}  // namespace

// std::map keeps references valid while other workspaces add or lose entries, so a caller may hold
// the draft until its own workspace is destroyed.
OpeningDraft& openingDraft(const AccountingWorkspace& workspace) {
    // Keyed by the workspace without keeping it; each draft ends with its workspace.
    static std::map<const QObject*, OpeningDraft> drafts;
    const auto [found, made] = drafts.try_emplace(&workspace);
    // Connected only when the entry is new, so once per workspace. The erase matters beyond
    // memory: a later workspace could be allocated at the same address and would otherwise find
    // the old draft.
    if (made) QObject::connect(&workspace, &QObject::destroyed, [key = static_cast<const QObject*>(&workspace)] { drafts.erase(key); });
    return found->second;
}

// An asked step of 0 gives step 1, and 7 gives step 3. A new body is built on each call, so picks
// held in a step widget end with that widget.
QWidget* openingWizard(const AccountingScope& scope, const AccountingLinks& links, int asked) {
    const int step = std::clamp(asked, 1, 3);
    const std::optional<AccountingSettings>& settings = settingsOf(scope);
    // Creates the draft, and with it the connection that removes it, before a step is built.
    static_cast<void>(openingDraft(scope.workspace()));
    QWidget* body = nullptr;
    if (step == 1) body = new StepOne(scope, links);
    else if (step == 2) body = new StepTwo(scope, links);
    else body = settings ? openingStepThree(scope, links) : needsSteps(links);
    return settingsPage(scope, links, SettingsTab::opening, new FlipRow({{body, 820}, {stepsPanel(links, step, settings.has_value()), 388}}, 24, 16),
                        subtitleOf(step, settings));
}

}  // namespace tovera::settings
