#include "features/main/main_failure_notices.h"

#include <QAccessible>

#include "features/main/count_start_blockers_panel.h"
#include "features/main/main_failure_words.h"
#include "ui/controls/notice_banner.h"

namespace tovera {

std::vector<QWidget*> mainFailureNotices(const std::optional<QString>& failureWords,
                                         const std::optional<CountStartBlockers>& blockers) {
    if (!failureWords) return {};
    const QString text = withoutInternalCodes(*failureWords);
    auto* notice = new NoticeBanner(TvTone::error, text);
    notice->setObjectName("main-error");
    // Read out when it appears, as a live region would be.
    notice->setAccessibleName(text);
    QAccessibleEvent alert(notice, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    std::vector<QWidget*> notices{notice};
    if (blockers) notices.push_back(new CountStartBlockersPanel(*blockers));
    return notices;
}

}  // namespace tovera
