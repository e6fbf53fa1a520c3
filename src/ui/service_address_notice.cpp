/*
 * Builds the error banner with its words picked in the language in force at the call. It is
 * created without a parent, so the caller has to put it in a layout or otherwise own it.
 */
#include "ui/service_address_notice.h"

#include "ui/controls/notice_banner.h"
#include "ui/tovera_language.h"

namespace tovera {

NoticeBanner* serviceAddressMissingBanner() {
    auto* banner = new NoticeBanner(
        TvTone::error,
        ToveraLanguage::tr(QStringLiteral("Service address is not configured."),
                           QStringLiteral("عنوان الخدمة غير مضبوط.")),
        ToveraLanguage::tr(QStringLiteral("This build has no server address. Ask for a build made for your pharmacy."),
                           QStringLiteral("هذه النسخة لا تحتوي على عنوان الخادم. اطلب نسخة مُعدّة لصيدليتك.")));
    banner->setObjectName(QStringLiteral("service-address-missing"));
    return banner;
}

}  // namespace tovera
