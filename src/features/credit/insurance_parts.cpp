#include "features/credit/insurance_parts.h"

#include <QLineEdit>

#include "ui/design/text_view.h"
#include "ui/design/tv_tone.h"
#include "ui/tovera_language.h"

namespace tovera {

using L = ToveraLanguage;

QLineEdit* insuranceField(const QString& key, int maxLength) {
    auto* field = new QLineEdit;
    field->setObjectName(key);
    field->setMinimumHeight(48);
    if (maxLength > 0) field->setMaxLength(maxLength);
    return field;
}

TextView* insuranceErrorLine(const QString& key) {
    auto* line = new TextView({}, {.size = 13, .color = toneRoles(TvTone::error).foreground});
    line->setObjectName(key);
    line->hide();
    return line;
}

QString claimLineWords() { return L::tr(QStringLiteral("Claim line"), QStringLiteral("سطر المطالبة")); }
QString lineClaimedWords() { return L::tr(QStringLiteral("Line claimed"), QStringLiteral("المطالب به في السطر")); }
QString rejectedWords() { return L::tr(QStringLiteral("Rejected"), QStringLiteral("المرفوض")); }
QString reasonWords() { return L::tr(QStringLiteral("Reason"), QStringLiteral("السبب")); }

}  // namespace tovera
