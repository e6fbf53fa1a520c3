/*
 * Builds the scrolling column that accounting pages share, along with the permission texts shown
 * in it. The constructor fills the column once with the missing-permission lines and the children,
 * then arrange puts the heading on top. After that arrange runs on every resize and on a changed
 * title or subtitle: it sets the margins each time, but makes the heading again only when narrow_
 * does not match the current width. recordPage wraps a caller's own column in such a page.
 */
#include "features/accounting/common/page.h"

#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "features/accounting/common/accounting_scope.h"
#include "ui/design/text_view.h"
#include "ui/design/window_rules.h"
#include "ui/layout_helpers.h"
#include "ui/page_body.h"
#include "ui/tovera_language.h"

namespace tovera {

QString permissionLabel(const std::string& permission) {
    if (permission == "post") {
        return ToveraLanguage::tr(QStringLiteral("Record bills, payments, expenses and matches"),
                                  QStringLiteral("تسجيل الفواتير والمدفوعات والمصروفات والمطابقات"));
    }
    if (permission == "approve") {
        return ToveraLanguage::tr(QStringLiteral("Approve above the limit"), QStringLiteral("الموافقة فوق الحد"));
    }
    if (permission == "setup") {
        return ToveraLanguage::tr(QStringLiteral("Settings and opening balances"),
                                  QStringLiteral("الإعدادات والأرصدة الافتتاحية"));
    }
    if (permission == "close") {
        return ToveraLanguage::tr(QStringLiteral("Lock months and close the year"),
                                  QStringLiteral("قفل الشهور وإغلاق السنة"));
    }
    return ToveraLanguage::tr(QStringLiteral("Accounting"), QStringLiteral("المحاسبة"));
}

QString needsPermissionText(const std::string& permission) {
    const QString label = u'"' + permissionLabel(permission) + u'"';
    return ToveraLanguage::tr(QStringLiteral("Needs the ") + label + QStringLiteral(" permission. Ask the owner."),
                              QStringLiteral("يحتاج إلى صلاحية ") + label + QStringLiteral(". اسأل المالك."));
}

QString whoCanApproveText() {
    return ToveraLanguage::tr(
        QStringLiteral("The owner or a user account with the \"Approve above the limit\" permission can approve it."),
        QStringLiteral("يمكن للمالك أو لحساب مستخدم لديه صلاحية \"الموافقة فوق الحد\" الموافقة عليه."));
}

QWidget* needsPermission(const AccountingScope& scope, const std::string& permission) {
    if (scope.workspace().can(permission)) return nullptr;
    return noteText(needsPermissionText(permission), QStringLiteral("accounting-needs-") + QString::fromStdString(permission));
}

// The scope is used during construction only and is not kept, so the permission lines stay as they
// were when the page was made.
AccountingPage::AccountingPage(const AccountingScope& scope, AccountingPageSetup setup, QWidget* parent)
    : QWidget(parent), setup_(std::move(setup)) {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("accounting-page"));
    // Lets the content follow the width of the viewport, which is what stretches the children
    // across the page.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    column_ = new QVBoxLayout(content);
    column_->setSpacing(0);
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    column_->addSpacing(8);
    for (const std::string& permission : setup_.permissions) {
        // The gap is added inside the test, so a granted permission leaves no empty space behind.
        if (QWidget* line = needsPermission(scope, permission)) {
            column_->addSpacing(6);
            column_->addWidget(line);
        }
    }
    column_->addSpacing(20);
    // The column already belongs to the content widget, so adding a child also makes the content
    // its parent and owner.
    for (QWidget* child : setup_.children) column_->addWidget(child);
    column_->addStretch(1);
    // Comes last because arrange inserts the heading at index 0, above everything added so far.
    arrange();
}

void AccountingPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void AccountingPage::setTitle(const QString& title) {
    if (title == setup_.title) return;
    setup_.title = title;
    // Forgets the size the heading was made for. Without this arrange would return early at an
    // unchanged width and leave the old words on show.
    narrow_.reset();
    arrange();
}

void AccountingPage::setSubtitle(const QString& subtitle) {
    if (subtitle == setup_.subtitle) return;
    setup_.subtitle = subtitle;
    narrow_.reset();
    arrange();
}

void AccountingPage::arrange() {
    const bool narrow = width() < 600;
    const int side = pageSide(this);
    column_->setContentsMargins(side, narrow ? 16 : 24, side, narrow ? 16 : 24);
    // An empty narrow_ equals neither true nor false, so the first call and the one after a new
    // title go on. Going from 700 to 650 wide stops here; going from 650 to 599 makes the compact
    // heading.
    if (narrow_ == narrow) return;
    narrow_ = narrow;
    // The heading is the column's first item, made again at the other size.
    QWidget* heading = pageTitle(setup_.title, setup_.subtitle.value_or(QString()), setup_.titleKey, narrow, false);
    if (heading_) {
        // The layout hands back the old heading's item, which is the caller's to delete.
        delete column_->replaceWidget(heading_, heading);
        // replaceWidget takes the old heading out of the layout but leaves it a child of the
        // content, where it would still be drawn.
        delete heading_;
    } else {
        column_->insertWidget(0, heading);
    }
    heading_ = heading;
}

AccountingPage* recordPage(QWidget* owner, const AccountingScope& scope, AccountingPageSetup setup,
                           QVBoxLayout* content) {
    auto* body = new QWidget;
    content->setContentsMargins(0, 0, 0, 0);
    // The body takes over the column here, so widgets the owner adds to it later become children
    // of the body.
    body->setLayout(content);
    // Replaces any children the caller put in the setup.
    setup.children = {body};
    auto* page = new AccountingPage(scope, std::move(setup));
    // The owner must not have a layout yet, since Qt does not install a second one on the same
    // widget.
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    return page;
}

}  // namespace tovera
