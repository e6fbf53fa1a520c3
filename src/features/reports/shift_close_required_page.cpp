#include "features/reports/shift_close_required_page.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/controls/action_styles.h"
#include "ui/controls/notice_banner.h"
#include "ui/design/tovera_look.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

constexpr int kMaxWidth = 560;

}  // namespace

ShiftCloseRequiredPage::ShiftCloseRequiredPage(std::function<void()> action, QWidget* parent)
    : QWidget(parent),
      notice_(new NoticeBanner(TvTone::warn, {})),
      open_(new TvButton(actionStyle(TvButtonKind::primary))) {
    setObjectName(QStringLiteral("shift-close-page"));
    notice_->setObjectName(QStringLiteral("shift-close-required"));
    open_->setObjectName(QStringLiteral("shift-close-open"));
    connect(open_, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });

    // The width is capped through the column, so the wrapped second line keeps its height.
    auto* column = new QWidget;
    column->setMaximumWidth(kMaxWidth);
    auto* parts = new QVBoxLayout(column);
    parts->setContentsMargins(0, 0, 0, 0);
    parts->setSpacing(16);
    parts->addWidget(notice_);
    parts->addWidget(open_, 0, Qt::AlignLeading);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 0, 16, 0);
    row->addStretch(1);
    row->addWidget(column, 100);
    row->addStretch(1);
    auto* page = new QVBoxLayout(this);
    page->addStretch(1);
    page->addLayout(row);
    page->addStretch(1);

    refreshTexts();
    onLookChanged(this, [this] { refreshTexts(); });
}

void ShiftCloseRequiredPage::refreshTexts() {
    notice_->setDetail(ToveraLanguage::tr(QStringLiteral("Close the last shift to start the new day"),
                                          QStringLiteral("أغلق الوردية الأخيرة لبدء اليوم الجديد")));
    notice_->setReason(ToveraLanguage::tr(
        QStringLiteral("Money was taken after the last counted shift. Count the cash at Closing shift; Main opens "
                       "the new day once the count is saved. Until then Main makes no other sale or operation."),
        QStringLiteral("حُصّلت أموال بعد آخر وردية معدودة. عُدّ النقدية في تقفيل الوردية؛ تفتح المحطة الرئيسية اليوم "
                       "الجديد بعد حفظ العدّ. وحتى ذلك لا تُجري المحطة الرئيسية أي بيع أو عملية أخرى.")));
    open_->setText(ToveraLanguage::tr(QStringLiteral("Go to Closing shift"), QStringLiteral("اذهب إلى تقفيل الوردية")));
}

}  // namespace tovera
