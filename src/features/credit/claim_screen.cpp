/*
 * Shows one insurance claim and runs what a user can do with it: export, print, mark sent, close,
 * or go on to record a payment. The constructor loads the claim and hands it to view(), which
 * builds a phone or a wide page from the same data. Marking sent and closing go through recordOnce
 * with the shared changing_ flag, so one runs at a time, and a success reloads the claim. Export
 * and print report through setNote(), whose text is kept in the screen so that a rebuilt page
 * shows it again.
 */
#include "features/credit/claim_screen.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/money_text.h"
#include "features/credit/account_payment_dialog.h"
#include "features/credit/claim_dialogs.h"
#include "features/credit/claims_tab.h"
#include "features/credit/credit_api.h"
#include "features/credit/credit_days.h"
#include "features/credit/credit_loaded.h"
#include "features/credit/credit_parts.h"
#include "features/credit/credit_print.h"
#include "features/credit/credit_scope.h"
#include "features/credit/credit_words.h"
#include "protocol/core/failure_log.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/modal_spinner.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"
#include "ui/design/tv_tone.h"
#include "ui/display_formats.h"
#include "ui/file_saver.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

using L = ToveraLanguage;


// A ready claim has been made but not sent: it can be marked sent, and can be neither paid nor
// closed yet.
bool isReady(const Json& claim) { return creditText(claim, "status") == u"READY"; }

// The two states in which a claim takes payments and can be closed. Any other status, an unknown
// one included, leaves both actions unavailable.
bool isOpen(const Json& claim) {
    const QString status = creditText(claim, "status");
    return status == u"SENT" || status == u"PARTLY_PAID";
}

// A missing figure becomes a formatted 0, so a printed row is never left without an amount.
QString amountOf(const Json& object, const char* key) {
    const QString amount = creditText(object, key);
    return accountingAmount(amount.isEmpty() ? QStringLiteral("0") : amount);
}

// The phone subtitle and the claim's month: the server's month text in
// English, the month of its day in Arabic.
QString phoneMonth(const Json& claim) {
    if (L::isArabic()) return formatMonthYear(creditText(claim, "month"), true);
    // Falls back to the month as the service wrote it; claimSubtitle formats that same fallback
    // instead.
    return creditGiven(claim, "monthName") ? creditText(claim, "monthName") : creditText(claim, "month");
}

// Saving needs the device's file picker; without one it fails like a file that cannot be written.
QCoro::Task<std::optional<QString>> saveWorkbook(FileSelector* files, QByteArray bytes, QString name) {
    // The exception surfaces where exportWorkbook awaits this task, and ends there in the same
    // message as a failed write.
    if (files == nullptr) throw std::runtime_error("no file picker on this device");
    // The saver lives in this coroutine until the save has ended. Bytes and name are taken by
    // value for the same reason: the caller's temporaries are gone once the task suspends.
    FileSaver saver(*files);
    QCoro::Task<std::optional<QString>> saving = saver.save(std::move(bytes), std::move(name));
    co_return co_await std::move(saving);
}

// Stacks the lines in the given order without margins; the layout makes the column their parent,
// so they are deleted with it.
QWidget* panelColumn(const std::vector<QWidget*>& lines) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* line : lines) layout->addWidget(line);
    return column;
}

// Puts two sums side by side: how the claimed amount came about, and how much of it is settled.
// The figures are the service's own; nothing is added up here.
QWidget* makeUpPanels(const CreditScope& scope, const Json& claim) {
    const Json& totals = creditObject(claim, "totals");
    const Json& basis = creditObject(claim, "basis");
    const Json& settled = creditObject(claim, "settled");
    // Builds one amount line. With minus set the amount is shown negated, so a co-pay of 200
    // appears as −200 and the column reads as a sum from top to bottom. The key also names the
    // widget, as in claim-amount-copay, so keys must stay distinct across both panels.
    const auto line = [&scope](const QString& label, const Json& from, const char* key, bool minus, bool strong,
                               std::optional<QString> note) {
        const QString amount = creditText(from, key);
        return amountLine(label, creditMoney(scope, minus ? negatedDecimal(amount) : amount), strong, note,
                          QStringLiteral("claim-amount-") + QString::fromLatin1(key));
    };
    // Reads downwards: total 1,000 less co-pays 200 gives a share of 800, and less a discount of
    // 80 gives 720 claimed.
    auto* totalsPanel = new TitledPanel(
        {.title = L::tr(QStringLiteral("Totals"), QStringLiteral("الإجماليات")),
         .child = panelColumn({line(L::tr(QStringLiteral("Total"), QStringLiteral("الإجمالي")), totals, "total", false, false,
                                    serverLine(basis, "total")),
                               line(L::tr(QStringLiteral("Paid by patients (co-pays)"), QStringLiteral("دفعه المرضى (التحمل)")),
                                    totals, "copay", true, false, serverLine(basis, "copay")),
                               line(L::tr(QStringLiteral("Company share"), QStringLiteral("حصة الشركة")), totals, "share", false,
                                    false, serverLine(basis, "share")),
                               line(L::tr(QStringLiteral("Pharmacy discount"), QStringLiteral("خصم الصيدلية")), totals, "discount",
                                    true, false, serverLine(basis, "discount")),
                               line(L::tr(QStringLiteral("Claimed"), QStringLiteral("المطالب به")), totals, "claimed", false, true,
                                    serverLine(basis, "claimed"))})});
    // Continues from the claimed sum: of 720 claimed, 500 received, 20 withheld and 50 rejected
    // leave 150 open. The three settled amounts are negated because they reduce the claim.
    auto* settledPanel = new TitledPanel(
        {.title = L::tr(QStringLiteral("Settled so far"), QStringLiteral("المُسوّى حتى الآن")),
         .subtitle = L::tr(QStringLiteral("Claimed = received + withheld + rejected + still open"),
                           QStringLiteral("المطالب به = المستلم + المخصوم + المرفوض + المتبقي")),
         .child = panelColumn({line(L::tr(QStringLiteral("Received"), QStringLiteral("المستلم")), settled, "received", true, false,
                                    std::nullopt),
                               line(L::tr(QStringLiteral("Withheld"), QStringLiteral("المخصوم")), settled, "withheld", true, false,
                                    std::nullopt),
                               line(L::tr(QStringLiteral("Rejected"), QStringLiteral("المرفوض")), settled, "rejected", true, false,
                                    std::nullopt),
                               line(L::tr(QStringLiteral("Still open"), QStringLiteral("المتبقي")), settled, "open", false, true,
                                    serverLine(basis, "open"))})});
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // Equal stretch gives both panels the same width, and top alignment keeps the shorter one at
    // its own height.
    layout->addWidget(totalsPanel, 1, Qt::AlignTop);
    layout->addWidget(settledPanel, 1, Qt::AlignTop);
    return row;
}

// Empty for an ordinary line. A returned line gets a label, with the service's note after it when
// there is one.
QString returnedLabel(const Json& line) {
    if (creditText(line, "kind") != u"RETURN") return {};
    const QString note = creditText(line, "note");
    const QString returned = L::tr(QStringLiteral("Returned line"), QStringLiteral("سطر مرتجع"));
    return note.isEmpty() ? returned : returned + QStringLiteral(" · ") + serverLine(note);
}

// Makes one row for each claim line, in the order the service listed them.
QWidget* linesTable(const CreditScope& scope, const Json& claim) {
    std::vector<CreditRow> rows;
    for (const Json& line : creditList(claim, "lines")) {
        QString member = creditText(line, "memberName");
        // The approval number is added only when the line has one, so no separator is left
        // dangling. Isolating it left to right keeps its characters in order inside Arabic text.
        if (!creditText(line, "approvalNumber").isEmpty()) member += QStringLiteral(" · ") + ltrIsolate(creditText(line, "approvalNumber"));
        rows.push_back({.key = QStringLiteral("claim-line-") + creditText(line, "id"),
                        .cells = {textCell(creditShortDay(creditText(line, "businessDay"))),
                                  textCell(creditText(line, "orderNumber"), {.size = 15}, Qt::LeftToRight),
                                  twoLines(ltrIsolate(creditText(line, "cardNumber")), member, false),
                                  moneyCell(scope, creditText(line, "total")),
                                  textCell(percentText(creditText(line, "copayPercent")) + u'%'),
                                  moneyCell(scope, creditText(line, "copay")), moneyCell(scope, creditText(line, "share")),
                                  moneyCell(scope, creditText(line, "claimed"), true)},
                        .label = returnedLabel(line)});
    }
    // The headings pair with the row cells by position, eight of each, so a column has to be
    // added, removed or moved in both places.
    return new CreditTable({{L::tr(QStringLiteral("Date"), QStringLiteral("التاريخ")), 8, false},
                            {L::tr(QStringLiteral("Order"), QStringLiteral("الطلب")), 18, false},
                            {L::tr(QStringLiteral("Card · member · approval"), QStringLiteral("الكارت · العضو · الموافقة")), 24, false},
                            {L::tr(QStringLiteral("Total"), QStringLiteral("الإجمالي")), 12, true},
                            {L::tr(QStringLiteral("Co-pay"), QStringLiteral("التحمل")), 7, true},
                            {L::tr(QStringLiteral("Paid by patient"), QStringLiteral("دفعه المريض")), 12, true},
                            {L::tr(QStringLiteral("Share"), QStringLiteral("الحصة")), 12, true},
                            {L::tr(QStringLiteral("Claimed"), QStringLiteral("المطالب به")), 12, true}},
                           std::move(rows));
}

// Counts the lines that are listed, while claimLineCount prefers the count stated by the service.
QString linesTitle(const Json& claim) {
    return L::tr(QStringLiteral("Lines · %1"), QStringLiteral("السطور · %1")).arg(creditList(claim, "lines").size());
}

// The phone's version of makeUpPanels: the same figures as a run of cards, with co-pays and
// discount negated because they are taken off.
std::vector<QWidget*> phoneCards(const CreditScope& scope, const Json& claim) {
    const Json& totals = creditObject(claim, "totals");
    const Json& basis = creditObject(claim, "basis");
    const Json& settled = creditObject(claim, "settled");
    std::vector<QWidget*> cards{
        new PhoneCard({.title = L::tr(QStringLiteral("Total sales"), QStringLiteral("إجمالي المبيعات")),
                       .subtitle = creditMoney(scope, totals, "total"),
                       .thirdLine = L::tr(QStringLiteral("%1 prescriptions"), QStringLiteral("%1 روشتة")).arg(claimLineCount(claim)),
                       .fourthLine = serverLine(basis, "total")}),
        new PhoneCard({.title = L::tr(QStringLiteral("Paid by patients"), QStringLiteral("دفعه المرضى")),
                       .subtitle = creditMoney(scope, negatedDecimal(creditText(totals, "copay"))),
                       .thirdLine = L::tr(QStringLiteral("Co-pays"), QStringLiteral("نسب التحمل"))}),
        new PhoneCard({.title = L::tr(QStringLiteral("Company share"), QStringLiteral("حصة الشركة")),
                       .subtitle = creditMoney(scope, totals, "share"),
                       .fourthLine = serverLine(basis, "share")}),
        new PhoneCard({.title = L::tr(QStringLiteral("Pharmacy discount"), QStringLiteral("خصم الصيدلية")),
                       .subtitle = creditMoney(scope, negatedDecimal(creditText(totals, "discount"))),
                       .thirdLine = serverLine(basis, "discount")}),
        new PhoneCard({.title = L::tr(QStringLiteral("Claimed"), QStringLiteral("المطالب به")),
                       .subtitle = creditMoney(scope, totals, "claimed"),
                       .thirdLine = serverLine(basis, "claimed"),
                       .key = QStringLiteral("claim-phone-claimed")})};
    // Before the claim is sent no payment can be recorded, so the open sum would just repeat the
    // claimed one and its card is left out.
    if (!isReady(claim)) {
        cards.push_back(new PhoneCard({.title = L::tr(QStringLiteral("Still open"), QStringLiteral("المتبقي")),
                                       .subtitle = creditMoney(scope, settled, "open"),
                                       .thirdLine = serverLine(basis, "open"),
                                       .key = QStringLiteral("claim-phone-open")}));
    }
    return cards;
}

// The phone's version of linesTable: a title with the line count, then one card for each line.
std::vector<QWidget*> phoneLines(const CreditScope& scope, const Json& claim) {
    auto* title = new TextView(linesTitle(claim), {.size = 15, .weight = QFont::Bold});
    std::vector<QWidget*> tools{title};
    for (const Json& line : creditList(claim, "lines")) {
        // Stays empty for an ordinary line; a returned one shows its note, or a plain label when
        // it has none.
        QString fourth;
        if (creditText(line, "kind") == u"RETURN") {
            fourth = creditText(line, "note").isEmpty() ? L::tr(QStringLiteral("Returned line"), QStringLiteral("سطر مرتجع"))
                                                        : serverLine(line, "note");
        }
        tools.push_back(new PhoneCard(
            {.title = ltrIsolate(creditText(line, "orderNumber")),
             .subtitle = creditMoney(scope, line, "claimed"),
             .thirdLine = QStringList{creditShortDay(creditText(line, "businessDay")), creditText(line, "memberName"),
                                      ltrIsolate(creditText(line, "cardNumber")),
                                      L::tr(QStringLiteral("co-pay %1%"), QStringLiteral("التحمل %1%"))
                                          .arg(percentText(creditText(line, "copayPercent")))}
                             .join(QStringLiteral(" · ")),
             .fourthLine = fourth,
             .key = QStringLiteral("claim-line-") + creditText(line, "id")}));
    }
    return tools;
}

}  // namespace

// Uses the service's count when it is given, otherwise the number of lines in the claim: a claim
// without lineCount and with three lines shows 3.
QString claimLineCount(const Json& claim) {
    return creditGiven(claim, "lineCount") ? creditText(claim, "lineCount")
                                           : QString::number(creditList(claim, "lines").size());
}

// The one-line description under the page title, used again as the heading text of the printed
// slip. In Arabic the claim number is isolated left to right so that its parts keep their order.
QString claimSubtitle(const Json& claim) {
    const QString day = creditShortDay(creditText(claim, "madeOn"));
    if (L::isArabic()) {
        return QStringList{ltrIsolate(creditText(claim, "number")), companyName(claim),
                           formatMonthYear(creditText(claim, "month"), true), QStringLiteral("أُنشئت في ") + day}
            .join(QStringLiteral(" · "));
    }
    // The service's month name is preferred; without one the name is formatted from the claim's
    // month.
    const QString month = creditGiven(claim, "monthName") ? creditText(claim, "monthName")
                                                          : formatMonthYear(creditText(claim, "month"), false);
    return QStringList{creditText(claim, "number"), companyName(claim), month, QStringLiteral("made on ") + day}.join(
        QStringLiteral(" · "));
}

// Rows for the printed slip: the claim lines first, then the totals that sum them up. Co-pay and
// discount are printed as plain amounts here, whereas the screen shows them negated.
std::vector<std::pair<QString, QString>> claimSlipRows(const CreditScope& scope, const Json& claim) {
    std::vector<std::pair<QString, QString>> rows;
    for (const Json& line : creditList(claim, "lines")) {
        rows.emplace_back(creditShortDay(creditText(line, "businessDay")) + u' ' + creditText(line, "orderNumber") +
                              QStringLiteral(" · ") + creditText(line, "memberName"),
                          amountOf(line, "claimed"));
    }
    const Json& totals = creditObject(claim, "totals");
    rows.emplace_back(L::tr(QStringLiteral("Total"), QStringLiteral("الإجمالي")), amountOf(totals, "total"));
    rows.emplace_back(L::tr(QStringLiteral("Co-pay"), QStringLiteral("التحمل")), amountOf(totals, "copay"));
    rows.emplace_back(L::tr(QStringLiteral("Company share"), QStringLiteral("حصة الشركة")), amountOf(totals, "share"));
    rows.emplace_back(L::tr(QStringLiteral("Pharmacy discount"), QStringLiteral("خصم الصيدلية")), amountOf(totals, "discount"));
    // The last row goes through creditMoney with the scope, unlike the amounts above it, so the
    // claimed sum is written as it is on the screen.
    rows.emplace_back(L::tr(QStringLiteral("Claimed"), QStringLiteral("المطالب به")), creditMoney(scope, totals, "claimed"));
    return rows;
}

ClaimScreen::ClaimScreen(const CreditScope& scope, QString claimId, QWidget* parent)
    : QWidget(parent), scope_(scope), claimId_(std::move(claimId)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The loader function keeps its own copy of the id, so it can be called for a later reload
    // without relying on this constructor's locals.
    const std::string id = claimId_.toStdString();
    auto* body = creditLoaded<Json>(
        scope, CreditTab::claims, [id](CreditApi& api) { return api.claim(id); },
        [this](const Json& claim, accounting::LoadedBody::Reload reload) { return view(claim, std::move(reload)); });
    body->setReloadKey(claimId_);
    layout->addWidget(body);
}

// Stores the note before touching the banner, because the page may be rebuilt later and view()
// then restores the note from these fields. With no banner on screen, storing is all that happens.
// An empty note hides the banner.
void ClaimScreen::setNote(std::optional<QString> note, bool error) {
    note_ = std::move(note);
    noteError_ = error;
    if (!noteBanner_) return;
    noteBanner_->setTone(noteError_ ? TvTone::error : TvTone::info);
    noteBanner_->setDetail(note_.value_or(QString()));
    noteBanner_->setVisible(note_.has_value());
}

// Brings the export buttons in line with exporting_. A button from a page that has since been
// replaced may be gone, which its guarded pointer shows as null. A BusyButton displays its busy
// state; the phone's plain link has none and is disabled instead.
void ClaimScreen::showExporting() {
    for (const QPointer<QWidget>& button : exportButtons_) {
        if (!button) continue;
        if (auto* busy = qobject_cast<BusyButton*>(button.data())) busy->setBusy(exporting_);
        else button->setEnabled(!exporting_);
    }
}

// Downloads the workbook, saves it and reports the outcome in the banner. The claim is taken by
// value, since the page that started the export may be rebuilt while it runs.
QCoro::Task<void> ClaimScreen::exportWorkbook(Json claim) {
    // A second press during an export ends here, so two downloads cannot overlap and the first to
    // finish cannot clear the flag for the other.
    if (exporting_) co_return;
    QPointer<ClaimScreen> self(this);
    exporting_ = true;
    showExporting();
    std::optional<QString> note;
    bool error = false;
    try {
        std::shared_ptr<CreditApi> api = scope_.api;
        QCoro::Task<std::string> downloading = api->exportClaim(creditText(claim, "id").toStdString());
        const std::string bytes = co_await std::move(downloading);
        // Checked before self->scope_ is used below: when the screen was closed during the
        // download, no file is offered for saving.
        if (!self) co_return;
        QCoro::Task<std::optional<QString>> saving = saveWorkbook(
            self->scope_.device.files, QByteArray::fromStdString(bytes), creditText(claim, "number") + QStringLiteral(".xlsx"));
        const std::optional<QString> path = co_await std::move(saving);
        // Without a path nothing was saved, and the note stays empty, which also hides an earlier
        // message.
        if (path) note = L::tr(QStringLiteral("Saved: %1"), QStringLiteral("تم الحفظ: %1")).arg(*path);
    } catch (const AccountingFailure& failure) {
        note = creditFailureText(failure);
        error = true;
    } catch (const std::exception& failure) {
        logFailure("claim_screen", failure);
        note = L::tr(QStringLiteral("The file could not be saved on this device."), QStringLiteral("تعذر حفظ الملف على هذا الجهاز."));
        error = true;
    }
    // Each outcome that leaves the screen alive passes here, failures included, so the button
    // never stays busy after the export has ended.
    if (!self) co_return;
    self->exporting_ = false;
    self->showExporting();
    self->setNote(note, error);
}

// Prints the slip made by claimSlipRows and shows the outcome in the banner. A failure is logged
// and shown as a request to print again, and does not leave this coroutine.
QCoro::Task<void> ClaimScreen::print(Json claim) {
    QPointer<ClaimScreen> self(this);
    std::optional<QString> note;
    bool error = false;
    try {
        // Title, subtitle and rows are built from the claim before the first wait, so the screen
        // may close while printing goes on.
        QCoro::Task<std::optional<bool>> printing = creditPrint(scope_, creditText(claim, "number"), claimSubtitle(claim),
                                                                claimSlipRows(scope_, claim), scope_.userName);
        const std::optional<bool> printed = co_await std::move(printing);
        note = printedText(printed);
    } catch (const std::exception& failure) {
        logFailure("claim_screen", failure);
        note = L::tr(QStringLiteral("The claim could not be printed. Use Print again."),
                     QStringLiteral("تعذرت طباعة المطالبة. استخدم طباعة مرة أخرى."));
        error = true;
    }
    // Printing can outlast the screen, and then there is no banner left to write to.
    if (!self) co_return;
    self->setNote(note, error);
}

// Reads the company first, because the dialog takes the days to pay and the usual way of sending
// from it, then shows the dialog and reloads the claim on success.
QCoro::Task<void> ClaimScreen::markSent(Json claim, Reload reload) {
    QPointer<ClaimScreen> self(this);
    std::optional<Json> company;
    try {
        std::shared_ptr<CreditApi> api = scope_.api;
        QCoro::Task<std::vector<Json>> reading = withSpinner(this, api->companies());
        const std::vector<Json> companies = co_await std::move(reading);
        // The service returns a list, so the claim's company is picked by id. When no entry
        // matches, company stays empty and the dialog opens without an expected day.
        for (const Json& each : companies) {
            if (creditText(each, "id") == creditText(claim, "companyId")) {
                company = each;
                break;
            }
        }
    } catch (const std::exception& failure) {
        logFailure("claim_screen", failure);
    }
    // The user may have left the screen while the companies were being read; a dialog should not
    // then appear over another page.
    if (!self || !self->isVisible()) co_return;
    QCoro::Task<std::optional<bool>> shown = showMarkSentDialog(self, self->scope_, std::move(claim), std::move(company));
    const std::optional<bool> sent = co_await std::move(shown);
    // None means the dialog was dismissed and counts as no change, so the claim is not read again.
    if (!self || !sent.value_or(false)) co_return;
    // Awaiting the reload keeps this task running until the fresh claim has arrived, so recordOnce
    // refuses another change while the page still shows the old status.
    QCoro::Task<void> reading = reload();
    co_await std::move(reading);
}

// Same course as markSent without the company. The screen can be used directly to open the dialog
// because nothing has been awaited yet; after the wait the guarded pointer decides whether there
// is still a screen to reload.
QCoro::Task<void> ClaimScreen::closeClaim(Json claim, Reload reload) {
    QPointer<ClaimScreen> self(this);
    QCoro::Task<std::optional<bool>> shown = showCloseClaimDialog(this, scope_, std::move(claim));
    const std::optional<bool> closed = co_await std::move(shown);
    if (!self || !closed.value_or(false)) co_return;
    QCoro::Task<void> reading = reload();
    co_await std::move(reading);
}

// Returns a page that is given a builder function for its content, told whether to lay it out for
// a phone. The builder and the button handlers hold their own copies of the claim and the reload
// function, because they run after this call has returned.
QWidget* ClaimScreen::view(const Json& claim, Reload reload) {
    return new CreditPage(scope_, [this, claim, reload](bool phone) {
        const QString status = creditText(claim, "status");
        const bool ready = isReady(claim);
        const bool open = isOpen(claim);
        // Forgets the buttons of an earlier build, so the list holds just the export button made
        // below.
        exportButtons_.clear();
        // Returns the task so that the wide page's BusyButton can follow it to its end; the phone
        // links below discard it.
        const auto exportPressed = [this, claim] { return exportWorkbook(claim); };
        const auto printPressed = [this, claim] { return print(claim); };
        const auto closePressed = [this, claim, reload] {
            // Closing and marking sent share changing_, so neither can start while the other's
            // dialog or reload is running. Dropping the returned task does not cancel it: a QCoro
            // task starts at once and runs on by itself.
            static_cast<void>(recordOnce(changing_, [this, claim, reload] { return closeClaim(claim, reload); }));
        };
        const auto sentPressed = [this, claim, reload] {
            static_cast<void>(recordOnce(changing_, [this, claim, reload] { return markSent(claim, reload); }));
        };
        // Carries both ids, so the payment page can open on this company with this claim already
        // named.
        const QString paymentRoute = QStringLiteral("/human/credit/company-payment?company=%1&claim=%2")
                                         .arg(creditText(claim, "companyId"), creditText(claim, "id"));
        // The navigation function is copied into the handler and may be empty, in which case a
        // press does nothing.
        const auto payPressed = [navigate = scope_.navigate, paymentRoute] {
            if (navigate) navigate(paymentRoute);
        };
        const QString notSent = L::tr(QStringLiteral("A claim takes payments only once it is marked sent."),
                                      QStringLiteral("لا تقبل المطالبة سدادًا إلا بعد تعليمها كمُرسلة."));
        // Made from the stored note, so a message survives a rebuild of the page. It is added even
        // when there is nothing to say, hidden, so that setNote() has a banner to fill later.
        auto* banner = new NoticeBanner(noteError_ ? TvTone::error : TvTone::info, note_.value_or(QString()));
        banner->setObjectName(QStringLiteral("claim-note"));
        banner->setVisible(note_.has_value());
        noteBanner_ = banner;
        CreditPageSetup setup{.subtitle = claimSubtitle(claim), .tab = CreditTab::claims};
        // On the wide page this goes among the notices, above the banner; on the phone it follows
        // the status chip in the header.
        if (ready && !phone) setup.notices.push_back(mutedLine(notSent, QStringLiteral("claim-not-sent-note")));
        setup.notices.push_back(banner);
        const QString exportLabel = L::tr(QStringLiteral("Export Excel"), QStringLiteral("تصدير Excel"));
        const QString printLabel = L::tr(QStringLiteral("Print"), QStringLiteral("طباعة"));
        const QString closeLabel = L::tr(QStringLiteral("Close the claim"), QStringLiteral("إغلاق المطالبة"));
        const QString payLabel = L::tr(QStringLiteral("Record payment"), QStringLiteral("تسجيل سداد"));
        const QString sentLabel = L::tr(QStringLiteral("Mark sent"), QStringLiteral("تعليم كمُرسلة"));
        if (phone) {
            setup.phoneTitle = creditText(claim, "number");
            setup.phoneSubtitle = companyName(claim) + QStringLiteral(" · ") + phoneMonth(claim);
            auto* chip = new StatusChip(serverLine(claim, "statusBasis"), claimTone(status), true);
            chip->setLabelKey(QStringLiteral("claim-status-basis"));
            setup.phoneHeader.push_back(chip);
            if (ready) setup.phoneHeader.push_back(mutedLine(notSent, QStringLiteral("claim-not-sent-note")));
            setup.phoneCards = phoneCards(scope_, claim);
            // The phone has room for one main action: marking sent while the claim is ready,
            // recording a payment afterwards. The payment button stays visible but disabled once
            // the claim is no longer open.
            if (ready) {
                setup.phoneAction = phoneButton(QStringLiteral("claim-mark-sent"), sentLabel, sentPressed);
            } else {
                setup.phoneAction = phoneButton(QStringLiteral("claim-record-payment"), payLabel, payPressed);
                setup.phoneAction->setEnabled(open);
            }
            TvButton* exportLink = phoneLink(QStringLiteral("claim-export"), exportLabel, [exportPressed] {
                static_cast<void>(exportPressed());
            });
            // Registered so that showExporting() can disable the link during an export.
            exportButtons_.emplace_back(exportLink);
            setup.phoneFooter = {exportLink, phoneLink(QStringLiteral("claim-print"), printLabel, [printPressed] {
                                     static_cast<void>(printPressed());
                                 })};
            // Closing is offered for a sent or partly paid claim; for a ready or finished one the
            // link is absent rather than disabled.
            if (open) setup.phoneFooter.push_back(phoneLink(QStringLiteral("claim-close"), closeLabel, closePressed));
            setup.phoneTools = phoneLines(scope_, claim);
            // Has to follow the registration of the link: a page rebuilt in the middle of an
            // export then starts with the link disabled.
            showExporting();
            return setup;
        }
        auto* chip = new StatusChip(claimStatusText(status), claimTone(status));
        auto* basis = mutedLine(serverLine(claim, "statusBasis"), QStringLiteral("claim-status-basis"));
        setup.filters = {chip, basis};
        // Takes the task-returning handlers directly, unlike the phone links, so the button can
        // tell when its work has ended.
        auto* exportButton = new BusyButton(exportLabel, TvButtonKind::secondary, exportPressed);
        exportButton->setButtonKey(QStringLiteral("claim-export"));
        exportButtons_.emplace_back(exportButton);
        auto* printButton = new BusyButton(printLabel, TvButtonKind::secondary, printPressed);
        printButton->setButtonKey(QStringLiteral("claim-print"));
        setup.actions = {exportButton, printButton};
        if (open) {
            auto* closeButton = new TvButton(actionStyle(TvButtonKind::secondary, 48), closeLabel);
            closeButton->setObjectName(QStringLiteral("claim-close"));
            connect(closeButton, &QPushButton::clicked, this, closePressed);
            setup.actions.push_back(closeButton);
        }
        // Shown for each status and enabled while the claim is open, so a ready claim has it
        // disabled, with the notice above giving the reason.
        auto* payButton = new TvButton(actionStyle(TvButtonKind::primary, 48), payLabel);
        payButton->setObjectName(QStringLiteral("claim-record-payment"));
        payButton->setEnabled(open);
        connect(payButton, &QPushButton::clicked, this, payPressed);
        setup.actions.push_back(payButton);
        // Only a ready claim gets this button, so a claim already sent cannot be marked again from
        // here.
        if (ready) {
            auto* sentButton = new TvButton(actionStyle(TvButtonKind::primary, 48), sentLabel);
            sentButton->setObjectName(QStringLiteral("claim-mark-sent"));
            connect(sentButton, &QPushButton::clicked, this, sentPressed);
            setup.actions.push_back(sentButton);
        }
        // As on the phone, it comes after the button is registered, so a running export shows on a
        // freshly built page.
        showExporting();
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        // The subtitle gives the rule that each row follows: total 100 less a co-pay of 20 is a
        // share of 80, and less a discount of 8 it is 72 claimed.
        column->addWidget(new TitledPanel({.title = linesTitle(claim),
                                           .subtitle = L::tr(QStringLiteral("Claimed = share − discount; share = total − co-pay"),
                                                             QStringLiteral("المطالب به = الحصة − الخصم؛ الحصة = الإجمالي − التحمل")),
                                           .child = linesTable(scope_, claim),
                                           .flush = true}));
        // The totals come below the lines they sum up, in the same order as on the printed slip.
        column->addWidget(makeUpPanels(scope_, claim));
        setup.body = content;
        return setup;
    });
}

}  // namespace tovera
