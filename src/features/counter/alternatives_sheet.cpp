/*
 * Shows the medicines that could be sold in place of the one asked for and hands back the one
 * picked. showAlternativesSheet() puts the sheet in an overlay and waits for it to close; its
 * result is empty unless an item was picked. Inside the sheet, reload() starts the load and
 * rebuild() draws everything anew from the load's state: running, failed or answered. A change of
 * the look or of the request's source takes the same path through rebuild(), so the widgets keep
 * nothing that must survive it.
 */
#include "features/counter/alternatives_sheet.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>

#include "features/counter/order_words.h"
#include "features/counter/product_medical_sheet.h"
#include "features/counter/sheet_frame.h"
#include "features/counter/sheet_overlay.h"
#include "protocol/core/problem_details.h"
#include "ui/controls/filled_box.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tv_spinner.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/design/window_rules.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// The name is isolated so that its own writing direction does not reorder the text joined around
// it.
QString nameOf(const std::string& english, const std::optional<std::string>& arabic) {
    return firstStrongIsolate(shownWords(english, arabic));
}

// The view is made without a parent, so the caller must add it to a layout, which then gives it
// one. The key becomes the object name.
TextView* keyedText(const QString& text, const TvTextStyle& style, const QString& key = {}) {
    auto* view = new TextView(text, style);
    view->setObjectName(key);
    return view;
}

// Gives the name with its strength, if there is one: "Paracetamol" and "500 mg" become
// "Paracetamol 500 mg". A missing or blank Arabic name falls back to the English one, even when
// the language is Arabic.
QString ingredientOf(const AlternativeIngredient& ingredient) {
    if (ToveraLanguage::isArabic() && ingredient.nameAr() && !isBlankText(q(*ingredient.nameAr()))) {
        // Name and strength are isolated one by one here, since a strength in Latin letters runs
        // against the direction of the Arabic name. The English line below is isolated as a whole.
        QString line = firstStrongIsolate(q(*ingredient.nameAr()));
        if (ingredient.strengthText()) line += u' ' + firstStrongIsolate(q(*ingredient.strengthText()));
        return line;
    }
    QString line = q(ingredient.nameEn());
    if (ingredient.strengthText()) line += u' ' + q(*ingredient.strengthText());
    return firstStrongIsolate(line);
}

// Rounded surface panel with a line-coloured border.
class Panel : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        const ToveraColors& colours = ToveraColors::of();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colours.line, 1));
        painter.setBrush(colours.surface);
        // The pen is centred on the path, so the half-pixel inset keeps the whole border inside
        // the widget: at a width of 100 the path runs from 0.5 to 99.5 and the line covers 0 to
        // 100.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// Spacing is zero because the callers add each gap themselves, together with the part it belongs
// to; a part left out then leaves no empty gap.
QVBoxLayout* panelColumn(QWidget* panel) {
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    return column;
}

// Adds only the parts the product has. `usage` is false for cards, because card() places the usage
// type directly under the name, beside the price.
void addMedical(QVBoxLayout* column, const AlternativeProduct& product, bool usage) {
    const TvTextStyle muted{13, QFont::Normal, &ToveraColors::mutedText};
    if (usage && product.usageType()) {
        column->addSpacing(2);
        column->addWidget(keyedText(nameOf(product.usageType()->nameEn(), product.usageType()->nameAr()), muted));
    }
    if (!product.ingredients().empty()) {
        QStringList parts;
        for (const auto& ingredient : product.ingredients()) parts << ingredientOf(ingredient);
        column->addSpacing(8);
        column->addWidget(keyedText(parts.join(QStringLiteral(" + ")), TvTextStyle{14}));
    }
    if (!product.effects().empty()) {
        const bool arabic = ToveraLanguage::isArabic();
        QStringList names;
        for (const auto& effect : product.effects()) names << nameOf(effect.nameEn(), effect.nameAr());
        column->addSpacing(4);
        // The label and the separator both follow the language, as Arabic has a comma of its own.
        column->addWidget(keyedText((arabic ? QStringLiteral("التأثير: ") : QStringLiteral("Effect: ")) +
                                        names.join(arabic ? QStringLiteral("، ") : QStringLiteral(", ")),
                                    TvTextStyle{14, QFont::Normal, &ToveraColors::mutedText}));
    }
}

// Lists stock in other branches on one line: North with 3 and South with 12 give "Also at North: 3
// · South: 12". With no such stock it adds neither text nor gap.
void addAlsoAt(QVBoxLayout* column, const AlternativeProduct& product) {
    if (product.alsoAt().empty()) return;
    QStringList entries;
    for (const auto& stock : product.alsoAt())
        entries << firstStrongIsolate(q(stock.branchName())) + QStringLiteral(": ") + displayDecimal(q(stock.available()), 0);
    column->addSpacing(6);
    column->addWidget(keyedText(ToveraLanguage::tr(QStringLiteral("Also at "), QStringLiteral("متوفر أيضًا في ")) +
                                    entries.join(QStringLiteral(" · ")),
                                TvTextStyle{14, QFont::DemiBold, &ToveraColors::brand},
                                QStringLiteral("alternatives-also-at-") + q(product.productId())));
}

// Any key other than the two named here gets the last title, so a new kind of group needs its own
// case.
QString groupTitle(const std::string& key) {
    if (key == "SAME_INGREDIENTS_SAME_CONCENTRATION")
        return ToveraLanguage::tr(QStringLiteral("Same active ingredients and concentration"), QStringLiteral("نفس المادة الفعالة ونفس التركيز"));
    if (key == "SAME_INGREDIENTS_OTHER_CONCENTRATION")
        return ToveraLanguage::tr(QStringLiteral("Same active ingredients, other concentration"), QStringLiteral("نفس المادة الفعالة بتركيز آخر"));
    return ToveraLanguage::tr(QStringLiteral("Different active ingredients, same effect"), QStringLiteral("مادة فعالة مختلفة بنفس التأثير"));
}

}  // namespace

AlternativesSheet::AlternativesSheet(AlternativesRequest request, bool phone, QWidget* parent)
    : QWidget(parent), request_(std::move(request)), phone_(phone), column_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("alternatives-sheet"));
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // Connected by name, so any QObject with a changed() signal will do. Names are matched at run
    // time only: renaming rebuild(), or making it no slot, still compiles but breaks the
    // connection. The change redraws without loading again, and cannotPick is asked anew.
    if (request_.changes) connect(request_.changes, SIGNAL(changed()), this, SLOT(rebuild()));
    onLookChanged(this, [this] { rebuild(); });
    reload();
}

// Serves both the first load and the retry in the failure notice. The constructor does not call
// rebuild() directly; drawing is left to the callback given here.
void AlternativesSheet::reload() {
    loading_.start(this, request_.load, [this] { rebuild(); });
}

void AlternativesSheet::paintEvent(QPaintEvent*) {
    const ToveraColors& colours = ToveraColors::of();
    QPainter painter(this);
    painter.fillRect(rect(), colours.background);
    if (!phone_) {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The line marks the edge that meets the page behind: the left one in left-to-right
        // layouts, the right one otherwise. At a width of 480 the right-hand line is the pixel
        // column 479. A phone sheet covers the page and needs none.
        painter.fillRect(rtl ? QRect(width() - 1, 0, 1, height()) : QRect(0, 0, 1, height()), colours.line);
    }
}

// Takes down every widget of the sheet, the pick buttons included, so it must not run from inside
// a click of one of them; card() defers its picks for this reason.
void AlternativesSheet::rebuild() {
    clearLayout(column_);
    const int edge = phone_ ? 16 : 24;
    auto* header = new FilledBox(&ToveraColors::surface, 0, this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(edge, 16, edge / 2, 16);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(keyedText(ToveraLanguage::tr(QStringLiteral("Alternatives"), QStringLiteral("البدائل")), TvTextStyle{18, QFont::Bold}));
    titles->addWidget(keyedText(ToveraLanguage::tr(QStringLiteral("Medicines this branch can sell now"), QStringLiteral("أدوية يمكن لهذا الفرع بيعها الآن")),
                                TvTextStyle{14, QFont::Normal, &ToveraColors::mutedText}));
    headerRow->addLayout(titles, 1);
    TvButton* close = sheetCloseButton(QStringLiteral("alternatives-close"), header);
    connect(close, &QPushButton::clicked, this, &AlternativesSheet::closeRequested);
    headerRow->addWidget(close, 0, Qt::AlignTop);
    column_->addWidget(header);
    column_->addWidget(thinDivider());

    // Only the body scrolls. The header is added outside it, so the title and the close button
    // stay in place and are there during loading and after a failure too.
    addScrollingBody(column_, this, QMargins(edge, 16, edge, 24), 0, [this](QVBoxLayout* body) { buildBody(body); });
}

// Starts from a general error that offers a retry, then narrows it by the kind of failure.
// Whatever matches no case keeps the general text.
void AlternativesSheet::buildFailure(QVBoxLayout* body) {
    SheetFailure shown{
        .tone = TvTone::error,
        .headline = ToveraLanguage::tr(QStringLiteral("Alternatives could not be loaded."), QStringLiteral("تعذّر تحميل البدائل.")),
        .reason = ToveraLanguage::tr(QStringLiteral("Try again in a moment."), QStringLiteral("حاول مرة أخرى بعد قليل.")),
        .key = QStringLiteral("alternatives-failed"),
        .retryKey = QStringLiteral("alternatives-retry")};
    // Replaces the whole notice instead of editing it, so the general reason and the retry key are
    // dropped. It is used for failures that asking again at once would not cure.
    const auto info = [&](QString text, const char* name) {
        shown = {.tone = TvTone::info, .headline = std::move(text), .reason = {}, .key = QLatin1String(name), .retryKey = {}};
    };
    try {
        // An exception pointer shows its type only when thrown again. It must not be null here,
        // which the check in buildBody() ensures.
        std::rethrow_exception(loading_.failure());
    } catch (const UnknownAlternativesProduct&) {
        info(ToveraLanguage::tr(QStringLiteral("This medicine is no longer in the catalogue."), QStringLiteral("هذا الدواء لم يعد في الكتالوج.")),
             "alternatives-unknown-product");
    } catch (const AlternativesOff&) {
        info(ToveraLanguage::tr(QStringLiteral("\"Suggest alternatives\" is off for this pharmacy. The owner can turn it on in Pharmacy configuration."),
                                QStringLiteral("\"اقتراح البدائل\" متوقف لهذه الصيدلية. يمكن للمالك تشغيله من إعدادات الصيدلية.")),
             "alternatives-off");
    } catch (const ProblemFailure& failure) {
        const ProblemDetails& problem = failure.problem();
        // Status and code must both match: a 503 with another code falls through the cases below
        // and keeps the general error with its retry.
        if (problem.status() == 503 && problem.code() == "MEDICAL_NOT_AVAILABLE") {
            info(ToveraLanguage::tr(QStringLiteral("Tovera has no medical data yet, so no alternatives can be suggested."),
                                    QStringLiteral("لا توجد بيانات دوائية لدى توفيرا بعد، لذلك لا يمكن اقتراح بدائل.")),
                 "alternatives-medical-not-available");
        } else if (problem.status() == 0) {
            // Status 0 is treated as the service not being reached. Only the headline, reason and
            // key change; the error tone and the retry key stay, since a new try can succeed once
            // the connection is back.
            shown.headline = ToveraLanguage::tr(QStringLiteral("Tovera cannot be reached."), QStringLiteral("تعذّر الوصول إلى توفيرا."));
            shown.reason = ToveraLanguage::tr(QStringLiteral("Check the internet, then try again."), QStringLiteral("تحقق من الإنترنت، ثم حاول مرة أخرى."));
            shown.key = QStringLiteral("alternatives-offline");
        } else if (problem.status() == 401) {
            info(ToveraLanguage::tr(QStringLiteral("Sign in again to continue."), QStringLiteral("سجّل الدخول مرة أخرى للمتابعة.")),
                 "alternatives-sign-in-again");
        }
    } catch (...) {
    }
    addFailureNotice(body, this, shown, 12, [this] { reload(); });
}

// The order of the checks matters: a running load comes first, so a retry shows the spinner and
// not the earlier failure, and the answer is touched only after both other states are ruled out.
void AlternativesSheet::buildBody(QVBoxLayout* body) {
    if (loading_.loading()) {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("alternatives-loading"));
        auto* column = new QVBoxLayout(box);
        column->addWidget(new TvSpinner(36, 4, box), 0, Qt::AlignHCenter);
        column->addWidget(keyedText(ToveraLanguage::tr(QStringLiteral("Finding alternatives…"), QStringLiteral("جارٍ البحث عن البدائل…")),
                                    TvTextStyle{15, QFont::Normal, &ToveraColors::mutedText}), 0, Qt::AlignHCenter);
        body->addSpacing(24);
        body->addWidget(box);
        return;
    }
    if (loading_.failure()) {
        buildFailure(body);
        return;
    }
    // The dereference relies on the two returns above: a load that has ended without a failure has
    // left a value.
    const AlternativesAnswer& answer = *loading_.value();
    // Returns before the panel of the medicine asked for, so this answer shows the notice alone.
    if (answer.reason() == "NOT_DOWNLOADED") {
        auto* notice = new NoticeBanner(TvTone::info,
                                        ToveraLanguage::tr(QStringLiteral("Medical data has not been downloaded yet. Connect Main to the internet once."),
                                                           QStringLiteral("لم يتم تنزيل البيانات الدوائية بعد. وصّل الجهاز الرئيسي بالإنترنت مرة واحدة.")));
        notice->setObjectName(QStringLiteral("alternatives-not-downloaded"));
        body->addWidget(notice);
        return;
    }
    auto* asked = new Panel;
    asked->setObjectName(QStringLiteral("alternatives-asked"));
    QVBoxLayout* askedColumn = panelColumn(asked);
    askedColumn->addWidget(keyedText(ToveraLanguage::tr(QStringLiteral("Asked for"), QStringLiteral("المطلوب")),
                                     TvTextStyle{13, QFont::DemiBold, &ToveraColors::mutedText}));
    askedColumn->addSpacing(4);
    askedColumn->addWidget(keyedText(nameOf(answer.asked().nameEn(), answer.asked().nameAr()), TvTextStyle{17, QFont::Bold}));
    addMedical(askedColumn, answer.asked(), true);
    addAlsoAt(askedColumn, answer.asked());
    body->addWidget(asked);
    // Here the medicine asked for stays visible above the notice, with its stock in other
    // branches, and only the groups are left out.
    if (answer.reason() == "NO_MEDICAL_DATA") {
        auto* notice = new NoticeBanner(TvTone::neutral,
                                        ToveraLanguage::tr(QStringLiteral("This medicine has no medical data yet, so no alternatives can be suggested."),
                                                           QStringLiteral("لا توجد بيانات دوائية لهذا الدواء بعد، لذلك لا يمكن اقتراح بدائل.")));
        notice->setObjectName(QStringLiteral("alternatives-no-medical-data"));
        body->addSpacing(16);
        body->addWidget(notice);
        return;
    }
    // Asked once per drawing, so the notice and all the pick buttons agree. No function, or an
    // empty result, means that picking is allowed.
    const std::optional<QString> reason = request_.cannotPick ? request_.cannotPick() : std::nullopt;
    // A reason does not hide the alternatives: they are still listed, with the pick buttons
    // disabled.
    if (reason) {
        auto* notice = new NoticeBanner(TvTone::warn, *reason);
        notice->setObjectName(QStringLiteral("alternatives-cannot-pick"));
        body->addSpacing(16);
        body->addWidget(notice);
    }
    for (const AlternativeGroup& group : answer.groups()) {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("alternatives-group-") + q(group.key()));
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 24, 0, 0);
        column->setSpacing(12);
        auto* title = keyedText(groupTitle(group.key()), TvTextStyle{15, QFont::DemiBold});
        title->setAccessibleDescription(QStringLiteral("heading"));
        column->addWidget(title);
        // An empty group keeps its title and says so, which tells the user that this kind was
        // looked for and is not in stock.
        if (group.items().empty())
            column->addWidget(keyedText(ToveraLanguage::tr(QStringLiteral("None in stock in this branch."), QStringLiteral("لا يوجد منها في مخزون هذا الفرع.")),
                                        TvTextStyle{14, QFont::Normal, &ToveraColors::mutedText}));
        for (const AlternativeItem& item : group.items()) column->addWidget(card(item, !reason));
        body->addWidget(box);
    }
}

// Builds one alternative with its name, price, contents, stock and pick button. The product id in
// the object names tells the same parts of different cards apart.
QWidget* AlternativesSheet::card(const AlternativeItem& item, bool enabled) {
    const AlternativeProduct& product = item.product();
    const bool arabic = ToveraLanguage::isArabic();
    auto* panel = new Panel;
    panel->setObjectName(QStringLiteral("alternatives-item-") + q(product.productId()));
    QVBoxLayout* column = panelColumn(panel);
    auto* top = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(keyedText(nameOf(product.nameEn(), product.nameAr()), TvTextStyle{15, QFont::Bold}));
    if (product.usageType()) {
        names->addSpacing(2);
        names->addWidget(keyedText(nameOf(product.usageType()->nameEn(), product.usageType()->nameAr()),
                                   TvTextStyle{13, QFont::Normal, &ToveraColors::mutedText}));
    }
    top->addLayout(names, 1);
    if (item.price()) {
        auto* prices = new QVBoxLayout;
        prices->setSpacing(0);
        // Without a currency the price is shown as a plain number, neither rounded as money nor
        // given a currency.
        const QString shown = request_.currency ? displayMoney(*request_.currency, roundedMoney(q(*item.price())), arabic) : displayDecimal(q(*item.price()));
        auto* price = keyedText(shown, TvTextStyle{15, QFont::Bold}, QStringLiteral("alternatives-price-") + q(product.productId()));
        // A bare number always reads left to right, while an amount with a currency takes the
        // direction set for money. The trailing alignment keeps either at the outer edge of the
        // card.
        price->setTextDirection(request_.currency ? moneyDirection() : Qt::LeftToRight);
        price->setAlignment(Qt::AlignTrailing);
        prices->addWidget(price);
        auto* box = keyedText(ToveraLanguage::tr(QStringLiteral("Box price"), QStringLiteral("سعر العلبة")),
                              TvTextStyle{13, QFont::Normal, &ToveraColors::mutedText});
        box->setAlignment(Qt::AlignTrailing);
        prices->addWidget(box);
        top->addLayout(prices);
    }
    column->addLayout(top);
    addMedical(column, product, false);
    const QString quantity = displayDecimal(q(item.available()), 0);
    // Both values go into one arg() call, which fills %1 and %2 in a single pass; with two chained
    // calls, a "%2" inside the first value would be taken for a place to fill.
    QString availability = ToveraLanguage::tr(QStringLiteral("Available %1 %2"), QStringLiteral("المتاح %1 %2"))
                               .arg(quantity, firstStrongIsolate(unitCountWord(quantity, arabic, q(item.unit()), q(item.unit()))));
    if (item.storagePlace()) availability += QStringLiteral(" · ") + firstStrongIsolate(q(*item.storagePlace()));
    column->addSpacing(8);
    column->addWidget(keyedText(availability, TvTextStyle{14, QFont::DemiBold}, QStringLiteral("alternatives-available-") + q(product.productId())));
    addAlsoAt(column, product);
    column->addSpacing(12);
    TvButtonStyle style = tvButton(TvButtonKind::primary);
    // A request that sets a width also gets a minimum height of 48; otherwise the button style
    // keeps its own measures.
    if (request_.pickWidth) {
        style.minimumWidth = *request_.pickWidth;
        style.minimumHeight = 48;
    }
    auto* pickButton = new TvButton(style, request_.pickLabel);
    pickButton->setObjectName(QStringLiteral("alternatives-pick-") + q(product.productId()));
    // Every card's button carries the same label, so the tooltip adds the medicine's name to tell
    // them apart.
    pickButton->setToolTip(request_.pickLabel + QStringLiteral(": ") + nameOf(product.nameEn(), product.nameAr()));
    pickButton->setEnabled(enabled);
    // The item is copied into the closure, because the answer it comes from may be replaced by a
    // later load.
    connect(pickButton, &QPushButton::clicked, this, [this, item] {
        // Queued so that the click has returned before pick() runs: pick() may rebuild the sheet
        // or lead to its closing, and either takes down the button whose signal is still being
        // handled. With the sheet as context, the call is dropped if the sheet is deleted first.
        QMetaObject::invokeMethod(this, [this, item] { pick(item); }, Qt::QueuedConnection);
    });
    auto* pickRow = new QHBoxLayout;
    pickRow->addStretch(1);
    pickRow->addWidget(pickButton);
    column->addLayout(pickRow);
    return panel;
}

// Asks cannotPick again, since the answer may have changed after the button was drawn. If picking
// is now barred, the rebuild shows the reason and disables the buttons, and nothing is emitted.
void AlternativesSheet::pick(const AlternativeItem& item) {
    if (request_.cannotPick && request_.cannotPick()) {
        rebuild();
        return;
    }
    emit picked(item);
}

// The request is taken by value and moved into the sheet, so the caller's copy need not outlive
// the wait. Phone layout and direction are settled once, at opening.
QCoro::Task<std::optional<AlternativeItem>> showAlternativesSheet(QWidget* context, AlternativesRequest request) {
    QWidget* window = context->window();
    const bool phone = phoneLayout(window);
    auto* sheet = new AlternativesSheet(std::move(request), phone);
    const bool rtl = window->layoutDirection() == Qt::RightToLeft;
    auto* overlay = new SheetOverlay(window, sheet, sheetBackdrop(), [phone, rtl](const QSize& page, QWidget&) {
        if (phone) return QRect(QPoint(0, 0), page);
        // The sheet stands at the end side of the page: a page 1200 wide gives x = 720 and width
        // 480 left to right, or x = 0 right to left. A page 400 wide is filled completely.
        const int width = std::min(480, page.width());
        return QRect(rtl ? 0 : page.width() - width, 0, width, page.height());
    }, phone ? SheetOverlay::Motion::bottomSheet : SheetOverlay::Motion::slideFromEnd);
    closeWhenGone(overlay, context);
    // Shared with the connection below, so storing a pick does not depend on the coroutine's own
    // variables. It stays empty when the sheet is closed without a pick.
    auto chosen = std::make_shared<std::optional<AlternativeItem>>();
    QObject::connect(sheet, &AlternativesSheet::closeRequested, overlay, &SheetOverlay::close);
    QObject::connect(sheet, &AlternativesSheet::picked, overlay, [overlay, chosen](const AlternativeItem& item) {
        *chosen = item;
        // Closing comes after the item is stored, because the close is what lets the waiting
        // coroutine go on and read it.
        overlay->close();
    });
    // After this wait only `chosen` is used; the overlay, the sheet, the window and the context
    // may be gone by then.
    co_await overlayClosed(overlay);
    co_return *chosen;
}

}  // namespace tovera
