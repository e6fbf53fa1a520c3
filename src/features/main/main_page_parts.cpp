/*
 * Builds the widgets the Main pages share: a titled panel, the notices of the controller's
 * failure, and the line shown while no runtime is open.
 */
#include "features/main/main_page_parts.h"

#include <QVBoxLayout>

#include "features/main/main_auth_controller.h"
#include "features/main/main_failure_notices.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/tovera_panel.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/tovera_look.h"
#include "ui/tovera_language.h"

namespace tovera {

ToveraPanel* mainPanel(const QString& title, const std::vector<QWidget*>& children) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PanelHeading(title));
    layout->addSpacing(8);
    // Adding a child to the layout also makes the column its parent, so the children go when the
    // panel goes.
    for (QWidget* child : children) layout->addWidget(child);
    // A panel taller than its children (a wide page's filled height) keeps them at its top.
    layout->addStretch(1);
    return new ToveraPanel(column);
}

std::vector<QWidget*> mainFailureNotices(const MainAuthController& controller) {
    const std::optional<Words> words = controller.localizedFailure();
    if (!words) return {};
    // This is the two-argument overload from main_failure_notices.h, not a call back into this
    // function.
    return mainFailureNotices(ToveraLanguage::tr(*words), controller.countStartBlockers());
}

QWidget* mainUnavailableNotice(const QString& objectName) {
    // Kept as a function because it is needed twice: for the first text, and again on a look
    // change, when the language in force may differ.
    const auto text = [] {
        return ToveraLanguage::tr(QStringLiteral("Main service unavailable."), QStringLiteral("خدمة المحطة الرئيسية غير متاحة."));
    };
    auto* notice = new TextView(text(), TvTextStyle{15, QFont::Normal, &ToveraColors::mutedText});
    notice->setObjectName(objectName);
    notice->setAlignment(Qt::AlignHCenter);
    onLookChanged(notice, [notice, text] { notice->setText(text()); });
    return notice;
}

}  // namespace tovera
