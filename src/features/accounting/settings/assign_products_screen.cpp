/*
 * Lets the user choose products for one tax and assign it to them. The page loads the tax list,
 * finds the tax by the identifier in the route and builds the chooser around it. Searches and
 * category choices reload the shown products, while the chosen keys are kept apart and survive
 * those reloads. A change of choice redraws the list and asks for a preview, which fills the
 * summary beside it; Save sends the same keys for real. Answers arrive in coroutines that check
 * the widget still exists before touching it.
 */
#include "features/accounting/settings/assign_products_screen.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>

#include "features/accounting/common/submit_button.h"
#include "features/accounting/settings/settings_api.h"
#include "features/accounting/settings/settings_loaded.h"
#include "features/accounting/settings/settings_page.h"
#include "features/accounting/settings/settings_routes.h"
#include "features/accounting/settings/settings_parts.h"
#include "features/accounting/settings/settings_words.h"
#include "router/route.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/filled_box.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_spinner.h"
#include "ui/controls/wrap_layout.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera::settings {
namespace {

// Used both to register the page and to read the identifier back out of a location, so the two
// cannot drift apart.
const QString kAssignRoute = QStringLiteral("/accounting/settings/taxes/:id/assign");

// Both texts must end in a null character, as u"" literals do, because fromUtf16 is given no
// length.
QString say(const char16_t* english, const char16_t* arabic) {
    return ToveraLanguage::tr(QString::fromUtf16(english), QString::fromUtf16(arabic));
}
QString text(const std::string& value) { return QString::fromStdString(value); }
QString taxesPath() { return QStringLiteral("/accounting/settings/taxes"); }

QString nameOf(const TaxView& tax) { return text(ToveraLanguage::isArabic() ? tax.nameAr : tax.name); }

// A product's row: on the soft accent while chosen; a press anywhere toggles it.
class ProductRow : public FilledBox {
public:
    // The background is fixed when the row is made, so a change of choice needs a new row.
    ProductRow(bool chosen, std::function<void()> onTap)
        : FilledBox(chosen ? TvColor(&ToveraColors::softAccent) : TvColor(&ToveraColors::surface), 8), onTap_(std::move(onTap)) {}

protected:
    // Acts on the release, and only with the left button inside the row, so dragging off before
    // letting go cancels the press. A row without a function ignores it.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (onTap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap_();
    }

private:
    std::function<void()> onTap_;
};

// A product that already uses this tax is ticked, disabled and has no tap function, so it cannot
// be chosen or removed. For the others, the row and its box call the same toggle.
QWidget* productRow(std::size_t at, const TaxProduct& product, bool chosen, const QString& taxName,
                    const std::function<void(const std::string&)>& toggle) {
    const bool uses = product.usesThisTax;
    std::function<void()> tap;
    // The key is copied into the function, because the row can outlive the list of products it was
    // drawn from.
    if (!uses) tap = [toggle, key = product.productKey] { toggle(key); };
    auto* box = new ProductRow(chosen && !uses, tap);
    box->setObjectName(QStringLiteral("assign-product-%1").arg(at));
    auto* check = new QCheckBox;
    check->setChecked(uses || chosen);
    check->setEnabled(!uses);
    check->setAccessibleName(text(product.name));
    // Listens to clicked, which setChecked does not emit, so drawing a ticked box toggles nothing.
    if (tap) QObject::connect(check, &QCheckBox::clicked, check, [tap] { tap(); });
    const QString category = categoryName(text(product.category));
    const QString under = uses ? ToveraLanguage::tr(QStringLiteral("%1 · already uses %2"), QStringLiteral("%1 · تستخدم %2 بالفعل"))
                                     .arg(category, taxName)
                               : category;
    std::vector<QWidget*> lines{
        new TextView(text(product.name), {.size = 15, .weight = QFont::DemiBold,
                                          .color = uses ? TvColor(&ToveraColors::mutedText) : TvColor(&ToveraColors::text)}),
        new TextView(under, {.size = 12, .color = &ToveraColors::mutedText})};
    // Warns before another tax is replaced. A product with tax A chosen for tax B gets this line
    // and A in the warn tone at the end; left unchosen, it shows the chip alone.
    if (chosen && !uses && product.currentTax) {
        lines.push_back(new TextView(ToveraLanguage::tr(QStringLiteral("Has %1 now. Assigning replaces it with %2 from tomorrow."),
                                                        QStringLiteral("عليها %1 الآن. التعيين يستبدلها بـ%2 من الغد."))
                                         .arg(text(*product.currentTax), taxName),
                                     {.size = 13, .weight = QFont::DemiBold, .color = &ToveraColors::accent}));
    }
    QWidget* end = product.currentTax
                       ? static_cast<QWidget*>(new StatusChip(text(*product.currentTax), uses ? TvTone::info : TvTone::warn))
                       : noteText(say(u"No tax", u"بلا ضريبة"));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(12);
    layout->addWidget(check, 0, Qt::AlignTop);
    layout->addWidget(column(lines, 2), 1);
    layout->addWidget(end, 0, Qt::AlignVCenter);
    return box;
}

}  // namespace

// The set answers whether a key is chosen and the vector keeps the order of choosing; both must
// hold the same keys. Adding a, b, a leaves a, b, since the second a is not new.
void ChosenKeys::add(const std::string& key) {
    if (members_.insert(key).second) order_.push_back(key);
}

// A key that was not chosen returns early. Past that point the key is sure to be in the vector, so
// the find cannot reach the end, which erase must not be given.
void ChosenKeys::remove(const std::string& key) {
    if (members_.erase(key) == 0) return;
    order_.erase(std::find(order_.begin(), order_.end(), key));
}

// Object names count positions in this list, so a product's name changes when a search moves it.
// The choice itself follows the product key.
QWidget* productRows(const std::vector<TaxProduct>& items, const ChosenKeys& chosen, const QString& taxName,
                     const std::function<void(const std::string&)>& toggle) {
    if (items.empty()) return noteText(say(u"No product matches.", u"لا يوجد منتج مطابق."));
    std::vector<QWidget*> rows;
    rows.reserve(items.size());
    for (std::size_t at = 0; at < items.size(); ++at) {
        rows.push_back(productRow(at, items[at], chosen.contains(items[at].productKey), taxName, toggle));
    }
    return column(rows, 6);
}

// taxName_ is worked out from the member tax_, as the parameter has been moved from by then.
// Members are initialised in the order they are declared, so tax_ must stay declared before
// taxName_.
AssignProducts::AssignProducts(const AccountingScope& scope, const AccountingLinks& links, TaxView tax, QWidget* parent)
    : QWidget(parent), scope_(scope), links_(links), tax_(std::move(tax)), taxName_(nameOf(tax_)) {
    // Callbacks that may run after the widget is gone hold this pointer, which turns null when the
    // widget is destroyed.
    QPointer<AssignProducts> self(this);
    SettingsField search = settingsField(say(u"Product name or barcode", u"اسم المنتج أو الباركود"), QString(),
                                         {.key = QStringLiteral("assign-search"),
                                          .hint = say(u"Search by product name or scan", u"ابحث باسم المنتج أو امسح")});
    searchField_ = search.edit;
    // The search icon at the field's start, whichever the direction.
    auto* icon = new QHBoxLayout(searchField_);
    icon->setContentsMargins(12, 0, 12, 0);
    icon->addWidget(new IconGlyph(QStringLiteral("search"), 20, &ToveraColors::mutedText));
    icon->addStretch(1);
    // Text margins are left and right and do not flip with the language, while the icon's layout
    // does. Room is therefore kept on both sides.
    searchField_->setTextMargins(28, 0, 28, 0);
    // The search runs on Enter and not while typing, so a scanner that ends its code with Enter
    // starts it too. Blank input clears the search instead of looking for empty text.
    connect(searchField_, &QLineEdit::returnPressed, this, [this] {
        const QString typed = trimmed(searchField_->text());
        search_ = typed.isEmpty() ? std::nullopt : std::optional<std::string>(typed.toStdString());
        load();
    });
    const bool phone = isPhone(this);
    std::vector<QWidget*> buttons;
    // The empty entry means all categories. It starts selected and is passed to the load as no
    // category; the other codes go to the service as they stand.
    std::vector<std::optional<std::string>> codes{std::nullopt, "MEDICINE", "MEDICAL_DEVICE", "MEDICAL_SUPPLY",
                                                  "SKINCARE",   "VITAMIN",  "OTHER"};
    for (const std::optional<std::string>& code : codes) {
        const QString label = code ? categoryName(text(*code)) : say(u"All", u"الكل");
        auto* button = toggleButton(!code, QStringLiteral("assign-cat-") + text(code.value_or("ALL")), label,
                                    [self, code] {
                                        if (!self) return;
                                        self->category_ = code;
                                        // Compares optionals, so the All button, which holds no
                                        // code, matches an empty choice and exactly one button
                                        // stays selected.
                                        for (const auto& [shown, each] : self->categories_) each->setSelected(shown == code);
                                        self->load();
                                    },
                                    phone ? 96 : 140);
        button->setFixedHeight(40);
        categories_.emplace_back(code, button);
        buttons.push_back(button);
    }
    auto* strip = new QWidget;
    auto* wrap = new WrapLayout(strip, 8);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (QWidget* button : buttons) wrap->addWidget(button);
    selectAll_ = new QCheckBox;
    selectAll_->setObjectName(QStringLiteral("assign-select-all"));
    // Must stay on clicked: showProducts sets this box itself, and toggled would send that change
    // back into selectShown.
    connect(selectAll_, &QCheckBox::clicked, this, [this](bool ticked) { selectShown(ticked); });
    selectAllText_ = new TextView({}, {.size = 14});
    chosenCount_ = new TextView({}, {.size = 14, .weight = QFont::DemiBold});
    chosenCount_->setObjectName(QStringLiteral("assign-chosen-count"));
    auto* selectLine = new QWidget;
    auto* selectLayout = new QHBoxLayout(selectLine);
    selectLayout->setContentsMargins(0, 0, 0, 0);
    selectLayout->addWidget(selectAll_);
    selectLayout->addWidget(selectAllText_, 1);
    selectLayout->addWidget(chosenCount_);
    auto* listHolder = new QWidget;
    listLayout_ = new QVBoxLayout(listHolder);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    QWidget* choosing = settingsPanel(say(u"Choose products", u"اختر المنتجات"),
                                      say(u"Search by product name or scan the barcode, then filter by category.",
                                          u"ابحث باسم المنتج أو امسح الباركود، ثم صفِّ حسب الفئة."),
                                      {search.view, noteText(say(u"Category", u"الفئة")), strip, selectLine, listHolder});
    auto* summaryHolder = new QWidget;
    summaryHolder->setObjectName(QStringLiteral("assign-summary"));
    summaryLayout_ = new QVBoxLayout(summaryHolder);
    summaryLayout_->setContentsMargins(0, 0, 0, 0);
    // The save action keeps its own copies of the api and the identifier, so the request does not
    // need the widget for them.
    const CloudSettingsApi api = settingsApiOf(scope_);
    const std::string id = tax_.id;
    save_ = new SubmitButton({.label = say(u"Save", u"حفظ"),
                                   .action = [api, id, self]() -> QCoro::Task<void> {
                                       // The keys are read when the action runs, so Save sends the
                                       // choice of that moment. Nothing captured is used after the
                                       // wait.
                                       QCoro::Task<AssignSummary> sending = api.assign(id, self ? self->chosen_.keys()
                                                                                                : std::vector<std::string>{});
                                       co_await std::move(sending);
                                   },
                                   .list = say(u"the products of this tax", u"منتجات هذه الضريبة"),
                                   .onUnconfirmed = [self] { if (self) self->load(); },
                                   .onDone = [links] { links.navigate(taxesPath()); },
                                   .stretch = true,
                                   .key = QStringLiteral("assign-save")});
    auto* cancel = new TvButton(actionStyle(TvButtonKind::ghost), cancelWords());
    cancel->setObjectName(QStringLiteral("assign-cancel"));
    connect(cancel, &QPushButton::clicked, this, [links] { links.navigate(taxesPath()); });
    QWidget* assigning = settingsPanel(
        ToveraLanguage::tr(QStringLiteral("Assign %1"), QStringLiteral("تعيين %1")).arg(taxName_),
        ToveraLanguage::tr(QStringLiteral("Rate %1%"), QStringLiteral("النسبة %1%")).arg(text(fractionToPercent(tax_.rate))),
        {noteText(ToveraLanguage::tr(QStringLiteral("From tomorrow, sales of the chosen products work out %1 inside the price."),
                                     QStringLiteral("من الغد، تُحسب %1 داخل سعر المنتجات المختارة."))
                      .arg(taxName_)),
         summaryHolder, save_, cancel});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new FlipRow({{choosing, 860}, {assigning, 348}}, 24, 20));
    // Comes after all the controls are built, because showProducts writes to the select-all box,
    // the count and the save button, and load calls it again.
    showProducts();
    showSummary();
    load();
}

// The shown products that can be chosen, in list order: of 10 shown with 3 already on this tax, 7
// keys. Select all and its count both rest on this.
std::vector<std::string> AssignProducts::selectable() const {
    std::vector<std::string> keys;
    for (const TaxProduct& product : items_) {
        if (!product.usesThisTax) keys.push_back(product.productKey);
    }
    return keys;
}

// Puts up the spinner, then reads the products for the current category and search. The earlier
// items stay in items_ until an answer replaces them.
void AssignProducts::load() {
    loading_ = true;
    showProducts();
    QPointer<AssignProducts> self(this);
    const CloudSettingsApi api = settingsApiOf(scope_);
    // The lambda captures nothing and takes its values as parameters, which the coroutine copies.
    // The lambda object is gone at the end of this statement, so captures would dangle after the
    // first wait.
    [](QPointer<AssignProducts> self, CloudSettingsApi api, std::string id, std::optional<std::string> category,
       std::optional<std::string> search) -> QCoro::Task<void> {
        // Stays empty when the read fails; the spinner then gives way to the products and total
        // held before.
        std::optional<TaxProductsPage> page;
        try {
            QCoro::Task<TaxProductsPage> reading = api.taxProducts(id, category, search);
            page = co_await std::move(reading);
        } catch (const AccountingFailure&) {
        }
        // The widget may have been destroyed during the wait, so this check must come before any
        // use of its members.
        if (!self) co_return;
        self->loading_ = false;
        if (page) {
            self->items_ = std::move(page->items);
            self->total_ = page->total;
        }
        self->showProducts();
    }(self, api, tax_.id, category_, search_);
}

// Asks what assigning the current choice would do, without redrawing the products. With nothing
// chosen there is nothing to ask, and the summary returns to its prompt.
void AssignProducts::preview() {
    // Counted before the empty check, so that clearing the choice also outdates a request on its
    // way. Tick a product (1) and untick it (2): answer 1 no longer matches and is dropped.
    const int asked = ++previewsAsked_;
    if (chosen_.empty()) {
        summary_.reset();
        showSummary();
        return;
    }
    QPointer<AssignProducts> self(this);
    [](QPointer<AssignProducts> self, CloudSettingsApi api, std::string id, std::vector<std::string> keys,
       int asked) -> QCoro::Task<void> {
        try {
            // The same call as Save's, apart from the last argument, which makes it a preview.
            // Leaving out the true would assign the products on each tick.
            QCoro::Task<AssignSummary> asking = api.assign(id, std::move(keys), true);
            AssignSummary summary = co_await std::move(asking);
            if (!self || self->previewsAsked_ != asked) co_return;
            self->summary_ = std::move(summary);
            self->showSummary();
        } catch (const AccountingFailure&) {
        }
    }(self, settingsApiOf(scope_), tax_.id, chosen_.keys(), asked);
}

void AssignProducts::toggle(const std::string& key) {
    if (chosen_.contains(key)) chosen_.remove(key);
    else chosen_.add(key);
    // After the current event: the press comes from the row that is made again.
    QPointer<AssignProducts> self(this);
    // Redrawing at once would replace the row whose mouse handler is still running. The preview
    // below can start now, as it changes the summary and not the rows.
    QMetaObject::invokeMethod(this, [self] { if (self) self->showProducts(); }, Qt::QueuedConnection);
    preview();
}

// Touches the shown products alone, so choices made under another search stay. With 5 chosen
// elsewhere and 20 shown, ticking gives 25 and unticking goes back to 5. The box is not part of
// the list, so the redraw need not wait.
void AssignProducts::selectShown(bool chosen) {
    for (const std::string& key : selectable()) {
        if (chosen) chosen_.add(key);
        else chosen_.remove(key);
    }
    showProducts();
    preview();
}

// Brings the controls and the list in line with the items, the choice and the loading state. Call
// it after changing one of these, as the rows do not update themselves.
void AssignProducts::showProducts() {
    const std::vector<std::string> keys = selectable();
    // all_of is true for an empty list, so without the first test the box would be ticked when
    // nothing can be chosen.
    const bool allChosen = !keys.empty() && std::ranges::all_of(keys, [this](const std::string& key) { return chosen_.contains(key); });
    selectAll_->setChecked(allChosen);
    selectAll_->setEnabled(!keys.empty());
    selectAllText_->setText(ToveraLanguage::tr(QStringLiteral("Select all shown (%1 products)"), QStringLiteral("تحديد كل المعروض (%1 منتج)"))
                                .arg(keys.size()));
    // Counts the whole choice, including products the current search hides, so it can exceed the
    // number shown.
    chosenCount_->setText(ToveraLanguage::tr(QStringLiteral("%1 selected"), QStringLiteral("%1 محدد")).arg(chosen_.size()));
    // Save needs at least one chosen product, whether or not it is in the list now.
    save_->button()->setEnabled(!chosen_.empty());
    QWidget* shown = nullptr;
    if (loading_) {
        shown = new TvSpinner;
    } else {
        QPointer<AssignProducts> self(this);
        std::vector<QWidget*> parts{productRows(items_, chosen_, taxName_, [self](const std::string& key) {
            if (self) self->toggle(key);
        })};
        // The service may send fewer products than match: 50 items with a total of 320 read
        // "Showing 50 of 320". The size is cast so that two signed numbers are compared.
        if (static_cast<std::int64_t>(items_.size()) < total_) {
            parts.push_back(basisLine(ToveraLanguage::tr(QStringLiteral("Showing %1 of %2 · search to narrow"),
                                                         QStringLiteral("عرض %1 من %2 · ابحث للتضييق"))
                                          .arg(items_.size())
                                          .arg(total_),
                                      QStringLiteral("assign-showing")));
        }
        shown = column(parts, 10);
    }
    replaceHeld(listLayout_, list_, shown);
}

// Draws from summary_ alone; while it is empty a prompt to tick products takes the place of the
// figures.
void AssignProducts::showSummary() {
    std::vector<QWidget*> lines;
    const TvTextStyle headline{.size = 16, .weight = QFont::Bold};
    const TvTextStyle replaced{.size = 14, .weight = QFont::DemiBold, .color = &ToveraColors::accent};
    if (!summary_) {
        lines.push_back(new TextView(say(u"Tick the products to assign", u"حدد المنتجات للتعيين"), headline));
    } else {
        const QString from = showDate(text(summary_->appliesFrom));
        // The count goes in first and takes %1; the second arg call then fills %2 and %3 together.
        // Swapping the calls would put the values in the wrong places.
        lines.push_back(new TextView(ToveraLanguage::tr(QStringLiteral("%1 products will use %2 from %3"),
                                                        QStringLiteral("%1 منتج ستستخدم %2 من %3"))
                                         .arg(summary_->willUse)
                                         .arg(taxName_, from),
                                     headline));
        // One line for each tax being replaced, so a mixed choice shows how many products leave
        // each.
        for (const ReplacedTax& each : summary_->replaced) {
            lines.push_back(new TextView(ToveraLanguage::tr(QStringLiteral("%1 has %2 now: replaced from %3"),
                                                            QStringLiteral("%1 عليها %2 الآن: تُستبدل من %3"))
                                             .arg(each.count)
                                             .arg(text(each.name), from),
                                         replaced));
        }
        if (summary_->alreadyUse > 0) {
            lines.push_back(new TextView(ToveraLanguage::tr(QStringLiteral("%1 already use %2 and are left as they are"),
                                                            QStringLiteral("%1 تستخدم %2 بالفعل وتبقى كما هي"))
                                             .arg(summary_->alreadyUse)
                                             .arg(taxName_),
                                         {.size = 14}));
        }
    }
    // Added in both cases, so the reminder also stands below the prompt.
    lines.push_back(noteText(say(u"Past sales keep the tax of their day.", u"المبيعات السابقة تحتفظ بضريبة يومها.")));
    replaceHeld(summaryLayout_, summaryView_, column(lines, 8));
}

}  // namespace tovera::settings

namespace tovera {

LocatedPage assignProductsPage() {
    using namespace settings;
    const auto pageAt = [](const QString& location) {
        // A location without an identifier gives empty text, which goes through the same search in
        // the tax list as a real one.
        const QString id = routeParameter(kAssignRoute, location, QStringLiteral("id")).value_or(QString());
        std::vector<Crumb> crumbs = settingsTabCrumbs(SettingsTab::taxes);
        // The tab's crumb gets a path so that it leads back to the taxes. This must come before
        // the push, after which back() is the new crumb.
        crumbs.back().path = taxesPath();
        crumbs.push_back(fixedCrumb({QStringLiteral("Assign products"), QStringLiteral("تعيين المنتجات")}));
        return AccountingPageSpec{
            .section = AccountingSection::settings,
            .crumbs = std::move(crumbs),
            .content = [id](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                const auto subtitle = [](const QString& name) {
                    return ToveraLanguage::tr(QStringLiteral("Choose the products %1 applies to"),
                                              QStringLiteral("اختر المنتجات التي تنطبق عليها %1"))
                        .arg(name);
                };
                auto* holder = new QWidget;
                auto* layout = new QVBoxLayout(holder);
                layout->setContentsMargins(0, 0, 0, 0);
                // The route carries the identifier alone, so the taxes are read first to get the
                // name and rate that the chooser shows.
                layout->addWidget(loaded<TaxList>(
                    [scope]() -> QCoro::Task<TaxList> {
                        const CloudSettingsApi api = settingsApiOf(scope);
                        QCoro::Task<TaxList> reading = api.taxes();
                        co_return co_await std::move(reading);
                    },
                    [scope, links, id, subtitle](const TaxList& taxes, Loaded::Reload) -> QWidget* {
                        const auto found = std::ranges::find_if(taxes.items, [&id](const TaxView& tax) { return text(tax.id) == id; });
                        // A tax missing from the list, as with an old link, gets a message inside
                        // the usual settings page and no chooser.
                        if (found == taxes.items.end()) {
                            return settingsPage(scope, links, SettingsTab::taxes,
                                                noteText(say(u"This tax no longer exists.", u"هذه الضريبة لم تعد موجودة."),
                                                         QStringLiteral("assign-missing")),
                                                subtitle(QString()));
                        }
                        // The chooser takes its tax by value, so it keeps a copy and does not
                        // depend on the loaded list.
                        return settingsPage(scope, links, SettingsTab::taxes, new AssignProducts(scope, links, *found),
                                            subtitle(nameOf(*found)));
                    }));
                return holder;
            }};
    };
    // The redirect answers with nothing for every location, so this page never sends the user
    // elsewhere.
    return {.path = kAssignRoute, .redirect = [](const QString&) { return std::optional<QString>(); }, .pageSpecAt = pageAt};
}

}  // namespace tovera
