#include "frames/near_expiry_notice.h"

#include "frames/status_chip_button.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {

QString nearExpiryWords(int count) {
    const QString n = QString::number(count);
    const QString english = count == 1 ? QStringLiteral("1 lot expires within 2 months")
                                       : n + QStringLiteral(" lots expire within 2 months");
    QString arabic;
    if (count == 1) {
        arabic = QStringLiteral("دفعة واحدة تنتهي خلال شهرين");
    } else if (count == 2) {
        arabic = QStringLiteral("دفعتان تنتهيان خلال شهرين");
    } else if (count >= 3 && count <= 10) {
        arabic = ltrIsolate(n) + QStringLiteral(" دفعات تنتهي خلال شهرين");
    } else {
        arabic = ltrIsolate(n) + QStringLiteral(" دفعة تنتهي خلال شهرين");
    }
    return ToveraLanguage::tr(english, arabic);
}

StatusChipButton* nearExpiryChip(int count, std::function<void()> openWriteOffs) {
    auto* chip = new StatusChipButton(QStringLiteral("main-near-expiry-notice"), nearExpiryWords(count), TvTone::warn);
    QObject::connect(chip, &QAbstractButton::clicked, chip, [open = std::move(openWriteOffs)] { open(); });
    return chip;
}

}  // namespace tovera
