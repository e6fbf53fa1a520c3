/*
 * Words the near-expiry count in both languages and wraps it in a clickable chip.
 */
#include "frames/near_expiry_notice.h"

#include "frames/status_chip_button.h"
#include "ui/counted_words.h"
#include "ui/tovera_language.h"

namespace tovera {

QString nearExpiryWords(int count) {
    // The Arabic forms put the number between directional isolate marks, so its digits do not
    // disturb the right-to-left sentence around them.
    return counted(count, {QStringLiteral("1 lot expires within 2 months"), QStringLiteral("%1 lots expire within 2 months")},
                   {QStringLiteral("دفعة واحدة تنتهي خلال شهرين"), QStringLiteral("دفعتان تنتهيان خلال شهرين"),
                    QStringLiteral("\u2066%1\u2069 دفعات تنتهي خلال شهرين"),
                    QStringLiteral("\u2066%1\u2069 دفعة تنتهي خلال شهرين"),
                    QStringLiteral("\u2066%1\u2069 دفعة تنتهي خلال شهرين")});
}

StatusChipButton* nearExpiryChip(int count, std::function<void()> openWriteOffs) {
    auto* chip = new StatusChipButton(QStringLiteral("main-near-expiry-notice"), nearExpiryWords(count), TvTone::warn);
    // The chip is the connection's context and the callback is stored in the lambda, so both go
    // with the chip.
    QObject::connect(chip, &QAbstractButton::clicked, chip, [open = std::move(openWriteOffs)] { open(); });
    return chip;
}

}  // namespace tovera
