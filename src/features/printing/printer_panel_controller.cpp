/*
 * Holds the state behind the printer panel and carries out its steps. Each step changes the
 * fields, emits changed and lets the panel read them again; a stored choice is announced by the
 * settings, whose signal is passed on. load and test wait on a printer, so both check afterwards
 * that the controller still exists before touching it. Expected printer failures become a code or
 * a text to show, and other errors reach the failure log or the caller.
 */
#include "features/printing/printer_panel_controller.h"

#include <QDateTime>
#include <QPointer>

#include <algorithm>

#include "features/printing/lan_printer_link.h"
#include "features/printing/printer_link.h"
#include "features/printing/printer_settings.h"
#include "features/printing/receipt_printer.h"
#include "protocol/core/failure_log.h"

namespace tovera {
namespace {

constexpr const char* kLogTag = "printer_panel";

}  // namespace

// The figures are fixed and agree with each other: one line of 25, no discount, no tax, a total of
// 25. There are no payments.
ReceiptDocument PrinterPanelController::testReceipt(const QDateTime& closedAt) {
    ReceiptDocument::Fields fields;
    fields.pharmacyName = ToveraLanguage::tr(QStringLiteral("Test receipt"), QStringLiteral("إيصال تجريبي"));
    fields.orderNumber = QStringLiteral("TEST-000001");
    fields.closedAt = closedAt;
    fields.currency = QStringLiteral("EGP");
    fields.orderType = QStringLiteral("PICK_UP");
    fields.lines = {{ToveraLanguage::tr(QStringLiteral("Paracetamol 500 mg"), QStringLiteral("باراسيتامول 500 مجم")),
                     QStringLiteral("1"), ToveraLanguage::tr(QStringLiteral("BOX"), QStringLiteral("علبة")),
                     QStringLiteral("25.0000"), std::nullopt}};
    fields.subtotal = QStringLiteral("25.0000");
    fields.discountTotal = QStringLiteral("0.0000");
    fields.taxTotal = QStringLiteral("0.0000");
    fields.grandTotal = QStringLiteral("25.0000");
    return ReceiptDocument(fields);
}

// Success needs no handling, as the steps report through changed. A choice the store refuses ends
// up here, in the log only.
void runPanelStep(QCoro::Task<void> step) {
    std::move(step).then([] {}, [](const std::exception& error) { logFailure(kLogTag, error); });
}

PrinterPanelController::PrinterPanelController(PrinterSettings& settings, PrinterLink& links, ReceiptPrinter& printer,
                                               Now now, QObject* parent)
    : QObject(parent), settings_(settings), links_(links), printer_(printer), now_(std::move(now)) {
    connect(&settings_, &PrinterSettings::changed, this, &PrinterPanelController::changed);
    // Only a network choice fills the field; the address of another kind would not be a host and
    // port.
    if (const auto& current = settings_.choice(); current && current->kind == PrinterKind::lan) address_ = current->address;
    // The task runs at once up to its first real wait, so fields it uses must be set before this
    // line.
    runPanelStep(load());
}

const std::optional<PrinterChoice>& PrinterPanelController::choice() const { return settings_.choice(); }

// A chosen printer is added only when no found one has its kind and address, so it is not listed
// twice. It comes last, and before any search result it is the whole list.
std::vector<PrinterChoice> PrinterPanelController::shownPrinters() const {
    std::vector<PrinterChoice> shown = printers_.value_or(std::vector<PrinterChoice>{});
    const auto& current = choice();
    if (current && std::none_of(shown.begin(), shown.end(), [&](const PrinterChoice& p) { return p.same(current); })) {
        shown.push_back(*current);
    }
    return shown;
}

bool PrinterPanelController::chosen(const PrinterChoice& printer) const { return printer.same(choice()); }

int PrinterPanelController::dots() const { return choice() ? choice()->dots : 384; }

// No changed here: the field already shows what was typed. An earlier address error stays until
// useAddress accepts an address.
void PrinterPanelController::setAddress(const QString& text) { address_ = text; }

QCoro::Task<void> PrinterPanelController::load() {
    // A second search asked for while one runs ends at once and leaves the result to the first.
    if (searching_) co_return;
    searching_ = true;
    emit changed();
    const QPointer<PrinterPanelController> self(this);
    std::optional<std::vector<PrinterChoice>> found;
    std::optional<QString> failure;
    // Kept aside so that searching_ is cleared and the panel told before the error goes on;
    // otherwise the panel would stay busy.
    std::exception_ptr unexpected;
    try {
        auto searching = links_.paired();
        found = co_await std::move(searching);
    } catch (const PrinterFailure& refusal) {
        failure = refusal.code();
    } catch (...) {
        unexpected = std::current_exception();
    }
    if (!self) co_return;
    searching_ = false;
    if (found) {
        printers_ = std::move(found);
        problem_.reset();
    } else if (failure) {
        // An empty list, not none: the panel takes none as a search still to finish and would keep
        // its spinner.
        printers_ = std::vector<PrinterChoice>{};
        problem_ = failure;
    }
    emit changed();
    if (unexpected) std::rethrow_exception(unexpected);
}

// The paper width in use moves to the new printer: with 576 chosen, a found printer listed at 384
// is stored at 576.
QCoro::Task<void> PrinterPanelController::choose(PrinterChoice printer) {
    auto storing = settings_.choose(printer.withDots(dots()));
    co_await std::move(storing);
}

QCoro::Task<void> PrinterPanelController::useAddress() {
    const auto target = LanPrinterLink::parse(address_);
    if (!target) {
        addressError_ = explain(QStringLiteral("BAD_ADDRESS"));
        emit changed();
        co_return;
    }
    // The address is rewritten as host:port before it is stored, because same compares the text:
    // two spellings that parse alike then mean one printer.
    address_ = target->first + u':' + QString::number(target->second);
    addressError_.reset();
    emit changed();
    PrinterChoice typed{ToveraLanguage::tr(QStringLiteral("Network printer"), QStringLiteral("طابعة الشبكة")), address_,
                        384, PrinterKind::lan};
    auto storing = choose(std::move(typed));
    co_await std::move(storing);
}

// Stores the same printer again with another width; without a choice there is nothing to store.
QCoro::Task<void> PrinterPanelController::paper(int width) {
    if (!choice()) co_return;
    auto storing = settings_.choose(choice()->withDots(width));
    co_await std::move(storing);
}

QCoro::Task<void> PrinterPanelController::test() {
    testing_ = true;
    testResult_.reset();
    emit changed();
    const QPointer<PrinterPanelController> self(this);
    Words outcome;
    try {
        auto printing =
            printer_.print(testReceipt(now_ ? now_() : QDateTime::currentDateTime()), ToveraLanguage::isArabic());
        co_await std::move(printing);
        // Both languages are kept, so the result follows a later language change, while the
        // receipt itself is printed in the language at the start.
        outcome = {QStringLiteral("The test receipt was sent."), QStringLiteral("أُرسل الإيصال التجريبي.")};
    } catch (const PrinterFailure& failure) {
        outcome = explain(failure.code());
    } catch (const std::exception& error) {
        logFailure(kLogTag, error);
        outcome = explain(QStringLiteral("UNAVAILABLE"));
    }
    if (!self) co_return;
    testing_ = false;
    testResult_ = outcome;
    emit changed();
}

Words PrinterPanelController::kindLabel(PrinterKind kind) {
    switch (kind) {
        case PrinterKind::bluetooth: return {QStringLiteral("Bluetooth"), QStringLiteral("بلوتوث")};
        case PrinterKind::usb: return {QStringLiteral("USB"), QStringLiteral("USB")};
        case PrinterKind::lan: return {QStringLiteral("Network"), QStringLiteral("الشبكة")};
        case PrinterKind::windows: return {QStringLiteral("Installed in the system"), QStringLiteral("مثبتة في النظام")};
    }
    return {};
}

// Codes without a wording of their own, such as UNAVAILABLE and CONNECT_FAILED, get the general
// text at the end.
Words PrinterPanelController::explain(const QString& code) {
    if (code == u"NETWORK_FAILED") {
        return {QStringLiteral("The printer at this address did not answer. Check it is on and on the same network."),
                QStringLiteral("لم تستجب الطابعة على هذا العنوان. تأكد أنها تعمل وعلى نفس الشبكة.")};
    }
    if (code == u"BAD_ADDRESS") {
        return {QStringLiteral("Type the printer's address, like 192.168.1.50."),
                QStringLiteral("اكتب عنوان الطابعة، مثل 192.168.1.50.")};
    }
    return {QStringLiteral("The printer did not answer. Check it is on, connected and has paper."),
            QStringLiteral("لم تستجب الطابعة. تأكد أنها تعمل ومتصلة وبها ورق.")};
}

}  // namespace tovera
