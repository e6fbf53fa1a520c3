/*
 * Shows the mapping and lets a line be moved to another account. mappingTab loads the mapping and
 * builds either a notice or a MappingBody, which loads the accounts and documents and then draws
 * its table and preview from its members. A tapped line opens a dialog; saving there runs
 * reloadMapping_, and the fresh mapping comes back through setMapping to refresh(). The preview
 * goes its own way: the picker sets selected_, the button fills preview_, and both end in a queued
 * refresh(). Dialog and picker callbacks hold the body in a QPointer, as it can be gone when they
 * run.
 */
#include "features/accounting/settings/mapping_tab.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPointer>

#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/state_panels.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/settings/settings_api.h"
#include "features/accounting/settings/settings_loaded.h"
#include "features/accounting/settings/settings_page.h"
#include "features/accounting/settings/settings_parts.h"
#include "features/accounting/settings/settings_words.h"
#include "protocol/accounting/withholding.h"
#include "protocol/core/business_days.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/filled_box.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera::settings {
namespace {

QString say(const char16_t* english, const char16_t* arabic) {
    return ToveraLanguage::tr(QString::fromUtf16(english), QString::fromUtf16(arabic));
}
QString text(const std::string& value) { return QString::fromStdString(value); }

// Both answers travel together, so content() is built once, with accounts and documents already
// there.
struct Lists {
    std::vector<AccountChoice> accounts;
    std::vector<PreviewDocument> documents;
};

QString documentText(const PreviewDocument& document) {
    return QStringList{text(document.number), showDate(text(document.entryDate)), text(document.narration)}.join(
        QStringLiteral(" · "));
}

}  // namespace

// Draws nothing of its own yet: the slots stay null until both lists have arrived and content()
// runs. A mapping that comes in before that is only stored.
MappingBody::MappingBody(const AccountingScope& scope, MappingData mapping, std::function<QCoro::Task<void>()> reloadMapping,
                         QWidget* parent)
    : QWidget(parent), scope_(scope), mapping_(std::move(mapping)), reloadMapping_(std::move(reloadMapping)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<MappingBody> self(this);
    // The loader gets its own copy of the scope, so it never reads a member of a body that may be
    // gone.
    const AccountingScope inner = scope_;
    layout->addWidget(loaded<Lists>(
        [inner]() -> QCoro::Task<Lists> {
            // Captures live in the lambda, not in the coroutine's frame. `inner` is read here,
            // before the first co_await, and `api` is a local that the frame keeps across both
            // waits.
            const CloudSettingsApi api = settingsApiOf(inner);
            QCoro::Task<std::vector<AccountChoice>> accounts = api.postingAccounts();
            std::vector<AccountChoice> accountList = co_await std::move(accounts);
            // Asked only after the accounts have arrived. An exception from either request leaves
            // the coroutine, so the body is never built from one list alone.
            QCoro::Task<std::vector<PreviewDocument>> documents = api.previewDocuments();
            std::vector<PreviewDocument> documentList = co_await std::move(documents);
            co_return Lists{std::move(accountList), std::move(documentList)};
        },
        [self](const Lists& lists, Loaded::Reload) -> QWidget* {
            // A widget has to be returned even when the body is gone, so an empty one is.
            if (!self) return new QWidget;
            self->accounts_ = lists.accounts;
            self->documents_ = lists.documents;
            // The first document is preselected. Without documents selected_ stays empty, and
            // previewPanel() shows a note in place of the picker.
            if (!self->documents_.empty()) self->selected_ = 0;
            return self->content();
        }));
}

// Works at any time: before content() has run, refresh() returns at once and the stored mapping is
// used when the table is first drawn.
void MappingBody::setMapping(MappingData mapping) {
    mapping_ = std::move(mapping);
    refresh();
}

// Both slots must be set before refresh() is called: it fills them, and with a null tableSlot_ it
// would return and leave the two panels empty.
QWidget* MappingBody::content() {
    auto* tableHolder = new QWidget;
    tableSlot_ = new QVBoxLayout(tableHolder);
    tableSlot_->setContentsMargins(0, 0, 0, 0);
    auto* previewHolder = new QWidget;
    previewSlot_ = new QVBoxLayout(previewHolder);
    previewSlot_->setContentsMargins(0, 0, 0, 0);
    refresh();
    return new FlipRow({{tableHolder, 760}, {previewHolder, 448}}, 24, 20);
}

// Rebuilds both panels whole from the members, so a change is made by setting the member and then
// calling this. It replaces the very controls the user presses; a callback of one of them must
// queue the call rather than make it directly. Checking tableSlot_ alone is enough, since
// content() sets both slots before its first call.
void MappingBody::refresh() {
    if (tableSlot_ == nullptr) return;
    replaceHeld(tableSlot_, tableHeld_, new PhoneSwitch([this](bool phone) { return table(phone); }));
    replaceHeld(previewSlot_, previewHeld_, previewPanel());
}

// A rule brings its account's code and names, so it needs no lookup. A default has only a code: it
// is looked up in accounts_, and shown bare when no account there has it. The Arabic name is
// optional and falls back to the other one.
QString MappingBody::accountText(const MappingRow& row) const {
    if (row.rule) {
        const std::string& name = ToveraLanguage::isArabic() && row.rule->accountNameAr ? *row.rule->accountNameAr
                                                                                        : row.rule->accountName;
        return text(row.rule->accountCode) + u' ' + text(name);
    }
    const AccountChoice* account = accountWithCode(accounts_, row.defaultCode);
    return account ? accountChoiceText(*account) : text(row.defaultCode);
}

QWidget* MappingBody::table(bool phone) {
    // Columns and cells must keep the same order and number: a phone drops "Applies to" here and
    // its cell in the loop below, leaving two of three.
    std::vector<TvColumn> columns{{say(u"Line", u"السطر"), 5}};
    if (!phone) columns.push_back({say(u"Applies to", u"ينطبق على"), 3});
    columns.push_back({say(u"Posts to", u"يُقيَّد على"), 6});
    const bool canChange = scope_.workspace().can("setup");
    QPointer<MappingBody> self(this);
    std::vector<TvTableRow> rows;
    // Rules are matched against the day of drawing; a table left open past midnight keeps its
    // lines until the next refresh.
    for (const MappingRow& line : mappingRows(mapping_, todayIso())) {
        std::vector<QWidget*> cells{new TextView(line.label(), {.size = 14})};
        if (!phone) cells.push_back(new TextView(say(u"All branches", u"كل الفروع"), {.size = 14}));
        // left(10) keeps the yyyy-mm-dd part of the rule's start.
        const QString source =
            line.rule ? say(u"your rule from %1", u"قاعدتك من %1")
                            .arg(formatBusinessDate(text(line.rule->effectiveFrom).left(10), ToveraLanguage::isArabic()))
                      : say(u"default account", u"الحساب الافتراضي");
        cells.push_back(column({isolatedText(accountText(line), {.size = 14}), noteText(source)}, 2));
        // Stays empty without the "setup" permission, so such a row has no action to run.
        std::function<void()> tap;
        if (canChange) {
            // The line is captured by copy, because the list from mappingRows is gone once the
            // table is built.
            tap = [self, line] {
                if (self) self->change(line);
            };
        }
        rows.push_back({line.key(), std::move(cells), false, std::move(tap)});
    }
    return tablePanel(say(u"Which account each kind of transaction posts to", u"الحساب الذي يُقيَّد عليه كل نوع"),
                      say(u"Tap a line to change its account. A change applies from today.",
                          u"اضغط سطرًا لتغيير حسابه. التغيير ينطبق من اليوم."),
                      nullptr, new TvTable(std::move(columns), std::move(rows)));
}

// Lets the user pick an account for one line and saves it as a rule that starts today. The picker,
// the reset button and Save share one choice, held on the heap because open() returns while the
// dialog is still up. The dialog belongs to the window, not to this body, so it can outlive the
// body and must not use `this` in its callbacks.
void MappingBody::change(const MappingRow& line) {
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("mapping-dialog"));
    // The dialog deletes itself when it is accepted or rejected; later callbacks reach it through
    // the QPointer `shown`.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setMinimumWidth(460);
    // Both pointers lead into accounts_ and hold only while that list is unchanged, so the
    // callbacks below take copies of the ids instead.
    const AccountChoice* fallback = accountWithCode(accounts_, line.defaultCode);
    const AccountChoice* current = accountWithCode(accounts_, line.rule ? line.rule->accountCode : line.defaultCode);
    // Starts with the account in force now. If that account is not in the list the choice is
    // empty, and Save stays disabled until one is picked.
    auto choice = std::make_shared<std::optional<std::string>>(current ? std::optional(current->id) : std::nullopt);
    // Read once, so the day named in the dialog is the day sent, even if midnight passes while it
    // is open.
    const std::string day = todayIso();
    PickField<std::string>::Choices choices;
    for (const AccountChoice& account : accounts_) choices.emplace_back(account.id, accountChoiceText(account));
    // The picker is built before the Save button but has to enable it. Its callback therefore
    // holds this shared slot, which is filled further down, and checks it for null.
    auto save = std::make_shared<QPointer<SubmitButton>>();
    auto* pick = new PickField<std::string>(*choice, std::move(choices),
                                            [choice, save](const std::string& id) {
                                                *choice = id;
                                                if (*save) (*save)->button()->setEnabled(true);
                                            },
                                            QStringLiteral("mapping-account"));
    QPointer<MappingBody> self(this);
    QPointer<QDialog> shown(dialog);
    // The reload is started and not awaited; its result reaches the table through setMapping.
    const auto reread = [self] {
        if (self) static_cast<void>(self->reloadMapping_());
    };
    const CloudSettingsApi api = settingsApiOf(scope_);
    std::vector<QWidget*> actions;
    // Offered only when the default account is in the list, since a rule needs its id.
    if (fallback != nullptr) {
        auto* reset = new TvButton(actionStyle(TvButtonKind::ghost), say(u"Reset to default", u"العودة للافتراضي"));
        reset->setObjectName(QStringLiteral("mapping-default"));
        // Only picks the default account. Save then sends it as a rule from `day` like any other
        // choice; no rule is removed here.
        QObject::connect(reset, &QPushButton::clicked, dialog, [choice, pick, save, id = fallback->id] {
            *choice = id;
            // The choice is set above and not left to the picker, so it does not depend on
            // setValue running the picker's callback.
            pick->setValue(id);
            if (*save) (*save)->button()->setEnabled(true);
        });
        actions.push_back(reset);
    }
    auto* cancel = new TvButton(actionStyle(TvButtonKind::ghost), cancelWords());
    cancel->setObjectName(QStringLiteral("mapping-cancel"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    actions.push_back(cancel);
    *save = new SubmitButton({.label = say(u"Save", u"حفظ"),
                              .action = [api, choice, line, day]() {
                                  // The choice is read when Save is pressed, not when the button
                                  // is built, so the last pick counts.
                                  return api.setRule(choice->value_or(""), line.category, day, line.role);
                              },
                              .list = say(u"the mapping", u"الربط"),
                              .onUnconfirmed = reread,
                              .onDone =
                                  [shown, reread] {
                                      // Only a confirmed save closes the dialog. After a lost
                                      // answer the mapping is read again, as the rule may have
                                      // been stored, and the dialog stays open.
                                      if (shown) shown->accept();
                                      reread();
                                  },
                              .key = QStringLiteral("mapping-save")});
    (*save)->button()->setEnabled(choice->has_value());
    actions.push_back(*save);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(column({subheading(line.label()), plainField(say(u"Posts to", u"يُقيَّد على"), pick),
                              basisLine(say(u"Applies to entries dated from %1. Earlier entries keep their accounts. Default: %2.",
                                            u"ينطبق على القيود المؤرخة من %1. القيود السابقة تبقى على حساباتها. الافتراضي: %2.")
                                            .arg(showDate(text(day)), text(line.defaultCode))),
                              row(actions, 8, Qt::AlignTop)},
                             14));
    dialog->open();
}

QWidget* MappingBody::previewPanel() {
    std::vector<QWidget*> parts;
    if (documents_.empty()) {
        parts.push_back(noteText(say(u"No document to preview yet: one shows here after the first sale, receipt or payout posts.",
                                     u"لا يوجد مستند للمعاينة بعد: يظهر هنا بعد أول بيع أو استلام أو مسحوبات.")));
    } else {
        QPointer<MappingBody> self(this);
        PickField<std::size_t>::Choices choices;
        for (std::size_t at = 0; at < documents_.size(); ++at) choices.emplace_back(at, documentText(documents_[at]));
        auto* pick = new PickField<std::size_t>(selected_, std::move(choices),
                                                [self](const std::size_t& at) {
                                                    if (!self) return;
                                                    // The kept preview belongs to the document chosen
                                                    // before, so it is dropped along with the old
                                                    // choice.
                                                    self->selected_ = at;
                                                    self->preview_.reset();
                                                    // Queued because refresh() replaces the picker whose
                                                    // callback is still running; the redraw waits until
                                                    // control is back in the event loop.
                                                    QMetaObject::invokeMethod(self, [self] { if (self) self->refresh(); },
                                                                              Qt::QueuedConnection);
                                                },
                                                QStringLiteral("mapping-preview-doc"));
        parts.push_back(plainField(say(u"Document", u"المستند"), pick));
        const CloudSettingsApi api = settingsApiOf(scope_);
        SubmitButton::Action run;
        // Position 0 counts as a choice: selected_ is an optional, so this asks whether it is set,
        // not whether it is above zero.
        if (selected_) {
            // The document is copied when the button is built. Choosing another one redraws the
            // panel, and the new button carries the new document.
            run = [self, api, document = documents_[*selected_]]() -> QCoro::Task<void> {
                QCoro::Task<EntryPreview> asking = api.preview(document);
                EntryPreview answer = co_await std::move(asking);
                if (!self) co_return;
                self->preview_ = std::move(answer);
                // Queued for the same reason as in the picker: the button running this action is
                // itself replaced.
                QMetaObject::invokeMethod(self, [self] { if (self) self->refresh(); }, Qt::QueuedConnection);
            };
        }
        parts.push_back(new SubmitButton({.label = say(u"Show the entry", u"اعرض القيد"),
                                          .action = std::move(run),
                                          .list = say(u"the preview", u"المعاينة"),
                                          .kind = TvButtonKind::secondary,
                                          .key = QStringLiteral("mapping-preview-run")}));
        parts.push_back(shownPreview());
    }
    parts.push_back(noteText(say(u"Nothing is saved: the preview posts the entry in a draft and throws it away.",
                                 u"لا يُحفظ شيء: المعاينة تُعدّ القيد ثم تتجاهله."),
                             QStringLiteral("mapping-preview-note")));
    return settingsPanel(say(u"Preview", u"معاينة"),
                         say(u"A real document run through the real posting rules", u"مستند حقيقي يمر بقواعد القيد الحقيقية"),
                         std::move(parts));
}

// Draws the kept answer without asking again, or returns null while there is none. A reason to
// wait comes first, and lines that came with it are still listed below.
QWidget* MappingBody::shownPreview() const {
    if (!preview_) return nullptr;
    std::vector<QWidget*> parts;
    if (preview_->reason) {
        parts.push_back(new NoticeBanner(TvTone::warn, say(u"This would wait in Needs attention", u"سينتظر هذا في يحتاج انتباهك"),
                                         text(*preview_->reason)));
    }
    // Sums are kept in whole units, so the comparison below is exact: a debit of 100 against
    // credits of 87.7193 and 12.2807 gives 1000000 on both sides, with no rounding to allow for.
    BigInteger debits = 0;
    BigInteger credits = 0;
    const QString currency = scope_.workspace().currency();
    for (const mapping::PreviewLine& line : preview_->lines) {
        const BigInteger debit = amountUnits(line.debit);
        debits += debit;
        credits += amountUnits(line.credit);
        const std::string& name = ToveraLanguage::isArabic() && line.accountNameAr ? *line.accountNameAr : line.accountName;
        auto* box = new FilledBox(&ToveraColors::softNeutral, 8);
        auto* boxRow = new QHBoxLayout(box);
        boxRow->setContentsMargins(12, 10, 12, 10);
        // The side follows from the debit alone: above zero the line is a debit, otherwise it is
        // shown as a credit with its credit amount.
        boxRow->addWidget(column({isolatedText(text(line.accountCode) + u' ' + text(name), {.size = 14, .weight = QFont::DemiBold}),
                                  noteText(debit > 0 ? say(u"Debit", u"مدين") : say(u"Credit", u"دائن"))},
                                 2),
                          1);
        boxRow->addWidget(new MoneyText(text(debit > 0 ? line.debit : line.credit), currency), 0, Qt::AlignTop);
        parts.push_back(box);
    }
    // Handled apart, since with no lines both sums are zero and the chip would say "Balanced" of
    // an entry that does not exist.
    if (preview_->lines.empty()) {
        parts.push_back(noteText(say(u"This document posts nothing.", u"هذا المستند لا يُقيّد شيئًا.")));
    } else {
        auto* chip = debits == credits ? new StatusChip(say(u"Balanced", u"متوازن"), TvTone::ok)
                                       : new StatusChip(say(u"Not balanced", u"غير متوازن"), TvTone::error);
        chip->setObjectName(QStringLiteral("mapping-preview-balance"));
        parts.push_back(row({chip, nullptr}, 0, Qt::AlignLeading));
    }
    return column(parts, 8);
}

QWidget* mappingTab(const AccountingScope& scope, const AccountingLinks& links) {
    // Takes three callbacks: one reads the mapping, one builds the content from it, one passes a
    // newer mapping to content already there. The last keeps the body alive after a save, and with
    // it the selected document and the preview.
    QWidget* body = loaded<MappingData>(
        [scope]() { return settingsApiOf(scope).mapping(); },
        [scope, links](const MappingData& mapping, Loaded::Reload reload) -> QWidget* {
            // Each mode other than CUSTOM gets the notice, including one this code does not know.
            if (mapping.mode != "CUSTOM") {
                auto* open = new TvButton(actionStyle(TvButtonKind::secondary),
                                          say(u"Open General settings", u"فتح الإعدادات العامة"));
                open->setObjectName(QStringLiteral("mapping-open-general"));
                QObject::connect(open, &QPushButton::clicked, open,
                                 [links] { links.navigate(settingsTabPath(SettingsTab::general)); });
                return new AccountingStatePanel(
                    {.key = QStringLiteral("mapping-custom-only"),
                     .icon = QStringLiteral("link"),
                     .title = say(u"Mapping is for Custom mode", u"الربط للوضع المخصص"),
                     .text = say(u"In Automatic mode every entry posts to the default accounts. Switch to Custom in Settings › "
                                 u"General to choose which account each kind of transaction posts to.",
                                 u"في الوضع التلقائي يُقيَّد كل شيء على الحسابات الافتراضية. اختر الوضع المخصص من الإعدادات › "
                                 u"عام لتحدد حساب كل نوع من المعاملات."),
                     .actions = {open},
                     .tone = TvTone::info});
            }
            return new MappingBody(scope, mapping, std::move(reload));
        },
        [](QWidget* content, const MappingData& mapping) {
            // The cast gives null for the notice, which is then left as it is.
            if (auto* body = qobject_cast<MappingBody*>(content)) body->setMapping(mapping);
        });
    return settingsPage(scope, links, SettingsTab::mapping, body);
}

}  // namespace tovera::settings
