#pragma once

#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "features/printing/printer_choice.h"
#include "features/printing/receipt_document.h"
#include "ui/tovera_language.h"

namespace tovera {

class PrinterLink;
class PrinterSettings;
class ReceiptPrinter;

// What the printer panel shows and does: the printers the last search found,
// the failure that ended it, the typed network address, the paper width and
// a test print. Every choice is stored at once; there is no save step.
class PrinterPanelController : public QObject {
    Q_OBJECT
public:
    // The present time on the pharmacy's clock; none gives the computer's.
    using Now = std::function<QDateTime()>;

    // Starts the first search at once; a chosen network printer's address is
    // put into the address field.
    PrinterPanelController(PrinterSettings& settings, PrinterLink& links, ReceiptPrinter& printer, Now now = {},
                           QObject* parent = nullptr);

    // None until the first search ends.
    const std::optional<std::vector<PrinterChoice>>& printers() const noexcept { return printers_; }
    const std::optional<QString>& problem() const noexcept { return problem_; }
    bool searching() const noexcept { return searching_; }
    bool testing() const noexcept { return testing_; }
    const std::optional<Words>& testResult() const noexcept { return testResult_; }
    const QString& address() const noexcept { return address_; }
    const std::optional<Words>& addressError() const noexcept { return addressError_; }
    const std::optional<PrinterChoice>& choice() const;
    // The found printers and the chosen one when the search does not see it.
    std::vector<PrinterChoice> shownPrinters() const;
    bool chosen(const PrinterChoice& printer) const;
    // The chosen printer's width, 384 with none.
    int dots() const;

    void setAddress(const QString& text);

    QCoro::Task<void> load();
    QCoro::Task<void> choose(PrinterChoice printer);
    QCoro::Task<void> useAddress();
    QCoro::Task<void> paper(int dots);
    QCoro::Task<void> test();

    // The test receipt, in the language shown now, dated `closedAt`.
    static ReceiptDocument testReceipt(const QDateTime& closedAt);
    static Words kindLabel(PrinterKind kind);
    static Words explain(const QString& code);

signals:
    void changed();

private:
    PrinterSettings& settings_;
    PrinterLink& links_;
    ReceiptPrinter& printer_;
    Now now_;
    std::optional<std::vector<PrinterChoice>> printers_;
    std::optional<QString> problem_;
    bool searching_ = false;
    bool testing_ = false;
    std::optional<Words> testResult_;
    QString address_;
    std::optional<Words> addressError_;
};

// Runs a step of the panel that nobody awaits; what it throws goes to the
// failure log under "printer_panel".
void runPanelStep(QCoro::Task<void> step);

}  // namespace tovera
