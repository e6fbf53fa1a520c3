/*
 * Builds a display-only column from a kept copy of the blockers: a heading, then a block for each
 * transfer, then one for each stock hold. The column is built whole at construction and again
 * whenever the look changes, so the shown widgets hold no state of their own. Small helpers turn
 * the protocol's codes into English or Arabic words, each with a wording for codes it does not
 * list.
 */
#include "features/main/count_start_blockers_panel.h"

#include <QVBoxLayout>

#include <utility>

#include "ui/controls/panel_heading.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

// Codes are compared exactly, case included. One that is not listed still gives a true general
// sentence, so staff never see a raw code.
QString categoryWords(const std::string& category) {
    if (category == "UNRECEIVED_DISPATCH") {
        return ToveraLanguage::tr("Dispatched goods awaiting receipt", "بضاعة مرسلة بانتظار الاستلام");
    }
    if (category == "UNDISPATCHED_HOLD") return ToveraLanguage::tr("Undispatched reservation", "حجز لم يُرسل بعد");
    if (category == "SOURCE_APPLICATION_PENDING") {
        return ToveraLanguage::tr("Main has not applied this transfer yet", "لم تطبق المحطة الرئيسية هذا التحويل بعد");
    }
    if (category == "UNRESOLVED_LEGACY_DISPATCH") {
        return ToveraLanguage::tr("Earlier dispatch needs reconciliation", "إرسال سابق يحتاج إلى تسوية");
    }
    return ToveraLanguage::tr("A transfer from this branch is not finished", "تحويل من هذا الفرع لم يكتمل");
}

// An unlisted status reads "Not finished", which fits here because a listed transfer is one that
// holds up the Count.
QString transferStatusWords(const std::string& status) {
    if (status == "DRAFT") return ToveraLanguage::tr("Draft", "مسودة");
    if (status == "APPROVED") return ToveraLanguage::tr("Approved, not sent yet", "معتمد ولم يُرسل بعد");
    if (status == "PENDING_TERMINAL_APPLY") return ToveraLanguage::tr("Waiting for Main", "بانتظار المحطة الرئيسية");
    if (status == "IN_TRANSIT") return ToveraLanguage::tr("Sent, not received yet", "مُرسل ولم يُستلم بعد");
    if (status == "PARTIALLY_RECEIVED") return ToveraLanguage::tr("Partly received", "مستلم جزئيًا");
    if (status == "RECEIVED") return ToveraLanguage::tr("Received", "مستلم");
    if (status == "CANCELLED") return ToveraLanguage::tr("Cancelled", "ملغى");
    if (status == "CLOSED") return ToveraLanguage::tr("Closed", "مغلق");
    return ToveraLanguage::tr("Not finished", "غير مكتمل");
}

// The four names tested here get their own label and every other name falls to the last one. A new
// quantity name therefore needs its own branch above the final return, or it appears as "Received
// before sending".
QString quantityLabel(const std::string& quantity) {
    if (quantity == "outstandingQuantity") return ToveraLanguage::tr("Sent, not received yet", "مُرسل ولم يُستلم بعد");
    if (quantity == "heldQuantity") return ToveraLanguage::tr("Reserved quantity", "الكمية المحجوزة");
    if (quantity == "shippedRemainderQuantity") return ToveraLanguage::tr("Sent quantity", "الكمية المرسلة");
    if (quantity == "currentReceivedQuantity") return ToveraLanguage::tr("Received quantity", "الكمية المستلمة");
    return ToveraLanguage::tr("Received before sending", "المستلم قبل الإرسال");
}

const TvTextStyle kSmallTitle{15, QFont::DemiBold, &ToveraColors::text};
const TvTextStyle kValue{14, QFont::DemiBold, &ToveraColors::text};

// A small label line above its value text.
QWidget* value(const QString& label, const QString& text) { return labeledField(label, new TextView(text, kValue)); }

// The number is isolated left to right, so its digits, point and any sign keep their order on an
// Arabic page.
QWidget* quantityValue(const QString& label, const Quantity& quantity) {
    return labeledField(label, new TextView(ltrIsolate(displayDecimal(QString::fromStdString(quantity.toWire()), 0)),
                                            kValue));
}

}  // namespace

// The base panel starts with a null child because the content comes from rebuild(), which reads
// blockers_ and so can run only once that member is set.
CountStartBlockersPanel::CountStartBlockersPanel(CountStartBlockers blockers, QWidget* parent)
    : ToveraPanel(nullptr, EdgeInsets::all(24), 12, parent), blockers_(std::move(blockers)) {
    setObjectName("count-start-blockers");
    // This only registers for later changes; the direct call after it gives the panel its first
    // content.
    onLookChanged(this, [this] { rebuild(); });
    rebuild();
}

// Makes a new column on each call and hands it over at the end. Content added to the panel
// elsewhere would not be part of the next column, so additions belong here.
void CountStartBlockersPanel::rebuild() {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new PanelHeading(
        ToveraLanguage::tr("Transfers must finish before the Count", "يجب أن تكتمل التحويلات قبل الجرد"),
        ToveraLanguage::tr("Sync stays paused. Finish or cancel the transfers below, then start the Count again.",
                           "تظل المزامنة متوقفة. أكمل التحويلات الموضحة أدناه أو ألغها ثم ابدأ الجرد مجددًا.")));
    // The divider comes before each transfer, so it also parts the first one from the heading.
    // With no transfers nothing is added.
    for (const CountTransferBlocker& transfer : blockers_.transfers()) {
        layout->addWidget(thinDivider(4));
        // Left to right inside the page's direction, so "TR-104" keeps its order in Arabic.
        layout->addWidget(new TextView(ltrIsolate(QString::fromStdString(transfer.requestNumber())), kSmallTitle));
        layout->addWidget(noteText(categoryWords(transfer.category())));
        layout->addWidget(value(ToveraLanguage::tr("Transfer status", "حالة التحويل"),
                                transferStatusWords(transfer.headerStatus())));
        // One field for each quantity the transfer carries, in the order the blockers give them; a
        // transfer without quantities shows just its number, category and status.
        for (const auto& [name, quantity] : transfer.quantities()) {
            layout->addWidget(quantityValue(quantityLabel(name), quantity));
        }
    }
    // A hold is shown without a request number, so each one repeats the same subheading and
    // differs only in its quantity.
    for (const CountHoldBlocker& hold : blockers_.holds()) {
        layout->addWidget(thinDivider(4));
        layout->addWidget(subheading(
            ToveraLanguage::tr("Stock reserved for a transfer that was not sent", "مخزون محجوز لتحويل لم يُرسل")));
        layout->addWidget(quantityValue(ToveraLanguage::tr("Reserved quantity", "الكمية المحجوزة"), hold.heldQuantity()));
    }
    // The column is handed over only when complete, so the panel is never given a half-filled one.
    setChild(column);
}

}  // namespace tovera
