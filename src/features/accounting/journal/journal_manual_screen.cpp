/*
 * Shows the manual entry form and keeps its texts and buttons in step with the controller. Fields
 * write straight into the controller's draft and call edited(), whose checked signal leads to
 * refreshChecks(), which changes only labels, colours and what is enabled or visible. A changed
 * signal leads to rebuild(), which makes the page anew from the draft, so typed values survive it.
 * rowAdded leads to appendRow(), which adds one row in place where it can. The widget pointers are
 * null whenever the form is not shown, and refreshChecks() relies on that.
 */
#include "features/accounting/journal/journal_manual_screen.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

#include "features/accounting/common/accounting_session.h"
#include "features/accounting/common/branch_choices.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/page.h"
#include "features/accounting/common/state_panels.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/journal/journal_manual_controller.h"
#include "features/accounting/journal/journal_parts.h"
#include "protocol/core/business_days.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/date_field.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/panel_shadow.h"
#include "ui/design/tovera_look.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"

namespace tovera {
namespace {

// Keeps a column's heading as wide as the field under it, however the line shares its width out.
class HeadingWidth : public QObject {
public:
    // The heading is the parent, so this object goes with it and needs no other owner.
    HeadingWidth(QWidget* heading, QWidget* field) : QObject(heading), heading_(heading) { field->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter is installed on the field alone, so the watched object is a widget and the
        // cast holds.
        if (event->type() == QEvent::Resize) heading_->setFixedWidth(static_cast<QWidget*>(watched)->width());
        // Returning false lets the field handle its own resize as usual.
        return false;
    }

private:
    QWidget* heading_;
};

QString text(const std::string& value) { return QString::fromStdString(value); }

// The value is set in the constructor, before a caller connects to textChanged, so filling a new
// field from the draft does not count as an edit.
QLineEdit* lineField(const QString& key, const QString& value, int maxLength = 500) {
    auto* field = new QLineEdit(value);
    field->setObjectName(key);
    field->setMaxLength(maxLength);
    field->setMinimumHeight(48);
    return field;
}

// Takes up to 32 characters and has no validator: a wrong amount can be typed, and the check then
// says what is wrong with it. The longest amount the check accepts has 20 characters, 15 digits,
// the point and 4 decimals, so there is room for spaces around it.
QLineEdit* amountField(const QString& key, const QString& value) {
    QLineEdit* field = lineField(key, value, 32);
    field->setPlaceholderText(QStringLiteral("0.00"));
    field->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    // A hint for on-screen keyboards only; it does not keep other characters out.
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

TextView* columnLabel(const QString& label) { return new TextView(label, fieldLabelStyle()); }

// A line of the narrow form: a bordered card without the page panels' shadow,
// which would not draw inside the form's own panel.
class LineCard : public QWidget {
public:
    // The colours are read at each paint, so a change of look needs no more than a repaint.
    LineCard() { onLookChanged(this, [this] { update(); }); }

protected:
    void paintEvent(QPaintEvent*) override {
        const ToveraColors& colours = ToveraColors::of();
        QPainter painter(this);
        paintPanelShape(painter, rect(), 8, colours.surface, colours.line);
    }
};

}  // namespace

// The signals are connected before the first rebuild. That one runs before anything is loaded, so
// it shows either the panel for users who cannot post or the loading state.
ManualEntryScreen::ManualEntryScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent)
    : JournalPageView(QStringLiteral("manual-entry-screen"), parent), scope_(scope), links_(std::move(links)),
      controller_(new ManualEntryController(scope, todayIso(), this)) {
    connect(controller_, &ManualEntryController::changed, this, [this] { rebuild(); });
    connect(controller_, &ManualEntryController::checked, this, [this] { refreshChecks(); });
    connect(controller_, &ManualEntryController::rowAdded, this, [this] { appendRow(); });
    rebuild();
}

// Calling this again does no harm, since the controller loads only at the first start.
void ManualEntryScreen::started() { controller_->start(); }

// Makes the whole page again from the controller's state: not offered, failed, loading or the
// form. The old fields go, but their contents are in the draft, from which form() fills the new
// ones.
void ManualEntryScreen::rebuild() {
    const bool narrow = narrowWindow();
    // Cleared before the new content is made, because only form() sets them again. In the other
    // states they stay null, and refreshChecks and appendRow take that as having no form.
    rows_ = nullptr;
    add_ = nullptr;
    chip_ = nullptr;
    post_ = nullptr;
    why_ = nullptr;
    lost_ = nullptr;
    openFound_ = nullptr;
    openJournal_ = nullptr;
    ManualEntryController* controller = controller_;
    const AccountingWorkspace& workspace = scope_.workspace();
    QWidget* content = nullptr;
    // Tested before loaded(), because load() returns at once outside Custom mode and the page
    // would otherwise show loading for good.
    if (!controller->offered()) {
        const auto& settings = workspace.settings();
        // Not being offered has two causes. In Custom mode it can only be the missing permission,
        // so the two texts differ.
        const bool custom = settings && settings->custom();
        content = new AccountingStatePanel(
            {.key = QStringLiteral("manual-custom-only"),
             .icon = QStringLiteral("menu_book"),
             .title = custom ? ToveraLanguage::tr(QStringLiteral("Your user account does not post entries"),
                                                  QStringLiteral("حساب المستخدم الخاص بك لا يرحّل القيود"))
                             : ToveraLanguage::tr(QStringLiteral("New entries by hand need Custom mode"),
                                                  QStringLiteral("القيود اليدوية تحتاج الوضع المخصص")),
             .text = custom ? ToveraLanguage::tr(QStringLiteral("Ask the owner for the Record tick on your user account."),
                                                 QStringLiteral("اطلب من المالك صلاحية التسجيل على حساب المستخدم الخاص بك."))
                            : automaticModeText(),
             .tone = TvTone::info});
    } else if (const auto& failure = controller->failure()) {
        // The retry calls load() itself, as start() would do nothing the second time. Its changed
        // signal then brings the loading state in place of this panel.
        content = accountingFailurePanel(*failure, [controller] { static_cast<void>(controller->load()); });
    } else if (!controller->loaded()) {
        content = journalLoading();
    } else {
        content = form(narrow);
    }
    auto* page = new AccountingPage(
        scope_, {.title = ToveraLanguage::tr(QStringLiteral("New manual entry"), QStringLiteral("قيد يدوي جديد")),
                 .permissions = {"post"},
                 .subtitle = ToveraLanguage::tr(QStringLiteral("Custom mode only. Debits must equal credits before it can post."),
                                                QStringLiteral("في الوضع المخصص فقط. يجب أن يساوي المدين الدائن قبل القيد.")),
                 .titleKey = QStringLiteral("manual-title"),
                 .children = {content}});
    showPage(page, narrow);
    // The balance chip and the texts beside and below Post are made empty, so they have to be
    // filled once the page stands.
    refreshChecks();
}

// Builds the form from the draft and sets the widget pointers that refreshChecks works on. Each
// field gets its value before its signal is connected, so building the form does not report edits.
QWidget* ManualEntryScreen::form(bool narrow) {
    ManualEntryController* controller = controller_;
    ManualDraft& draft = controller->draft();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* date = new TvDateField(QStringLiteral("manual-date"), QDate::currentDate());
    date->setText(draft.date);
    connect(date, &TvDateField::changed, controller, [controller, date] {
        // The draft is changed first and told about second, since edited() leads at once to a
        // check that reads it.
        controller->draft().date = date->text();
        controller->edited();
    });
    QLineEdit* narration = lineField(QStringLiteral("manual-narration"), draft.narration);
    wordsDirection(narration);
    connect(narration, &QLineEdit::textChanged, controller, [controller](const QString& typed) {
        controller->draft().narration = typed;
        controller->edited();
    });
    QWidget* dateField = labeledField(ToveraLanguage::tr(QStringLiteral("Business date"), QStringLiteral("تاريخ العمل")), date);
    QWidget* narrationField = labeledField(ToveraLanguage::tr(QStringLiteral("Description"), QStringLiteral("الوصف")), narration);
    auto* top = new QBoxLayout(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    top->setSpacing(12);
    // A narrow window has the description above the date; a wide one has the date first at a fixed
    // 220 and gives the description the rest.
    if (narrow) {
        top->addWidget(narrationField);
        top->addWidget(dateField);
    } else {
        dateField->setFixedWidth(220);
        top->addWidget(dateField);
        top->addWidget(narrationField, 1);
    }
    column->addLayout(top);
    column->addWidget(noteText(ToveraLanguage::tr(
        QStringLiteral("The date the entry belongs to in the books, typed as YYYY-MM-DD: not after today, in an open month."),
        QStringLiteral("التاريخ الذي يخص القيد في الدفاتر، بصيغة YYYY-MM-DD: ليس بعد اليوم، وفي شهر مفتوح."))));

    // Stays empty in the narrow form, where each field carries its own label, and the width
    // matching below is then skipped.
    std::vector<TextView*> headings;
    if (!narrow) {
        auto* heading = new QHBoxLayout;
        heading->setSpacing(8);
        // The amounts' headings stand at the end of their fields, as the amounts do.
        const std::pair<Words, bool> labels[] = {{{QStringLiteral("Account"), QStringLiteral("الحساب")}, false},
                                                 {{QStringLiteral("Branch"), QStringLiteral("الفرع")}, false},
                                                 {{QStringLiteral("Note"), QStringLiteral("ملاحظة")}, false},
                                                 {{QStringLiteral("Debit"), QStringLiteral("مدين")}, true},
                                                 {{QStringLiteral("Credit"), QStringLiteral("دائن")}, true}};
        for (const auto& [label, trailing] : labels) {
            TextView* shown = columnLabel(ToveraLanguage::tr(label));
            if (trailing) shown->setAlignment(Qt::AlignTrailing);
            heading->addWidget(shown);
            headings.push_back(shown);
        }
        // Takes the width left over above the Remove column, which has no heading.
        heading->addStretch(1);
        column->addLayout(heading);
    }
    rows_ = new QVBoxLayout;
    rows_->setSpacing(narrow ? 12 : 8);
    // Read once for the whole form, since walking the chart again for each of up to 200 rows would
    // give the same list.
    const std::vector<std::pair<std::string, QString>> accounts = controller->accountChoices();
    for (std::size_t at = 0; at < draft.rows.size(); ++at) rows_->addWidget(row(at, narrow, accounts));
    if (!headings.empty() && rows_->count() > 0) {
        // Headings and cells are paired by position: item 0 of the row is the account, 1 the
        // branch, 2 the note, 3 the debit and 4 the credit. The order of cells in row() must stay
        // that of the labels above, or a heading takes the width of the wrong column.
        const QLayout* first = rows_->itemAt(0)->widget()->layout();
        for (std::size_t at = 0; at < headings.size(); ++at) {
            // Only the first row is watched. The others share their width out by the same
            // proportions, so the headings suit them too.
            new HeadingWidth(headings[at], first->itemAt(static_cast<int>(at))->widget());
        }
    }
    column->addLayout(rows_);

    auto* addRow = new QHBoxLayout;
    addRow->setSpacing(12);
    add_ = new TvButton(actionStyle(TvButtonKind::secondary, 44),
                        ToveraLanguage::tr(QStringLiteral("+  Add line"), QStringLiteral("+  أضف سطرًا")));
    add_->setObjectName(QStringLiteral("manual-add-line"));
    // The controller adds the row and answers with rowAdded, which puts it on the screen; the
    // button itself touches no layout.
    connect(add_, &QPushButton::clicked, controller, [controller] { controller->addRow(); });
    addRow->addWidget(add_);
    chip_ = new StatusChip({}, TvTone::warn);
    chip_->setObjectName(QStringLiteral("manual-balance"));
    chip_->setLabelKey(QStringLiteral("manual-balance-label"));
    addRow->addWidget(chip_);
    addRow->addStretch(1);
    column->addLayout(addRow);

    // The reply can come after the page is gone, so onDone holds the screen through a guarded
    // pointer and not a bare this.
    QPointer<ManualEntryScreen> self(this);
    // The action returns no value, so the posted entry travels from it to onDone in this shared
    // slot. Being shared, it lives as long as either of the two needs it. It is empty until a post
    // succeeds, which is why onDone tests it.
    auto posted = std::make_shared<std::optional<PostedEntry>>();
    post_ = new SubmitButton({.label = ToveraLanguage::tr(QStringLiteral("Post"), QStringLiteral("قيّد")),
                              .action = [controller, posted]() -> QCoro::Task<void> {
                                  QCoro::Task<PostedEntry> sending = controller->post();
                                  *posted = co_await std::move(sending);
                              },
                              .list = ToveraLanguage::tr(QStringLiteral("the journal"), QStringLiteral("القيود")),
                              .onUnconfirmed = [controller] { static_cast<void>(controller->confirmLost()); },
                              .onDone = [self, posted] {
                                  if (self && *posted) {
                                      self->links_.navigate(QStringLiteral("/accounting/journal/") + text((*posted)->entryId));
                                  }
                              },
                              .stretch = true,
                              .key = QStringLiteral("manual-post")});
    if (!narrow) post_->setMaximumWidth(320);
    why_ = new TextView({}, {.size = 13, .color = &ToveraColors::mutedText});
    why_->setObjectName(QStringLiteral("manual-why"));
    auto* postRow = new QBoxLayout(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    postRow->setSpacing(12);
    postRow->addWidget(post_, narrow ? 0 : 1, Qt::AlignTop);
    postRow->addWidget(why_, narrow ? 0 : 2);
    column->addLayout(postRow);
    lost_ = new TextView({}, {.size = 14, .weight = QFont::DemiBold});
    lost_->setObjectName(QStringLiteral("manual-unconfirmed"));
    column->addWidget(lost_);
    openFound_ = new TvButton(actionStyle(TvButtonKind::secondary, 44),
                              ToveraLanguage::tr(QStringLiteral("Open the entry"), QStringLiteral("فتح القيد")));
    openFound_->setObjectName(QStringLiteral("manual-open-posted"));
    connect(openFound_, &QPushButton::clicked, this, [this] {
        const auto& lost = controller_->lost();
        // The button is shown only once an entry was found, but lost is read again at the click
        // and tested, so that a state without an entry leads nowhere.
        if (lost && lost->found) links_.navigate(QStringLiteral("/accounting/journal/") + text(lost->found->id));
    });
    openJournal_ = new TvButton(actionStyle(TvButtonKind::secondary, 44),
                                ToveraLanguage::tr(QStringLiteral("Open the journal"), QStringLiteral("افتح القيود")));
    openJournal_->setObjectName(QStringLiteral("manual-open-journal"));
    connect(openJournal_, &QPushButton::clicked, this, [this] { links_.navigate(QStringLiteral("/accounting/journal")); });
    auto* openRow = new QHBoxLayout;
    openRow->addWidget(openFound_);
    openRow->addWidget(openJournal_);
    openRow->addStretch(1);
    column->addLayout(openRow);

    auto* panel = new TitledPanel({.title = ToveraLanguage::tr(QStringLiteral("Entry"), QStringLiteral("القيد")), .child = body,
                                   .phone = narrow});
    panel->setObjectName(QStringLiteral("manual-panel"));
    return panel;
}

// Builds the fields of the draft's row at the given index, as one line of cells in a wide window
// and as a card of labelled fields in a narrow one. The index is built into the handlers and
// object names, so a row widget is valid only while its row keeps its place; removing a row
// therefore rebuilds them all.
QWidget* ManualEntryScreen::row(std::size_t at, bool narrow, const std::vector<std::pair<std::string, QString>>& accounts) {
    ManualEntryController* controller = controller_;
    const ManualRow& line = controller->draft().rows[at];
    const QString index = QString::number(at);
    // Turns a small change function into a signal handler that applies it to this row and reports
    // the edit. It keeps the index and looks the row up each time, because adding a row can move
    // the vector's contents and would leave a kept reference dangling.
    const auto edit = [controller, at](auto change) {
        return [controller, at, change](const auto& value) {
            change(controller->draft().rows.at(at), value);
            controller->edited();
        };
    };
    auto* account = new PickField<std::string>(
        line.accountCode, accounts,
        edit([](ManualRow& row, const std::string& code) { row.accountCode = code; }), QStringLiteral("manual-account-") + index);
    account->setPlaceholderText(ToveraLanguage::tr(QStringLiteral("Choose an account"), QStringLiteral("اختر حسابًا")));
    // The picked value is itself an optional, as a row without a branch id stands for all
    // branches.
    auto* branch = new PickField<std::optional<std::string>>(
        line.branchId, branchChoices(scope_.workspace().session()),
        edit([](ManualRow& row, const std::optional<std::string>& id) { row.branchId = id; }), QStringLiteral("manual-branch-") + index);
    // Long account and branch names give way, so that the amounts show whole; the tooltip and the list name them whole.
    account->giveWay(12);
    branch->giveWay(8);
    QLineEdit* memo = lineField(QStringLiteral("manual-memo-") + index, line.memo);
    wordsDirection(memo);
    connect(memo, &QLineEdit::textChanged, controller, edit([](ManualRow& row, const QString& typed) { row.memo = typed; }));
    QLineEdit* debit = amountField(QStringLiteral("manual-debit-") + index, line.debit);
    connect(debit, &QLineEdit::textChanged, controller, edit([](ManualRow& row, const QString& typed) { row.debit = typed; }));
    QLineEdit* credit = amountField(QStringLiteral("manual-credit-") + index, line.credit);
    connect(credit, &QLineEdit::textChanged, controller, edit([](ManualRow& row, const QString& typed) { row.credit = typed; }));
    QWidget* remove = nullptr;
    // With two rows left there is no Remove, matching removeRow, which refuses to go below two.
    if (controller->draft().rows.size() > 2) {
        remove = smallTextButton(QStringLiteral("manual-remove-") + index, ToveraLanguage::tr(QStringLiteral("Remove"), QStringLiteral("حذف")),
                                 [controller, at] { controller->removeRow(at); }, TvTone::error);
    }

    QWidget* holder = narrow ? new LineCard : new QWidget;
    if (!narrow) {
        auto* line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        // The numbers are shares of the width, 19 in all. With 950 to share and no field needing
        // more than its part, the account gets 250, branch and note 150 each, debit and credit 200
        // each. The order has to match the headings in form().
        const std::pair<QWidget*, int> cells[] = {{account, 5}, {branch, 3}, {memo, 3}, {debit, 4}, {credit, 4}};
        for (const auto& [cell, flex] : cells) {
            cell->setMinimumWidth(0);
            line->addWidget(cell, flex);
        }
        // The slot keeps its 80 even without a Remove button, so the columns do not shift when the
        // third row brings the buttons in.
        auto* slot = new QWidget;
        slot->setFixedWidth(80);
        auto* slotLine = new QHBoxLayout(slot);
        slotLine->setContentsMargins(0, 0, 0, 0);
        if (remove) slotLine->addWidget(remove);
        line->addWidget(slot);
        return holder;
    }
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    // Lines count from 1 for the user, as in the check's messages, while the index in the object
    // names counts from 0.
    const int n = static_cast<int>(at) + 1;
    column->addWidget(labeledField(ToveraLanguage::tr(QStringLiteral("Line %1 · account").arg(n), QStringLiteral("السطر %1 · الحساب").arg(n)), account));
    column->addWidget(labeledField(ToveraLanguage::tr(QStringLiteral("Branch"), QStringLiteral("الفرع")), branch));
    auto* sides = new QHBoxLayout;
    sides->setSpacing(8);
    sides->addWidget(labeledField(ToveraLanguage::tr(QStringLiteral("Debit"), QStringLiteral("مدين")), debit), 1);
    sides->addWidget(labeledField(ToveraLanguage::tr(QStringLiteral("Credit"), QStringLiteral("دائن")), credit), 1);
    column->addLayout(sides);
    column->addWidget(labeledField(ToveraLanguage::tr(QStringLiteral("Note"), QStringLiteral("ملاحظة")), memo));
    if (remove) column->addWidget(remove, 0, Qt::AlignLeading);
    return holder;
}

// Runs after the controller has added the row, so the count includes it. From the fourth row on,
// only the new row is built and the others keep their focus and cursor; going from two to three
// rebuilds the form.
void ManualEntryScreen::appendRow() {
    const std::size_t count = controller_->draft().rows.size();
    // The third row brings Remove to every row.
    if (!rows_ || count <= 3) {
        rebuild();
        return;
    }
    // The new row is the last of the draft, and it goes to the end of the layout, so positions on
    // the screen and in the draft stay equal.
    rows_->addWidget(row(count - 1, narrowWindow(), controller_->accountChoices()));
    refreshChecks();
}

// Brings everything that depends on the check or on a lost post up to date without replacing a
// field, so it can run at each keystroke. It reads the controller afresh each time and keeps
// nothing of its own.
void ManualEntryScreen::refreshChecks() {
    // No chip means the form is not shown, and then none of the other widgets used below exist
    // either.
    if (!chip_) return;
    // Goes off at 200 rows, where addRow would ignore the click, and comes back when a rebuild
    // follows a removal.
    add_->setEnabled(controller_->draft().rows.size() < ManualEntryController::maxRows);
    const ManualCheck check = controller_->check();
    const QString currency = scope_.workspace().currency();
    const auto money = [&](const BigInteger& units) { return unitsMoney(currency, units); };
    // Malformed amounts add nothing to the totals, so a form with only such amounts ends up here
    // too. What is wrong with them is left to the text beside Post.
    if (check.debits == 0 && check.credits == 0) {
        // Nothing typed yet is nothing unbalanced.
        chip_->setLabel(ToveraLanguage::tr(QStringLiteral("No amounts yet"), QStringLiteral("لا مبالغ بعد")));
        chip_->setTone(TvTone::neutral);
    } else if (check.balanced) {
        chip_->setLabel(ToveraLanguage::tr(QStringLiteral("Debits = credits = %1").arg(money(check.debits)),
                                           QStringLiteral("المدين = الدائن = %1").arg(money(check.debits))));
        chip_->setTone(TvTone::ok);
    } else {
        chip_->setLabel(ToveraLanguage::tr(QStringLiteral("Debits %1 ≠ credits %2").arg(money(check.debits), money(check.credits)),
                                           QStringLiteral("المدين %1 ≠ الدائن %2").arg(money(check.debits), money(check.credits))));
        chip_->setTone(TvTone::warn);
    }
    why_->setText(check.why);
    const auto& lost = controller_->lost();
    // Held for a post whose outcome is open, the lost notice below says why, not "Post is on".
    const bool armed = controller_->armed();
    why_->setVisible(!check.postable || armed);
    // The button keeps itself off while its post runs; held off here as well, it would stay off after a refusal.
    post_->button()->setEnabled(check.postable && armed);
    using State = ManualEntryController::Lost::State;
    QString lostText;
    // The four outcomes of a lost post each have their own text, and without a lost post the text
    // stays empty, which hides the notice below.
    if (lost && lost->state == State::reading) {
        lostText = ToveraLanguage::tr(QStringLiteral("Reading the journal to see whether this entry was posted…"),
                                      QStringLiteral("جارٍ قراءة القيود لمعرفة ما إذا كان هذا القيد قد رُحّل…"));
    } else if (lost && lost->state == State::posted) {
        const QString number = text(lost->found->number);
        lostText = ToveraLanguage::tr(QStringLiteral("It was posted: the journal shows it as entry %1.").arg(number),
                                      QStringLiteral("تم الترحيل: تظهره القيود بالقيد %1.").arg(ltrIsolate(number)));
    } else if (lost && lost->state == State::notKnown) {
        lostText = ToveraLanguage::tr(
            QStringLiteral("Whether it was posted is not known: no entry of that day in the journal is surely this one. Check the journal before you post it again."),
            QStringLiteral("لا يُعرف ما إذا كان قد رُحّل: لا يوجد في قيود ذلك اليوم قيد هو هذا القيد بعينه. راجع القيود قبل أن تقيّده مرة أخرى."));
    } else if (lost) {
        lostText = ToveraLanguage::tr(QStringLiteral("The journal could not be read. Open the journal to see whether it was posted."),
                                      QStringLiteral("تعذّرت قراءة القيود. افتح القيود لترى ما إذا كان قد رُحّل."));
    }
    lost_->setText(lostText);
    lost_->setVisible(!lostText.isEmpty());
    // There is an entry to open only when one was found. The journal as a whole is offered when
    // the user has to look for themselves, and neither button shows while the reading still runs.
    openFound_->setVisible(lost && lost->state == State::posted);
    openJournal_->setVisible(lost && (lost->state == State::notKnown || lost->state == State::unread));
}

}  // namespace tovera
