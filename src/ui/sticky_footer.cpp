/*
 * Draws a thin bar holding one centred line of text in the language in force. The constructor
 * picks the words and each look change picks them again, while the bar's own colours are read on
 * every paint, so neither goes stale after a switch.
 */
#include "ui/sticky_footer.h"

#include <QHBoxLayout>
#include <QPainter>

#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/tovera_language.h"

namespace tovera {

StickyFooter::StickyFooter(QWidget* parent)
    : QWidget(parent), line_(new TextView({}, {.size = 13, .weight = QFont::Medium, .color = &ToveraColors::mutedText})) {
    line_->setMaxLines(1);
    line_->setAlignment(Qt::AlignHCenter);
    setMinimumHeight(24);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 5, 16, 4);
    layout->addWidget(line_, 1);
    onLookChanged(this, [this] { retranslate(); });
    retranslate();
}

void StickyFooter::paintEvent(QPaintEvent*) {
    const ToveraColors& colours = ToveraColors::of();
    QPainter painter(this);
    painter.fillRect(rect(), colours.surface);
    // Drawn after the fill, whose top pixel row it covers; in the other order the surface would
    // hide it.
    painter.fillRect(QRect(0, 0, width(), 1), colours.line);
}

void StickyFooter::retranslate() {
    line_->setText(ToveraLanguage::tr(QStringLiteral("Tovera POS · sells offline and syncs with the cloud when online"),
                                      QStringLiteral("توفيرا · يبيع دون اتصال ويزامن مع السحابة عند الاتصال")));
}

}  // namespace tovera
