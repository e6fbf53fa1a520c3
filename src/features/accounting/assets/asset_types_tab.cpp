/*
 * Shows the list of asset types and lets a user add or archive one. The tab reads the types and
 * the chart of accounts, and hands them to one body widget that draws a table or, on a phone,
 * cards. A dialog sends its own request and reports either a saved change or a lost reply; the
 * body then sets or clears its notice and asks for a new reading instead of patching the list. The
 * body outlives each reading, which is why a notice is still there when the new list is drawn. The
 * add dialog keeps its input in a draft, from which both the save button's state and the request
 * body are worked out.
 */
#include "features/accounting/assets/asset_types_tab.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>

#include "features/accounting/assets/fixed_assets_api.h"
#include "features/accounting/assets/fixed_assets_parts.h"
#include "features/accounting/banks/banks_parts.h"
#include "features/accounting/common/accounting_errors.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/scoped_dialog.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/settings/settings_loaded.h"
#include "features/accounting/settings/settings_page.h"
#include "features/accounting/settings/settings_parts.h"
#include "protocol/accounting/fixed_assets.h"
#include "protocol/accounting/ledger.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera::assets {
namespace {

using settings::isPhone;
using settings::trimmed;

QString say(const QString& english, const QString& arabic) { return ToveraLanguage::tr(english, arabic); }
QString text(const std::string& value) { return QString::fromStdString(value); }
QString listWords() { return say(QStringLiteral("the asset types"), QStringLiteral("أنواع الأصول")); }
QString archiveWords() { return say(QStringLiteral("Archive"), QStringLiteral("أرشفة")); }
QString archivedWords() { return say(QStringLiteral("Archived"), QStringLiteral("مؤرشف")); }
QString addTypeWords() { return say(QStringLiteral("Add type"), QStringLiteral("إضافة نوع")); }
QString hintNote() {
    return say(QStringLiteral("Recommended for Egypt: Income Tax Law 91/2005, Article 25. A hint only: each pharmacy chooses "
                              "its own method, rate or life."),
               QStringLiteral("مقترح لمصر: قانون الضريبة على الدخل 91 لسنة 2005، المادة 25. اقتراح فقط: كل صيدلية تختار "
                              "طريقتها ونسبتها أو عمر الأصل."));
}

// The types and the chart travel together, because a type's account is worded by looking its code
// up in the chart.
struct TypeLists {
    std::vector<AssetType> types;
    std::vector<AccountNode> chart;
};

// The type a dialog's request answers is not shown: the list is read again.
QCoro::Task<void> answered(QCoro::Task<AssetType> request) { co_await std::move(request); }

// How a dialog that sent its request ended.
enum class Sent { saved, lostReply };

QString typeLabel(const AssetType& type) { return text(type.label(ToveraLanguage::isArabic())); }
QString typeMethodLine(const AssetType& type) {
    return methodLine(type.charges, type.lifeMonths, type.method, type.ratePercent, type.setBy);
}
QString typeAccount(const TypeLists& lists, const AssetType& type) {
    return accountText(lists.chart, type.assetAccount.code, type.assetAccount.name);
}

// Fixes the outcome in advance, so that a callback taking no argument can close the dialog with
// it. The close function is copied and so may outlive the caller's.
std::function<void()> sentBy(const std::function<void(Sent)>& close, Sent how) {
    return [close, how] { close(how); };
}

// Both a finished request and one whose reply was lost close the dialog, each with its own
// outcome. No other result is tied to close here.
SubmitButton* sendButton(const QString& label, SubmitButton::Action action, const std::function<void(Sent)>& close,
                         const QString& key, TvButtonKind kind = TvButtonKind::primary) {
    return new SubmitButton({.label = label,
                             .action = std::move(action),
                             .list = listWords(),
                             .onUnconfirmed = sentBy(close, Sent::lostReply),
                             .onDone = sentBy(close, Sent::saved),
                             .kind = kind,
                             .key = key});
}

// Leaves through reject and not through close, so no Sent value is reported and the body leaves
// its list alone.
TvButton* cancelButton(QDialog* dialog, const QString& key) {
    auto* cancel = new TvButton(actionStyle(TvButtonKind::ghost), cancelWords());
    cancel->setObjectName(key);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return cancel;
}

// The dialog is created without a parent and handed to the caller. The widget it opens over is
// used only to choose between the phone and the wide layout.
QDialog* addTypeDialog(QWidget* over, const AccountingScope& scope, const TypeLists& lists, std::function<void(Sent)> close) {
    auto* dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("asset-type-dialog"));
    const QString title = say(QStringLiteral("Add asset type"), QStringLiteral("إضافة نوع أصل"));
    dialog->setWindowTitle(title);
    // Shared by the handlers below, which run long after this function has returned. The widget
    // pointers are plain ones, since the Qt parents own those widgets; the handlers must share the
    // draft, not copy it, to see each other's edits.
    struct State {
        TypeDraft draft;
        SubmitButton* save = nullptr;
        QVBoxLayout* depreciation = nullptr;
        QWidget* held = nullptr;
        QVBoxLayout* hint = nullptr;
        QWidget* hintHeld = nullptr;
    };
    auto state = std::make_shared<State>();
    const CloudFixedAssetsApi api = fixedAssetsApiOf(scope);
    // The body is built when the button is pressed, so it holds the draft as it is then and not as
    // it was when the dialog opened.
    state->save = sendButton(addTypeWords(), [api, state] { return answered(api.createType(typeBody(state->draft))); }, close, QStringLiteral("type-save"));
    std::vector<const AccountNode*> accounts;
    // Only leaf accounts that count as asset accounts are offered. These are pointers and not
    // copies, and the account picker reads them later, so the chart behind them must live as long
    // as the dialog.
    for (const AccountNode* node : leafAccounts(lists.chart)) {
        if (isAssetAccount(*node)) accounts.push_back(node);
    }
    const bool phone = isPhone(over);
    const auto pair = [phone](QWidget* first, QWidget* second) -> QWidget* {
        if (phone) return column({first, second}, 12);
        // Two halves of one width, however narrow a choice box asks to be.
        QWidget* halves = row({first, second}, 12, Qt::AlignTop);
        // Relies on row giving its widget a box layout; equal stretch factors then share the width
        // evenly.
        auto* layout = static_cast<QBoxLayout*>(halves->layout());
        layout->setStretch(0, 1);
        layout->setStretch(1, 1);
        return halves;
    };
    // Run after each edit that can change whether the draft is complete, so the save button
    // follows typeReady.
    const auto refresh = [state] { state->save->button()->setEnabled(typeReady(state->draft)); };
    // Makes the change handler for one text of the draft: typed(&TypeDraft::rate) gives a function
    // that stores the new text in draft.rate and then refreshes the save button.
    const auto typed = [state, refresh](QString TypeDraft::*field) {
        return [state, refresh, field](const QString& value) {
            state->draft.*field = value;
            refresh();
        };
    };
    // The set-by choices and the rate or life field follow the method.
    std::shared_ptr<std::function<void()>> showDepreciation = std::make_shared<std::function<void()>>();
    *showDepreciation = [state, typed, pair, weak = std::weak_ptr(showDepreciation)] {
        TypeDraft& draft = state->draft;
        const bool none = draft.method == "NONE";
        // Stays empty for the method NONE, so the set-by pick then has no handler that could
        // change the draft.
        std::function<void(const std::string&)> pickSetBy;
        if (!none) {
            pickSetBy = [state, weak](const std::string& setBy) {
                state->draft.setBy = setBy;
                // The field that told the choice is among those made again: not while it speaks.
                QMetaObject::invokeMethod(
                    state->save, [weak] {
                        // The save button is the context of the queued call, so Qt drops the call
                        // if the button is destroyed first. The lock covers the case that the
                        // function itself is gone.
                        if (auto again = weak.lock()) (*again)();
                    },
                    Qt::QueuedConnection);
            };
        }
        // The last argument tells which codes may be chosen: with DECLINING only RATE passes, with
        // the other methods every code does.
        auto* setBy = wordsPick(setByWords(), std::optional(draft.setBy), pickSetBy, QStringLiteral("type-set-by"),
                                [&draft](const std::string& code) { return draft.method != "DECLINING" || code == "RATE"; });
        // Rate and life are kept as separate texts in the draft. If 25 is typed as a rate and the
        // choice is moved to life and back, the rebuilt field shows 25 again.
        const bool rate = draft.setBy == "RATE";
        settings::SettingsField amount = settings::settingsField(
            rate ? say(QStringLiteral("Rate (% a year)"), QStringLiteral("النسبة (% سنوياً)"))
                 : say(QStringLiteral("Effective life (months)"), QStringLiteral("العمر الإنتاجي (أشهر)")),
            rate ? draft.rate : draft.life,
            {.key = rate ? QStringLiteral("type-rate") : QStringLiteral("type-life"),
             .enabled = !none,
             .leftToRight = true,
             .onChanged = typed(rate ? &TypeDraft::rate : &TypeDraft::life)});
        replaceHeld(state->depreciation, state->held,
                    pair(settings::plainField(say(QStringLiteral("Set by"), QStringLiteral("يُحدد بـ")), setBy), amount.view));
        // A different field may be required now, so the button is judged again even though no text
        // was typed.
        state->save->button()->setEnabled(typeReady(draft));
    };
    // This handler holds the shared pointer that keeps showDepreciation alive after the dialog is
    // built. The function holds only a weak pointer to itself, because a strong one would form a
    // cycle and never be freed.
    auto* method = wordsPick(depreciationMethodWords(), std::optional(state->draft.method),
                             std::function<void(const std::string&)>([state, showDepreciation](const std::string& chosen) {
                                 state->draft.method = chosen;
                                 // Has to come before the redraw: a draft still set by LIFE would
                                 // otherwise keep a choice that the pick does not allow for this
                                 // method. The redraw can be called directly here, as the method
                                 // pick is not among the widgets it replaces.
                                 if (chosen == "DECLINING") state->draft.setBy = "RATE";
                                 (*showDepreciation)();
                             }),
                             QStringLiteral("type-method"));
    PickField<std::string>::Choices accountChoices;
    for (const AccountNode* node : accounts) accountChoices.emplace_back(node->id, accountLabel(*node));
    auto* account = new PickField<std::string>(
        std::nullopt, std::move(accountChoices),
        [state, refresh, accounts, types = lists.types](const std::string& id) {
            state->draft.assetAccountId = id;
            // The search finds a match because the choices were made from this same list, which is
            // why the result is used without comparing it to the end.
            const auto chosen = std::ranges::find(accounts, id, [](const AccountNode* node) { return node->id; });
            // Hints are matched by the first four characters of the account code: 121001 and
            // 121005 both give 1210, so a hint on a type of the first account is offered for the
            // second. A shorter code is compared whole. The first matching type in list order
            // wins, archived or not.
            const std::string code = (*chosen)->code.substr(0, 4);
            const auto hinted = std::ranges::find_if(types, [&](const AssetType& type) {
                return type.hint && type.assetAccount.code.substr(0, 4) == code;
            });
            // Stays null when no type matches, so that the hint of an earlier choice does not
            // remain on screen.
            QWidget* hint = nullptr;
            if (hinted != types.end()) {
                auto* chip = new StatusChip(serverText(text(*hinted->hint)), TvTone::info, true);
                chip->setObjectName(QStringLiteral("type-hint"));
                hint = chip;
            }
            replaceHeld(state->hint, state->hintHeld, hint, Qt::AlignLeading);
            refresh();
        },
        QStringLiteral("type-account"));
    settings::SettingsField name = settings::settingsField(say(QStringLiteral("Name in English"), QStringLiteral("الاسم بالإنجليزية")),
                                                           {}, {.key = QStringLiteral("type-name"), .onChanged = typed(&TypeDraft::name)});
    settings::SettingsField nameAr = settings::settingsField(say(QStringLiteral("Name in Arabic"), QStringLiteral("الاسم بالعربية")),
                                                             {}, {.key = QStringLiteral("type-name-ar"), .onChanged = typed(&TypeDraft::nameAr)});
    nameAr.edit->setLayoutDirection(Qt::RightToLeft);
    // Needs no refresh after a change, since typeReady does not look at the charges.
    auto* charges = wordsPick(chargesWords(), std::optional(state->draft.charges),
                              std::function<void(const std::string&)>([state](const std::string& chosen) { state->draft.charges = chosen; }),
                              QStringLiteral("type-charges"));
    auto* depreciation = new QWidget;
    // This holder and the save button must both be set before showDepreciation is first called
    // below, because it uses them without a check.
    state->depreciation = new QVBoxLayout(depreciation);
    state->depreciation->setContentsMargins(0, 0, 0, 0);
    auto* hint = new QWidget;
    state->hint = new QVBoxLayout(hint);
    state->hint->setContentsMargins(0, 0, 0, 0);
    (*showDepreciation)();
    auto* content = column(
        {new TextView(title, {.size = 20, .weight = QFont::DemiBold}),
         noteText(say(QStringLiteral("Defaults for new assets of this type"), QStringLiteral("القيم الافتراضية للأصول الجديدة من هذا النوع"))),
         pair(name.view, nameAr.view),
         pair(settings::plainField(say(QStringLiteral("Asset account"), QStringLiteral("حساب الأصل")), account),
              settings::plainField(say(QStringLiteral("Method"), QStringLiteral("الطريقة")), method)),
         depreciation, settings::plainField(say(QStringLiteral("Charges"), QStringLiteral("الأقساط")), charges), hint,
         row({cancelButton(dialog, QStringLiteral("type-cancel")), state->save}, 8, Qt::AlignTop)},
        14);
    settings::scrollingDialog(dialog, content, 640);
    return dialog;
}

// Asks before archiving and names the type in the title. The reference to the type is needed only
// while the dialog is built.
QDialog* archiveDialog(const AccountingScope& scope, const AssetType& type, std::function<void(Sent)> close) {
    auto* dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("asset-type-archive-dialog"));
    const QString title = say(QStringLiteral("Archive %1?"), QStringLiteral("أرشفة %1؟")).arg(typeLabel(type));
    dialog->setWindowTitle(title);
    const CloudFixedAssetsApi api = fixedAssetsApiOf(scope);
    std::vector<QWidget*> parts{new TextView(title, {.size = 20, .weight = QFont::DemiBold})};
    if (type.assetCountBasis) parts.push_back(noteText(serverText(text(*type.assetCountBasis))));
    parts.push_back(new TextView(say(QStringLiteral("It no longer shows when you add an asset. Assets that use a type keep it."),
                                     QStringLiteral("لن يظهر عند إضافة أصل. الأصول التي تستخدم نوعًا تحتفظ به.")),
                                 {.size = 14}));
    // The id is copied into the action, so the request does not depend on the type still existing
    // when the button is pressed.
    auto* archive = sendButton(
        archiveWords(), [api, id = type.id] { return answered(api.archiveType(id)); }, close,
        QStringLiteral("asset-type-archive-confirm"), TvButtonKind::delete_);
    parts.push_back(row({cancelButton(dialog, QStringLiteral("asset-type-archive-cancel")), archive}, 8, Qt::AlignTop));
    settings::scrollingDialog(dialog, column(parts, 14), 520);
    return dialog;
}

// Builds the wide layout. The add button is made by the caller and placed in the panel's head;
// archive is called with a copy of the row's type, so a later reading cannot change what is
// archived.
QWidget* typesTable(const TypeLists& lists, bool canSetUp, QWidget* add, const std::function<void(const AssetType&)>& archive) {
    std::vector<TvTableRow> rows;
    for (const AssetType& type : lists.types) {
        QWidget* hint = type.hint ? static_cast<QWidget*>(new TextView(serverText(text(*type.hint)), {.size = 13}))
                                  : new TextView(say(QStringLiteral("No hint for this account"), QStringLiteral("لا يوجد اقتراح لهذا الحساب")),
                                                 {.size = 13, .color = &ToveraColors::mutedText});
        // Remains null for an archived type, whose row then has a chip by the name and no action.
        QWidget* end = nullptr;
        QWidget* label = new TextView(typeLabel(type), {.size = 14, .weight = QFont::DemiBold});
        if (type.archived) {
            // Beside the name: the narrow end column cuts the chip in two.
            label = column({label, new StatusChip(archivedWords(), TvTone::neutral)}, 4);
        } else {
            // A text button: the narrow end column has no room for a padded one.
            TvButton* button = banks::rowAction(archiveWords(), [archive, type] { archive(type); },
                                                QStringLiteral("asset-type-archive-") + text(type.id));
            // Without the right the button is still shown, but disabled.
            button->setEnabled(canSetUp);
            end = button;
        }
        rows.push_back({QStringLiteral("asset-type-") + text(type.id),
                        {label, new TextView(typeAccount(lists, type), {.size = 13}),
                         column({new TextView(words(depreciationMethodWords(), type.method), {.size = 14}),
                                 new TextView(typeMethodLine(type), {.size = 12, .color = &ToveraColors::mutedText})},
                                2),
                         hint,
                         column({new TextView(type.assetCount ? QString::number(*type.assetCount) : QStringLiteral("—"), {.size = 14}),
                                 new TextView(serverText(text(type.assetCountBasis.value_or(""))),
                                              {.size = 12, .color = &ToveraColors::mutedText})},
                                2),
                         end}});
    }
    auto* table = new TvTable({{say(QStringLiteral("Type"), QStringLiteral("النوع")), 210},
                               {say(QStringLiteral("Asset account"), QStringLiteral("حساب الأصل")), 220},
                               {say(QStringLiteral("Depreciation"), QStringLiteral("الإهلاك")), 230},
                               {say(QStringLiteral("Hint"), QStringLiteral("اقتراح")), 330},
                               {say(QStringLiteral("Assets"), QStringLiteral("الأصول")), 170},
                               {QString(), 110, true}},
                              std::move(rows), 72);
    // The total counts archived types too: five types of which two are archived read "5 asset
    // types · 2 archived". The second part is left out when none is archived.
    const auto archived = std::ranges::count_if(lists.types, &AssetType::archived);
    QString title = say(QStringLiteral("%1 asset types"), QStringLiteral("%1 أنواع أصول")).arg(lists.types.size());
    if (archived > 0) title += say(QStringLiteral(" · %1 archived"), QStringLiteral(" · %1 مؤرشف")).arg(archived);
    return settings::tablePanel(
        title, hintNote(), add, table,
        {noteText(say(QStringLiteral("Types are archived, never deleted: assets that use one keep it. Changing them needs "
                                     "access to every branch."),
                      QStringLiteral("الأنواع تُؤرشف ولا تُحذف: الأصول التي تستخدم نوعًا تحتفظ به. تغييرها يحتاج الوصول لكل "
                                     "الفروع.")))});
}

// Builds the phone layout, with the add button after the last card. The cards carry no archive
// action, which is why neither the right nor an archive handler is passed in.
QWidget* typeCards(const TypeLists& lists, QWidget* add) {
    std::vector<QWidget*> parts{noteText(hintNote())};
    for (const AssetType& type : lists.types) {
        std::vector<QWidget*> head{new TextView(typeLabel(type), {.size = 15, .weight = QFont::DemiBold})};
        if (type.archived) head.push_back(new StatusChip(archivedWords(), TvTone::neutral));
        std::vector<QWidget*> lines{row(head, 8, Qt::AlignVCenter),
                                    new TextView(typeAccount(lists, type) + QStringLiteral(" · ") + typeMethodLine(type), {.size = 13})};
        if (type.assetCountBasis) lines.push_back(noteText(serverText(text(*type.assetCountBasis))));
        if (type.hint) lines.push_back(new StatusChip(serverText(text(*type.hint)), TvTone::info, true));
        auto* card = new ToveraPanel(column(lines, 6), EdgeInsets::all(16));
        card->setObjectName(QStringLiteral("asset-type-") + text(type.id));
        parts.push_back(card);
    }
    parts.push_back(add);
    return column(parts, 10);
}

// The list of one reading and the notice a dialog left; a new reading shows anew.
class TypesBody : public QWidget {
public:
    TypesBody(const AccountingScope& scope, std::function<void()> reload)
        : scope_(scope), reload_(std::move(reload)), layout_(new QVBoxLayout(this)) {
        layout_->setContentsMargins(0, 0, 0, 0);
    }

    // Called for the first reading and again for each later one on the same widget. The lists are
    // stored before the switch is made, because its builder reads them, and notice_ is left alone
    // so that it shows above the new list.
    void show(const TypeLists& lists) {
        lists_ = lists;
        QPointer<TypesBody> self(this);
        replaceHeld(layout_, held_, new settings::PhoneSwitch([self](bool phone) -> QWidget* {
                        // The builder has to return a widget even if the body is gone, so it then
                        // gives an empty one.
                        return self ? self->make(phone) : new QWidget;
                    }));
    }

private:
    // Makes all widgets anew for the given layout from lists_ and notice_, so nothing that must
    // survive a change of width may be kept in them.
    QWidget* make(bool phone) {
        QPointer<TypesBody> self(this);
        const bool canSetUp = scope_.workspace().can("setup");
        auto* add = new TvButton(actionStyle(TvButtonKind::primary, 40, 14), addTypeWords());
        add->setObjectName(QStringLiteral("asset-types-add"));
        add->setEnabled(canSetUp);
        // The task is dropped on purpose: a QCoro task starts at once and runs on without its
        // handle. The pointer is checked because it turns null when the body is destroyed.
        QObject::connect(add, &QPushButton::clicked, add, [self] {
            if (self) static_cast<void>(self->addType());
        });
        const auto archive = [self](const AssetType& type) {
            if (self) static_cast<void>(self->archive(type));
        };
        std::vector<QWidget*> parts;
        if (notice_) parts.push_back(settings::errorLine(*notice_, QStringLiteral("asset-types-notice")));
        parts.push_back(phone ? typeCards(lists_, add) : typesTable(lists_, canSetUp, add, archive));
        return column(parts, 12);
    }

    // The dialog works on a copy of the lists, since a new reading may replace lists_ while it is
    // open.
    QCoro::Task<void> addType() {
        QPointer<TypesBody> self(this);
        const TypeLists lists = lists_;
        QCoro::Task<std::optional<Sent>> shown = showScopedDialog<Sent>(
            this, scope_, [self, lists](const AccountingScope& scope, std::function<void(Sent)> close) {
                return addTypeDialog(self, scope, lists, std::move(close));
            });
        const std::optional<Sent> sent = co_await std::move(shown);
        // The body may have been destroyed while the dialog was open, so no member is touched
        // before this check.
        if (self) self->ended(sent);
    }

    // The type is taken by value: the coroutine is suspended while the dialog is open, and a
    // reference to the row's type might not last that long.
    QCoro::Task<void> archive(AssetType type) {
        QPointer<TypesBody> self(this);
        QCoro::Task<std::optional<Sent>> shown = showScopedDialog<Sent>(
            this, scope_, [type](const AccountingScope& scope, std::function<void(Sent)> close) {
                return archiveDialog(scope, type, std::move(close));
            });
        const std::optional<Sent> sent = co_await std::move(shown);
        if (self) self->ended(sent);
    }

    // An empty outcome means that nothing was sent, so the list and an earlier notice stay as they
    // are. Otherwise the list is read again, also after a lost reply, when only a reading can tell
    // whether the change was made. The notice is settled before the reload, because the redraw
    // that follows shows it.
    void ended(const std::optional<Sent>& sent) {
        if (!sent) return;
        if (*sent == Sent::lostReply) notice_ = accountingFailureText(AccountingFailure::unconfirmed(), listWords());
        else notice_.reset();
        reload_();
    }

    AccountingScope scope_;
    std::function<void()> reload_;
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
    TypeLists lists_;
    std::optional<QString> notice_;
};

}  // namespace

// Decides whether the draft may be sent. Both names must have more than blanks and an account must
// be chosen; what else is needed depends on the method and on how it is set.
bool typeReady(const TypeDraft& draft) {
    if (trimmed(draft.name).isEmpty() || trimmed(draft.nameAr).isEmpty() || !draft.assetAccountId) return false;
    // No rate or life is needed here, so text left over from another method does not block saving.
    if (draft.method == "NONE") return true;
    if (draft.setBy == "RATE") {
        // Checks the form and not the range: one to three digits, then at most four decimals. "25"
        // and "33.3333" pass; "25.", ".5" and "1000" do not. Being static, the pattern is built
        // once.
        static const QRegularExpression rate(QStringLiteral("^\\d{1,3}(\\.\\d{1,4})?$"));
        return rate.match(trimmed(draft.rate)).hasMatch();
    }
    bool read = false;
    // Only a whole number above zero passes: "60" does, while an empty text and "5.5" fail to
    // parse, and "0" and "-3" parse but are refused.
    const qlonglong life = trimmed(draft.life).toLongLong(&read);
    return read && life > 0;
}

// Expects a draft that typeReady accepts; the empty account id is only a fallback for one that has
// none. Names and figures are trimmed here just as they are in that check.
Json typeBody(const TypeDraft& draft) {
    Json body = {{"name", trimmed(draft.name).toStdString()},
                 {"nameAr", trimmed(draft.nameAr).toStdString()},
                 {"assetAccountId", draft.assetAccountId.value_or("")},
                 {"method", draft.method},
                 {"setBy", draft.setBy}};
    // Only the figure that setBy names is sent, and none for NONE. With rate "20", life "60" and
    // LIFE chosen, the body has lifeMonths 60 and no ratePercent. The rate goes as text, which
    // keeps its decimals as typed, and the life as a number.
    if (draft.method != "NONE" && draft.setBy == "RATE") body["ratePercent"] = trimmed(draft.rate).toStdString();
    if (draft.method != "NONE" && draft.setBy == "LIFE") body["lifeMonths"] = trimmed(draft.life).toLongLong();
    body["charges"] = draft.charges;
    return body;
}

// Gives the loader three functions: one reads the lists, one builds the body for the first
// reading, and one passes later readings to that same body. The cast in the last is valid because
// the content is the TypesBody that the second made.
QWidget* assetTypesTab(const AccountingScope& scope, const AccountingLinks& links) {
    QWidget* body = settings::loaded<TypeLists>(
        [scope]() -> QCoro::Task<TypeLists> {
            // The client is a local of the coroutine, so it lives across both awaits. The scope is
            // read only before the first of them.
            const CloudFixedAssetsApi api = fixedAssetsApiOf(scope);
            QCoro::Task<std::vector<AssetType>> types = api.types();
            TypeLists lists;
            lists.types = co_await std::move(types);
            // Asked for only after the types have arrived, so if the first request throws, the
            // second is never sent.
            QCoro::Task<std::vector<AccountNode>> chart = api.accounts();
            lists.chart = co_await std::move(chart);
            co_return lists;
        },
        [scope](const TypeLists& lists, settings::Loaded::Reload reload) -> QWidget* {
            auto* types = new TypesBody(scope, [reload] { static_cast<void>(reload()); });
            types->show(lists);
            return types;
        },
        [](QWidget* content, const TypeLists& lists) { static_cast<TypesBody*>(content)->show(lists); });
    return settingsPage(scope, links, SettingsTab::assetTypes, body);
}

}  // namespace tovera::assets
