/*
 * Draws one journal entry as a page and rebuilds that page from the controller's state each time
 * the controller emits changed(). Until an entry has loaded, the page holds a loading or a failure
 * panel; afterwards it holds the lines panel, the about panel and, where allowed, the reverse
 * button. The helpers in the unnamed namespace build the panels from the entry passed in and keep
 * no state. Links go out through AccountingLinks, which also decides whether a link button is
 * enabled. Reversing runs as a coroutine that can outlast the screen, so it holds guarded
 * pointers.
 */
#include "features/accounting/journal/journal_entry_screen.h"

#include <QBoxLayout>
#include <QPointer>

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/breadcrumb.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/page.h"
#include "features/accounting/common/state_panels.h"
#include "features/accounting/journal/journal_entry_controller.h"
#include "features/accounting/journal/journal_parts.h"
#include "features/accounting/journal/journal_reverse_dialog.h"
#include "protocol/core/exact_values.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/key_value_rows.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"

namespace tovera {
namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }
bool arabic() { return ToveraLanguage::isArabic(); }
QString allBranches() { return ToveraLanguage::tr(QStringLiteral("All branches"), QStringLiteral("كل الفروع")); }

// A line's amount when it is there and not zero.
std::optional<QString> side(const std::optional<std::string>& amount) {
    // The test is on units, not on the text, so it does not depend on how a zero is written. The
    // amount returned is the service's own text, unchanged.
    if (!amount || journalUnits(text(*amount)) == 0) return std::nullopt;
    return text(*amount);
}

QString unitsText(const BigInteger& units) { return text(moneyText(units)); }

// Passes both the plain and the Arabic account name, with the current language, and leaves the
// choice to accountLabel().
QString accountText(const JournalLine& line) {
    return text(accountLabel(line.accountCode, line.accountName, line.accountNameAr, arabic()));
}

TvButton* linkButton(const QString& key, const Words& label, const QString& route, const AccountingLinks& links) {
    auto* button = new TvButton(actionStyle(TvButtonKind::secondary, 44), ToveraLanguage::tr(label));
    button->setObjectName(key);
    // A route the links do not lead to leaves the button visible but disabled.
    button->setEnabled(links.leadsTo(route));
    // The navigate function and the route are captured by value because the click comes after this
    // function has returned and its reference parameters may be gone. With the button as context,
    // the connection ends with the button.
    QObject::connect(button, &QPushButton::clicked, button, [navigate = links.navigate, route] { navigate(route); });
    return button;
}

// Adds up both sides first, since the subtitle and the total row need the sums, then lays the
// lines out as cards when narrow or as a table otherwise. The sums cover the lines present in the
// entry, which the subtitle allows may be fewer than the whole.
QWidget* linesPanel(const JournalEntry& entry, const AccountingScope& scope, const AccountingLinks& links, bool narrow) {
    BigInteger debits = 0;
    BigInteger credits = 0;
    for (const JournalLine& line : entry.lines) {
        // A side that is absent adds nothing. The sums are kept as BigInteger units, so the
        // comparison below is exact and has no rounding.
        if (line.debit) debits += journalUnits(text(*line.debit));
        if (line.credit) credits += journalUnits(text(*line.credit));
    }
    const QString debitTotal = unitsMoney(scope.workspace().currency(), debits);
    const QString creditTotal = unitsMoney(scope.workspace().currency(), credits);
    // Equal sums give the balanced wording with one amount, since both sides share it. If the
    // lines present come to 100 in debits and 60 in credits, the other wording gives both figures
    // and says they cover the visible lines.
    const QString subtitle =
        debits == credits
            ? ToveraLanguage::tr(QStringLiteral("Balanced: debits = credits = %1 · each line opens its account").arg(debitTotal),
                                 QStringLiteral("متوازن: المدين = الدائن = %1 · كل سطر يفتح حسابه").arg(debitTotal))
            : ToveraLanguage::tr(QStringLiteral("Debits %1 and credits %2 on the lines you can see").arg(debitTotal, creditTotal),
                                 QStringLiteral("المدين %1 والدائن %2 في الأسطر الظاهرة لك").arg(debitTotal, creditTotal));
    const QString currency = scope.workspace().currency();
    // Makes the tap handler for a line. The route is put together now and captured by value, so
    // the handler keeps no reference to the line, which goes away when a reload replaces the
    // entry.
    const auto ledger = [navigate = links.navigate](const JournalLine& line) {
        const QString route = QStringLiteral("/accounting/chart/") + text(line.accountId) + QStringLiteral("/ledger");
        return [navigate, route] { navigate(route); };
    };
    const auto money = [&](const std::optional<QString>& amount, QFont::Weight weight = QFont::Normal) -> QWidget* {
        // A missing amount still yields a widget, so a table row keeps its four cells and the
        // amounts after it stay in their own columns.
        if (!amount) return new QWidget;
        return new MoneyText(*amount, currency, {.size = 14, .weight = weight});
    };
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (narrow) {
        for (const JournalLine& line : entry.lines) {
            const std::optional<QString> debit = side(line.debit);
            // The label follows the debit alone: with debit "0" and credit "25", side() gives
            // nothing for the debit and the card says Credit. A line with no amount on either side
            // is also labelled Credit.
            QStringList detail{debit ? ToveraLanguage::tr(QStringLiteral("Debit"), QStringLiteral("مدين"))
                                     : ToveraLanguage::tr(QStringLiteral("Credit"), QStringLiteral("دائن")),
                               line.branchName ? text(*line.branchName) : allBranches()};
            if (line.memo && !line.memo->empty()) detail << text(*line.memo);
            // Takes the debit, then the credit, then "0", so a card has an amount to show even
            // when both sides are empty or zero. This matches the order used for the label above.
            const QString shown = debit.value_or(side(line.credit).value_or(QStringLiteral("0")));
            auto* card = new ListItemCard(accountText(line), detail.join(QStringLiteral(" · ")), money(shown, QFont::Bold));
            // The name is built from the line number exactly as the table's row key is, so a line
            // is found under the same key in both layouts.
            card->setObjectName(QStringLiteral("entry-line-%1").arg(line.lineNo));
            card->setOnTap(ledger(line));
            column->addWidget(card);
        }
    } else {
        std::vector<TvTableRow> rows;
        for (const JournalLine& line : entry.lines) {
            // The memo goes under the account name in the same cell, in smaller muted text, and
            // adds no second label when it is absent or empty.
            auto* account = new QWidget;
            auto* texts = new QVBoxLayout(account);
            texts->setContentsMargins(0, 0, 0, 0);
            texts->setSpacing(2);
            texts->addWidget(new TextView(accountText(line), {.size = 14}));
            if (line.memo && !line.memo->empty()) {
                texts->addWidget(new TextView(text(*line.memo), {.size = 12, .color = &ToveraColors::mutedText}));
            }
            // Amounts go through side(), so the side a line does not use stays blank instead of
            // showing a zero.
            rows.push_back({.key = QStringLiteral("entry-line-%1").arg(line.lineNo),
                            .cells = {account, new TextView(line.branchName ? text(*line.branchName) : allBranches(), {.size = 14}),
                                      money(side(line.debit)), money(side(line.credit))},
                            .onTap = ledger(line)});
        }
        // The total row has no tap handler because it belongs to no single account. The empty
        // widget fills the branch column and keeps the sums under Debit and Credit. The sums do
        // not pass through side(), so a total of zero is still shown.
        rows.push_back({.key = QStringLiteral("entry-total"),
                        .cells = {new TextView(ToveraLanguage::tr(QStringLiteral("Total"), QStringLiteral("الإجمالي")),
                                               {.size = 14, .weight = QFont::Bold}),
                                  new QWidget, money(unitsText(debits), QFont::Bold), money(unitsText(credits), QFont::Bold)}});
        // The cells of the rows above must keep the order of these four columns: account, branch,
        // debit, credit.
        column->addWidget(new TvTable({{ToveraLanguage::tr(QStringLiteral("Account"), QStringLiteral("الحساب")), 6},
                                       {ToveraLanguage::tr(QStringLiteral("Branch"), QStringLiteral("الفرع")), 3},
                                       {ToveraLanguage::tr(QStringLiteral("Debit"), QStringLiteral("مدين")), 4, true},
                                       {ToveraLanguage::tr(QStringLiteral("Credit"), QStringLiteral("دائن")), 4, true}},
                                      std::move(rows)));
    }
    auto* panel = new TitledPanel({.title = ToveraLanguage::tr(QStringLiteral("Lines"), QStringLiteral("السطور")),
                                   .subtitle = subtitle,
                                   .child = body});
    panel->setObjectName(QStringLiteral("entry-lines"));
    return panel;
}

// Builds the rows of facts first, then the notes and link buttons beneath them, and last the
// advice on corrections, which stands outside the titled panel. Optional parts are left out when
// the entry lacks their data.
QWidget* aboutPanel(const JournalEntry& entry, const AccountingLinks& links) {
    const SourceKind& kind = sourceKindOf(entry.sourceType);
    // Stays false when there is no reference date or when it equals the entry date, so the second
    // date row and the note about the locked month appear together or not at all.
    const bool documentDated = entry.referenceDate && *entry.referenceDate != entry.entryDate;
    QStringList branches;
    for (const JournalLine& line : entry.lines) {
        // Collects each branch name once, in the order the lines first mention it: lines for
        // North, South and North give "North، South". Lines without a branch name add nothing, and
        // if none has one the row below falls back to all branches.
        if (line.branchName && !branches.contains(text(*line.branchName))) branches << text(*line.branchName);
    }
    std::vector<KeyValueRows::Row> rows{
        {ToveraLanguage::tr(QStringLiteral("Date"), QStringLiteral("التاريخ")), new TextView(accounting::day(text(entry.entryDate)), {})}};
    if (documentDated) {
        rows.push_back({ToveraLanguage::tr(QStringLiteral("Document date"), QStringLiteral("تاريخ المستند")),
                        new TextView(accounting::day(text(*entry.referenceDate)), {})});
    }
    rows.push_back({ToveraLanguage::tr(QStringLiteral("Branch"), QStringLiteral("الفرع")),
                    new TextView(branches.isEmpty() ? allBranches() : branches.join(QStringLiteral("، ")), {})});
    rows.push_back({ToveraLanguage::tr(QStringLiteral("Made from"), QStringLiteral("مصدره")), new TextView(ToveraLanguage::tr(kind.document), {})});
    // An empty reference is treated like a missing one, so no row appears with a label and no
    // value.
    if (entry.sourceRef && !entry.sourceRef->empty()) {
        rows.push_back({ToveraLanguage::tr(QStringLiteral("Document"), QStringLiteral("المستند")), isolatedText(text(*entry.sourceRef))});
    }
    rows.push_back({ToveraLanguage::tr(QStringLiteral("Kind"), QStringLiteral("النوع")), new TextView(ToveraLanguage::tr(kind.label), {})});
    // A reversal takes precedence: once reversedBy is set the chip says Reversed, whatever the
    // entry's own status is. Otherwise the chip comes from the source type and status.
    StatusChip* status = entry.reversedBy ? new StatusChip(ToveraLanguage::tr(QStringLiteral("Reversed"), QStringLiteral("معكوس")), TvTone::warn)
                                          : entryStatusChip(entry.sourceType, entry.status);
    status->setLabelKey(QStringLiteral("entry-status"));
    // The chip sits in a holder with a stretch after it, so it stays at the leading edge at its
    // own width instead of filling the value column.
    auto* statusHolder = new QWidget;
    auto* statusRow = new QHBoxLayout(statusHolder);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->addWidget(status);
    statusRow->addStretch(1);
    rows.push_back({ToveraLanguage::tr(QStringLiteral("Status"), QStringLiteral("الحالة")), statusHolder});

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new KeyValueRows(std::move(rows), 120, 260));
    // Explains why the two dates differ. With a reference date of 2025-03-28 and an entry date of
    // 2025-04-01, the first becomes "dated" and the second "in the books on". Both language
    // versions are formatted here and tr() picks one.
    if (documentDated) {
        const QString document = text(*entry.referenceDate);
        const QString books = text(entry.entryDate);
        column->addWidget(basisText(ToveraLanguage::tr(
            QStringLiteral("The document is dated %1; it is in the books on %2, the first open day after a locked month.")
                .arg(formatBusinessDate(document, false), formatBusinessDate(books, false)),
            QStringLiteral("المستند بتاريخ %1؛ وهو في الدفاتر بتاريخ %2، أول يوم مفتوح بعد شهر مقفل.")
                .arg(formatBusinessDate(document, true), formatBusinessDate(books, true)))));
    }
    if (entry.reversedBy) {
        column->addWidget(basisText(ToveraLanguage::tr(QStringLiteral("Reversed: a reversal entry with the sides swapped was posted."),
                                                       QStringLiteral("معكوس: رُحّل قيد عكسي بالأطراف معكوسة."))));
    }
    // The path depends on the source type and id and may be absent. The button needs both a path
    // and a source reference, so an entry with only one of them gets no document link.
    const std::optional<QString> document = sourceDocumentPath(entry.sourceType, entry.sourceId);
    if (entry.sourceRef && document) {
        column->addWidget(linkButton(QStringLiteral("entry-open-document"), {QStringLiteral("Open document"), QStringLiteral("فتح المستند")},
                                     *document, links));
    }
    if (entry.reversedBy) {
        // reversedBy holds the id of the reversing entry, so the link opens that entry under the
        // same journal route this screen's reverse() uses.
        column->addWidget(linkButton(QStringLiteral("entry-open-reversal"), {QStringLiteral("Open the reversal"), QStringLiteral("فتح القيد العكسي")},
                                     QStringLiteral("/accounting/journal/") + text(*entry.reversedBy), links));
    }
    auto* panel = new TitledPanel({.title = ToveraLanguage::tr(QStringLiteral("About this entry"), QStringLiteral("عن هذا القيد")),
                                   .child = body});
    panel->setObjectName(QStringLiteral("entry-about"));
    auto* holder = new QWidget;
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    stack->addWidget(panel);
    // The advice depends on manual(): an entry made by hand is corrected by a reversal and a new
    // entry, one made by the books through its document.
    stack->addWidget(basisText(entry.manual()
                                   ? ToveraLanguage::tr(QStringLiteral("An entry made by hand is corrected by reversing it and posting a new one."),
                                                        QStringLiteral("القيد اليدوي يُصحَّح بعكسه وترحيل قيد جديد."))
                                   : ToveraLanguage::tr(QStringLiteral("Entries made by the books cannot be changed. Fix the document and the books post a correction."),
                                                        QStringLiteral("القيود التلقائية لا تُعدّل. صحّح المستند وستقيّد الدفاتر التصحيح."))));
    // Takes up the spare height, so the panel and the advice stay at the top when the lines panel
    // beside them is taller.
    stack->addStretch(1);
    return holder;
}

}  // namespace

// The controller is a child of the screen and is destroyed with it. The rebuild() here draws the
// loading panel, since nothing has been requested yet; the request waits for started().
JournalEntryScreen::JournalEntryScreen(const AccountingScope& scope, AccountingLinks links, std::string id, QWidget* parent)
    : JournalPageView(QStringLiteral("journal-entry-screen"), parent), scope_(scope), links_(std::move(links)),
      controller_(new JournalEntryController(scope, std::move(id), this)) {
    connect(controller_, &JournalEntryController::changed, this, [this] { rebuild(); });
    rebuild();
}

// A repeated call does no harm, as the controller's start() loads only the first time.
void JournalEntryScreen::started() { controller_->start(); }

// Builds a whole new page on each call and passes it to showPage(). It reads the controller's
// state and changes none of it, so it may run at any point of a load.
void JournalEntryScreen::rebuild() {
    const bool narrow = narrowWindow();
    JournalEntryController* controller = controller_;
    const std::optional<JournalEntry>& entry = controller->entry();
    AccountingPageSetup setup{.title = ToveraLanguage::tr(QStringLiteral("Entry"), QStringLiteral("قيد")),
                              .permissions = {"post"},
                              .titleKey = QStringLiteral("entry-title")};
    // The entry is tested before the failure, so the failure panel appears only while there is no
    // entry to show. A reload that fails later leaves the entry on the page.
    if (!entry) {
        if (const auto& failure = controller->failure()) {
            // Retrying calls load() directly because start() does nothing after its first call.
            // load() clears the failure and emits changed(), so the loading panel replaces this
            // one while the request runs.
            setup.children.push_back(accountingFailurePanel(*failure, [controller] { static_cast<void>(controller->load()); }));
        } else {
            setup.children.push_back(journalLoading());
        }
        // Returns here because everything below dereferences the entry.
        showPage(new AccountingPage(scope_, std::move(setup)), narrow);
        return;
    }
    const SourceKind& kind = sourceKindOf(entry->sourceType);
    setup.title = text(entry->number) + QStringLiteral(" · ") + entryName(entry->narration, entry->sourceType);
    // The subtitle of a manual entry gives its date; that of any other entry names the kind of
    // document it came from, with the reference when there is one.
    if (entry->manual()) {
        const QString date = text(entry->entryDate);
        setup.subtitle = ToveraLanguage::tr(QStringLiteral("Made by hand · ") + formatBusinessDate(date, false),
                                            QStringLiteral("قيد يدوي · ") + formatBusinessDate(date, true));
    } else {
        // The leading space belongs to the reference, so a missing reference leaves no trailing
        // space. The isolate keeps the reference reading left to right inside the Arabic sentence.
        const QString reference = entry->sourceRef ? QStringLiteral(" ") + ltrIsolate(text(*entry->sourceRef)) : QString();
        setup.subtitle = ToveraLanguage::tr(QStringLiteral("Posted by the books from ") + kind.document.en + reference,
                                            QStringLiteral("رحّلته الدفاتر من ") + kind.document.ar + reference);
    }
    // Asked again on each rebuild, so the button goes away once a reload brings an entry that has
    // been reversed.
    if (controller->reversible()) {
        auto* button = new TvButton(actionStyle(TvButtonKind::secondary, 46),
                                    ToveraLanguage::tr(QStringLiteral("Reverse entry"), QStringLiteral("اعكس القيد")));
        button->setObjectName(QStringLiteral("entry-reverse"));
        // The task is dropped on purpose: reverse() carries on by itself and nothing here waits
        // for its result.
        connect(button, &QPushButton::clicked, this, [this] { static_cast<void>(reverse()); });
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addStretch(1);
        line->addWidget(button);
        setup.children.push_back(row);
    }
    setup.children.push_back(panelColumns({{9, linesPanel(*entry, scope_, links_, narrow)}, {3, aboutPanel(*entry, links_)}},
                                          !narrow, 0));
    showPage(new AccountingPage(scope_, std::move(setup)), narrow);
}

// Hands the entry to the reversal dialog, waits for its result and opens the entry that was
// posted. If nothing was posted, the screen stays where it is.
QCoro::Task<void> JournalEntryScreen::reverse() {
    QPointer<JournalEntryScreen> self(this);
    // Without an entry there is nothing to reverse, and the dereference below would be invalid.
    if (!controller_->entry()) co_return;
    // The callback below gets its own guarded pointer to the controller, so it neither uses the
    // screen nor reloads through a controller that has been destroyed.
    QPointer<JournalEntryController> controller(controller_);
    QCoro::Task<std::optional<PostedEntry>> asking = reverseEntry(this, scope_, *controller_->entry(), [controller] {
        if (controller) static_cast<void>(controller->load());
    });
    const std::optional<PostedEntry> posted = co_await std::move(asking);
    // The screen may have been closed while the dialog was open, so self is tested before links_
    // is used. An empty result means no reversal was posted.
    if (!self || !posted) co_return;
    links_.navigate(QStringLiteral("/accounting/journal/") + text(posted->entryId));
}

}  // namespace tovera
