/*
 * Shows the form that adds or edits a fixed asset, with a live depreciation preview beside it, and
 * sends it to the service. The screen loads the choices first and then builds the form from them.
 * Each edit is written into one AssetFormState and followed by a refresh that sets the controls
 * from that state again, so the widgets hold no truth of their own. The refresh also asks for a
 * new preview, whose answer updates only the side panel and the number hint. Saving stores the
 * asset first and its chosen file second, then moves to the asset's page.
 */
#include "features/accounting/assets/asset_form_screen.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "features/accounting/assets/asset_form_state.h"
#include "features/accounting/assets/asset_preview.h"
#include "features/accounting/assets/asset_side_panel.h"
#include "features/accounting/assets/fixed_assets_api.h"
#include "features/accounting/assets/fixed_assets_parts.h"
#include "features/accounting/assets/fixed_assets_routes.h"
#include "features/accounting/common/accounting_errors.h"
#include "features/accounting/common/accounting_session.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/page.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/expenses/expense_controls.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "features/accounting/settings/settings_parts.h"
#include "protocol/accounting/settings.h"
#include "protocol/core/business_days.h"
#include "protocol/identity/user_identity.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/window_rules.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera {
namespace {

using namespace assets;
using expenses::say;
using expenses::qtext;

// The arguments are taken by value because the coroutine goes on after its caller has returned.
// The reads run one after the other, and the first failure leaves through the task, so a
// half-filled result is never handed on. Without an id the asset stays empty, which marks a new
// one.
QCoro::Task<AssetFormData> readFormData(CloudFixedAssetsApi api, std::optional<std::string> id) {
    AssetFormData data;
    QCoro::Task<std::vector<AssetType>> types = api.types();
    data.types = co_await std::move(types);
    QCoro::Task<std::vector<AccountNode>> chart = api.accounts();
    data.chart = co_await std::move(chart);
    QCoro::Task<std::vector<MoneyAccount>> money = api.moneyAccounts();
    data.money = co_await std::move(money);
    if (id) {
        QCoro::Task<FixedAsset> asset = api.asset(*id);
        data.asset = co_await std::move(asset);
    }
    co_return data;
}

// Falls back to today when the settings are not loaded, are not an object, or have no text under
// the key. The form then still has a date to set its limits by.
std::string booksStartOf(const AccountingScope& scope, const std::string& today) {
    const std::optional<AccountingSettings>& settings = scope.workspace().settings();
    if (!settings || !settings->raw.is_object()) return today;
    const auto found = settings->raw.find("accountingStartDate");
    return found != settings->raw.end() && found->is_string() ? found->get<std::string>() : today;
}

// An unreadable or impossible date such as "2026-02-30" gives no value, and the date limits below
// treat that as no limit.
std::optional<QDate> dateOf(const std::string& iso) {
    const QDate date = QDate::fromString(qtext(iso), Qt::ISODate);
    if (!date.isValid()) return std::nullopt;
    return date;
}

// A labelled control made again only when what it offers changes; otherwise
// it keeps its widget and only shows the new value.
class Slot : public QWidget {
public:
    // The slot adds no margins, so a control in it lines up with those placed directly in the
    // form.
    Slot() : layout_(new QVBoxLayout(this)) { layout_->setContentsMargins(0, 0, 0, 0); }

    // `make` runs when `signature` differs from the one shown.
    void show(const QString& signature, const std::function<QWidget*()>& make, const std::function<void()>& update = {}) {
        // The null check makes the first call build even if the signature is empty. Whatever
        // make() fixes in the widget and update() does not set must be part of the signature, or a
        // kept widget goes on showing the old choice.
        if (signature != signature_ || held_ == nullptr) {
            signature_ = signature;
            replaceHeld(layout_, held_, make());
        } else if (update) {
            update();
        }
    }

private:
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
    QString signature_;
};

// A pick field of ids under its label, in a slot.
class PickSlot : public Slot {
public:
    using Choices = PickField<std::string>::Choices;

    PickSlot(QString label, QString key) : label_(std::move(label)), key_(std::move(key)) {}

    // Compares what the field offers, not what is picked. A new value alone goes through
    // setValue(), so the field survives it; a change of choices or of being enabled builds a new
    // field.
    void show(const std::optional<std::string>& value, const Choices& choices, bool enabled,
              std::function<void(const std::string&)> onPick) {
        QString signature = enabled ? QStringLiteral("on") : QStringLiteral("off");
        // Two choices give a text such as "on|a1=Cash|b2=Bank". The labels are in it, so a renamed
        // entry also rebuilds the field.
        for (const auto& [id, label] : choices) signature += u'|' + qtext(id) + u'=' + label;
        Slot::show(
            signature,
            [this, value, choices, enabled, onPick]() -> QWidget* {
                // The handler is stored when the field is made and is not part of the signature,
                // so a kept field goes on calling the first one. Handlers passed to show() must
                // therefore capture only things that last, such as the form, and no values of the
                // current refresh. A disabled field gets no handler.
                field_ = new PickField<std::string>(value, choices, enabled ? onPick : nullptr, key_);
                return labeledField(label_, field_);
            },
            [this, value] { field_->setValue(value); });
    }

private:
    QString label_;
    QString key_;
    // Points into the widget the slot now holds and is replaced with it on each rebuild.
    PickField<std::string>* field_ = nullptr;
};

// build() makes the controls once, and refresh() may run any number of times after it. Handlers
// change state_ and then call refresh() or refreshLater(); none of them sets another control
// directly except pushTexts(). The layout is fixed for the life of the form by the two width
// flags.
class AssetForm : public QWidget {
public:
    // `phone`: the phone form of a new asset; `narrow`: any form on a narrow window.
    AssetForm(const AccountingScope& scope, const AccountingLinks& links, AssetFormData data, bool phone, bool narrow,
              QPointer<AccountingPage> page)
        : scope_(scope), links_(links), phone_(phone), narrow_(narrow), page_(std::move(page)),
          state_(std::move(data), booksStartOf(scope, todayIso()), todayIso()),
          asker_(new AssetPreviewAsker(
              [api = fixedAssetsApiOf(scope)](Json body) { return api.preview(std::move(body)); }, previewScheduler(), this)) {
        // Gives a form without a branch a starting one before the first refresh shows it.
        if (!state_.branch) state_.branch = expenses::startBranch(scope_);
        build();
        // Connected to refreshSide() and not to refresh(): the latter asks for a preview again, so
        // an answer would lead to the next question.
        connect(asker_, &AssetPreviewAsker::changed, this, [this] { refreshSide(); });
        if (state_.editing()) {
            // Copied, so the deferred call does not depend on the state still holding the asset.
            // With the form as context, the call is dropped if the form goes first.
            const FixedAsset asset = *state_.data().asset;
            QTimer::singleShot(0, this, [asset] { rememberAsset(asset); });
        }
        refresh();
    }

private:
    // One function serves every text field, as the member pointer says which text of the state it
    // edits. The labelled view is added to the list and the bare edit returned, because the layout
    // needs the first and refresh() the second.
    QLineEdit* textField(std::vector<QWidget*>& into, const QString& label, QString AssetFormState::*item, const QString& key,
                         bool leftToRight = false) {
        settings::SettingsField field = settings::settingsField(
            label, state_.*item,
            {.key = key, .leftToRight = leftToRight, .onChanged = [this, item](const QString& text) {
                 state_.*item = text;
                 // Called at once, unlike after a pick: a refresh keeps the text fields and only
                 // sets their state, so the one being typed in is not replaced.
                 refresh();
             }});
        into.push_back(field.view);
        return field.edit;
    }

    // Creates the controls, then places them in one of two ways: a short panel with the rest
    // folded away for a new asset on a phone, or the full form with the side panel. Values that
    // depend on the state are left for refresh(), apart from the banner for posted charges.
    void build() {
        const bool editing = state_.editing();
        const QString currency = scope_.workspace().currency();
        // Collects the labelled views in order. made.back() is the latest, so it must be read
        // before the next textField() call.
        std::vector<QWidget*> made;
        name_ = textField(made, say(u"Asset name", u"اسم الأصل"), &AssetFormState::name, QStringLiteral("asset-name"));
        QWidget* nameView = made.back();
        number_ = textField(made, say(u"Asset number", u"رقم الأصل"), &AssetFormState::number, QStringLiteral("asset-number"), true);
        number_->setMaxLength(24);
        numberHint_ = noteText(QString());
        // The hint sits directly under its field and moves with it as one part.
        auto* numberView = column({made.back(), numberHint_}, 4);
        cost_ = textField(made, say(u"Cost (%1)", u"التكلفة (%1)").arg(currency), &AssetFormState::cost, QStringLiteral("asset-cost"), true);
        QWidget* costView = made.back();
        serial_ = textField(made, say(u"Serial number", u"الرقم التسلسلي"), &AssetFormState::serialNumber, QStringLiteral("asset-serial"), true);
        QWidget* serialView = made.back();
        description_ = textField(made, say(u"Description (optional)", u"الوصف (اختياري)"), &AssetFormState::description,
                                 QStringLiteral("asset-description"));
        QWidget* descriptionView = made.back();
        rate_ = textField(made, say(u"Rate (% a year)", u"النسبة (% سنوياً)"), &AssetFormState::rate, QStringLiteral("asset-rate"), true);
        rateView_ = made.back();
        life_ = textField(made, say(u"Effective life (months)", u"العمر الإنتاجي (أشهر)"), &AssetFormState::life,
                          QStringLiteral("asset-life"), true);
        lifeView_ = made.back();
        scrap_ = textField(made, say(u"Scrap value (%1)", u"قيمة الخردة (%1)").arg(currency), &AssetFormState::scrap,
                           QStringLiteral("asset-scrap"), true);
        QWidget* scrapView = made.back();

        branch_ = new PickSlot(say(u"Branch", u"الفرع"), QStringLiteral("asset-branch"));
        type_ = new PickSlot(say(u"Asset type", u"نوع الأصل"), QStringLiteral("asset-type"));
        paidFrom_ = new PickSlot(say(u"Paid from", u"دُفع من"), QStringLiteral("asset-paid-from"));
        method_ = new PickSlot(say(u"Method", u"الطريقة"), QStringLiteral("asset-method"));
        setBy_ = new PickSlot(say(u"Set by", u"يُحدد بـ"), QStringLiteral("asset-set-by"));
        charges_ = new PickSlot(say(u"Charges", u"الأقساط"), QStringLiteral("asset-charges"));
        assetAccount_ = new PickSlot(say(u"Asset account", u"حساب الأصل"), QStringLiteral("asset-account"));
        expenseAccount_ = new PickSlot(say(u"Depreciation account", u"حساب الإهلاك"), QStringLiteral("asset-expense-account"));
        accumulatedAccount_ =
            new PickSlot(say(u"Accumulated depreciation account", u"حساب مجمع الإهلاك"), QStringLiteral("asset-accumulated-account"));
        purchaseDate_ = new Slot;
        startDate_ = new Slot;
        origin_ = new Slot;
        hint_ = new StatusChip(QString(), TvTone::info, true);
        hint_->setObjectName(QStringLiteral("asset-hint"));
        vatNote_ = noteText(say(u"To deduct VAT or withhold tax, buy it on a supplier bill instead (Suppliers › New bill).",
                                u"لخصم ضريبة القيمة المضافة أو الخصم تحت حساب الضريبة، اشترِه بفاتورة مورد (الموردون › فاتورة جديدة)."));
        editRule_ = noteText(QString(), QStringLiteral("asset-edit-rule"));
        fileName_ = new TextView(QString(), {14, QFont::Normal, &ToveraColors::text});
        fileName_->setObjectName(QStringLiteral("asset-file-name"));
        fileProblem_ = expenses::hiddenErrorLine(QStringLiteral("asset-file-problem"));
        missing_ = noteText(QString(), QStringLiteral("asset-missing"));

        // The save button's callbacks use this weak pointer because the form can be gone when they
        // run.
        const QPointer<AssetForm> self(this);
        save_ = new SubmitButton({.label = editing ? say(u"Save changes", u"حفظ التغييرات") : say(u"Save asset", u"حفظ الأصل"),
                                  .action = [self]() -> QCoro::Task<void> {
                                      if (!self) co_return;
                                      QCoro::Task<void> saving = self->save();
                                      co_await std::move(saving);
                                  },
                                  .list = say(u"Fixed assets", u"الأصول الثابتة"),
                                  .onUnconfirmed = [self] {
                                      if (self) self->unconfirmed();
                                  },
                                  .key = QStringLiteral("asset-save")});
        std::vector<QWidget*> buttons{save_};
        // Only a new asset can have a file waiting to be sent. In an edit addFile_ stays null, and
        // so file_ stays empty in save().
        if (!editing) {
            addFile_ = new TvButton(actionStyle(TvButtonKind::secondary, 46), QString());
            addFile_->setObjectName(QStringLiteral("asset-add-photo"));
            // The returned task is dropped on purpose. It has already started and finishes on its
            // own; chooseFile() checks that the form still exists after waiting.
            connect(addFile_, &QPushButton::clicked, this, [this] { static_cast<void>(chooseFile()); });
            buttons.push_back(addFile_);
        }
        auto* cancel = new TvButton(actionStyle(TvButtonKind::ghost, 46), cancelWords());
        cancel->setObjectName(QStringLiteral("asset-cancel"));
        connect(cancel, &QPushButton::clicked, this, [this] {
            // The state is read on the press: an edit goes back to its asset, a new asset to the
            // list.
            links_.navigate(state_.editing() ? assetPagePath(state_.data().asset->id) : QStringLiteral("/accounting/fixed-assets"));
        });
        buttons.push_back(cancel);
        // On a narrow window the buttons stand one below the other, where a row would not fit.
        QWidget* actions = narrow_ ? column(buttons, 8) : buttonRow(buttons);

        side_ = new AssetSidePanel(scope_, state_.data().chart, narrow_);
        // Two parts of equal width.
        const auto pairOf = [](QWidget* first, QWidget* second) {
            return new settings::FlipRow({{first, 1}, {second, 1}}, 24, 16);
        };
        // Rate and life share this one place in the form. refresh() shows one of the two, so the
        // layout around them stays the same.
        figure_ = new QWidget;
        auto* figureLayout = new QVBoxLayout(figure_);
        figureLayout->setContentsMargins(0, 0, 0, 0);
        figureLayout->addWidget(rateView_);
        figureLayout->addWidget(lifeView_);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(16);
        // The first panel holds what the type cannot fill in, plus the method; everything else
        // waits in details_. Hidden fields still count: missing() looks at the state and not at
        // what is visible.
        if (phone_ && !editing) {
            auto* first = new TitledPanel({.child = column({origin_, nameView, type_, costView, paidFrom_, vatNote_, method_, hint_}, 16), .phone = true});
            more_ = new TvButton(tvButton(TvButtonKind::ghost), QString());
            more_->setObjectName(QStringLiteral("asset-more"));
            connect(more_, &QPushButton::clicked, this, [this] {
                // Only flips the flag; refresh() sets the button's words and the panel's
                // visibility together.
                moreOpen_ = !moreOpen_;
                refresh();
            });
            details_ = new TitledPanel({.child = column({numberView, branch_, purchaseDate_, serialView, descriptionView, startDate_,
                                                         setBy_, figure_, charges_, scrapView, assetAccount_, expenseAccount_,
                                                         accumulatedAccount_, editRule_},
                                                        16),
                                        .phone = true});
            for (QWidget* part : std::vector<QWidget*>{first, side_, actions, fileName_, fileProblem_, missing_, more_, details_}) {
                layout->addWidget(part);
            }
            // more_ and details_ exist only on this path, which is why refresh() tests more_
            // first.
            return;
        }
        std::vector<QWidget*> rows;
        // The question about opening balances comes first on a narrow window and after branch and
        // type on a wide one. Exactly one of the two conditions holds, so the widget is added
        // once.
        if (narrow_) rows.push_back(origin_);
        rows.push_back(pairOf(nameView, numberView));
        rows.push_back(pairOf(branch_, type_));
        if (!narrow_) rows.push_back(origin_);
        rows.push_back(pairOf(purchaseDate_, costView));
        rows.push_back(pairOf(paidFrom_, serialView));
        rows.push_back(vatNote_);
        rows.push_back(descriptionView);
        rows.push_back(thinDivider(4));
        rows.push_back(subheading(say(u"Depreciation", u"الإهلاك")));
        rows.push_back(pairOf(startDate_, method_));
        rows.push_back(pairOf(setBy_, figure_));
        rows.push_back(pairOf(charges_, scrapView));
        // An account's code and name want the panel's whole width.
        rows.push_back(assetAccount_);
        rows.push_back(expenseAccount_);
        rows.push_back(accumulatedAccount_);
        for (QWidget* part : std::vector<QWidget*>{hint_, editRule_, fileName_, fileProblem_, actions, missing_}) rows.push_back(part);
        auto* formPanel = new TitledPanel({.title = say(u"Asset", u"الأصل"), .child = column(rows, 16), .phone = narrow_});
        std::vector<QWidget*> parts;
        // Made here and not in refresh(), because neither the posted charges nor the paused status
        // can be changed in this form.
        if (editing && state_.posted()) {
            const bool paused = state_.data().asset->status == "PAUSED";
            auto* banner = new NoticeBanner(
                TvTone::info,
                paused ? say(u"While paused with charges posted, only method, set by, rate, life and scrap value change.",
                             u"وهو موقوف وله أقساط مسجلة، تتغير فقط الطريقة وطريقة التحديد والنسبة والعمر وقيمة الخردة.")
                       : say(u"With charges posted, only name, number, serial number, description, type and branch change.",
                             u"مع وجود أقساط مسجلة، يتغير فقط الاسم والرقم والرقم التسلسلي والوصف والنوع والفرع."),
                say(u"Cost, dates, Months or Years and the accounts change only after every charge is reversed.",
                    u"التكلفة والتواريخ والأشهر أو السنوات والحسابات تتغير فقط بعد عكس كل الأقساط."));
            banner->setObjectName(QStringLiteral("asset-edit-banner"));
            layout->addWidget(banner);
        }
        layout->addWidget(expenses::twoColumns(formPanel, side_, narrow_));
    }

    // The buttons in one row, 12 apart, from the start.
    static QWidget* buttonRow(const std::vector<QWidget*>& buttons) {
        auto* holder = new QWidget;
        auto* flow = new QHBoxLayout(holder);
        flow->setContentsMargins(0, 0, 0, 0);
        flow->setSpacing(12);
        for (QWidget* button : buttons) flow->addWidget(button, 0, Qt::AlignTop);
        flow->addStretch(1);
        return holder;
    }

    // Offers only leaves, the accounts the state returns, and of them those the rule accepts. The
    // three account fields differ only in the rule passed in.
    PickSlot::Choices accountChoices(bool (*rule)(const AccountNode&)) const {
        PickSlot::Choices choices;
        for (const AccountNode* leaf : state_.leaves()) {
            if (rule(*leaf)) choices.emplace_back(leaf->id, accountLabel(*leaf));
        }
        return choices;
    }

    // An empty list of offered codes means the whole table. Otherwise the table still sets the
    // order: offering B and A from a table A, B, C gives A, then B.
    static PickSlot::Choices tableChoices(const WordTable& table, const std::vector<std::string>& offered = {}) {
        PickSlot::Choices choices;
        for (const auto& [code, shown] : table) {
            if (offered.empty() || std::find(offered.begin(), offered.end(), code) != offered.end()) {
                choices.emplace_back(code, ToveraLanguage::tr(shown));
            }
        }
        return choices;
    }

    // Works out how far each date may go and shows both boxes. Say the books start on 2026-01-01
    // and today is 2026-03-10. A new purchase may lie between those two days. An asset from the
    // opening balances must be bought, and start depreciating, no later than 2026-01-01. An edit
    // limits the purchase only to today.
    void showDates() {
        const bool editing = state_.editing();
        const std::string& books = state_.booksStart();
        const std::optional<QDate> books_day = dateOf(books);
        const QDate today = QDate::currentDate();
        std::optional<QDate> purchaseFirst;
        std::optional<QDate> purchaseLast = today;
        std::optional<QDate> startLast;
        if (!editing && !state_.opening) purchaseFirst = books_day;
        if (!editing && state_.opening) {
            // Books that start in the future must not allow a purchase after today, so the earlier
            // of the two days wins.
            purchaseLast = books_day && *books_day < today ? books_day : today;
            startLast = books_day;
        }
        const bool open = state_.entryOpen();
        const auto box = [this, open](Slot* slot, const QString& label, const QString& key, const std::string& value,
                                      std::optional<QDate> first, std::optional<QDate> last, std::function<void(const QString&)> pick) {
            // The value is part of the signature, unlike in PickSlot, as no update function is
            // passed: the box takes its date only when it is made. Each new date or limit
            // therefore makes a new box.
            const QString signature = QStringLiteral("%1|%2|%3|%4").arg(open).arg(first ? first->toString(Qt::ISODate) : QString(),
                                                                         last ? last->toString(Qt::ISODate) : QString(), qtext(value));
            slot->show(signature, [=]() -> QWidget* {
                return new settings::DateBox({.label = label,
                                              .key = key,
                                              .value = qtext(value),
                                              .onPick = open ? pick : nullptr,
                                              .first = first,
                                              .last = last});
            });
        };
        box(purchaseDate_, say(u"Purchase date", u"تاريخ الشراء"), QStringLiteral("asset-purchase-date"), state_.purchase, purchaseFirst,
            purchaseLast, [this](const QString& iso) {
                state_.purchase = iso.toStdString();
                // Later and not at once, because the new value replaces the very box that is
                // calling.
                refreshLater();
            });
        // The purchase date is the first day allowed here, so picking another purchase date also
        // rebuilds this box with a new limit.
        box(startDate_, say(u"Depreciation starts", u"بداية الإهلاك"), QStringLiteral("asset-start"), state_.startShown(),
            dateOf(state_.purchase), startLast, [this](const QString& iso) {
                state_.start = iso.toStdString();
                refreshLater();
            });
    }

    void showOrigin() {
        const QString books = accounting::day(qtext(state_.booksStart()));
        if (state_.editing()) {
            // The origin of a stored asset cannot be changed here, so it is plain text, and the
            // constant signature makes it just once.
            origin_->show(QStringLiteral("edit"), [this]() -> QWidget* {
                return labeledField(say(u"How it came in", u"طريقة الدخول"),
                                    selectableValue(originWords(state_.data().asset->origin), QStringLiteral("asset-origin"), false));
            });
            return;
        }
        const bool on = state_.opening;
        // The answer and the books' first day are both drawn into the buttons, so either one
        // changing makes them again.
        origin_->show(QStringLiteral("new|%1|%2").arg(on).arg(books), [this, on, books]() -> QWidget* {
            // Returns the handler for one answer. setOpening() goes through the state, and the
            // refresh then adapts the date limits, the paid-from field and the VAT note.
            const auto choose = [this](bool opening) {
                return [this, opening] {
                    state_.setOpening(opening);
                    refreshLater();
                };
            };
            ToggleButton* yes = choiceButton(on, QStringLiteral("asset-opening-yes"),
                                             phone_ ? say(u"Yes", u"نعم")
                                                    : say(u"Yes · it was there before %1", u"نعم · كان موجوداً قبل %1").arg(books),
                                             choose(true), 48);
            ToggleButton* no = choiceButton(!on, QStringLiteral("asset-opening-no"),
                                            phone_ ? say(u"No, new", u"لا، جديد") : say(u"No · a new purchase", u"لا · شراء جديد"),
                                            choose(false), 48);
            auto* question = new TextView(say(u"Is this asset already in your opening balances?", u"هل هذا الأصل موجود في أرصدتك الافتتاحية؟"),
                                          fieldLabelStyle());
            return column({question, row({yes, no}, 12, Qt::AlignTop)}, 8);
        });
    }

    // Brings every control in line with state_. It can run at any time after build() and asks for
    // the preview only at the end, when the controls are set. It may replace a pick field or date
    // box, so handlers of those must use refreshLater().
    void refresh() {
        const bool entry = state_.entryOpen();
        const bool depreciation = state_.depreciationOpen();
        // Three levels of freedom. entry covers cost, dates, charges, accounts and the paying
        // account; depreciation covers the method and the scrap value; figures also needs a method
        // other than NONE, since without depreciation there is no rate or life to set.
        const bool figures = depreciation && state_.method != "NONE";
        PickSlot::Choices branches;
        for (const OwnerBranch& branch : scope_.workspace().session().branches()) branches.emplace_back(branch.id(), qtext(branch.name()));
        // Enabled whatever has been posted, like the type below, as these two can change at any
        // time.
        branch_->show(state_.branch, branches, true, [this](const std::string& id) {
            state_.pickBranch(id);
            refreshLater();
        });
        PickSlot::Choices types;
        for (const AssetType* each : state_.typeChoices()) types.emplace_back(each->id, qtext(each->label(ToveraLanguage::isArabic())));
        type_->show(state_.type, types, true, [this](const std::string& id) {
            state_.pickType(id);
            // A type can fill in rate and life. The text fields do not follow the state in
            // refresh(), so they are written here, before the deferred refresh.
            pushTexts();
            refreshLater();
        });
        PickSlot::Choices money;
        for (const MoneyAccount* account : state_.paidFromChoices()) {
            money.emplace_back(account->id, qtext(account->label(ToveraLanguage::isArabic())));
        }
        paidFrom_->show(state_.paidFrom, money, entry, [this](const std::string& id) {
            state_.paidFrom = id;
            refreshLater();
        });
        // An asset that is already in the opening balances was not paid for now, so the question
        // is hidden.
        paidFrom_->setVisible(!state_.opening);
        // Makes the handler for a field that only stores an id. The account fields share it
        // because picking one has no effect on other answers.
        const auto pickInto = [this](std::optional<std::string> AssetFormState::*item) {
            return [this, item](const std::string& id) {
                state_.*item = id;
                refreshLater();
            };
        };
        method_->show(state_.method, tableChoices(depreciationMethodWords()), depreciation, [this](const std::string& code) {
            state_.pickMethod(code);
            refreshLater();
        });
        setBy_->show(state_.setBy, tableChoices(setByWords(), state_.setByChoices()), figures, [this](const std::string& code) {
            state_.setBy = code;
            refreshLater();
        });
        charges_->show(state_.charges, tableChoices(chargesWords()), entry, [this](const std::string& code) {
            state_.charges = code;
            refreshLater();
        });
        assetAccount_->show(state_.assetAccount, accountChoices(&isAssetAccount), entry, pickInto(&AssetFormState::assetAccount));
        expenseAccount_->show(state_.expenseAccount, accountChoices(&isExpenseAccount), entry, pickInto(&AssetFormState::expenseAccount));
        accumulatedAccount_->show(state_.accumulatedAccount, accountChoices(&isAccumulatedAccount), entry,
                                  pickInto(&AssetFormState::accumulatedAccount));
        showDates();
        showOrigin();
        cost_->setEnabled(entry);
        scrap_->setEnabled(depreciation);
        rate_->setEnabled(figures);
        life_->setEnabled(figures);
        // Complementary tests, so one of the two is visible whatever the value is.
        rateView_->setVisible(state_.setBy == "RATE");
        lifeView_->setVisible(state_.setBy != "RATE");
        vatNote_->setVisible(!state_.editing() && !state_.opening);

        const std::optional<AssetPreview>& preview = asker_->preview();
        numberHint_->setText(preview ? say(u"Suggested: %1", u"المقترح: %1").arg(qtext(preview->number))
                                     : say(u"Suggested when left empty (FA-2026-…)", u"يُقترح إذا تُرك فارغًا (FA-2026-…)"));
        const std::optional<std::string> hint = state_.hint();
        hint_->setLabel(hint ? qtext(*hint) : QString());
        // An empty chip would still draw its box, so it is hidden along with its text.
        hint_->setVisible(hint.has_value());
        const bool paused = state_.editing() && state_.data().asset->status == "PAUSED";
        // The text is set even while the line is hidden; the next step shows it only once charges
        // are posted.
        editRule_->setText(paused ? say(u"Paused with charges posted: the method, set by, rate, life and scrap value can change; cost, dates, charges and accounts need every charge reversed.",
                                        u"موقوف وله أقساط مسجلة: يمكن تغيير الطريقة وطريقة التحديد والنسبة والعمر وقيمة الخردة؛ التكلفة والتواريخ والأقساط والحسابات تحتاج عكس كل الأقساط.")
                                  : say(u"Charges have posted: name, number, serial, description, type and branch can change. Reverse charges back to the mistake to change the rest.",
                                        u"سُجلت أقساط: يمكن تغيير الاسم والرقم والرقم التسلسلي والوصف والنوع والفرع. اعكس الأقساط حتى موضع الخطأ لتغيير الباقي."));
        editRule_->setVisible(state_.posted());
        fileName_->setText(file_ ? say(u"Attached when saved: %1", u"يُرفق عند الحفظ: %1").arg(file_->name) : QString());
        fileName_->setVisible(file_.has_value());
        expenses::showLine(fileProblem_, fileProblem_text_);
        // Null in an edit.
        if (addFile_) addFile_->setText(file_ ? say(u"Change file", u"تغيير الملف") : say(u"Add photo", u"إضافة صورة"));
        const QStringList missing = state_.missing();
        missing_->setText(missing.join(u' '));
        missing_->setVisible(!missing.isEmpty());
        // Three separate conditions: the form is complete, no save has gone through or been left
        // unconfirmed, and the user may post.
        save_->button()->setEnabled(missing.isEmpty() && !disarmed_ && scope_.workspace().can("post"));
        if (more_) {
            more_->setText(moreOpen_ ? say(u"Fewer details", u"تفاصيل أقل")
                                     : say(u"More details: number, branch, dates, depreciation, accounts",
                                           u"تفاصيل أكثر: الرقم والفرع والتواريخ والإهلاك والحسابات"));
            details_->setVisible(moreOpen_);
        }
        refreshTitle();
        // An incomplete form passes no body, so no preview is asked for from it.
        asker_->want(state_.previewReady() ? std::optional<Json>(previewBody()) : std::nullopt);
        // Comes after want(), so the panel shows the asker as it is after this question and not
        // before it.
        refreshSide();
    }

    // A pick or a date changes the form while its own control is still handling the event.
    void refreshLater() {
        // A refresh can replace the control whose handler is running, and that would delete it
        // under its own feet. The zero timer waits until the handler has returned, and the form as
        // context drops the call if the form is gone.
        QTimer::singleShot(0, this, [this] { refresh(); });
    }

    // Texts a type fills in, written back into their fields.
    void pushTexts() {
        for (auto [field, text] : {std::pair{rate_, &state_.rate}, std::pair{life_, &state_.life}}) {
            // Setting an equal text would still move the cursor, so only a real difference is
            // written.
            if (field->text() != *text) {
                // Keeps the field silent during setText(), so that writing the state into the
                // field cannot come back as an edit and start a refresh in the middle of a pick.
                const QSignalBlocker quiet(field);
                field->setText(*text);
            }
        }
    }

    void refreshTitle() {
        // The form holds the page weakly and can be refreshed without one; the title is then left
        // alone.
        if (!page_) return;
        // A new asset keeps the title the screen gave the page and changes only the line below it.
        if (!state_.editing()) {
            page_->setSubtitle(narrow_ ? say(u"The type fills in the rest", u"النوع يملأ الباقي")
                                      : say(u"The type fills in the account and the depreciation; change anything you need.",
                                            u"النوع يملأ الحساب والإهلاك؛ غيّر ما تحتاجه."));
            return;
        }
        const FixedAsset& asset = *state_.data().asset;
        page_->setTitle(say(u"Edit %1", u"تعديل %1").arg(qtext(asset.name)));
        // The parts are joined with dots, for example "FA-7 · paused · 3 charges posted". The
        // paused part is left out for any other status.
        QStringList parts{qtext(asset.number)};
        if (asset.status == "PAUSED") parts << say(u"paused", u"موقوف");
        parts << say(u"%1 charges posted", u"%1 أقساط مسجلة").arg(state_.postedCount());
        page_->setSubtitle(parts.join(QStringLiteral(" · ")));
    }

    void refreshSide() {
        side_->show(state_, *asker_);
        // Without a preview the hint keeps the words refresh() gave it, so there is no else
        // branch.
        if (const std::optional<AssetPreview>& preview = asker_->preview()) {
            numberHint_->setText(say(u"Suggested: %1", u"المقترح: %1").arg(qtext(preview->number)));
        }
    }

    Json previewBody() const {
        Json body = state_.createBody();
        // The preview does not wait for a name: a blank one is sent as a dash. save() takes its
        // body straight from the state, so the dash is not stored as the asset's name.
        if (trimmedText(state_.name).isEmpty()) body["name"] = "—";
        return body;
    }

    // Only remembers the file. It cannot be sent yet, because attaching needs the id the asset
    // gets when it is saved.
    QCoro::Task<void> chooseFile() {
        const QPointer<AssetForm> self(this);
        QCoro::Task<std::optional<expenses::PickedAttachment>> picking = expenses::pickAttachment(scope_.workspace().device().files);
        std::optional<expenses::PickedAttachment> picked = co_await std::move(picking);
        // Cancelling leaves an earlier choice in place.
        if (!self || !picked) co_return;
        if (picked->problem) {
            // A file that cannot be used also drops the one chosen before, so the form does not
            // show a problem and a waiting file at once.
            file_.reset();
            fileProblem_text_ = picked->problem;
        } else {
            file_ = std::move(*picked);
            fileProblem_text_.reset();
        }
        refresh();
    }

    // The save was sent but its reply was lost, so the asset may exist already. The form is
    // disarmed to keep a second press from storing it twice, and the user is taken to where the
    // result can be checked.
    void unconfirmed() {
        disarmed_ = true;
        refresh();
        const bool editing = state_.editing();
        const QString list = editing ? say(u"this asset", u"هذا الأصل") : say(u"the Fixed assets list", u"قائمة الأصول الثابتة");
        const std::string id = editing ? state_.data().asset->id : std::string();
        // A new asset has no known id yet, so its notice is left under an empty id and the list is
        // opened; an edit leaves it under the asset's own.
        leaveAssetNotice(id, unconfirmedText(list));
        links_.navigate(editing ? assetPagePath(id) : QStringLiteral("/accounting/fixed-assets"));
    }

    // A failure of the create or update call is not caught here. It leaves through the task to the
    // save button, which awaits it, and the form stays as it was for another try.
    QCoro::Task<void> save() {
        const QPointer<AssetForm> self(this);
        const CloudFixedAssetsApi api = fixedAssetsApiOf(scope_);
        const bool editing = state_.editing();
        // Body and file are copied before the first wait, so the rest of the save works from them
        // even if the form is closed meanwhile.
        const Json body = editing ? state_.patchBody() : state_.createBody();
        const std::optional<expenses::PickedAttachment> file = file_;
        QCoro::Task<FixedAsset> saving = editing ? api.update(state_.data().asset->id, body) : api.create(body);
        const FixedAsset saved = co_await std::move(saving);
        if (self) {
            // Set as soon as the asset is stored. While the file is still uploading, another press
            // would otherwise create a second asset.
            self->disarmed_ = true;
            self->refresh();
        }
        // Runs whether or not the form is still there: the asset was saved with a promise to
        // attach this file.
        if (file) {
            try {
                QCoro::Task<FixedAsset> attaching = api.attach(saved.id, file->bytes, file->contentType, file->name.toStdString());
                co_await std::move(attaching);
            } catch (const AccountingFailure& failure) {
                // A failed upload does not undo the saved asset. The notice is left under its id,
                // as this form is about to close, and the user can add the file again there.
                leaveAssetNotice(saved.id, say(u"The asset was saved; the file was not attached: %1 Add it again on the asset.",
                                               u"حُفظ الأصل؛ لم يُرفق الملف: %1 أضفه مرة أخرى على الأصل.")
                                               .arg(accountingFailureText(failure)));
            }
        }
        // Reached after a failed upload too, since the asset itself was saved.
        if (self) self->links_.navigate(assetPagePath(saved.id));
    }

    AccountingScope scope_;
    AccountingLinks links_;
    bool phone_;
    bool narrow_;
    // Weak, because the page belongs to the screen and not to the form.
    QPointer<AccountingPage> page_;
    AssetFormState state_;
    AssetPreviewAsker* asker_;
    std::optional<expenses::PickedAttachment> file_;
    std::optional<QString> fileProblem_text_;
    // Set after a save or a lost reply and not cleared again: from then on this form cannot save,
    // and leaving it is the way on.
    bool disarmed_ = false;
    bool moreOpen_ = false;
    QLineEdit* name_ = nullptr;
    QLineEdit* number_ = nullptr;
    QLineEdit* cost_ = nullptr;
    QLineEdit* serial_ = nullptr;
    QLineEdit* description_ = nullptr;
    QLineEdit* rate_ = nullptr;
    QLineEdit* life_ = nullptr;
    QLineEdit* scrap_ = nullptr;
    QWidget* rateView_ = nullptr;
    QWidget* lifeView_ = nullptr;
    QWidget* figure_ = nullptr;
    TextView* numberHint_ = nullptr;
    PickSlot* branch_ = nullptr;
    PickSlot* type_ = nullptr;
    PickSlot* paidFrom_ = nullptr;
    PickSlot* method_ = nullptr;
    PickSlot* setBy_ = nullptr;
    PickSlot* charges_ = nullptr;
    PickSlot* assetAccount_ = nullptr;
    PickSlot* expenseAccount_ = nullptr;
    PickSlot* accumulatedAccount_ = nullptr;
    Slot* purchaseDate_ = nullptr;
    Slot* startDate_ = nullptr;
    Slot* origin_ = nullptr;
    StatusChip* hint_ = nullptr;
    TextView* vatNote_ = nullptr;
    TextView* editRule_ = nullptr;
    TextView* fileName_ = nullptr;
    TextView* fileProblem_ = nullptr;
    TextView* missing_ = nullptr;
    SubmitButton* save_ = nullptr;
    TvButton* addFile_ = nullptr;
    TvButton* more_ = nullptr;
    QWidget* details_ = nullptr;
    AssetSidePanel* side_ = nullptr;
};

}  // namespace

// Loads first and builds the form once the data is there, inside a page that requires the "post"
// permission. The id, when given, makes it an edit.
AssetFormScreen::AssetFormScreen(const AccountingScope& scope, const AccountingLinks& links, std::optional<std::string> assetId,
                                 QWidget* parent)
    : QWidget(parent) {
    const CloudFixedAssetsApi api = fixedAssetsApiOf(scope);
    const QPointer<AssetFormScreen> self(this);
    // The form names the page once the asset is read.
    auto shownPage = std::make_shared<QPointer<AccountingPage>>();
    // The body must be made before the page that contains it, yet the form needs that page for its
    // titles. The shared pointer closes the circle: it is empty now, gets the page below, and is
    // read when the form is built.
    auto* body = accounting::loaded<AssetFormData>(
        [api, assetId]() { return readFormData(api, assetId); },
        [scope, links, self, shownPage](const AssetFormData& data, accounting::LoadedBody::Reload) -> QWidget* {
            // Measured when the data arrives and then fixed for this form; resizing the window
            // later does not switch it between the two layouts.
            const bool narrow = phoneLayout(self.data());
            // The short phone form is for new assets only. An edit on a narrow window gets the
            // full form in a single column.
            return new AssetForm(scope, links, data, narrow && !data.asset, narrow, *shownPage);
        });
    // The title is for a new asset; the form replaces it with the asset's name when editing.
    auto* page = new AccountingPage(scope, {.title = say(u"Add asset", u"إضافة أصل"),
                                            .permissions = {"post"},
                                            .titleKey = QStringLiteral("asset-form-title"),
                                            .children = {body}});
    *shownPage = page;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

}  // namespace tovera
