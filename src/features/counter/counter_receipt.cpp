/*
 * Puts a receipt preview together from a heading with a sync chip and a lined box that holds the
 * paper. The constructor builds the frame once and lays a first paper; after that, resizes lay the
 * paper again at the width they leave. Both ways go through one method, which does nothing when
 * the width is the one already laid. A receipt that cannot be built is logged, and the rest of the
 * widget stays.
 */
#include "features/counter/counter_receipt.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "features/counter/lined_box.h"
#include "features/printing/receipt_layout.h"
#include "protocol/core/failure_log.h"
#include "ui/controls/capped_width_layout.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {
// States match exactly, case included; anything else, an empty state too, ends as the neutral
// "unknown" label.
std::pair<QString, TvTone> receiptSyncLabel(const QString& syncState) {
    if (syncState == u"incorporated" || syncState == u"applied")
        return {ToveraLanguage::tr(QStringLiteral("Synced"), QStringLiteral("تمت المزامنة")), TvTone::ok};
    if (syncState == u"pending")
        return {ToveraLanguage::tr(QStringLiteral("Waiting to sync"), QStringLiteral("بانتظار المزامنة")), TvTone::warn};
    if (syncState == u"serverTooOld")
        return {ToveraLanguage::tr(
                    QStringLiteral("The server is older than this app. The work is kept on Main and sends by itself once the "
                                   "server is updated; nothing was lost."),
                    QStringLiteral("الخادم أقدم من هذا التطبيق. العمل محفوظ على المحطة الرئيسية ويُرسل تلقائيًا بعد تحديث "
                                   "الخادم؛ لم يُفقد شيء.")),
                TvTone::warn};
    if (syncState == u"rejected")
        return {ToveraLanguage::tr(QStringLiteral("Sync refused: needs attention"), QStringLiteral("رُفضت المزامنة: تحتاج متابعة")),
                TvTone::error};
    return {ToveraLanguage::tr(QStringLiteral("Sync state unknown"), QStringLiteral("حالة المزامنة غير معروفة")), TvTone::neutral};
}

CounterReceipt::CounterReceipt(Json order, QString currency, QString syncState, std::optional<ReceiptHeader> header,
                               bool prints, QWidget* parent)
    : QWidget(parent),
      order_(std::move(order)),
      currency_(std::move(currency)),
      header_(std::move(header)),
      heading_(new QHBoxLayout),
      paperBox_(new LinedBox(4)),
      paperColumn_(new QVBoxLayout(paperBox_)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QHBoxLayout* heading = heading_;
    heading->setSpacing(12);
    heading->addWidget(new TextView(ToveraLanguage::tr(QStringLiteral("Receipt"), QStringLiteral("الإيصال")),
                                    TvTextStyle{15, QFont::Bold}),
                       1);
    const auto [label, tone] = receiptSyncLabel(syncState);
    auto* chip = new StatusChip(label, tone);
    // The name carries the raw state, not the translated label, so it is the same in both
    // languages.
    chip->setObjectName(QStringLiteral("receipt-sync-") + syncState);
    heading->addWidget(chip, 0, Qt::AlignTop);
    column->addLayout(heading);
    column->addSpacing(12);
    paperBox_->setObjectName(QStringLiteral("receipt-paper"));
    // This pixel on each side is the 2 that the width sums add to the paper or take off: a 384
    // paper needs a box of 386.
    paperColumn_->setContentsMargins(1, 1, 1, 1);
    // Held at the paper's width through the layout, so the paper is measured at
    // the width it is drawn at: its wrapped headings make it taller than at the column's.
    column->addWidget(cappedWidth(paperBox_, paperWidth(QWIDGETSIZE_MAX) + 2, false));
    if (!prints) {
        column->addSpacing(8);
        column->addWidget(noteText(ToveraLanguage::tr(QStringLiteral("This device has no receipt printer."),
                                                      QStringLiteral("لا توجد طابعة إيصالات على هذا الجهاز."))));
    }
    // Lays a paper before any resize arrives; a first resize to 386 or wider then finds 384
    // already laid and builds nothing.
    layPaper(paperWidth(384));
}

// For example 100 gives 240, 300 stays 300, and 1000 gives 384.
int CounterReceipt::paperWidth(int available) { return std::clamp(available, 240, 384); }

QSize CounterReceipt::minimumSizeHint() const {
    QSize size = QWidget::minimumSizeHint();
    // The floor is 240 + 2 = 242, or the heading's minimum where that is wider; the height stays
    // the layout's own.
    size.setWidth(std::max(heading_->minimumSize().width(), paperWidth(0) + 2));
    return size;
}

void CounterReceipt::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A widget 302 wide gets a paper of 300; one 200 wide still gets 240.
    layPaper(paperWidth(event->size().width() - 2));
}

void CounterReceipt::layPaper(int width) {
    if (width == laidWidth_) return;
    // Noted before the build, so a receipt that fails is not tried again until the width changes.
    laidWidth_ = width;
    QWidget* paper = nullptr;
    try {
        paper = receiptWidget(ReceiptDocument::fromOrder(order_, currency_, header_), ToveraLanguage::isArabic(), width);
        paper->setFixedWidth(width);
    } catch (const std::exception& failure) {
        // The exception stops here instead of passing through Qt's event handling, and the null
        // paper takes the old one's place.
        logFailure("counter_screen", failure);
    }
    replaceHeldLater(paperColumn_, paper_, paper);
}

}  // namespace tovera
