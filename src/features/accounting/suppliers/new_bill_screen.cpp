/*
 * Shows the page for entering a supplier bill by hand and sends it to be created. The screen first
 * loads the suppliers and accounts, then builds a form around one NewBillDraft. Input handlers
 * write into the draft and, where a shown figure or state depends on the value, call refresh(),
 * which works out the previews, totals and buttons again. Line rows are tied to the draft's lines
 * by position, so adding or removing a line rebuilds all rows. Once a bill is made, or its outcome
 * is unknown, the form disarms both save buttons for good and navigates away.
 */
#include "features/accounting/suppliers/new_bill_screen.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <set>

#include "features/accounting/assets/fixed_assets_api.h"
#include "features/accounting/assets/fixed_assets_parts.h"
#include "features/accounting/common/accounting_session.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/page.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "features/accounting/settings/settings_parts.h"
#include "features/accounting/suppliers/bill_asset_dialog.h"
#include "features/accounting/suppliers/bill_rules.h"
#include "features/accounting/suppliers/new_bill_draft.h"
#include "features/accounting/suppliers/supplier_words.h"
#include "features/accounting/suppliers/suppliers_api.h"
#include "features/accounting/suppliers/suppliers_parts.h"
#include "protocol/accounting/bills.h"
#include "protocol/accounting/ledger.h"
#include "protocol/accounting/payments.h"
#include "protocol/accounting/withholding.h"
#include "protocol/core/business_days.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "protocol/identity/user_identity.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/tovera_panel.h"
#include "ui/design/text_view.h"
#include "ui/design/window_rules.h"
#include "ui/display_formats.h"
#include "ui/kept_place.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera {
namespace {

using namespace accounting;
using expenses::say;

constexpr char kLogTag[] = "new_bill_screen";

// The lists the form's pickers offer, read once before the form is built. Expense and asset
// accounts stay apart because only the latter let a line carry an asset.
struct NewBillData {
    std::vector<SupplierTerms> suppliers;
    std::vector<BillAccount> expenseAccounts;
    std::vector<BillAccount> assetAccounts;
};

// The fixed-asset accounts a line may post to; the page opens without them when the chart cannot be read.
QCoro::Task<std::vector<BillAccount>> assetAccounts(CloudFixedAssetsApi api) {
    std::vector<BillAccount> kept;
    try {
        QCoro::Task<std::vector<AccountNode>> reading = api.accounts();
        const std::vector<AccountNode> chart = co_await std::move(reading);
        // The nodes are pointers handed out for `chart`, so the chart is held in a local for the
        // whole loop.
        for (const AccountNode* node : assets::leafAccounts(chart)) {
            if (!assets::isAssetAccount(*node)) continue;
            // A missing or empty Arabic name falls back to the main one. An account with code
            // 1510, name Furniture and no Arabic name gets "1510 Furniture" for both languages.
            const std::string arabic = node->nameAr && !node->nameAr->empty() ? *node->nameAr : node->name;
            kept.push_back({node->id, node->code + " " + node->name, node->code + " " + arabic});
        }
    } catch (const std::exception& error) {
        logFailure(kLogTag, error);
        // Drops what was gathered before the failure, so the result is either the full list or an
        // empty one.
        kept.clear();
    }
    co_return kept;
}

// The reads run one after another. A failure of either of the first two leaves this coroutine as
// an exception, while assetAccounts() turns its own into an empty list. The parameters are taken
// by value because a coroutine can outlive the caller's arguments.
QCoro::Task<NewBillData> readData(CloudSuppliersApi suppliers, CloudFixedAssetsApi fixedAssets) {
    NewBillData data;
    QCoro::Task<std::vector<SupplierTerms>> listing = suppliers.suppliers();
    data.suppliers = co_await std::move(listing);
    QCoro::Task<std::vector<BillAccount>> accounts = suppliers.billAccounts();
    data.expenseAccounts = co_await std::move(accounts);
    QCoro::Task<std::vector<BillAccount>> assetsRead = assetAccounts(fixedAssets);
    data.assetAccounts = co_await std::move(assetsRead);
    co_return data;
}

QString accountLabel(const BillAccount& account) {
    return expenses::qtext(ToveraLanguage::isArabic() && !account.nameAr.empty() ? account.nameAr : account.name);
}

// The text is set before the caller connects to textChanged, so filling a rebuilt row from the
// draft does not run that row's handler. The edit has no parent until a layout takes it in.
QLineEdit* lineEdit(const QString& key, const QString& text, int maxLength) {
    auto* edit = new QLineEdit(text);
    edit->setObjectName(key);
    edit->setMaxLength(maxLength);
    edit->setMinimumHeight(48);
    return edit;
}

// The form of one new bill; it keeps its text fields and refreshes the rest on every change.
class NewBillForm : public QWidget {
public:
    // Builds the widgets first and fills them last. The handlers capture `this` and write into
    // draft_, which starts with today's date and one blank line.
    NewBillForm(const AccountingScope& scope, const AccountingLinks& links, NewBillData data, bool phone)
        : scope_(scope), links_(links), data_(std::move(data)), phone_(phone), draft_(todayIso()) {
        // The ids go into a set because isAsset() and the request's account check look them up by
        // id.
        for (const BillAccount& account : data_.assetAccounts) assetIds_.insert(account.id);
        PickField<std::string>::Choices suppliers;
        for (const SupplierTerms& supplier : data_.suppliers) suppliers.emplace_back(supplier.id, expenses::qtext(supplier.name));
        // The first argument is empty, so no supplier is picked at the start and draft_.ready()
        // stays false until the user chooses one.
        auto* supplier = new PickField<std::string>(
            std::nullopt, std::move(suppliers),
            [this](const std::string& id) {
                draft_.supplierId = id;
                refresh();
            },
            QStringLiteral("new-bill-supplier"));
        invoice_ = lineEdit(QStringLiteral("new-bill-invoice"), QString(), 60);
        invoice_->setLayoutDirection(Qt::LeftToRight);
        connect(invoice_, &QLineEdit::textChanged, this, [this](const QString& text) {
            draft_.invoiceNumber = text;
            refresh();
        });
        const QDate today = QDate::currentDate();
        // The range runs from 1 January two years back up to today, so a future invoice date
        // cannot be picked here. The day chosen also moves the due date, which refresh() works out
        // again.
        auto* date = new settings::DateBox({.label = say(u"Invoice date", u"تاريخ الفاتورة"),
                                            .key = QStringLiteral("new-bill-date"),
                                            .value = expenses::qtext(draft_.date),
                                            .onPick = [this](const QString& iso) {
                                                draft_.date = iso.toStdString();
                                                refresh();
                                            },
                                            .first = QDate(today.year() - 2, 1, 1),
                                            .last = today});
        PickField<std::optional<std::string>>::Choices branches{{std::nullopt, say(u"Whole pharmacy", u"الصيدلية كلها")}};
        for (const OwnerBranch& branch : scope_.workspace().session().branches()) {
            branches.emplace_back(branch.id(), expenses::qtext(branch.name()));
        }
        // The two optionals mean different things: the outer one says a choice is already made,
        // the inner empty one is that choice, the whole pharmacy. A bare nullopt would read as
        // nothing picked, as it does for the supplier.
        auto* branch = new PickField<std::optional<std::string>>(
            std::make_optional(std::optional<std::string>()), std::move(branches),
            [this](const std::optional<std::string>& id) {
                draft_.branchId = id;
                refresh();
            },
            QStringLiteral("new-bill-branch"));
        // The holders are empty layouts at this point; refresh() puts the read-only fields into
        // them and swaps them on later changes.
        withholdingHolder_ = holder();
        dueHolder_ = holder();
        linesHolder_ = new QVBoxLayout;
        linesHolder_->setContentsMargins(0, 0, 0, 0);
        linesHolder_->setSpacing(phone_ ? 12 : 8);
        auto* lines = new QWidget;
        lines->setLayout(linesHolder_);
        addLine_ = new TvButton(actionStyle(TvButtonKind::ghost), say(u"+  Add line", u"+  إضافة بند"));
        addLine_->setObjectName(QStringLiteral("new-bill-add-line"));
        connect(addLine_, &QPushButton::clicked, this, [this] {
            // The new line grows the form above the button: the page scrolls with it, so the button stays under the pointer.
            const KeptPlace kept(addLine_);
            // Growing the vector can move every line in memory, which is why the row handlers keep
            // an index and not a reference to their line.
            draft_.lines.emplace_back();
            showLines();
            kept.restoreLaidOut();
        });
        totalsHolder_ = holder();
        limit_ = noteText(QString(), QStringLiteral("new-bill-limit"));
        notReady_ = noteText(say(u"Pick the supplier, and an expense and an amount on every line.",
                                 u"اختر المورد، ومصروفًا ومبلغًا لكل بند."),
                             QStringLiteral("new-bill-not-ready"));
        save_ = saveButton(true, QStringLiteral("new-bill-save"), TvButtonKind::primary);
        draftSave_ = saveButton(false, QStringLiteral("new-bill-draft"), TvButtonKind::secondary);
        draftSave_->button()->setLabel(say(u"Save as draft", u"حفظ كمسودة"));

        std::vector<QWidget*> parts{
            fieldRow({labeledField(say(u"Supplier", u"المورد"), supplier),
                      labeledField(supplierInvoiceNumberWords(), invoice_), date}),
            fieldRow({labeledField(say(u"Branch", u"الفرع"), branch), container(withholdingHolder_), container(dueHolder_)}),
            lines,
            row({addLine_}, 0, Qt::AlignLeading | Qt::AlignTop),
            totals(),
            limit_,
            notReady_,
            phone_ ? column({save_, draftSave_}, 8) : row({save_, draftSave_}, 12, Qt::AlignTop)};
        // Without suppliers the form still shows, but ready() can never become true, so this line
        // tells the user why saving stays off.
        if (data_.suppliers.empty()) {
            parts.push_back(settings::errorLine(say(u"No supplier to pick. Suppliers are added at Receive supplier goods.",
                                                    u"لا يوجد مورد للاختيار. يُضاف الموردون عند استلام بضاعة المورد."),
                                                QStringLiteral("new-bill-no-supplier")));
        }
        auto* panel = new TitledPanel({.title = say(u"Bill", u"الفاتورة"), .child = column(parts, 16), .phone = phone_});
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
        // Must come last: showLines() ends in refresh(), which writes to the holders, the notes,
        // the add button and both save buttons, and these pointers are null until created above.
        showLines();
    }

private:
    static QVBoxLayout* holder() {
        auto* layout = new QVBoxLayout;
        layout->setContentsMargins(0, 0, 0, 0);
        return layout;
    }
    static QWidget* container(QVBoxLayout* layout) {
        auto* widget = new QWidget;
        widget->setLayout(layout);
        return widget;
    }

    // On a phone the fields stack. Otherwise they share one row with equal stretch, aligned to the
    // top so that fields of different height still start level.
    QWidget* fieldRow(const std::vector<QWidget*>& fields) const {
        if (phone_) return column(fields, 16);
        auto* line = new QWidget;
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(24);
        for (QWidget* field : fields) layout->addWidget(field, 1, Qt::AlignTop);
        return line;
    }

    QWidget* totals() {
        if (phone_) return container(totalsHolder_);
        // The totals stand in a column at the end side.
        auto* line = new QWidget;
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addStretch(1);
        QWidget* column = container(totalsHolder_);
        column->setFixedWidth(420);
        layout->addWidget(column);
        return line;
    }

    // Both save buttons share this code and differ in `submit`, which ends up in the request. The
    // label set here is provisional: refresh() rewrites it on the primary button, and the
    // constructor does so on the draft one.
    SubmitButton* saveButton(bool submit, const QString& key, TvButtonKind kind) {
        // The callbacks may run after the form is gone, so they hold a QPointer and check it
        // instead of capturing `this`.
        const QPointer<NewBillForm> self(this);
        return new SubmitButton({.label = say(u"Save and post", u"حفظ وتسجيل"),
                                 .action = [self, submit]() -> QCoro::Task<void> {
                                     if (!self) co_return;
                                     QCoro::Task<void> saving = self->save(submit);
                                     co_await std::move(saving);
                                 },
                                 .list = ToveraLanguage::tr(billsWords()),
                                 .onUnconfirmed = [self] {
                                     if (!self) return;
                                     // The bill may exist: the list shows whether it does before anything is sent again.
                                     self->disarmed_ = true;
                                     self->refresh();
                                     self->links_.navigate(QStringLiteral("/accounting/suppliers/bills"));
                                 },
                                 .kind = kind,
                                 .key = key});
    }

    // Tests the account now on the line, not whether asset details are stored. Details can outlast
    // a change to an expense account and are then neither shown nor sent.
    bool isAsset(const NewBillLine& line) const { return line.accountId && assetIds_.contains(*line.accountId); }

    // The line rows, made again when a line is added or removed: their keys carry their places.
    void showLines() {
        clearLayout(linesHolder_);
        // The entries point at widgets that clearLayout() has just taken out, so they must not be
        // kept.
        rows_.clear();
        for (std::size_t at = 0; at < draft_.lines.size(); ++at) {
            LineRow entry = lineRow(at);
            linesHolder_->addWidget(entry.view);
            // The entry has to be in rows_ before showAsset(), which looks it up by the same
            // index.
            rows_.push_back(entry);
            showAsset(at);
        }
        refresh();
    }

    // Pointers to the parts of a row that change after it is built; the row's widget tree owns
    // them. rows_[at] belongs to draft_.lines[at], and refresh() relies on that.
    struct LineRow {
        QWidget* view = nullptr;
        TextView* total = nullptr;
        QVBoxLayout* asset = nullptr;
        QWidget* assetHeld = nullptr;
    };

    // Builds the widgets of one line from the draft, so text typed earlier comes back after a
    // rebuild. The `line` reference is used only while building; the handlers go through `at`,
    // which is right until lines are added or removed and showLines() makes new rows.
    LineRow lineRow(std::size_t at) {
        const NewBillLine& line = draft_.lines[at];
        const QString prefix = QStringLiteral("new-bill-line-%1-").arg(at);
        auto* description = lineEdit(prefix + QStringLiteral("description"), line.description, 500);
        wordsDirection(description);
        // No refresh() here: no total, preview or button state depends on the description.
        connect(description, &QLineEdit::textChanged, this, [this, at](const QString& text) {
            draft_.lines[at].description = text;
        });
        PickField<std::string>::Choices accounts;
        // Both kinds of account share one picker, expenses first. What a choice means for the line
        // is decided later by looking its id up in assetIds_.
        for (const BillAccount& account : data_.expenseAccounts) accounts.emplace_back(account.id, accountLabel(account));
        for (const BillAccount& account : data_.assetAccounts) accounts.emplace_back(account.id, accountLabel(account));
        auto* account = new PickField<std::string>(
            line.accountId, std::move(accounts),
            [this, at](const std::string& id) {
                draft_.lines[at].accountId = id;
                // The area under the line follows the account, so it is swapped here. refresh()
                // covers only the figures and the buttons.
                showAsset(at);
                refresh();
            },
            prefix + QStringLiteral("account"));
        auto* amount = lineEdit(prefix + QStringLiteral("amount"), line.amount, 20);
        amount->setLayoutDirection(Qt::LeftToRight);
        amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        connect(amount, &QLineEdit::textChanged, this, [this, at](const QString& text) {
            draft_.lines[at].amount = text;
            refresh();
        });
        auto* tax = new PickField<bool>(
            line.vat, {{false, say(u"No VAT", u"بدون ض.ق.م")}, {true, say(u"VAT 14%", u"ض.ق.م 14%")}},
            [this, at](const bool& vat) {
                draft_.lines[at].vat = vat;
                refresh();
            },
            prefix + QStringLiteral("tax"));
        // The account and the tax stay whole when the line's other fields share the width.
        account->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        tax->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        auto* total = new TextView(QString(), {.size = 15, .weight = QFont::Bold});
        total->setTextDirection(moneyDirection());
        total->setAlignment(Qt::AlignTrailing);
        total->setObjectName(prefix + QStringLiteral("total"));
        auto* remove = new TvButton(actionStyle(TvButtonKind::ghost, 40), QString());
        remove->setLeading(new IconGlyph(QStringLiteral("close"), 20, &ToveraColors::mutedText));
        remove->setToolTip(say(u"Remove line", u"حذف البند"));
        remove->setAccessibleName(say(u"Remove line", u"حذف البند"));
        remove->setObjectName(prefix + QStringLiteral("remove"));
        // Keeps at least one line on the bill. The state is set once per row, which is enough
        // because adding or removing a line builds every row again.
        remove->setEnabled(draft_.lines.size() > 1);
        connect(remove, &QPushButton::clicked, this, [this, at] {
            // The row that was pressed goes after this event.
            QMetaObject::invokeMethod(
                this,
                [this, at] {
                    draft_.lines.erase(draft_.lines.begin() + static_cast<std::ptrdiff_t>(at));
                    showLines();
                },
                Qt::QueuedConnection);
        });
        auto* assetHolder = holder();
        QWidget* fields = nullptr;
        QWidget* view = nullptr;
        if (phone_) {
            fields = column({labeledField(say(u"Description", u"الوصف"), description), labeledField(say(u"Expense", u"المصروف"), account),
                             labeledField(say(u"Amount before VAT", u"المبلغ قبل ض.ق.م"), amount),
                             labeledField(say(u"Tax", u"الضريبة"), tax), row({total, remove}, 8, Qt::AlignVCenter),
                             container(assetHolder)},
                            12);
            view = new ToveraPanel(fields, EdgeInsets::all(16), 12);
        } else {
            auto* line = new QWidget;
            auto* layout = new QHBoxLayout(line);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(12);
            layout->addWidget(labeledField(say(u"Description", u"الوصف"), description), 2, Qt::AlignBottom);
            layout->addWidget(labeledField(say(u"Expense", u"المصروف"), account), 3, Qt::AlignBottom);
            layout->addWidget(labeledField(say(u"Amount before VAT", u"المبلغ قبل ض.ق.م"), amount), 2, Qt::AlignBottom);
            layout->addWidget(labeledField(say(u"Tax", u"الضريبة"), tax), 2, Qt::AlignBottom);
            total->setMinimumWidth(130);
            layout->addWidget(besideField(total), 0, Qt::AlignBottom);
            layout->addWidget(besideField(remove), 0, Qt::AlignBottom);
            view = column({line, container(assetHolder)}, 6);
        }
        // The asset slot starts with nothing held; showLines() fills it through showAsset()
        // straight after storing the row.
        return {view, total, assetHolder, nullptr};
    }

    // What stands under a line on a fixed-asset account: its planned asset and the dialog's button.
    void showAsset(std::size_t at) {
        LineRow& entry = rows_[at];
        const NewBillLine& line = draft_.lines[at];
        // Stays null for a line on an expense account, so the slot is left without content. The
        // details themselves remain in the draft and show again if a fixed-asset account is picked
        // later.
        QWidget* shown = nullptr;
        if (isAsset(line)) {
            std::vector<QWidget*> parts;
            if (line.asset) {
                parts.push_back(noteText(say(u"Fixed asset: %1 · made when the bill is confirmed", u"أصل ثابت: %1 · يُنشأ عند تأكيد الفاتورة")
                                             .arg(expenses::qtext(textMemberOrEmpty(*line.asset, "name"))),
                                         QStringLiteral("new-bill-line-%1-asset-name").arg(at)));
            }
            auto* button = new TvButton(tvButton(TvButtonKind::ghost),
                                        line.asset ? say(u"Edit asset details", u"تعديل بيانات الأصل") : addAsFixedAssetWords());
            button->setObjectName(QStringLiteral("new-bill-line-%1-asset").arg(at));
            // The task is dropped on purpose: a QCoro coroutine runs on without its task object.
            // That is why addAsset() guards itself with its own QPointer.
            connect(button, &QPushButton::clicked, this, [this, at] { static_cast<void>(addAsset(at)); });
            parts.push_back(row({button}, 0, Qt::AlignLeading | Qt::AlignTop));
            if (!line.asset) {
                parts.push_back(noteText(say(u"Without an asset it shows in Needs attention.", u"بدون أصل يظهر في يحتاج انتباهك.")));
            }
            shown = column(parts, 6);
        }
        replaceHeld(entry.asset, entry.assetHeld, shown);
    }

    // Opens the asset dialog for one line and stores what it returns. Everything the dialog needs
    // is copied into `ask` before the wait, because the `line` reference may no longer hold once
    // other events have run.
    QCoro::Task<void> addAsset(std::size_t at) {
        const QPointer<NewBillForm> self(this);
        const NewBillLine& line = draft_.lines[at];
        const bool registered = expenses::vatRegistered(scope_);
        // The same rule picks both the cost and the note explaining it, so the two agree. With a
        // 100.00 line that has VAT, a registered pharmacy and a typed invoice number give 100.00;
        // without the number it is 114.00.
        const bool deductible = draft_.deductible(registered);
        BillAssetAsk ask{
            .heading = say(u"New bill · line %1", u"فاتورة جديدة · السطر %1").arg(at + 1),
            .cost = money(scope_, expenses::qtext(moneyText(draft_.assetCost(line, registered)))),
            .costNote = deductible ? say(u"Cost is the line before VAT: the pharmacy is VAT-registered and the supplier's invoice number is typed.",
                                         u"التكلفة هي السطر قبل الضريبة: الصيدلية مسجلة في ضريبة القيمة المضافة ورقم فاتورة المورد مكتوب.")
                                   : say(u"Cost is the line with VAT: the VAT is not deductible (not VAT-registered, or no supplier's invoice number).",
                                         u"التكلفة هي السطر مع الضريبة: الضريبة غير قابلة للخصم (غير مسجلة، أو بلا رقم فاتورة المورد)."),
            .description = trimmedText(line.description),
            .startDay = draft_.date,
            .current = line.asset};
        QCoro::Task<std::optional<BillAssetOutcome>> asking = showBillAssetDialog(this, scope_, std::move(ask));
        const std::optional<BillAssetOutcome> outcome = co_await std::move(asking);
        // A line removed meanwhile leaves nothing to attach the details to.
        if (!self || !outcome || !outcome->fields || at >= self->draft_.lines.size()) co_return;
        self->draft_.lines[at].asset = outcome->fields;
        self->showAsset(at);
    }

    // Brings everything derived into line with the draft. It replaces read-only widgets and sets
    // texts and states but leaves the input fields alone, so it can run on each keystroke without
    // disturbing the cursor.
    void refresh() {
        const SupplierTerms* terms = draft_.terms(data_.suppliers);
        const WithholdingRates rates = pharmacyRates(scope_);
        const std::optional<std::string> type = terms ? terms->withholdingType : std::nullopt;
        const std::optional<std::string> rate = rates.rateOf(type);
        QString withholding = QStringLiteral("—");
        // Three cases: a supplier whose type has a rate shows type and percentage, a supplier
        // without a rate shows the type's words alone, and no supplier leaves the dash.
        if (terms != nullptr && rate) {
            withholding = say(u"%1 %2% · supplier's type", u"%1 %2% · نوع المورد").arg(withholdingTypeText(type), expenses::qtext(ratePercent(*rate)));
        } else if (terms != nullptr) {
            withholding = withholdingTypeText(type);
        }
        replaceHeld(withholdingHolder_, withholdingHeld_, readOnlyField(withholdingWords(), withholding, QStringLiteral("new-bill-withholding")));
        QString due = QStringLiteral("—");
        if (terms != nullptr) {
            const std::optional<std::string> dueDay = draft_.dueDate(terms);
            // paymentDays may be dereferenced here because dueDate() returns a day only when the
            // supplier has them.
            due = dueDay ? say(u"%1 (+%2 days)", u"%1 (+%2 يومًا)").arg(day(expenses::qtext(*dueDay))).arg(*terms->paymentDays)
                         : say(u"None: no payment days", u"لا يوجد: بلا أيام سداد");
        }
        replaceHeld(dueHolder_, dueHeld_, readOnlyField(dueDateWords(), due, QStringLiteral("new-bill-due")));
        for (std::size_t at = 0; at < rows_.size(); ++at) {
            const NewBillLine& line = draft_.lines[at];
            // The row shows its net plus its own rounded VAT, so the rows add up to the bill's
            // total.
            rows_[at].total->setText(money(scope_, expenses::qtext(moneyText(line.net() + line.vatUnits()))));
        }
        // Checked on each refresh, so the button goes off at the 200th line and comes back once
        // one is removed.
        addLine_->setEnabled(draft_.lines.size() < NewBillDraft::kMostLines);
        const BillTotals sums = draft_.totals();
        std::vector<QWidget*> lines{amountLine(beforeVatWords(), money(scope_, expenses::qtext(moneyText(sums.beforeVat)))),
                                    amountLine(say(u"VAT 14%", u"ض.ق.م 14%"), money(scope_, expenses::qtext(moneyText(sums.vat)))),
                                    amountLine(totalWords(), money(scope_, expenses::qtext(moneyText(sums.total))), true, std::nullopt,
                                               QStringLiteral("new-bill-total"))};
        // Stays 0 without a rate, so the amount to pay then equals the total. On a total of
        // 1,140.00 with 10.00 withheld, 1,130.00 is left to pay.
        BigInteger withheld = 0;
        if (rate) {
            const WithholdingPreview preview = draft_.withholding(terms, rates);
            withheld = preview.withheld;
            lines.push_back(amountLine(withholdingWhenPaidWords(expenses::qtext(ratePercent(*rate)), accountingAmount(expenses::qtext(moneyText(sums.beforeVat)))),
                                       minusMoney(scope_, expenses::qtext(moneyText(withheld))), false,
                                       withholdingBasisText(scope_, moneyText(preview.base), rates.withholdingFloor, rate, preview.reason, type),
                                       QStringLiteral("new-bill-withheld")));
        }
        lines.push_back(amountLine(toPaySupplierWords(), money(scope_, expenses::qtext(moneyText(sums.total - withheld))), true, std::nullopt,
                                   QStringLiteral("new-bill-to-pay")));
        replaceHeld(totalsHolder_, totalsHeld_, column(lines, 4));
        const std::optional<std::string> limit = expenses::approvalLimit(scope_);
        limit_->setText(limit ? say(u"Above %1: saving sends it for approval.", u"أكثر من %1: الحفظ يرسلها للموافقة.").arg(money(scope_, expenses::qtext(*limit)))
                              : say(u"No approval limit is set: saving posts it at once.", u"لا يوجد حد موافقة: الحفظ يسجلها فورًا."));
        const bool ready = draft_.ready();
        notReady_->setVisible(!ready);
        // Only the wording depends on the limit; the request carries no such choice. With a limit
        // of 5,000.00, a total of exactly 5,000.00 still reads as posting, and 5,000.01 reads as
        // sending for approval.
        save_->button()->setLabel(draft_.aboveLimit(limit) ? say(u"Save and send for approval", u"حفظ وإرسال للموافقة")
                                                           : say(u"Save and post", u"حفظ وتسجيل"));
        // Both buttons need a complete bill, even the one that saves a draft. disarmed_ is part of
        // the test because any later edit runs refresh() again and would otherwise switch the
        // buttons back on.
        const bool armed = ready && !disarmed_ && scope_.workspace().can("post");
        save_->button()->setEnabled(armed);
        draftSave_->button()->setEnabled(armed);
    }

    // Sends the draft as it stands at the click: the body is built before the wait, so later
    // typing does not change it. If createBill() throws, the exception passes to the button's
    // action and the lines below are skipped, leaving the form armed.
    QCoro::Task<void> save(bool submit) {
        const QPointer<NewBillForm> self(this);
        const CloudSuppliersApi api = suppliersApiOf(scope_);
        const Json body = draft_.body(submit, [this](const std::string& id) { return assetIds_.contains(id); });
        QCoro::Task<Bill> creating = api.createBill(body);
        const Bill made = co_await std::move(creating);
        // The bill exists by now even if the form is gone; only the move to its page is skipped.
        if (!self) co_return;
        self->disarmed_ = true;
        self->refresh();
        self->links_.navigate(QStringLiteral("/accounting/suppliers/bills/") + expenses::qtext(made.id));
    }

    AccountingScope scope_;
    AccountingLinks links_;
    // Not changed after construction, so the supplier pointer that refresh() takes from
    // draft_.terms() stays good for the whole call.
    NewBillData data_;
    bool phone_;
    NewBillDraft draft_;
    std::set<std::string> assetIds_;
    // Set after a bill is made or its outcome is unknown, and never cleared, so this form cannot
    // send a second bill.
    bool disarmed_ = false;
    QLineEdit* invoice_ = nullptr;
    QVBoxLayout* withholdingHolder_ = nullptr;
    // The widget now in the holder above, kept so that replaceHeld() can swap it for the next one.
    // The due-date and totals pairs work the same way.
    QWidget* withholdingHeld_ = nullptr;
    QVBoxLayout* dueHolder_ = nullptr;
    QWidget* dueHeld_ = nullptr;
    QVBoxLayout* linesHolder_ = nullptr;
    std::vector<LineRow> rows_;
    TvButton* addLine_ = nullptr;
    QVBoxLayout* totalsHolder_ = nullptr;
    QWidget* totalsHeld_ = nullptr;
    TextView* limit_ = nullptr;
    TextView* notReady_ = nullptr;
    SubmitButton* save_ = nullptr;
    SubmitButton* draftSave_ = nullptr;
};

}  // namespace

// Sets up the page at once and leaves the form to be built when the data arrives. The callbacks
// hold copies of the scope, links and clients because they run after the constructor's reference
// arguments may have ended.
NewBillScreen::NewBillScreen(const AccountingScope& scope, const AccountingLinks& links, QWidget* parent) : QWidget(parent) {
    const CloudSuppliersApi suppliers = suppliersApiOf(scope);
    const CloudFixedAssetsApi fixedAssets = fixedAssetsApiOf(scope);
    const QPointer<NewBillScreen> self(this);
    auto* body = loaded<NewBillData>([suppliers, fixedAssets]() { return readData(suppliers, fixedAssets); },
                                     [scope, links, self](const NewBillData& data, LoadedBody::Reload) -> QWidget* {
                                         // The phone or wide layout is chosen at this moment and
                                         // stays fixed for the form's life. Each form starts with
                                         // a blank draft of its own.
                                         return new NewBillForm(scope, links, data, phoneLayout(self.data()));
                                     });
    auto* page = new AccountingPage(scope, {.title = ToveraLanguage::tr(newBillWords()),
                                            .permissions = {"post"},
                                            .subtitle = say(u"For things that are not stock: services, rent, maintenance. Stock bills come from receipts.",
                                                            u"لما ليس مخزونًا: الخدمات والإيجار والصيانة. فواتير المخزون تأتي من الاستلام."),
                                            .titleKey = QStringLiteral("new-bill-title"),
                                            .children = {body}});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

}  // namespace tovera
