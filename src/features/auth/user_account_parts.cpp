/*
 * Builds small widget pieces for pages and works out the medical card of a catalogue product. The
 * widget helpers hand the children they are given to Qt layouts, which reparent them, and return
 * parentless widgets for the caller to place. Only the field pair changes after it is built: each
 * resize compares the new width with the current arrangement and rearranges on a difference. The
 * card lookup is a coroutine that answers some products from their catalogue row and waits on the
 * client for the others.
 */
#include "features/auth/user_account_parts.h"

#include <QBoxLayout>
#include <QProgressBar>
#include <QResizeEvent>

#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/text.h"
#include "protocol/identity/user_identity.h"
#include "protocol/transfers/transfer_catalogue.h"
#include "transport/human_cloud_client.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/tovera_panel.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"

namespace tovera {

UserPanel::UserPanel(UserPanelSetup setup, QWidget* parent) : QWidget(parent) {
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A panel of content alone has no heading to leave room for.
    const bool headed = !setup.title.isEmpty() || !setup.subtitle.isEmpty() || setup.trailing != nullptr;
    if (headed) {
        auto* heading = new PanelHeading(setup.title, setup.subtitle, setup.trailing);
        heading->setContentsMargins(20, 18, 20, 14);
        column->addWidget(heading);
    }
    // Flush children go straight into the margin-free column and come before the inset ones.
    for (QWidget* flush : setup.flushChildren) column->addWidget(flush);
    if (!setup.children.empty()) {
        auto* inset = new QVBoxLayout;
        // The heading already leaves 14 below itself, so the inset adds nothing on top of that;
        // without a heading the top gets the same 20 as the sides.
        inset->setContentsMargins(20, headed ? 0 : 20, 20, 20);
        inset->setSpacing(10);
        for (QWidget* child : setup.children) inset->addWidget(child);
        column->addLayout(inset);
    }
    // Takes up the spare height when the minimum height exceeds the content, so the content stays
    // at the top.
    column->addStretch(1);
    auto* panel = new ToveraPanel(inner, EdgeInsets::all(0));
    panel->setMinimumHeight(setup.minimumHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
}

UserFieldPair::UserFieldPair(QWidget* first, QWidget* second, int firstWeight, int secondWeight, bool alignSecond,
                             QWidget* parent)
    : QWidget(parent), layout_(new QBoxLayout(QBoxLayout::TopToBottom, this)), first_(first), second_(second),
      lowering_(nullptr), firstWeight_(firstWeight), secondWeight_(secondWeight) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(12);
    // The second field gets a column of its own so that the blank spacer can sit above it without
    // touching the first field.
    auto* secondColumn = new QWidget;
    auto* column = new QVBoxLayout(secondColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (alignSecond) {
        // As high as a field's label line; nothing in it for a screen reader.
        auto* blank = new TextView(QStringLiteral(" "), {.size = 14, .weight = QFont::Medium});
        blank->setAccessibleName(QString());
        lowering_ = new QWidget;
        auto* lowering = new QVBoxLayout(lowering_);
        lowering->setContentsMargins(0, 0, 0, 6);
        lowering->addWidget(blank);
        column->addWidget(lowering_);
    }
    column->addWidget(second);
    column->addStretch(1);
    layout_->addWidget(first, 0, Qt::AlignTop);
    layout_->addWidget(secondColumn, 0);
    // Must come after both widgets are added, because the stretches are set by item index. The
    // pair starts stacked and the first wide enough resize puts it side by side.
    arrange(false);
}

// Side by side, the weights share the width: 612 wide with weights 2 and 1 leaves 600 after the
// spacing, so about 400 and 200. Stacked, they are zeroed, since the same stretches would then
// share out the height.
void UserFieldPair::arrange(bool sideBySide) {
    sideBySide_ = sideBySide;
    layout_->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    layout_->setStretch(0, sideBySide ? firstWeight_ : 0);
    layout_->setStretch(1, sideBySide ? secondWeight_ : 0);
    if (lowering_ != nullptr) lowering_->setVisible(sideBySide);
}

void UserFieldPair::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wanted = sideBySide(event->size().width());
    // Rearranges only when the threshold is crossed, as from 519 to 520, and not on every step of
    // a resize.
    if (wanted != sideBySide_) arrange(wanted);
}

TextView* userMuted(const QString& text, const QString& key) {
    auto* line = new TextView(text, {.size = 14, .color = &ToveraColors::mutedText});
    if (!key.isEmpty()) line->setObjectName(key);
    return line;
}

NoticeBanner* userFailure(const QString& text, const QString& key) {
    auto* notice = new NoticeBanner(TvTone::error, text);
    if (!key.isEmpty()) notice->setObjectName(key);
    announceAlert(notice, text);
    return notice;
}

QWidget* userColumn(std::vector<QWidget*> children, int spacing) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* child : children) {
        // Null entries are skipped, so a caller can list an optional part without a check of its
        // own.
        if (child != nullptr) layout->addWidget(child);
    }
    return holder;
}

// The cast is unchecked: pass only a widget whose layout is a QVBoxLayout, such as one from
// userColumn.
QVBoxLayout* userColumnLayout(QWidget* column) { return static_cast<QVBoxLayout*>(column->layout()); }

QProgressBar* userProgressLine(const QString& key) {
    auto* bar = new QProgressBar;
    bar->setObjectName(key);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(2);
    return bar;
}

ProductMedical ownProductDetails(const std::string& productId, const Json& row) {
    // A missing key, a value that is not a string and a row that is not an object all read as
    // empty text. The name may therefore be empty, while a blank description becomes no
    // description.
    const auto text = [&row](const char* key) -> std::string {
        const auto found = row.is_object() ? row.find(key) : row.end();
        return row.is_object() && found != row.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    const std::string description = text("local_description");
    return ProductMedical(productId, text("local_name"),
                          isBlank(description) ? std::nullopt : std::optional<std::string>(description));
}

// The login and the product are taken by value so that the coroutine keeps them while it is
// suspended. The client is held by reference and must outlive the task.
QCoro::Task<ProductMedical> userProductDetails(HumanCloudClient& client, HumanLoginResponse login,
                                               TransferCatalogProduct product) {
    const Json row = syncObject(product.rawResult());
    if (product.kind() == "PHARMACY") co_return ownProductDetails(product.id(), row);
    const std::optional<std::string> catalogue = optionalNonBlankText(row, "description");
    try {
        QCoro::Task<ProductMedical> asking = client.productMedical(login, product.id(), product.name());
        ProductMedical card = co_await std::move(asking);
        // The service's card is returned untouched when it has its own description or when the
        // catalogue has none to lend.
        if ((card.descriptionEn() && !isBlank(*card.descriptionEn())) || !catalogue) co_return card;
        // The card is rebuilt with only the description replaced. Each other field is carried over
        // by name, so a field added to the card must be added here too or it is lost on this path.
        co_return ProductMedical(card.productId(), card.nameEn(), catalogue,
                                 {.nameAr = card.nameAr(),
                                  .usageType = card.usageType(),
                                  .ingredients = card.ingredients(),
                                  .effects = card.effects(),
                                  .descriptionAr = card.descriptionAr(),
                                  .reason = card.reason()});
    } catch (const ProblemFailure& failure) {
        // Both the status and the code must match. Any other problem, including a 503 with another
        // code, goes on to the awaiting caller.
        if (failure.problem().status() != 503 || failure.problem().code() != "MEDICAL_NOT_AVAILABLE") throw;
    }
    co_return ProductMedical(product.id(), product.name(), catalogue);
}

}  // namespace tovera
