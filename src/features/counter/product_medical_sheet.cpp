/*
 * Shows one product's medical card over the window, as a sheet along the bottom edge on a phone
 * and as a popover elsewhere. A click on the details link calls showProductMedical, which puts the
 * sheet in an overlay and waits until that overlay closes. The sheet starts its load in the
 * constructor, and its header and body both draw from that load's state: running, failed or
 * loaded. Load updates, look changes and retries all lead to the same full rebuild, so nothing
 * inside the sheet is updated in place.
 */
#include "features/counter/product_medical_sheet.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "features/counter/sheet_frame.h"
#include "features/counter/sheet_overlay.h"
#include "protocol/core/problem_details.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tv_spinner.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tovera_theme.h"
#include "ui/design/tv_button.h"
#include "ui/design/window_rules.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// Absent text and text that is present but blank count the same, so callers may dereference after
// a false result.
bool blank(const std::optional<std::string>& text) { return !text || isBlankText(q(*text)); }

TextView* keyedText(const QString& text, const TvTextStyle& style, const QString& key, QWidget* parent) {
    auto* view = new TextView(text, style, parent);
    view->setObjectName(key);
    return view;
}

// In Arabic the name and the strength are isolated separately, so a strength such as "500 mg"
// keeps its own reading order after an Arabic name. Without a usable Arabic name the English name
// and strength form one left-to-right phrase, which is isolated as a whole to survive being joined
// with others.
QString ingredientLine(const ProductMedicalIngredient& ingredient) {
    if (ToveraLanguage::isArabic() && !blank(ingredient.nameAr())) {
        QString line = firstStrongIsolate(q(*ingredient.nameAr()));
        if (ingredient.strengthText()) line += u' ' + firstStrongIsolate(q(*ingredient.strengthText()));
        return line;
    }
    QString line = q(ingredient.nameEn());
    if (ingredient.strengthText()) line += u' ' + q(*ingredient.strengthText());
    return firstStrongIsolate(line);
}

}  // namespace

QString shownWords(const std::string& english, const std::optional<std::string>& arabic) {
    return ToveraLanguage::isArabic() && !blank(arabic) ? q(*arabic) : q(english);
}

QString productDetailsTip(const QString& name) {
    // The name is isolated so that a Latin name inside the Arabic sentence, or the reverse, does
    // not reorder the words around it.
    return ToveraLanguage::tr(QStringLiteral("Details of %1"), QStringLiteral("تفاصيل %1")).arg(firstStrongIsolate(name));
}

ProductMedicalSheet::ProductMedicalSheet(MedicalLoad load, QString name, bool describe, bool asBottomSheet, QWidget* parent)
    : QWidget(parent), load_(std::move(load)), name_(std::move(name)), describe_(describe), asBottomSheet_(asBottomSheet),
      column_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("product-medical-sheet"));
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // The popover lies on a transparent overlay, so a shadow sets it apart from the page; the
    // bottom sheet has a backdrop instead. The shadow is stronger in the dark look, 0.5 against
    // 0.16, where a faint one would hardly show.
    if (!asBottomSheet_) {
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setOffset(0, 10);
        shadow->setBlurRadius(28);
        QColor colour = ToveraDesign::dark() ? QColor(Qt::black) : QColor::fromRgba(0xFF090B12);
        colour.setAlphaF(ToveraDesign::dark() ? 0.5 : 0.16);
        shadow->setColor(colour);
        setGraphicsEffect(shadow);
    }
    // A look change rebuilds the widgets from the state already held; it does not fetch the card
    // again.
    onLookChanged(this, [this] { build(); });
    reload();
}

void ProductMedicalSheet::reload() {
    // load_ stays in the sheet so that a retry can call it again. The callback rebuilds the sheet
    // from whatever state loading_ then has.
    loading_.start(this, load_, [this] { build(); });
}

void ProductMedicalSheet::paintEvent(QPaintEvent*) {
    const ToveraColors& colours = ToveraColors::of();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset centres the 1 px border on whole pixels, which keeps it sharp and
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (asBottomSheet_) {
        // The shape runs 16 px past the bottom of the widget, as far as the corner radius. The
        // lower rounded corners are therefore clipped away, and the sheet meets the window edge
        // squarely with only its top corners rounded.
        shape.addRoundedRect(box.adjusted(0, 0, 0, 16), 16, 16);
        painter.fillPath(shape, colours.surface);
        return;
    }
    shape.addRoundedRect(box, 12, 12);
    painter.fillPath(shape, colours.surface);
    painter.setPen(QPen(colours.line, 1));
    painter.drawPath(shape);
}

void ProductMedicalSheet::build() {
    // Everything is made anew on each call, so the old content must go first or the header and
    // body would appear twice.
    clearLayout(column_);
    if (asBottomSheet_) {
        auto* handle = new QWidget(this);
        handle->setObjectName(QStringLiteral("product-medical-handle"));
        handle->setFixedSize(36, 4);
        handle->setAutoFillBackground(true);
        QPalette palette = handle->palette();
        palette.setColor(QPalette::Window, ToveraColors::of().line);
        handle->setPalette(palette);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 8, 0, 0);
        row->addStretch(1);
        row->addWidget(handle);
        row->addStretch(1);
        column_->addLayout(row);
    }
    // Header: the title, the other name, the usage type and the close button.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 8, 12);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    const std::optional<ProductMedical>& card = loading_.value();
    const bool loaded = card.has_value();
    // Until the card arrives, and after a failure, the caller's name stands in as the title. A
    // loaded card replaces it with the catalogue's name in the current language.
    const QString title = loaded ? shownWords(card->nameEn(), card->nameAr()) : name_;
    auto* heading = new TextView(title, TvTextStyle{17, QFont::Bold}, this);
    heading->setAccessibleDescription(QStringLiteral("heading"));
    names->addWidget(heading);
    const TvTextStyle muted{13, QFont::Normal, &ToveraColors::mutedText};
    if (loaded && !blank(card->nameAr())) {
        // The second name is the one the title does not show: an English title is followed by the
        // Arabic name, and an Arabic title by the English one. The comparison ignores outer
        // spaces, so a product whose two names are "Aspirin" and "Aspirin " gets no second line.
        const QString other = title == q(card->nameEn()) ? trimmedText(q(*card->nameAr())) : q(card->nameEn());
        if (trimmedText(other) != trimmedText(title))
            names->addWidget(keyedText(other, muted, QStringLiteral("product-medical-other-name"), this));
    }
    if (loaded && card->usageType())
        names->addWidget(new TextView(shownWords(card->usageType()->nameEn(), card->usageType()->nameAr()), muted, this));
    header->addLayout(names, 1);
    TvButton* close = sheetCloseButton(QStringLiteral("product-medical-close"), this);
    connect(close, &QPushButton::clicked, this, &ProductMedicalSheet::closeRequested);
    header->addWidget(close, 0, Qt::AlignTop);
    column_->addLayout(header);
    column_->addWidget(thinDivider());

    // The body scrolls by itself below the header, so the title and the close button stay in view
    // however long the card is.
    addScrollingBody(column_, this, QMargins(16, 16, 16, 16), 16, [this](QVBoxLayout* body) { buildBody(body); });
}

void ProductMedicalSheet::buildBody(QVBoxLayout* body) {
    const TvTextStyle muted{14, QFont::Normal, &ToveraColors::mutedText};
    // The order of these checks matters: the value is dereferenced below only after a running load
    // and a failed one have been ruled out.
    if (loading_.loading()) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("product-medical-loading"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new TvSpinner(20, 3, row));
        line->addWidget(new TextView(ToveraLanguage::tr(QStringLiteral("Loading details…"), QStringLiteral("جارٍ تحميل التفاصيل…")),
                                     muted, row), 1);
        body->addWidget(row);
        return;
    }
    if (loading_.failure()) {
        buildFailure(body);
        return;
    }
    const ProductMedical& card = *loading_.value();
    const bool arabic = ToveraLanguage::isArabic();
    // In Arabic a blank description falls back to the English one. In English there is no fallback
    // here, so a card with only an Arabic description counts as having none.
    const QString description = arabic ? shownWords(card.descriptionEn().value_or(""), card.descriptionAr())
                                       : q(card.descriptionEn().value_or(""));
    const bool hasDescription = !isBlankText(description);
    // This case ends the body early. A description is still shown if there is one, but the
    // ingredient sections and the "no description" placeholder are skipped, since the notice
    // already explains why the card is thin.
    if (card.reason() == "NOT_DOWNLOADED") {
        auto* notice = new NoticeBanner(TvTone::info,
                                        ToveraLanguage::tr(QStringLiteral("Medical data has not been downloaded yet. Connect Main to the internet once."),
                                                           QStringLiteral("لم يتم تنزيل البيانات الدوائية بعد. وصّل الجهاز الرئيسي بالإنترنت مرة واحدة.")));
        notice->setObjectName(QStringLiteral("product-medical-not-downloaded"));
        body->addWidget(notice);
        if (hasDescription) body->addWidget(descriptionSection(description));
        return;
    }
    // Counts the sections added, so that the "no medical data" text appears only when the card
    // gave nothing to show. With describe_ set the description block is always added, so the count
    // cannot stay at zero.
    int sections = 0;
    if (!card.ingredients().empty()) {
        QStringList parts;
        for (const auto& ingredient : card.ingredients()) parts << ingredientLine(ingredient);
        body->addWidget(section(QStringLiteral("ingredients"), ToveraLanguage::tr(QStringLiteral("Active ingredients"), QStringLiteral("المواد الفعالة")),
                                {parts.join(QStringLiteral(" + "))}));
        ++sections;
    }
    if (!card.effects().empty()) {
        QStringList names;
        for (const auto& effect : card.effects()) names << firstStrongIsolate(shownWords(effect.nameEn(), effect.nameAr()));
        body->addWidget(section(QStringLiteral("effects"), ToveraLanguage::tr(QStringLiteral("Product effect"), QStringLiteral("تأثير المنتج")),
                                {names.join(arabic ? QStringLiteral("، ") : QStringLiteral(", "))}));
        ++sections;
    }
    QStringList sideEffects;
    for (const auto& ingredient : card.ingredients()) {
        // The language is chosen per ingredient and separately for name and text, so one Arabic
        // list may mix both languages. An ingredient without side effects in the chosen text gets
        // no line, and if none has a line the section is left out.
        const std::optional<std::string>& chosen =
            arabic && !blank(ingredient.sideEffectsAr()) ? ingredient.sideEffectsAr() : ingredient.sideEffectsEn();
        if (blank(chosen)) continue;
        const QString name = arabic && !blank(ingredient.nameAr()) ? q(*ingredient.nameAr()) : q(ingredient.nameEn());
        // Name and text are isolated on their own so that the colon stays between them when their
        // directions differ.
        sideEffects << firstStrongIsolate(name) + QStringLiteral(": ") + firstStrongIsolate(q(*chosen));
    }
    if (!sideEffects.isEmpty()) {
        body->addWidget(section(QStringLiteral("side-effects"), ToveraLanguage::tr(QStringLiteral("Side effects"), QStringLiteral("الآثار الجانبية")),
                                sideEffects));
        ++sections;
    }
    if (describe_) {
        // This mode prefers the current language but falls back in both directions, so an English
        // screen shows an Arabic description rather than none. If both are blank, a placeholder
        // takes the place of the text, under the same title and section name.
        const std::optional<std::string>& first = arabic ? card.descriptionAr() : card.descriptionEn();
        const std::optional<std::string>& second = arabic ? card.descriptionEn() : card.descriptionAr();
        const std::optional<std::string>& described = !blank(first) ? first : second;
        if (!blank(described)) {
            body->addWidget(descriptionSection(q(*described)));
        } else {
            auto* block = new QWidget;
            block->setObjectName(QStringLiteral("product-medical-section-description"));
            auto* lines = new QVBoxLayout(block);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(4);
            lines->addWidget(new TextView(ToveraLanguage::tr(QStringLiteral("Description"), QStringLiteral("الوصف")),
                                          TvTextStyle{13, QFont::DemiBold, &ToveraColors::mutedText}, block));
            lines->addWidget(keyedText(ToveraLanguage::tr(QStringLiteral("No description yet"), QStringLiteral("لا يوجد وصف بعد")),
                                       TvTextStyle{14, QFont::Normal, &ToveraColors::mutedText}, QStringLiteral("product-medical-no-description"), block));
            body->addWidget(block);
        }
        ++sections;
    } else if (hasDescription) {
        body->addWidget(descriptionSection(description));
        ++sections;
    }
    if (sections == 0)
        body->addWidget(keyedText(ToveraLanguage::tr(QStringLiteral("This product has no medical data yet."),
                                                     QStringLiteral("لا توجد بيانات دوائية لهذا المنتج بعد.")),
                                  muted, QStringLiteral("product-medical-none"), nullptr));
}

void ProductMedicalSheet::buildFailure(QVBoxLayout* body) {
    // These general words hold for any failure that the handlers below do not recognise.
    SheetFailure shown{
        .tone = TvTone::error,
        .headline = ToveraLanguage::tr(QStringLiteral("Details could not be loaded."), QStringLiteral("تعذّر تحميل التفاصيل.")),
        .reason = ToveraLanguage::tr(QStringLiteral("Try again in a moment."), QStringLiteral("حاول مرة أخرى بعد قليل.")),
        .key = QStringLiteral("product-medical-failed"),
        .retryKey = QStringLiteral("product-medical-retry")};
    try {
        // The stored exception is thrown again so that its type can select the message.
        std::rethrow_exception(loading_.failure());
    } catch (const UnknownMedicalProduct&) {
        // The whole struct is replaced, so the general reason and the retry key are emptied as
        // well: asking again would not bring back a product that has left the catalogue.
        shown = {.tone = TvTone::info,
                 .headline = ToveraLanguage::tr(QStringLiteral("This medicine is no longer in the catalogue."), QStringLiteral("هذا الدواء لم يعد في الكتالوج.")),
                 .reason = {},
                 .key = QStringLiteral("product-medical-unknown"),
                 .retryKey = {}};
    } catch (const MainNotSelling&) {
        // The fields are changed one by one here, which keeps the retry key.
        shown.tone = TvTone::warn;
        shown.headline = ToveraLanguage::tr(QStringLiteral("Main is not ready to sell yet."), QStringLiteral("المحطة الرئيسية ليست جاهزة للبيع بعد."));
        shown.reason.clear();
        shown.key = QStringLiteral("product-medical-not-selling");
    } catch (const ProblemFailure& problem) {
        // The offline wording needs both a status of 0 and describe_. Other problems, and a status
        // of 0 without describe_, keep the general message.
        if (problem.problem().status() == 0 && describe_) {
            shown.headline = ToveraLanguage::tr(QStringLiteral("Tovera cannot be reached."), QStringLiteral("تعذّر الوصول إلى توفيرا."));
            shown.reason = ToveraLanguage::tr(QStringLiteral("Check the internet, then try again."), QStringLiteral("تحقق من الإنترنت، ثم حاول مرة أخرى."));
            shown.key = QStringLiteral("product-medical-offline");
        }
    } catch (...) {
    }
    // 12 px under the notice, within the body's 16 px spacing.
    addFailureNotice(body, this, shown, -4, [this] { reload(); });
}

// The block has no parent yet; the caller places it in a layout. `key` completes the object name,
// so it should differ between the sections of one card. With ownDirection each line is laid out by
// its own first strong character instead of the interface language.
QWidget* ProductMedicalSheet::section(const QString& key, const QString& title, const QStringList& lines, bool ownDirection) {
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("product-medical-section-") + key);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(new TextView(title, TvTextStyle{13, QFont::DemiBold, &ToveraColors::mutedText}, block));
    column->addSpacing(2);
    for (const QString& line : lines) {
        auto* view = new TextView(line, TvTextStyle{14}, block);
        if (ownDirection) view->setTextDirection(firstStrongDirection(line));
        column->addWidget(view);
    }
    return block;
}

QWidget* ProductMedicalSheet::descriptionSection(const QString& text) {
    return section(QStringLiteral("description"), ToveraLanguage::tr(QStringLiteral("Description"), QStringLiteral("الوصف")),
                   {firstStrongIsolate(text)}, true);
}

QCoro::Task<void> showProductMedical(QWidget* context, std::optional<QRectF> anchor, MedicalLoad load, QString name,
                                     bool describe) {
    QWidget* window = context->window();
    // The form is decided once, on opening, and fixes the sheet's shape, its placement, the
    // backdrop and the motion together.
    const bool phone = phoneLayout(window);
    auto* sheet = new ProductMedicalSheet(std::move(load), std::move(name), describe, phone);
    SheetOverlay::Place place;
    if (phone) {
        place = [](const QSize& page, QWidget& child) {
            // A layout whose height does not depend on width reports no positive heightForWidth,
            // so the size hint is used instead. The height stops at nine tenths of the page: on a
            // page 800 px high, a sheet that wants 900 gets 720 and starts at 80.
            const int height = std::min(child.heightForWidth(page.width()) > 0 ? child.heightForWidth(page.width()) : child.sizeHint().height(),
                                        page.height() * 9 / 10);
            return QRect(0, page.height() - height, page.width(), height);
        };
    } else {
        const PopoverLayout layout{anchor, window->layoutDirection() == Qt::RightToLeft};
        // The layout is captured by value because the overlay keeps this function after the block
        // has ended.
        place = [layout](const QSize& page, QWidget& child) {
            const QSizeF most = layout.constraintsFor(page);
            const int width = int(most.width());
            const int wanted = child.heightForWidth(width) > 0 ? child.heightForWidth(width) : child.sizeHint().height();
            // The upper limit is applied last and wins over the 160 px minimum. Content wanting 90
            // px gets 160, but where just 120 px are allowed it gets 120.
            const QSizeF size(width, std::min<qreal>(std::max(wanted, 160), most.height()));
            return QRect(layout.positionFor(page, size).toPoint(), size.toSize());
        };
    }
    auto* overlay = new SheetOverlay(window, sheet, phone ? sheetBackdrop() : QColor(Qt::transparent), std::move(place),
                                     phone ? SheetOverlay::Motion::bottomSheet : SheetOverlay::Motion::fadeIn);
    // The overlay belongs to the window, not to the context, so it has to be told to close when
    // the context disappears. Both connections are made before the wait, which ends on any
    // closing.
    closeWhenGone(overlay, context);
    QObject::connect(sheet, &ProductMedicalSheet::closeRequested, overlay, &SheetOverlay::close);
    co_await overlayClosed(overlay);
}

TvButtonStyle productDetailsStyle(bool compact) {
    TvButtonStyle style = tvButton(TvButtonKind::ghost);
    style.foreground = &ToveraColors::brand;
    style.fontSize = 13;
    style.fontWeight = QFont::DemiBold;
    style.minimumWidth = 48;
    style.minimumHeight = compact ? 24 : 48;
    style.paddingStart = 8;
    style.paddingEnd = 8;
    return style;
}

QString productDetailsLabel() { return ToveraLanguage::tr(QStringLiteral("Details"), QStringLiteral("التفاصيل")); }

ProductDetailsLink::ProductDetailsLink(QString name, MedicalLoad load, std::optional<QString> anchorKey, bool compact, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), load_(std::move(load)), anchorKey_(std::move(anchorKey)) {
    button_ = new TvButton(productDetailsStyle(compact), productDetailsLabel(), this);
    button_->setToolTip(productDetailsTip(name_));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button_);
    connect(button_, &QPushButton::clicked, this, [this] {
        QWidget* target = this;
        // The anchor widget is looked up by object name at each click, since it may have been
        // rebuilt since the link was made. If no widget has that name, the link itself is the
        // anchor.
        if (anchorKey_)
            if (auto* keyed = window()->findChild<QWidget*>(*anchorKey_)) target = keyed;
        std::optional<QRectF> anchor;
        // A hidden or zero-width target gives no useful position, so the popover is then opened
        // without an anchor.
        if (target->isVisible() && target->width() > 0)
            anchor = QRectF(target->mapTo(window(), QPoint(0, 0)), target->size());
        // The task is dropped on purpose: a QCoro task starts at once and runs on without its
        // handle. It receives copies of the load and the name, so it does not depend on this
        // link's members while the sheet is open.
        static_cast<void>(showProductMedical(this, anchor, load_, name_, true));
    });
}

}  // namespace tovera
