/*
 * Hands a slip to the device's print function and puts the outcome into words. creditPrint and
 * printedText share a three-way result, so its none, false and true must keep their meaning in
 * both.
 */
#include "features/credit/credit_print.h"

#include "features/accounting/common/accounting_device.h"
#include "features/credit/credit_scope.h"
#include "ui/tovera_language.h"

namespace tovera {

// The arguments are taken by value because the coroutine may be suspended while printing, after
// the caller's own strings are gone.
QCoro::Task<std::optional<bool>> creditPrint(CreditScope scope, QString title, QString subtitle,
                                             std::vector<std::pair<QString, QString>> rows, QString footer) {
    if (!scope.device.printSlip) co_return std::nullopt;
    PrintedSlip slip{.arabic = ToveraLanguage::isArabic(),
                     .title = std::move(title),
                     .subtitle = std::move(subtitle),
                     .rows = std::move(rows),
                     .footer = std::move(footer)};
    QCoro::Task<std::optional<bool>> printing = scope.device.printSlip(std::move(slip));
    co_return co_await std::move(printing);
}

QString printedText(const std::optional<bool>& result) {
    // Presence is tested before the value: a result that holds false is present, and gets the
    // printer message below.
    if (!result) {
        return ToveraLanguage::tr(QStringLiteral("This device prints no receipts."),
                                  QStringLiteral("هذا الجهاز لا يطبع الإيصالات."));
    }
    if (*result) return ToveraLanguage::tr(QStringLiteral("Sent to the printer."), QStringLiteral("أُرسل إلى الطابعة."));
    return ToveraLanguage::tr(QStringLiteral("Choose a receipt printer in Settings first."),
                              QStringLiteral("اختر طابعة إيصالات من الإعدادات أولًا."));
}

}  // namespace tovera
