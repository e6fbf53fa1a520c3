/*
 * Builds the plain widgets and bilingual labels that the insurance forms share, handing each
 * widget back without a parent, so the caller has to place it in a layout.
 */
#include "features/credit/insurance_parts.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/design/text_view.h"
#include "ui/design/tv_tone.h"
#include "ui/tovera_language.h"

namespace tovera {

using L = ToveraLanguage;

QLineEdit* creditField(const QString& key, int maxLength) {
    auto* field = new QLineEdit;
    field->setObjectName(key);
    field->setMinimumHeight(48);
    // Zero or less leaves QLineEdit's own default limit in place.
    if (maxLength > 0) field->setMaxLength(maxLength);
    return field;
}

TextView* creditErrorLine(const QString& key) {
    auto* line = new TextView({}, {.size = 13, .color = toneRoles(TvTone::error).foreground});
    line->setObjectName(key);
    line->hide();
    return line;
}

// `layout` is set through the reference, so a caller passes a member and can later fill the slot
// through it. The layout belongs to the returned holder and dies with it.
QWidget* heldSlot(QVBoxLayout*& layout) {
    auto* holder = new QWidget;
    layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return holder;
}

QWidget* stackedColumn(const std::vector<QWidget*>& items, int spacing) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* item : items) {
        // A null item adds no row, so callers can pass optional parts.
        if (item) layout->addWidget(item);
    }
    return holder;
}

QString claimLineWords() { return L::tr(QStringLiteral("Claim line"), QStringLiteral("سطر المطالبة")); }
QString lineClaimedWords() { return L::tr(QStringLiteral("Line claimed"), QStringLiteral("المطالب به في السطر")); }
QString rejectedWords() { return L::tr(QStringLiteral("Rejected"), QStringLiteral("المرفوض")); }
QString reasonWords() { return L::tr(QStringLiteral("Reason"), QStringLiteral("السبب")); }

}  // namespace tovera
