/*
 * Makes the warning chip for a wrong computer clock, in a short and a long wording, each with its
 * own object name.
 */
#include "frames/clock_notice.h"

#include "frames/status_chip_button.h"
#include "ui/tovera_language.h"

namespace tovera {

QString clockOffChipText(bool shortForm) {
    if (shortForm) return ToveraLanguage::tr(QStringLiteral("Clock is wrong"), QStringLiteral("الساعة غير مضبوطة"));
    return ToveraLanguage::tr(QStringLiteral("This computer's clock is wrong"),
                              QStringLiteral("ساعة هذا الجهاز غير مضبوطة"));
}

// The chip is returned without a parent, so the caller has to place it or delete it. `openMain`
// must hold a function, as the click calls it unchecked.
StatusChipButton* clockOffChip(bool shortForm, std::function<void()> openMain) {
    auto* chip = new StatusChipButton(shortForm ? QStringLiteral("main-clock-off-line")
                                                : QStringLiteral("main-clock-off-chip"),
                                      clockOffChipText(shortForm), TvTone::warn);
    QObject::connect(chip, &QAbstractButton::clicked, chip, [openMain = std::move(openMain)] { openMain(); });
    return chip;
}

}  // namespace tovera
