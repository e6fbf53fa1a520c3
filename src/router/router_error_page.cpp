/*
 * Builds the page shown when no route can be displayed: a title, an explanation, the failed
 * location and a button that runs the caller's home action. The labels start empty and are filled
 * by retranslate, which runs once at construction and again on each look change.
 */
#include "router/router_error_page.h"

#include <QVBoxLayout>

#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

RouterErrorPage::RouterErrorPage(const QString& location, std::function<void()> home, QWidget* parent)
    : QWidget(parent), location_(location),
      title_(new TextView({}, {.size = 24, .weight = QFont::Bold})),
      detail_(new TextView({}, {.size = 15, .color = &ToveraColors::mutedText})),
      home_(new TvButton(tvButton(TvButtonKind::primary))) {
    setObjectName(QStringLiteral("router-error"));
    home_->setObjectName(QStringLiteral("router-error-home"));
    // The action is called without a test, so the caller must pass one that is not empty.
    connect(home_, &QPushButton::clicked, this, [home = std::move(home)] { home(); });
    title_->setAlignment(Qt::AlignHCenter);
    detail_->setAlignment(Qt::AlignHCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(12);
    // With stretches of 1 above and 2 below, a third of the spare height lies over the content,
    // which puts it above the middle.
    layout->addStretch(1);
    layout->addWidget(title_);
    layout->addWidget(detail_);
    // The location is data, not a translated text, so it is set once and retranslate leaves it
    // alone.
    layout->addWidget(isolatedText(location_, {.size = 13, .color = &ToveraColors::mutedText}), 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(home_, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    onLookChanged(this, [this] { retranslate(); });
    retranslate();
}

void RouterErrorPage::retranslate() {
    title_->setText(ToveraLanguage::tr(QStringLiteral("Page not found"), QStringLiteral("الصفحة غير موجودة")));
    detail_->setText(ToveraLanguage::tr(QStringLiteral("Nothing is shown at this address."),
                                        QStringLiteral("لا يوجد ما يُعرض على هذا العنوان.")));
    home_->setText(ToveraLanguage::tr(QStringLiteral("Back to start"), QStringLiteral("العودة إلى البداية")));
}

}  // namespace tovera
