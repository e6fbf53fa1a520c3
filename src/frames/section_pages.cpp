/*
 * Builds the pages shown in place of a section that cannot be opened, each a titled page body
 * holding one notice. The constructors differ only in title, key and a function that makes the
 * notice; a shared helper installs the page around it. Whether a retry callback was given decides
 * which of the two closed-section notices appears.
 */
#include "frames/section_pages.h"

#include <QVBoxLayout>

#include "ui/controls/notice_banner.h"
#include "ui/design/tv_button.h"
#include "ui/page_body.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

void fill(QWidget* page, const QString& title, const QString& titleKey, std::function<QWidget*()> notice) {
    PageBodySetup setup{.title = title, .titleKey = titleKey, .wideWidth = 900};
    // The content is a function, not a finished widget: PageBody calls it with a size to get the
    // content. It keeps its own copy of `notice` and makes a new holder and banner on each call,
    // so it does not depend on widgets from an earlier call.
    setup.content = [notice = std::move(notice)](PageContentSize) {
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(notice());
        // The stretch takes the spare height, which keeps the notice at the top.
        column->addStretch(1);
        return holder;
    };
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PageBody(std::move(setup)));
}

}  // namespace

SectionClosedPage::SectionClosedPage(UserSection section, std::function<void()> retry, QWidget* parent)
    : QWidget(parent) {
    fill(this, ToveraLanguage::tr(userSectionInfo(section).title), QStringLiteral("section-closed"),
         [retry = std::move(retry)]() -> QWidget* {
             // An empty callback means the account does not have this section, so trying again is
             // not offered. A callback means the sections could not be read.
             if (!retry) {
                 return new NoticeBanner(
                     TvTone::info,
                     ToveraLanguage::tr(QStringLiteral("This section is not open for your user account."),
                                        QStringLiteral("هذا القسم غير مفتوح لحساب المستخدم الخاص بك.")),
                     ToveraLanguage::tr(QStringLiteral("The pharmacy owner chooses the sections each user account opens."),
                                        QStringLiteral("يختار مالك الصيدلية الأقسام التي يفتحها كل حساب مستخدم.")));
             }
             auto* again = new TvButton(tvButton(TvButtonKind::secondary),
                                        ToveraLanguage::tr(QStringLiteral("Try again"), QStringLiteral("حاول مجددًا")));
             again->setObjectName(QStringLiteral("human-sections-retry"));
             // The callback is copied into the connection, since this builder keeps its own for
             // later calls; the connection ends with the button.
             QObject::connect(again, &QPushButton::clicked, again, [retry] { retry(); });
             // The empty braces leave out the second text, and the button is handed over as the
             // banner's action.
             return new NoticeBanner(
                 TvTone::warn,
                 ToveraLanguage::tr(QStringLiteral("Your sections could not be read, so none is open. Try again."),
                                    QStringLiteral("تعذرت قراءة أقسامك، لذا لا يُفتح أي قسم. حاول مجددًا.")),
                 {}, again);
         });
}

// There is no callback here: the notice only tells the user to ask the owner, so the page has no
// button.
NoSectionsPage::NoSectionsPage(QWidget* parent) : QWidget(parent) {
    fill(this, ToveraLanguage::tr(QStringLiteral("No sections yet"), QStringLiteral("لا توجد أقسام بعد")),
         QStringLiteral("no-sections"), [] {
             return new NoticeBanner(
                 TvTone::info,
                 ToveraLanguage::tr(
                     QStringLiteral("This user account opens no sections yet. Ask the owner to tick the sections you "
                                    "work in."),
                     QStringLiteral("حساب المستخدم هذا لا يفتح أي قسم بعد. اطلب من المالك اختيار الأقسام التي تعمل "
                                    "بها.")));
         });
}

}  // namespace tovera
