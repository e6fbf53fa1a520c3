#pragma once

#include <QString>

class QWidget;

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tovera {

class FileSelector;
struct Payment;

// A summary slip of an accounting page for the receipt printer: the title and
// subtitle centred, the label and value rows between two rules, the footer.
struct PrintedSlip {
    bool arabic = false;
    QString title;
    QString subtitle;
    std::vector<std::pair<QString, QString>> rows;
    QString footer;
};

// What this device offers the accounting pages beside the service: where an
// export is saved and the receipt printer. Both are the app's, the same for
// every login.
struct AccountingDevice {
    // None: files cannot be saved here.
    FileSelector* files = nullptr;
    // None, or a print that gives none: this device prints no receipts.
    // Otherwise false while no receipt printer is chosen and true once the
    // slip was sent; printer failures reach the caller.
    std::function<QCoro::Task<std::optional<bool>>(PrintedSlip slip)> printSlip;
    // The same for a layout of the page's own, made for the printer's width in dots.
    std::function<QCoro::Task<std::optional<bool>>(std::function<QWidget*(double width)> layout)> printLayout;
    // The voucher of a supplier payment as the receipt printer lays it out
    // at a width in dots; none where vouchers are not laid out.
    using PaymentVoucher = std::function<QWidget*(const Payment& payment, bool arabic, const QString& currency,
                                                  const std::optional<QString>& withholdingBasis, double width)>;
    PaymentVoucher paymentVoucher;
};

}  // namespace tovera
