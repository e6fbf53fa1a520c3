/*
 * Builds an info banner saying that uploads are paused, its words picked from the language in
 * force at the call.
 */
#include "ui/uploads_paused_notice.h"

#include "ui/controls/notice_banner.h"
#include "ui/tovera_language.h"

namespace tovera {

QString uploadsPausedText() {
    return ToveraLanguage::tr(
        "Tovera has paused uploads for a short time. Keep working; uploads are sent when they resume.",
        "أوقف توفيرا الرفع مؤقتًا لفترة قصيرة. استمر في العمل؛ تُرسل العمليات عند استئناف الرفع.");
}

NoticeBanner* uploadsPausedNotice() {
    // No parent is passed, so the caller has to place the banner in a page.
    auto* notice =
        new NoticeBanner(TvTone::info, ToveraLanguage::tr("Uploads paused", "الرفع متوقف مؤقتًا"), uploadsPausedText());
    notice->setObjectName("main-uploads-paused");
    return notice;
}

}  // namespace tovera
