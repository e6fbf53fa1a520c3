/*
 * Builds the payment methods page: it reads the methods and the banks, shows them as a table or as
 * phone cards, and opens a change dialog on a tap. A tap travels as an index into the lists of
 * that reading, which the closures hold as their own copy. The dialog keeps one shared state that
 * its fields write to, and each edit runs the same check to decide whether Save is enabled. A
 * finished save closes the dialog and starts the reading again, and the new lists go to show() of
 * the same body. An account without the section gets a notice and no reading is started.
 */
#include "features/accounting/settings/payment_methods_tab.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>

#include "features/accounting/common/accounting_session.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/settings/payment_method_form.h"
#include "features/accounting/settings/settings_api.h"
#include "features/accounting/settings/settings_loaded.h"
#include "features/accounting/settings/settings_page.h"
#include "features/accounting/settings/settings_parts.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera::settings {
namespace {

// Picks one of the two texts at the time of the call. The word helpers below are functions and not
// constants for that reason: a stored string would keep the language it was first made in.
QString say(const char16_t* english, const char16_t* arabic) {
    return ToveraLanguage::tr(QString::fromUtf16(english), QString::fromUtf16(arabic));
}
QString text(const std::string& value) { return QString::fromStdString(value); }
// Stands for "no value" in the table, and phoneDetail compares with it to leave a part out. The
// helpers that return it and that comparison have to keep using the same text.
QString dash() { return QStringLiteral("—"); }
QString cashWords() { return say(u"Cash", u"نقدي"); }
QString drawerWords() { return say(u"the selling branch's drawer", u"درج الفرع البائع"); }
QString bankWords() { return say(u"A bank", u"بنك"); }
QString statementWords() { return say(u"Bank statement", u"كشف البنك"); }
QString byHandWords() { return say(u"By hand", u"يدويًا"); }
QString arrivesInWords() { return say(u"Money arrives in", u"تصل الأموال إلى"); }
QString clearsWords() { return say(u"How money clears", u"طريقة تسوية الأموال"); }
QString feePercentWords() { return say(u"Usual fee %", u"العمولة المعتادة %"); }
QString feeFixedWords() { return say(u"Fixed fee", u"عمولة ثابتة"); }

// A bank account without a name still reads as "A bank", so the reader can tell it from a method
// that arrives nowhere. A value other than the two codes shows the dash.
QString arrivesIn(const PaymentMethodRow& method) {
    if (method.arrivesIn == "CASH") return cashWords();
    if (method.arrivesIn == "BANK") return method.arrivesInMoneyAccountName ? text(*method.arrivesInMoneyAccountName) : bankWords();
    return dash();
}
QString clearsIn(const PaymentMethodRow& method) {
    if (method.clears == "BANK_STATEMENT") return statementWords();
    if (method.clears == "BY_HAND") return byHandWords();
    return dash();
}
// The percent is shown exactly as the text received, without rounding: "2.50" reads "2.50%".
QString usualFee(const PaymentMethodRow& method) { return method.feePercent ? text(*method.feePercent) + u'%' : dash(); }
// Zero days is a value and not a gap: 0 reads "0 bank days", and only an unset count gives the
// dash.
QString arrivesAfter(const PaymentMethodRow& method) {
    return method.arrivesAfterBankDays ? bankDays(*method.arrivesAfterBankDays) : dash();
}

TextView* walletNote() {
    return noteText(say(u"Wallets have no statement: clear them by hand in Sales and money",
                        u"المحافظ ليس لها كشف: سوِّها يدويًا من المبيعات والأموال"),
                    QStringLiteral("pm-wallet-note"), QFont::DemiBold);
}

QWidget* cashCell() {
    return column({new TextView(cashWords(), {.size = 14, .weight = QFont::DemiBold}),
                   new TextView(drawerWords(), {.size = 12, .color = &ToveraColors::mutedText})},
                  2);
}

// One line for a phone card, with the unset parts left out so that no dash stands between the
// dots. A method by hand with a 1.5 fee, an unnamed bank and no days reads "A bank · By hand ·
// 1.5%". With nothing set the line is empty. The fixed fee is not part of it; it shows in the
// table and in the dialog.
QString phoneDetail(const PaymentMethodRow& method) {
    if (method.givesChange) return say(u"arrives in Cash · the selling branch's drawer", u"تصل نقدًا · درج الفرع البائع");
    QStringList parts;
    for (const QString& part : {arrivesIn(method), clearsIn(method), usualFee(method), arrivesAfter(method)}) {
        if (part != dash()) parts.push_back(part);
    }
    return parts.join(QStringLiteral(" · "));
}

// The change dialog of one method; a done save closes it and reads the lists again.
QDialog* methodDialog(QWidget* over, const AccountingScope& scope, const PaymentMethodRow& method,
                      const std::vector<BankChoice>& banks, std::function<void()> reload) {
    // The parent is the window and not the widget tapped, so the dialog stays open when the tab
    // replaces its content under it.
    auto* dialog = new QDialog(over->window());
    dialog->setObjectName(QStringLiteral("pm-dialog"));
    // The dialog deletes itself once closed, so callers only open it and keep no pointer. Code
    // that may run later has to hold it through a QPointer, as the save below does.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setWindowTitle(text(method.name));
    auto* cancel = new TvButton(actionStyle(TvButtonKind::ghost),
                                method.givesChange ? say(u"Close", u"إغلاق") : cancelWords());
    cancel->setObjectName(QStringLiteral("pm-cancel"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    std::vector<QWidget*> parts{subheading(text(method.name))};
    // A method that gives change is cash: it gets an explanation and a Close button, with no
    // state, no fields and no save.
    if (method.givesChange) {
        parts.push_back(noteText(say(u"Cash goes to the selling branch's drawer. It has no fee and no bank days.",
                                     u"النقد يذهب إلى درج الفرع البائع. ليس له عمولة ولا أيام بنكية."),
                                 QStringLiteral("pm-cash-note")));
        parts.push_back(row({cancel}, 8, Qt::AlignTop));
    } else {
        // What the fields have written so far, and the widgets that refresh shows, hides or
        // enables. The widget pointers own nothing; the widgets belong to the dialog's layout.
        struct State {
            MethodChoice choice;
            QWidget* bankField = nullptr;
            QWidget* daysField = nullptr;
            TextView* why = nullptr;
            SubmitButton* save = nullptr;
        };
        // Shared by the closures of all the fields and of the save button, so it lives as long as
        // the last of them. It holds plain pointers back to the widgets, which keeps the two from
        // owning each other.
        auto state = std::make_shared<State>();
        state->choice = MethodChoice::of(method);
        // Run after each edit: brings the visible fields, the reason line and the Save button in
        // step with the choice.
        const auto refresh = [state] {
            // The save button is the last of the four widgets to be set, so a null here means the
            // dialog is still being built and the others may be null too. Keep that order when
            // adding a widget that refresh uses.
            if (state->save == nullptr) return;
            // The bank and the days fields matter only when money arrives in a bank. An unset
            // arrival compares unequal to "BANK" and hides them like cash does.
            const bool bank = state->choice.arrives == "BANK";
            state->bankField->setVisible(bank);
            state->daysField->setVisible(bank);
            // Save and the reason line depend on the same answer, so a disabled button comes with
            // its reason.
            const std::optional<QString> reason = whyNotSaved(state->choice);
            state->save->button()->setEnabled(!reason);
            state->why->setVisible(reason.has_value());
            state->why->setText(reason.value_or(QString()));
        };
        PickField<std::string>::Choices bankChoices;
        for (const BankChoice& bank : banks) bankChoices.emplace_back(bank.id, text(bank.name));
        auto* bankPick = new PickField<std::string>(
            state->choice.bank, std::move(bankChoices),
            [state, refresh](const std::string& id) {
                state->choice.bank = id;
                refresh();
            },
            QStringLiteral("pm-bank"));
        std::vector<QWidget*> bankParts{plainField(say(u"Bank account", u"الحساب البنكي"), bankPick)};
        // With no bank to offer, the pick would be an empty list, so a line under it tells where
        // to add one.
        if (banks.empty()) {
            bankParts.push_back(basisLine(say(u"No bank account yet: add one in Banks and cash.",
                                              u"لا يوجد حساب بنكي بعد: أضف واحدًا من البنوك والنقدية.")));
        }
        state->bankField = column(bankParts, 6);
        using Arrival = std::optional<std::string>;
        // None is a choice of its own here, carried as an empty optional. That is why the row
        // works on optional strings and not on plain ones.
        const std::vector<ValueChoice<Arrival>> arrivals{
            {std::nullopt, QStringLiteral("none"), {QStringLiteral("— None"), QStringLiteral("— لا شيء")}},
            {std::string("CASH"), QStringLiteral("cash"), {QStringLiteral("Cash"), QStringLiteral("نقدي")}},
            {std::string("BANK"), QStringLiteral("bank"), {QStringLiteral("A bank"), QStringLiteral("بنك")}}};
        auto* arrives = new ChoiceRow<Arrival>(
            QStringLiteral("pm-arrives"), arrivals, state->choice.arrives,
            [state, refresh, banks, bankPick](const Arrival& value) {
                // The arrival is stored before the bank is settled, and refresh comes last so that
                // it checks the pair together.
                state->choice.arrives = value;
                // Leaving the bank drops the account picked earlier, so a bank id never stays
                // beside Cash or none. Coming back picks the account by itself if there is exactly
                // one; with two or more it stays empty until the user picks.
                if (value != "BANK") state->choice.bank.reset();
                else if (!state->choice.bank && banks.size() == 1) state->choice.bank = banks.front().id;
                // The bank changed in the state and not through the field, so the field has to be
                // told, or it would go on showing the old account.
                bankPick->setValue(state->choice.bank);
                refresh();
            });
        // No entry for none in this row: a method whose clearing is unset starts with a value that
        // matches neither choice.
        const std::vector<ValueChoice<Arrival>> clearings{
            {std::string("BANK_STATEMENT"), QStringLiteral("statement"),
             {QStringLiteral("Bank statement"), QStringLiteral("كشف البنك")}},
            {std::string("BY_HAND"), QStringLiteral("hand"), {QStringLiteral("By hand"), QStringLiteral("يدويًا")}}};
        auto* clears = new ChoiceRow<Arrival>(QStringLiteral("pm-clears"), clearings, state->choice.clears,
                                              [state, refresh](const Arrival& value) {
                                                  state->choice.clears = value;
                                                  refresh();
                                              });
        // Makes the change handler of one text field from a pointer to its member, so the three
        // fields share one path. The text is stored as typed, and unfinished input is left to
        // whyNotSaved to judge.
        const auto typed = [state, refresh](QString MethodChoice::*field) {
            return [state, refresh, field](const QString& value) {
                state->choice.*field = value;
                refresh();
            };
        };
        SettingsField percent = settingsField(feePercentWords(), state->choice.feePercent,
                                              {.key = QStringLiteral("pm-fee-percent"), .suffix = QStringLiteral("%"),
                                               .leftToRight = true, .onChanged = typed(&MethodChoice::feePercent)});
        // Only a hint to on-screen keyboards; it does not stop other text from being typed or
        // pasted.
        percent.edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        SettingsField fixed = settingsField(feeFixedWords(), state->choice.feeFixed,
                                            {.key = QStringLiteral("pm-fee-fixed"), .leftToRight = true,
                                             .onChanged = typed(&MethodChoice::feeFixed)});
        SettingsField days = settingsField(say(u"Arrives after (bank days)", u"تصل بعد (أيام بنكية)"), state->choice.days,
                                           {.key = QStringLiteral("pm-days"), .leftToRight = true,
                                            .onChanged = typed(&MethodChoice::days)});
        state->daysField = days.view;
        state->why = errorLine({}, QStringLiteral("pm-why"));
        // The save runs on after the press and the dialog may have been closed and deleted by
        // then. This pointer turns null in that case.
        QPointer<QDialog> shown(dialog);
        const CloudSettingsApi api = settingsApiOf(scope);
        // Built after the fields, since its being set is what lets refresh work.
        state->save = new SubmitButton({.label = say(u"Save", u"حفظ"),
                                        .action = [api, method, state]() {
                                            // The changes are made from the state when the action
                                            // runs, so they hold the latest edits and not the
                                            // values the dialog opened with. The method is the row
                                            // as it was read.
                                            return api.changePaymentMethod(method, methodChanges(state->choice));
                                        },
                                        .list = say(u"the payment methods", u"طرق الدفع"),
                                        .onUnconfirmed = reload,
                                        .onDone =
                                            [shown, reload] {
                                                // Closing is skipped if the dialog is gone, but the
                                                // lists are read again either way because the change
                                                // was made.
                                                if (shown) shown->accept();
                                                reload();
                                            },
                                        .key = QStringLiteral("pm-save")});
        // The width is looked at once, when the dialog is built: the three number fields stand in
        // a column on a phone and side by side elsewhere.
        parts.insert(parts.end(),
                     {subheading(arrivesInWords()), arrives, state->bankField, subheading(clearsWords()), clears,
                      basisLine(say(u"Bank statement: cards and InstaPay clear when their bank line is matched. By hand: "
                                    u"wallets have no statement, so you clear them in Sales and money.",
                                    u"كشف البنك: البطاقات وإنستاباي تُسوّى عند مطابقة سطرها البنكي. يدويًا: المحافظ ليس "
                                    u"لها كشف، فتُسوّى من المبيعات والأموال.")),
                      isPhone(over) ? column({percent.view, fixed.view, days.view}, 12)
                                    : row({percent.view, fixed.view, days.view}, 12, Qt::AlignTop), state->why,
                      row({cancel, state->save}, 8, Qt::AlignTop)});
        // The first full check, now that all the widgets exist. Without it a cash or unset method
        // would open with the bank and days fields showing and Save not yet judged.
        refresh();
    }
    auto* content = column(parts, 14);
    scrollingDialog(dialog, content, 640);
    return dialog;
}

// One row per method, six cells each, in the order of the headings below. Both kinds of row have
// to fill all six.
QWidget* methodsTable(const AccountingScope& scope, const MethodLists& lists, const std::function<void(std::size_t)>& open) {
    std::vector<TvTableRow> rows;
    for (std::size_t at = 0; at < lists.methods.size(); ++at) {
        const PaymentMethodRow& method = lists.methods[at];
        // A text cell; `end` sets it to the trailing edge, for the columns whose headings are
        // marked true.
        const auto plain = [](const QString& value, bool end = false) {
            auto* cell = isolatedText(value, {.size = 14});
            if (end) cell->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
            return cell;
        };
        std::vector<QWidget*> cells{plain(text(method.name))};
        // Cash names the drawer and shows dashes for clearing, fees and days, whatever the row
        // itself holds in them.
        if (method.givesChange) {
            cells.insert(cells.end(), {cashCell(), plain(dash()), plain(dash(), true), plain(dash(), true), plain(dash(), true)});
        } else {
            // The percent stays plain text while the fixed fee is an amount, so it is formatted as
            // money of the workspace.
            const QString fixed =
                method.feeFixed ? accounting::money(scope, text(*method.feeFixed)) : dash();
            cells.insert(cells.end(), {plain(arrivesIn(method)), plain(clearsIn(method)), plain(usualFee(method), true),
                                       plain(fixed, true), plain(arrivesAfter(method), true)});
        }
        // The position serves as the row's key and as the index given to open, so it has to count
        // over lists.methods unfiltered.
        rows.push_back({QStringLiteral("pm-row-%1").arg(at), std::move(cells), false, [open, at] { open(at); }});
    }
    auto* table = new TvTable({{say(u"Method", u"الطريقة"), 22},
                               {arrivesInWords(), 20},
                               {clearsWords(), 19},
                               {feePercentWords(), 13, true},
                               {feeFixedWords(), 13, true},
                               {say(u"Arrives after", u"تصل بعد"), 15, true}},
                              std::move(rows));
    return tablePanel(say(u"Payment methods from Pharmacy configuration", u"طرق الدفع من إعدادات الصيدلية"),
                      say(u"Money arrives in: a bank account, Cash (the selling branch's drawer) or — for none. The IBAN "
                          u"is kept on the bank account.",
                          u"تصل الأموال إلى: حساب بنكي، أو نقدًا (درج الفرع البائع) أو — لا شيء. رقم الآيبان محفوظ على "
                          u"الحساب البنكي."),
                      nullptr, table, {walletNote()});
}

// The phone form of the table, with the same "pm-row-" names and the same positions, so both open
// the same method. The wallet note ends the list even when there are no methods.
QWidget* methodCards(const MethodLists& lists, const std::function<void(std::size_t)>& open) {
    std::vector<QWidget*> cards;
    for (std::size_t at = 0; at < lists.methods.size(); ++at) {
        auto* card = new ListItemCard(text(lists.methods[at].name), phoneDetail(lists.methods[at]));
        card->setObjectName(QStringLiteral("pm-row-%1").arg(at));
        card->setOnTap([open, at] { open(at); });
        cards.push_back(card);
    }
    cards.push_back(walletNote());
    return column(cards, 10);
}

}  // namespace

MethodsBody::MethodsBody(const AccountingScope& scope, std::function<void()> reload, QWidget* parent)
    : QWidget(parent), scope_(scope), reload_(std::move(reload)), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
}

// Puts a new reading in place of the one shown. The constructor shows nothing, so this has to be
// called once after it.
void MethodsBody::show(const MethodLists& lists) {
    QPointer<MethodsBody> self(this);
    // Holds its own copy of the lists, so an index from a row drawn for this reading cannot meet a
    // later list. The guard makes a tap do nothing once the body is gone.
    const auto open = [self, lists](std::size_t at) {
        if (self) methodDialog(self, self->scope_, lists.methods[at], lists.banks, self->reload_)->open();
    };
    // A copy for the builder below, which then does not need to reach through the body for its
    // scope.
    const AccountingScope scope = scope_;
    replaceHeld(layout_, held_, new PhoneSwitch([scope, lists, open](bool phone) -> QWidget* {
                    return phone ? methodCards(lists, open) : methodsTable(scope, lists, open);
                }));
}

QWidget* paymentMethodsTab(const AccountingScope& scope, const AccountingLinks& links) {
    QWidget* body = nullptr;
    // Decided once, when the tab is built. Without the section the notice is the whole body and
    // neither list is asked for.
    if (!scope.workspace().session().opens("payment_methods")) {
        auto* notice = new NoticeBanner(
            TvTone::info,
            say(u"Changing payment methods needs the Payment methods section", u"تغيير طرق الدفع يحتاج إلى قسم طرق الدفع"),
            say(u"Ask the owner to open Payment methods for your user account. Where each method's money arrives and how "
                u"it clears are set there.",
                u"اطلب من المالك فتح قسم طرق الدفع لحساب المستخدم الخاص بك. مكان وصول أموال كل طريقة وطريقة تسويتها "
                u"يُضبطان هناك."));
        notice->setObjectName(QStringLiteral("pm-read-only"));
        body = notice;
    } else {
        // Three steps: read both lists, build the body from the first reading, and hand later
        // readings to the body already there.
        body = loaded<MethodLists>(
            [scope]() -> QCoro::Task<MethodLists> {
                // The api is a local of the coroutine, and the captured scope is not touched after
                // the first wait.
                const CloudSettingsApi api = settingsApiOf(scope);
                QCoro::Task<std::vector<PaymentMethodRow>> reading = api.paymentMethods();
                // The banks are asked for only after the methods have arrived, so a failure here
                // means the second request is not sent.
                std::vector<PaymentMethodRow> methods = co_await std::move(reading);
                QCoro::Task<std::vector<BankChoice>> banksReading = api.banks();
                std::vector<BankChoice> banks = co_await std::move(banksReading);
                co_return MethodLists{std::move(methods), std::move(banks)};
            },
            [scope](const MethodLists& lists, Loaded::Reload reload) -> QWidget* {
                auto* methods = new MethodsBody(scope, [reload] { static_cast<void>(reload()); });
                methods->show(lists);
                return methods;
            },
            [](QWidget* content, const MethodLists& lists) { static_cast<MethodsBody*>(content)->show(lists); });
    }
    return settingsPage(scope, links, SettingsTab::paymentMethods, body);
}

}  // namespace tovera::settings
