/*
 * Turns a failure's words into the widgets a page shows, banner first. The widgets are created
 * without a parent, so the caller has to place or delete them.
 */
#include "features/main/main_failure_notices.h"

#include "features/main/count_start_blockers_panel.h"
#include "features/main/main_failure_words.h"
#include "ui/controls/notice_banner.h"
#include "ui/layout_helpers.h"

namespace tovera {

std::vector<QWidget*> mainFailureNotices(const std::optional<QString>& failureWords,
                                         const std::optional<CountStartBlockers>& blockers) {
    // Blockers without words show nothing, not even their panel.
    if (!failureWords) return {};
    const QString text = withoutInternalCodes(*failureWords);
    auto* notice = new NoticeBanner(TvTone::error, text);
    notice->setObjectName("main-error");
    announceAlert(notice, text);
    std::vector<QWidget*> notices{notice};
    if (blockers) notices.push_back(new CountStartBlockersPanel(*blockers));
    return notices;
}

}  // namespace tovera
