/*
 * Builds the settings tab where expense categories are listed, added, renamed, moved to another
 * account, archived and brought back. CategoriesBody::reload() fetches the categories and the
 * expense accounts, then builds a table and an add form from that one result. A row tap opens the
 * change dialog, and both the dialog and the form submit through the settings API. Neither edits
 * the table itself: a finished or unconfirmed request calls listChanged, which queues another
 * reload(), so what is on screen comes from the service again. Who may change things is decided by
 * the workspace's "setup" permission, checked for the rows and for the form.
 */
#include "features/accounting/settings/categories_tab.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>

#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/settings/settings_api.h"
#include "features/accounting/settings/settings_loaded.h"
#include "features/accounting/settings/settings_page.h"
#include "features/accounting/settings/settings_parts.h"
#include "features/accounting/settings/settings_words.h"
#include "protocol/accounting/settings.h"
#include "protocol/accounting/settings_choices.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera::settings {
namespace {

QString say(const char16_t* english, const char16_t* arabic) {
    return ToveraLanguage::tr(QString::fromUtf16(english), QString::fromUtf16(arabic));
}
QString text(const std::string& value) { return QString::fromStdString(value); }
QString listWords() { return say(u"the categories list", u"قائمة الفئات"); }

// The result of one load. Table, change dialog and add form share it, so account codes are
// resolved against the same account list everywhere.
struct Lists {
    std::vector<ExpenseCategory> categories;
    std::vector<AccountChoice> accounts;
};

// Falls back to the bare code when the account is not among the loaded ones, so a category whose
// code is, say, 5200 still shows "5200" instead of an empty cell.
QString accountText(const std::vector<AccountChoice>& accounts, const std::string& code) {
    const AccountChoice* account = accountWithCode(accounts, code);
    return account ? accountChoiceText(*account) : text(code);
}

// The picked value is the account code, and the label is just for display. A code of nullopt means
// nothing is chosen yet, as in the add form.
PickField<std::string>* accountPick(const std::vector<AccountChoice>& accounts, std::optional<std::string> code,
                                    std::function<void(const std::string&)> onPick, const QString& key) {
    PickField<std::string>::Choices choices;
    for (const AccountChoice& account : accounts) choices.emplace_back(account.code, accountChoiceText(account));
    return new PickField<std::string>(std::move(code), std::move(choices), std::move(onPick), key);
}

QWidget* postsTo(QWidget* pick) { return plainField(say(u"Posts to", u"يُقيَّد على"), pick); }

// The two name fields of the add form and of the change dialog.
struct NameFields {
    SettingsField english;
    SettingsField arabic;
};
// Both fields report through the same callback, which gets no text: callers read the two edits
// again themselves. The Arabic field's key is the given one plus "-ar", so "category-name" gives
// "category-name-ar".
NameFields nameFields(const QString& key, const QString& name, const QString& nameAr, bool enabled,
                      std::function<void()> changed) {
    NameFields fields{
        settingsField(say(u"Name in English", u"الاسم بالإنجليزية"), name,
                      {.key = key, .enabled = enabled, .leftToRight = true, .onChanged = [changed](const QString&) { changed(); }}),
        settingsField(say(u"Name in Arabic", u"الاسم بالعربية"), nameAr,
                      {.key = key + QStringLiteral("-ar"), .enabled = enabled,
                       .onChanged = [changed](const QString&) { changed(); }})};
    // Set on the edit itself, so Arabic is typed from the right even when the screens are in
    // English.
    fields.arabic.edit->setLayoutDirection(Qt::RightToLeft);
    return fields;
}

// Built in is tested first, so a category that is both built in and archived reads as built in. An
// ordinary category in use has no status, and callers then show no chip.
std::optional<QString> statusOf(const ExpenseCategory& category) {
    if (category.isSystem) return say(u"Built in · cannot be removed", u"مدمجة · لا يمكن حذفها");
    if (category.archived) return say(u"Archived · pharmacists no longer pick it", u"مؤرشفة · لم يعد الصيادلة يختارونها");
    return std::nullopt;
}

// Returns null when there is no status, leaving that table cell without a widget. The stretch in
// front pushes the chip to the trailing end of the cell.
QWidget* statusChip(const ExpenseCategory& category) {
    const std::optional<QString> status = statusOf(category);
    if (!status) return nullptr;
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->addStretch(1);
    line->addWidget(new StatusChip(*status, TvTone::neutral));
    return holder;
}

// The name in the screen's language is the main line and the other language is the note below it.
// On a phone the table has no status column, so the chip goes under the names here.
QWidget* nameCell(const ExpenseCategory& category, bool phone) {
    const bool arabic = ToveraLanguage::isArabic();
    auto* main = new TextView(text(arabic ? category.nameAr : category.name),
                              {.size = 15, .color = category.archived ? TvColor(&ToveraColors::mutedText) : TvColor(&ToveraColors::text)});
    std::vector<QWidget*> parts{main, noteText(text(arabic ? category.name : category.nameAr))};
    if (phone && statusOf(category)) parts.push_back(new StatusChip(*statusOf(category), TvTone::neutral));
    return column(parts, 2);
}

// The change dialog of one category; a done change closes it and reads the lists again.
QDialog* editDialog(QWidget* over, const AccountingScope& scope, const ExpenseCategory& category,
                    const std::vector<AccountChoice>& accounts, std::function<void()> listChanged) {
    // The parent is the window, not the table that was tapped: a reload replaces the table, and a
    // dialog owned by it would be deleted along with it.
    auto* dialog = new QDialog(over->window());
    dialog->setObjectName(QStringLiteral("category-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setMinimumWidth(440);
    struct State {
        std::optional<std::string> code;
        SubmitButton* save = nullptr;
        QLineEdit* name = nullptr;
        QLineEdit* nameAr = nullptr;
    };
    // Shared because the callbacks below run after this function has returned. The widget pointers
    // are filled in as the widgets are made.
    auto state = std::make_shared<State>();
    // A category whose account is not among the loaded ones starts with no choice, and patch()
    // then leaves accountCode out until one is picked. Renaming such a category does not touch its
    // account.
    if (accountWithCode(accounts, category.accountCode) != nullptr) state->code = category.accountCode;
    // Collects just the fields that differ from the category as it was loaded. With "Rent" stored,
    // typing " Rent " trims back to the same name and adds nothing, while "Shop rent" gives an
    // object holding the name alone.
    const auto patch = [state, category]() {
        Json changes = Json::object();
        const std::string name = trimmed(state->name->text()).toStdString();
        const std::string nameAr = trimmed(state->nameAr->text()).toStdString();
        if (name != category.name) changes["name"] = name;
        if (nameAr != category.nameAr) changes["nameAr"] = nameAr;
        if (state->code && *state->code != category.accountCode) changes["accountCode"] = *state->code;
        return changes;
    };
    const auto refresh = [state, patch] {
        // The name fields receive this callback before the save button exists, so a change
        // reported that early is ignored. The call to refresh() further down sets the first state.
        if (state->save == nullptr) return;
        const bool named = !trimmed(state->name->text()).isEmpty() && !trimmed(state->nameAr->text()).isEmpty();
        // Save needs both names filled and at least one real difference, so an untouched dialog
        // cannot send an empty change.
        state->save->button()->setEnabled(named && !patch().empty());
    };
    NameFields names = nameFields(QStringLiteral("category-edit-name"), text(category.name), text(category.nameAr), true, refresh);
    state->name = names.english.edit;
    state->nameAr = names.arabic.edit;
    std::function<void(const std::string&)> pick;
    // The code is stored before refresh(), which reads it through patch(). For a built-in category
    // the function stays empty, so its account choice cannot change from here.
    if (!category.isSystem) pick = [state, refresh](const std::string& code) { state->code = code; refresh(); };
    QWidget* account = postsTo(accountPick(accounts, state->code, pick, QStringLiteral("category-edit-account")));
    const QString note =
        category.isSystem
            ? say(u"Owner withdrawal is built in: it always posts to %1 and cannot be archived.",
                  u"مسحوبات المالك مدمجة: تُقيَّد دائمًا على %1 ولا تُؤرشف.")
                  .arg(text(category.accountCode))
            : say(u"A new account applies to expenses posted from now on; posted ones keep theirs.",
                  u"الحساب الجديد ينطبق على المصروفات التي تُقيَّد من الآن؛ المقيدة تبقى على حسابها.");
    QPointer<QDialog> shown(dialog);
    // The dialog deletes itself on closing and may be gone when the answer arrives, hence the
    // guarded pointer. The list is read again in either case, since the change was made.
    const auto done = [shown, listChanged] {
        if (shown) shown->accept();
        listChanged();
    };
    const CloudSettingsApi api = settingsApiOf(scope);
    std::vector<QWidget*> actions;
    if (!category.isSystem) {
        // Sends the archived flag alone, flipped from its loaded value. Names or an account edited
        // in the dialog but not saved are not part of this request.
        actions.push_back(new SubmitButton(
            {.label = category.archived ? say(u"Use again", u"استخدام مرة أخرى") : say(u"Archive", u"أرشفة"),
             .action = [api, category]() { return api.changeCategory(category.id, Json{{"archived", !category.archived}}); },
             .list = listWords(),
             .onUnconfirmed = listChanged,
             .onDone = done,
             .kind = TvButtonKind::secondary,
             .key = QStringLiteral("category-archive")}));
    }
    auto* cancel = new TvButton(actionStyle(TvButtonKind::ghost), cancelWords());
    cancel->setObjectName(QStringLiteral("category-cancel"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    actions.push_back(cancel);
    // patch() is called when the action runs, not when the button is built, so the request carries
    // what the fields hold at that moment.
    state->save = new SubmitButton({.label = say(u"Save", u"حفظ"),
                                    .action = [api, category, patch]() { return api.changeCategory(category.id, patch()); },
                                    .list = listWords(),
                                    .onUnconfirmed = listChanged,
                                    .onDone = done,
                                    .key = QStringLiteral("category-save")});
    actions.push_back(state->save);
    refresh();
    auto* body = column({subheading(text(ToveraLanguage::isArabic() ? category.nameAr : category.name)), names.english.view,
                         names.arabic.view, account, basisLine(note), row(actions, 8, Qt::AlignTop)},
                        14);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(body);
    return dialog;
}

// The add form; a done add reads the lists again, which starts it empty.
QWidget* addPanel(const AccountingScope& scope, const std::vector<AccountChoice>& accounts, std::function<void()> listChanged) {
    const bool canChange = scope.workspace().can("setup");
    struct State {
        std::optional<std::string> code;
        QLineEdit* name = nullptr;
        QLineEdit* nameAr = nullptr;
        SubmitButton* add = nullptr;
        TextView* why = nullptr;
    };
    auto state = std::make_shared<State>();
    // Gives the first thing that stands in the way of adding, or nullopt when nothing does. The
    // order matters: without the permission no typing would help, so that comes first, then the
    // names, then the account. With both names typed and no account chosen, the account line is
    // shown.
    const auto why = [state, canChange]() -> std::optional<QString> {
        if (!canChange) {
            return say(u"Adding categories needs the \"Settings and opening balances\" permission.",
                       u"إضافة الفئات تحتاج صلاحية \"الإعدادات والأرصدة الافتتاحية\".");
        }
        if (trimmed(state->name->text()).isEmpty() || trimmed(state->nameAr->text()).isEmpty()) {
            return say(u"Type the name in English and in Arabic.", u"اكتب الاسم بالإنجليزية والعربية.");
        }
        if (!state->code) return say(u"Choose the expense account it posts to.", u"اختر حساب المصروف الذي تُقيَّد عليه.");
        return std::nullopt;
    };
    // Button and explanation come from the same reason, so a disabled Add has a line saying why.
    // As in the change dialog, calls made before the button exists are ignored.
    const auto refresh = [state, why] {
        if (state->add == nullptr) return;
        const std::optional<QString> reason = why();
        state->add->button()->setEnabled(!reason);
        state->why->setVisible(reason.has_value());
        state->why->setText(reason.value_or(QString()));
    };
    NameFields names = nameFields(QStringLiteral("category-name"), {}, {}, canChange, refresh);
    state->name = names.english.edit;
    state->nameAr = names.arabic.edit;
    std::function<void(const std::string&)> pick;
    if (canChange) pick = [state, refresh](const std::string& code) { state->code = code; refresh(); };
    QWidget* account = postsTo(accountPick(accounts, std::nullopt, pick, QStringLiteral("category-account")));
    const CloudSettingsApi api = settingsApiOf(scope);
    state->add = new SubmitButton({.label = say(u"Add", u"إضافة"),
                                   .action = [api, state]() {
                                       // Names are trimmed as in why(), so what is sent is what
                                       // was checked. The empty fallback for the code is not
                                       // expected to be used, because Add stays disabled until an
                                       // account is chosen.
                                       return api.addCategory(state->code.value_or(""), trimmed(state->name->text()).toStdString(),
                                                              trimmed(state->nameAr->text()).toStdString());
                                   },
                                   .list = listWords(),
                                   .onUnconfirmed = listChanged,
                                   .onDone = listChanged,
                                   .key = QStringLiteral("category-add")});
    // Missing input is something the user can correct and gets the error line; a missing
    // permission is a plain fact about the form and gets the quieter basis line.
    state->why = canChange ? errorLine({}, QStringLiteral("category-add-why")) : basisLine({}, QStringLiteral("category-add-why"));
    refresh();
    QWidget* panel = settingsPanel(say(u"Add category", u"إضافة فئة"), std::nullopt,
                                   {names.english.view, names.arabic.view, account,
                                    basisLine(say(u"Only expense accounts with no accounts under them.",
                                                  u"حسابات المصروفات التي ليس تحتها حسابات فقط.")),
                                    state->add, state->why});
    panel->setObjectName(QStringLiteral("category-add-panel"));
    return panel;
}

}  // namespace

CategoriesBody::CategoriesBody(const AccountingScope& scope, QWidget* parent)
    : QWidget(parent), scope_(scope), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    reload();
}

// Safe to call repeatedly: it builds a fresh loader and swaps it for the one held before. The
// callbacks hold a guarded pointer, since a request can finish after this widget is gone.
void CategoriesBody::reload() {
    QPointer<CategoriesBody> self(this);
    const auto listChanged = [self] {
        // After the current event: the press comes from inside what is replaced.
        if (self) QMetaObject::invokeMethod(self, [self] { if (self) self->reload(); }, Qt::QueuedConnection);
    };
    const auto onArchived = [self](bool shown) {
        if (!self) return;
        // The flag is stored at once and the rebuild is queued, for the same reason as in
        // listChanged: the toggle being pressed is part of what gets replaced.
        self->showArchived_ = shown;
        QMetaObject::invokeMethod(self, [self] { if (self) self->reload(); }, Qt::QueuedConnection);
    };
    // Copies, so the callbacks below do not reach into this widget. The archived value is fixed
    // for this load, which keeps the rows and the toggle's state in agreement.
    const AccountingScope scope = scope_;
    const bool archived = showArchived_;
    QWidget* loader = loaded<Lists>(
        [scope, archived]() -> QCoro::Task<Lists> {
            // The captures live in the lambda object, not in the coroutine's frame, so scope and
            // archived are read before the first co_await. After it, just locals such as api are
            // used; keep it that way when adding steps. The accounts are asked for once the
            // categories have arrived.
            const CloudSettingsApi api = settingsApiOf(scope);
            QCoro::Task<std::vector<ExpenseCategory>> reading = api.categories(archived);
            std::vector<ExpenseCategory> categories = co_await std::move(reading);
            QCoro::Task<std::vector<AccountChoice>> accountsReading = api.expenseAccounts();
            std::vector<AccountChoice> accounts = co_await std::move(accountsReading);
            co_return Lists{std::move(categories), std::move(accounts)};
        },
        [scope, archived, listChanged, onArchived](const Lists& lists, Loaded::Reload) -> QWidget* {
            const bool canChange = scope.workspace().can("setup");
            auto* list = new PhoneSwitch([scope, lists, archived, canChange, listChanged, onArchived](bool phone) -> QWidget* {
                std::vector<TvColumn> columns{{say(u"Category", u"الفئة"), 4}, {say(u"Posts to", u"يُقيَّد على"), 4}};
                // The third column exists on wide screens alone and must match the status cell
                // added to the rows below; a phone row has two cells for its two columns.
                if (!phone) columns.push_back({QString(), 4, true});
                std::vector<TvTableRow> rows;
                // The table the change dialog opens over, known once it is made.
                auto anchor = std::make_shared<QPointer<QWidget>>();
                int shown = 0;
                for (std::size_t at = 0; at < lists.categories.size(); ++at) {
                    const ExpenseCategory& category = lists.categories[at];
                    // Counts the categories in use, not the rows. With seven rows of which two are
                    // archived, the title says 5 categories.
                    shown += category.archived ? 0 : 1;
                    std::vector<QWidget*> cells{nameCell(category, phone),
                                                isolatedText(accountText(lists.accounts, category.accountCode), {.size = 14})};
                    if (!phone) cells.push_back(statusChip(category));
                    std::function<void()> tap;
                    // Without the permission the tap stays empty, so the row opens no dialog.
                    if (canChange) {
                        // The rows are made before the table, so the tap holds a shared slot that
                        // is filled afterwards. The slot becomes null when the table is destroyed,
                        // and a late tap then does nothing.
                        tap = [anchor, scope, category, accounts = lists.accounts, listChanged] {
                            if (*anchor) editDialog(*anchor, scope, category, accounts, listChanged)->open();
                        };
                    }
                    // The key is the row's position, starting at category-row-0, not the
                    // category's id, so the same category can have another key once archived ones
                    // are listed.
                    rows.push_back({QStringLiteral("category-row-%1").arg(at), std::move(cells), false, std::move(tap)});
                }
                auto* table = new TvTable(std::move(columns), std::move(rows));
                *anchor = table;
                auto* filter = toggleButton(archived, QStringLiteral("category-show-archived"),
                                            say(u"Show archived", u"إظهار المؤرشفة"), [onArchived, archived] { onArchived(!archived); }, 120);
                return tablePanel(say(u"%1 categories", u"%1 فئة").arg(shown),
                                  say(u"Each name shows in English and Arabic screens. Tap one to change it.",
                                      u"كل اسم يظهر في الشاشات العربية والإنجليزية. اضغط فئة لتغييرها."),
                                  filter, table);
            });
            return new FlipRow({{list, 820}, {addPanel(scope, lists.accounts, listChanged), 388}}, 24, 20);
        });
    replaceHeld(layout_, held_, loader);
}

// The body calls reload() in its constructor, so the caller has nothing to start.
QWidget* categoriesTab(const AccountingScope& scope, const AccountingLinks& links) {
    return settingsPage(scope, links, SettingsTab::categories, new CategoriesBody(scope));
}

}  // namespace tovera::settings
