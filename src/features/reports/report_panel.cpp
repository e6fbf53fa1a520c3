/*
 * Builds a heading and a body holder once in the constructor, then leaves it to arrange() to
 * decide what shows and how far the body is inset. The setters store their text and call arrange()
 * again, so visibility and margins follow from the stored fields alone. The actions and the
 * padding are fixed at construction.
 */
#include "features/reports/report_panel.h"

#include <QVBoxLayout>

#include "features/reports/spread_layout.h"
#include "ui/controls/wrap_layout.h"
#include "ui/design/text_view.h"

namespace tovera {
namespace {

constexpr int titleWidest = 620;

// A box whose size policy says that its height depends on its width, as it does for text and
// buttons that wrap.
QWidget* heightForWidthBox(QWidget* parent) {
    auto* box = new QWidget(parent);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    box->setSizePolicy(policy);
    return box;
}

}  // namespace

ReportPanel::ReportPanel(const QString& title, const QString& subtitle, std::vector<QWidget*> actions,
                         QWidget* body, bool padded, QWidget* parent)
    : ToveraPanel(nullptr, EdgeInsets{}, 12, parent), title_(title), subtitle_(subtitle),
      hasActions_(!actions.empty()), body_(body), padded_(padded) {
    auto* column = new QWidget;
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);

    heading_ = heightForWidthBox(column);
    heading_->setContentsMargins(0, 0, 0, 0);
    auto* spread = new SpreadLayout(heading_, 16, 12);
    auto* titleBlock = heightForWidthBox(heading_);
    titleBlock->setMaximumWidth(titleWidest);
    auto* titleLayout = new QVBoxLayout(titleBlock);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(4);
    titleView_ = new TextView(QString(), {.size = 17, .weight = QFont::DemiBold}, titleBlock);
    subtitleView_ = new TextView(QString(), {.size = 14, .color = &ToveraColors::mutedText}, titleBlock);
    titleLayout->addWidget(titleView_);
    titleLayout->addWidget(subtitleView_);
    spread->addWidget(titleBlock);
    actions_ = heightForWidthBox(heading_);
    auto* wrap = new WrapLayout(actions_, 8);
    for (QWidget* action : actions) wrap->addWidget(action);
    actions_->setVisible(hasActions_);
    spread->addWidget(actions_);
    auto* headingHolder = new QWidget(column);
    auto* headingMargins = new QVBoxLayout(headingHolder);
    headingMargins->setContentsMargins(24, 20, 24, 12);
    headingMargins->addWidget(heading_);
    columnLayout->addWidget(headingHolder);
    // heading_ was the spread box until here and is its holder from now on, so hiding it also
    // takes away the 24, 20 and 12 px margins around the title and actions.
    heading_ = headingHolder;

    bodyHolder_ = new QWidget(column);
    bodyLayout_ = new QVBoxLayout(bodyHolder_);
    bodyLayout_->setSpacing(0);
    // A null body is accepted: the holder stays empty and body() returns null.
    if (body_ != nullptr) bodyLayout_->addWidget(body_);
    columnLayout->addWidget(bodyHolder_);
    setChild(column);
    arrange();
}

void ReportPanel::setTitle(const QString& title) {
    title_ = title;
    arrange();
}

void ReportPanel::setSubtitle(const QString& subtitle) {
    subtitle_ = subtitle;
    arrange();
}

// Asks isHidden() rather than isVisible(), so the heading is also returned while the panel itself
// is not on screen yet.
QWidget* ReportPanel::heading() const { return heading_->isHidden() ? nullptr : heading_; }

void ReportPanel::arrange() {
    const bool titled = !title_.isEmpty();
    titleView_->setText(title_);
    subtitleView_->setText(subtitle_);
    // Hides the block around both texts, so a panel with actions alone has no title block.
    titleView_->parentWidget()->setVisible(titled);
    subtitleView_->setVisible(titled && !subtitle_.isEmpty());
    const bool headed = titled || hasActions_;
    heading_->setVisible(headed);
    // Symmetric margins: the start and the end are both 24 in either direction.
    if (padded_) {
        // Under a heading the top inset is 0, since the heading brings 12 px below itself; without
        // one the body needs its own 20.
        bodyLayout_->setContentsMargins(24, headed ? 0 : 20, 24, 20);
    } else {
        bodyLayout_->setContentsMargins(0, 0, 0, 0);
    }
}

}  // namespace tovera
