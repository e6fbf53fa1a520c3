/*
 * Shows how the book balance leads to the closing balance of one statement, and lets a finish be
 * undone. The constructor starts a loader that reads a ReconData and passes it to build, which
 * puts a status row, a refusal line and two panels on the page. The amounts come from the data as
 * read: none are added up here, only tested for zero and formatted. undo asks for a reason, sends
 * the request and then either goes to the matching page or keeps the refusal in refusal_, which
 * showRefusal writes into the line that build made last.
 */
#include "features/accounting/banks/reconciliation_report_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "features/accounting/banks/banks_parts.h"
#include "features/accounting/banks/banks_words.h"
#include "features/accounting/banks/cloud_banks_api.h"
#include "features/accounting/banks/recon_data.h"
#include "features/accounting/banks/recon_words.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/page.h"
#include "features/accounting/common/scoped_dialog.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/key_value_rows.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/modal_spinner.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/window_rules.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera::banks {
namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

QString count(std::size_t size) { return QString::number(static_cast<qulonglong>(size)); }

QWidget* amountEnd(const AccountingScope& scope, const std::string& amount) {
    auto* shown = new TextView(accounting::money(scope, text(amount)), {.size = 14, .weight = QFont::DemiBold});
    shown->setTextDirection(moneyDirection());
    return shown;
}

// addWidget makes each child belong to the holder, so deleting the holder deletes them too. The
// order of the vector is the order on the page.
QWidget* stacked(const std::vector<QWidget*>& children, int spacing) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    for (QWidget* child : children) column->addWidget(child);
    return holder;
}

}  // namespace

// The loader's second function reaches back through this, which holds because the loader sits in
// this screen's layout and is deleted with it. The reload it is offered is ignored: an undo that
// succeeds leaves the page instead of reading it again.
ReconciliationReportScreen::ReconciliationReportScreen(const AccountingScope& scope, AccountingLinks links,
                                                       std::string statementId, QWidget* parent)
    : QWidget(parent), scope_(scope), links_(std::move(links)), statementId_(std::move(statementId)) {
    setObjectName(QStringLiteral("reconciliation-report-screen"));
    const AccountingScope shown = scope_;
    const std::string id = statementId_;
    auto* loader = accounting::loaded<ReconData>(
        [shown, id]() -> QCoro::Task<ReconData> {
            QCoro::Task<ReconData> reading = readRecon(banksApiOf(shown), id);
            co_return co_await std::move(reading);
        },
        [this](const ReconData& data, accounting::LoadedBody::Reload) { return build(data); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(loader);
}

QWidget* ReconciliationReportScreen::build(const ReconData& data) {
    const Statement& statement = data.statement();
    const QString name = data.place() ? placeName(*data.place()) : text(statement.accountName);
    const QString last = accounting::day(text(statement.endsOn));
    QStringList subtitle;
    // The finish day is tested on its own, apart from finished(), so the subtitle has two parts
    // when a day is there and otherwise just the statement's range.
    if (statement.finishedOn) {
        const QString finished = accounting::day(text(*statement.finishedOn));
        subtitle << ToveraLanguage::tr(QStringLiteral("Finished on %1"), QStringLiteral("أُنهي في %1")).arg(finished);
    }
    const QString range = dayRange(text(statement.startsOn), text(statement.endsOn));
    subtitle << ToveraLanguage::tr(QStringLiteral("statement %1"), QStringLiteral("كشف %1")).arg(range);
    AccountingPageSetup setup{
        .title = statement.finished()
                     ? ToveraLanguage::tr(QStringLiteral("%1 reconciled to %2"), QStringLiteral("%1 مطابق حتى %2")).arg(name, last)
                     : ToveraLanguage::tr(QStringLiteral("%1 · reconciliation report"), QStringLiteral("%1 · تقرير المطابقة")).arg(name),
        .permissions = {"post"},
        .subtitle = subtitle.join(QStringLiteral(" · ")),
        .titleKey = QStringLiteral("report-title")};

    auto* statusRow = new QWidget;
    auto* status = new QHBoxLayout(statusRow);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(12);
    // The report can be opened before the finish too; the chip then says that the comparison is
    // only the present state, which further matching can still change.
    auto* chip = statement.finished()
                     ? new StatusChip(ToveraLanguage::tr(QStringLiteral("Finished"), QStringLiteral("منتهٍ")), TvTone::ok)
                     : new StatusChip(ToveraLanguage::tr(QStringLiteral("Not finished · the books and the statement are compared as they are now"),
                                                         QStringLiteral("غير منتهٍ · المقارنة بالوضع الحالي")),
                                      TvTone::info);
    chip->setLabelKey(QStringLiteral("report-status"));
    status->addWidget(chip);
    const QString reconcile = QStringLiteral("/accounting/banks/statements/") + text(statement.id);
    // There are three outcomes. A finished statement offers the undo to a user who may post and no
    // button to one who may not, while an unfinished one offers the way back to matching without
    // asking for that right.
    if (statement.finished() && scope_.workspace().can("post")) {
        auto* button = new TvButton(actionStyle(TvButtonKind::secondary, 44),
                                    ToveraLanguage::tr(QStringLiteral("Undo finish"), QStringLiteral("إلغاء الإنهاء")));
        button->setObjectName(QStringLiteral("report-undo"));
        // lastDay is copied into the handler because data is a reference that need not last until
        // the click. The task that undo returns is dropped; undo shows its own refusals and guards
        // itself against a closed screen.
        connect(button, &QPushButton::clicked, this, [this, lastDay = statement.endsOn] { static_cast<void>(undo(lastDay)); });
        status->addWidget(button);
    } else if (!statement.finished()) {
        auto* button = new TvButton(actionStyle(TvButtonKind::secondary, 44),
                                    ToveraLanguage::tr(QStringLiteral("Back to matching"), QStringLiteral("العودة إلى المطابقة")));
        button->setObjectName(QStringLiteral("report-back"));
        connect(button, &QPushButton::clicked, this, [navigate = links_.navigate, reconcile] { navigate(reconcile); });
        status->addWidget(button);
    }
    status->addStretch(1);
    setup.children.push_back(statusRow);
    // The new line must be in refusalLine_ before showRefusal runs, as that writes through the
    // pointer without a test. Calling it here brings back a refusal kept from before this page was
    // built.
    refusalLine_ = errorLine({}, QStringLiteral("report-refusal"));
    setup.children.push_back(refusalLine_);
    showRefusal();
    setup.children.push_back(panelColumns({{820, reconciliationPanel(data)}, {388, statementPanel(data)}}, !phoneLayout(this), 0));
    return new AccountingPage(scope_, std::move(setup));
}

// The rows read as a sum from the books to the bank. For example, books of 1,000.00, plus payments
// of 200.00 the bank has not paid, less deposits of 150.00 not on the statement, plus kept items
// of −10.00, come to 1,040.00. The words Add and Less carry the direction of a row, so a new row
// needs the word that fits how its amount counts towards expectedClosing.
QWidget* ReconciliationReportScreen::reconciliationPanel(const ReconData& data) {
    const ReconReport& report = data.report();
    const QString end = accounting::shortDay(text(report.endsOn));
    const auto plain = [this](const std::string& amount) { return accounting::money(scope_, text(amount)); };
    const auto signedText = [this](const std::string& amount) { return accounting::money(scope_, text(amount)); };
    std::vector<QWidget*> rows{
        amountLine(ToveraLanguage::tr(QStringLiteral("Balance in the books on %1"), QStringLiteral("الرصيد في الدفاتر في %1")).arg(end),
                   signedText(report.bookBalance), false, accounting::readableIsoDates(text(report.bookBalanceBasis)), QStringLiteral("report-books")),
        amountLine(ToveraLanguage::tr(QStringLiteral("Add: payments the bank has not paid yet (%1)"),
                                      QStringLiteral("يُضاف: مدفوعات لم يصرفها البنك بعد (%1)"))
                       .arg(count(report.paymentsNotCleared.items.size())),
                   plain(report.paymentsNotCleared.total)),
        amountLine(ToveraLanguage::tr(QStringLiteral("Less: deposits not on the statement yet (%1)"),
                                      QStringLiteral("يُطرح: إيداعات ليست في الكشف بعد (%1)"))
                       .arg(count(report.depositsNotInBank.items.size())),
                   plain(report.depositsNotInBank.total))};
    const ReportPart<BookLine>& opening = report.openingItems;
    // A total without items is shown as well: with no items but a total of 75.00 the row has to be
    // there, or the rows would not lead to the expected closing. The basis is passed on only when
    // there is one.
    if (!opening.items.empty() || accounting::units(text(opening.total)) != 0) {
        rows.push_back(amountLine(ToveraLanguage::tr(QStringLiteral("Less: opening items not cleared yet (%1)"),
                                                     QStringLiteral("يُطرح: بنود افتتاحية لم تُصرف بعد (%1)"))
                                      .arg(count(opening.items.size())),
                                  signedText(opening.total), false,
                                  opening.basis ? std::optional(accounting::readableIsoDates(text(*opening.basis))) : std::nullopt));
    }
    // Stands even with a count of 0, unlike the two rows below, which are left out when they have
    // no items.
    rows.push_back(amountLine(ToveraLanguage::tr(QStringLiteral("Add: open items kept to match later (%1)"),
                                                 QStringLiteral("يُضاف: بنود مفتوحة محتفظ بها للمطابقة لاحقًا (%1)"))
                                  .arg(count(report.openItems.items.size())),
                              signedText(report.openItems.total), false, std::nullopt, QStringLiteral("report-open-items")));
    if (!report.bankLinesNotMatched.items.empty()) {
        rows.push_back(amountLine(ToveraLanguage::tr(QStringLiteral("Add: bank lines not matched (%1)"),
                                                     QStringLiteral("يُضاف: سطور بنك غير مطابقة (%1)"))
                                      .arg(count(report.bankLinesNotMatched.items.size())),
                                  signedText(report.bankLinesNotMatched.total)));
    }
    if (!report.bankLinesBookedLater.items.empty()) {
        // Giving both values to one arg call fills the places in a single pass, so a percent sign
        // and digit inside the first value could not be mistaken for the second place.
        rows.push_back(amountLine(ToveraLanguage::tr(QStringLiteral("Add: bank lines booked after %1 (%2)"),
                                                     QStringLiteral("يُضاف: سطور بنك قُيدت بعد %1 (%2)"))
                                      .arg(end, count(report.bankLinesBookedLater.items.size())),
                                  signedText(report.bankLinesBookedLater.total)));
    }
    rows.push_back(thinDivider(4));
    const QString closing = signedText(report.closingBalance);
    // Compared as units and not as text, so that 0 and 0.00 count as the same zero and are shown
    // in one way.
    const QString difference = accounting::units(text(report.difference)) == 0 ? plain("0") : signedText(report.difference);
    rows.push_back(amountLine(ToveraLanguage::tr(QStringLiteral("Equals the statement closing balance"), QStringLiteral("يساوي الرصيد الختامي للكشف")),
                              signedText(report.expectedClosing), true,
                              ToveraLanguage::tr(QStringLiteral("Statement closing %1: difference %2"), QStringLiteral("ختامي الكشف %1: الفرق %2"))
                                  .arg(closing, difference),
                              QStringLiteral("report-expected")));
    if (!report.openItems.items.empty()) {
        rows.push_back(subheading(ToveraLanguage::tr(QStringLiteral("Open items carried to the next statement"),
                                                     QStringLiteral("بنود مفتوحة مرحّلة للكشف التالي"))));
        // The second text joins the posting day, the note and the basis. An empty note is skipped
        // just as a missing one is; otherwise two separators would stand side by side with nothing
        // between them.
        for (const OpenItem& item : report.openItems.items) {
            QStringList second{accounting::shortDay(text(item.line.postedOn))};
            if (item.note && !item.note->empty()) second << text(*item.note);
            second << accounting::readableIsoDates(text(item.basis));
            auto* card = new ListItemCard(text(item.line.description), second.join(QStringLiteral(" · ")), amountEnd(scope_, item.line.amount));
            card->setObjectName(QStringLiteral("report-open-") + text(item.id));
            rows.push_back(card);
        }
    }
    // One heading covers both lists, so it is shown as soon as either has an item; payments come
    // before deposits. The loop goes over pointers, so the parts are not copied.
    if (!report.paymentsNotCleared.items.empty() || !report.depositsNotInBank.items.empty()) {
        rows.push_back(subheading(ToveraLanguage::tr(QStringLiteral("In the books, not cleared by the bank yet"),
                                                     QStringLiteral("في الدفاتر، لم يصرفها البنك بعد"))));
        for (const ReportPart<BookLine>* part : {&report.paymentsNotCleared, &report.depositsNotInBank}) {
            for (const BookLine& line : part->items) {
                QString second = bookReference(line) + QStringLiteral(" · ") + accounting::shortDay(text(line.entryDate));
                if (line.basis) second += QStringLiteral(" · ") + accounting::readableIsoDates(text(*line.basis));
                auto* card = new ListItemCard(bookTitle(line), second, amountEnd(scope_, line.amount));
                card->setObjectName(QStringLiteral("report-book-") + text(line.journalLineId));
                rows.push_back(card);
            }
        }
    }
    return new TitledPanel({.title = ToveraLanguage::tr(QStringLiteral("Reconciliation"), QStringLiteral("المطابقة")),
                            .subtitle = accounting::readableIsoDates(text(report.basis)),
                            .child = stacked(rows, 10)});
}

QWidget* ReconciliationReportScreen::statementPanel(const ReconData& data) {
    // A match for which live() is false does not add to the figure: of three BANK_ONLY matches
    // with one not live, 2 are shown.
    std::size_t bankOnly = 0;
    for (const Match& match : data.matches()) {
        if (match.live() && match.kind == "BANK_ONLY") ++bankOnly;
    }
    const auto plainValue = [](const QString& value, const QString& key) {
        auto* shown = new TextView(value, {.size = 14, .weight = QFont::DemiBold});
        shown->setObjectName(key);
        return shown;
    };
    const Statement& statement = data.statement();
    auto* rows = new KeyValueRows(
        {{ToveraLanguage::tr(QStringLiteral("Lines"), QStringLiteral("السطور")), plainValue(count(data.lines().size()), QStringLiteral("report-lines"))},
         {ToveraLanguage::tr(QStringLiteral("Matched"), QStringLiteral("مطابقة")), plainValue(count(data.matchedLineCount()), QStringLiteral("report-matched"))},
         {ToveraLanguage::tr(QStringLiteral("Bank-only entries"), QStringLiteral("قيود من البنك فقط")), plainValue(count(bankOnly), QStringLiteral("report-bank-only"))},
         {ToveraLanguage::tr(QStringLiteral("Kept as open items"), QStringLiteral("محتفظ بها كبنود مفتوحة")), plainValue(count(data.keptCount()), QStringLiteral("report-kept"))},
         {ToveraLanguage::tr(QStringLiteral("Opening"), QStringLiteral("الافتتاحي")), plainValue(accounting::money(scope_, text(statement.openingBalance)), QStringLiteral("report-opening"))},
         {ToveraLanguage::tr(QStringLiteral("Closing"), QStringLiteral("الختامي")), plainValue(accounting::money(scope_, text(statement.closingBalance)), QStringLiteral("report-closing"))}},
        // A long label wraps, so that a balance keeps its line in the side panel.
        120, 0);
    return new TitledPanel({.title = ToveraLanguage::tr(QStringLiteral("This statement"), QStringLiteral("هذا الكشف")), .child = rows});
}

// Takes lastDay by value, because the coroutine goes on after the click handler has returned. The
// screen may be gone after a wait, so self is tested before a member is used again.
QCoro::Task<void> ReconciliationReportScreen::undo(std::string lastDay) {
    QPointer<ReconciliationReportScreen> self(this);
    const QString last = accounting::day(text(lastDay));
    QCoro::Task<std::optional<QString>> asking = askReason(
        this, scope_,
        {.title = ToveraLanguage::tr(QStringLiteral("Undo the finish?"), QStringLiteral("إلغاء الإنهاء؟")),
         .confirmLabel = ToveraLanguage::tr(QStringLiteral("Undo finish"), QStringLiteral("إلغاء الإنهاء")),
         .body = ToveraLanguage::tr(
             QStringLiteral("The statement goes back to being matched and the bank is no longer reconciled to %1. Not possible once its month is locked or a later statement is finished.")
                 .arg(last),
             QStringLiteral("يعود الكشف إلى المطابقة ولا يعود البنك مطابقًا حتى %1. غير ممكن بعد إقفال شهره أو إنهاء كشف لاحق.").arg(last)),
         .kind = TvButtonKind::delete_});
    // An empty result ends the undo before anything is sent.
    const std::optional<QString> reason = co_await std::move(asking);
    if (!reason || !self) co_return;
    try {
        const CloudBanksApi api = banksApiOf(scope_);
        // The request is moved into withSpinner, and the task that returns is awaited in its
        // place; request itself must not be awaited after the move.
        QCoro::Task<void> request = api.undoFinish(statementId_, reason->toStdString());
        QCoro::Task<void> undoing = withSpinner(this, std::move(request));
        co_await std::move(undoing);
    } catch (const AccountingFailure& failure) {
        // An AccountingFailure of any kind is shown as a refusal here, while the finish on the
        // matching page passes on kinds other than refused. The text is kept in refusal_, so it
        // outlasts the widget that shows it.
        if (!self) co_return;
        refusal_ = refusalWords(scope_, failure, bankStatementsWords());
        showRefusal();
        co_return;
    }
    // Leads to the same path as the button back to matching, where the statement is read afresh.
    if (self) links_.navigate(QStringLiteral("/accounting/banks/statements/") + text(statementId_));
}

// Needs a line that build has made. undo starts from a button of such a page, so by then there is
// one. Without a refusal the line is hidden as well as emptied.
void ReconciliationReportScreen::showRefusal() {
    refusalLine_->setText(refusal_.value_or(QString()));
    refusalLine_->setVisible(refusal_.has_value());
}

}  // namespace tovera::banks
