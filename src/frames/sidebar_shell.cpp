/*
 * Lays out one of three arrangements around a page that survives every rebuild. The page sits in
 * content_, which is handed to busy_, and each arrangement takes busy_ over from the one before.
 * setState stores the state and rebuilds everything; setBusy, setEntryStates and setDecor store
 * their part and change only the widgets that show it, so a later rebuild starts from current
 * values. drawer_, more_, topBar_ and sidebar_ point into the current arrangement and are null
 * where the form has no such part. Taps on entries end in navigate_.
 */
#include "frames/sidebar_shell.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <numeric>

#include "frames/nav_icons.h"
#include "frames/nav_item.h"
#include "frames/top_bar.h"
#include "router/routed_frame.h"
#include "ui/controls/brand_logo.h"
#include "ui/controls/busy_bar.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/window_overlay.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/layout_helpers.h"
#include "ui/theme_locale_buttons.h"
#include "ui/tovera_language.h"
#include "updates/update_button.h"

namespace tovera {

namespace {

QColor withAlpha(QColor colour, qreal alpha) {
    colour.setAlphaF(alpha);
    return colour;
}

// A bar or header on the surface with a line along one edge.
class SurfaceBand : public QWidget {
public:
    SurfaceBand(const QString& key, bool lineAbove) : lineAbove_(lineAbove) { setObjectName(key); }

protected:
    void paintEvent(QPaintEvent*) override {
        const ToveraColors& colours = ToveraColors::of();
        QPainter painter(this);
        painter.fillRect(rect(), colours.surface);
        painter.fillRect(QRect(0, lineAbove_ ? 0 : height() - 1, width(), 1), colours.line);
    }

private:
    bool lineAbove_;
};

// The bottom bar's cell of the entries it leaves to the "More" sheet.
const QString kMoreKey = QStringLiteral("phone-nav-more");

// One cell of the phone bottom bar: the icon (and count) over the short label.
class PhoneCell : public QAbstractButton {
public:
    PhoneCell(const QString& key, const QString& label, NavGlyph glyph, bool selected, bool enabled, int count)
        : selected_(selected) {
        setObjectName(key);
        setCheckable(true);
        setChecked(selected);
        setAccessibleName(label);
        setFixedHeight(64);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        icon_ = new IconGlyph(glyph.name, 20, &ToveraColors::mutedText, glyph.form);
        top_ = new QHBoxLayout;
        top_->setSpacing(4);
        top_->addStretch(1);
        top_->addWidget(icon_);
        top_->addStretch(1);
        label_ = new TextView(label, {.size = 13, .weight = selected ? QFont::DemiBold : QFont::Medium});
        label_->setMaxLines(1);
        label_->setAlignment(Qt::AlignHCenter);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(2, 8, 2, 8);
        column->setSpacing(4);
        column->addLayout(top_);
        column->addWidget(label_);
        // Presses on the icon and label fall through to the button, so they count as taps on the
        // cell.
        for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
        setEntryState(enabled, count);
    }

    // The entry's new enabled state and count, in place: the colours and the badge beside the icon follow.
    void setEntryState(bool enabled, int count) {
        setEnabled(enabled);
        // Disabled wins over selected. The faded colour is worked out once from the current
        // palette, so a new look needs a new call or a new cell.
        const TvColor colour = !enabled   ? TvColor::fixed(withAlpha(ToveraColors::of().mutedText, 0.5))
                               : selected_ ? TvColor(&ToveraColors::brand)
                                           : TvColor(&ToveraColors::mutedText);
        icon_->setColor(colour);
        TvTextStyle style = label_->textStyle();
        style.color = colour;
        label_->setTextStyle(style);
        // The badge goes ahead of the closing stretch: with stretch, icon and stretch in the row
        // the index is 2, right after the icon.
        NavCount::show(count_, *top_, top_->count() - 1, objectName(), count);
    }

protected:
    // QAbstractButton leaves this pure virtual; the icon and label are child widgets that paint
    // themselves.
    void paintEvent(QPaintEvent*) override {}

private:
    bool selected_;
    QHBoxLayout* top_;
    IconGlyph* icon_;
    TextView* label_;
    NavCount* count_ = nullptr;
};

}  // namespace

// A layer over the shell: a dimmed backdrop that closes it on a press, and
// its panel at the start edge (the drawer) or at the bottom (the sheet).
class SidebarShell::Overlay : public QWidget {
public:
    enum class Edge { start, bottom };

    Overlay(QWidget* panel, Edge edge, int panelWidth, QWidget* parent)
        : QWidget(parent), panel_(panel), edge_(edge), panelWidth_(panelWidth) {
        // The layer owns its panel from here, so both go with the arrangement the layer is made
        // under.
        panel_->setParent(this);
        markWindowOverlay(*this);
        hide();
    }

    // The layer is in no layout, so its place is taken from the parent each time it opens.
    void open() {
        place();
        raise();
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), withAlpha(ToveraColors::of().text, 0.32));
    }
    void mousePressEvent(QMouseEvent* event) override {
        // A press that the panel's children leave unhandled also arrives here, so its position is
        // checked before closing.
        if (!panel_->geometry().contains(event->position().toPoint())) hide();
    }
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    void place() {
        if (parentWidget() != nullptr) setGeometry(parentWidget()->rect());
        if (edge_ == Edge::start) {
            const bool rtl = layoutDirection() == Qt::RightToLeft;
            // In a 700 wide layer a 304 wide panel starts at x 0, or at x 396 when the layout runs
            // right to left.
            panel_->setGeometry(rtl ? width() - panelWidth_ : 0, 0, panelWidth_, height());
            return;
        }
        const int panelHeight = std::min(panel_->sizeHint().height(), height() * 8 / 10);
        panel_->setGeometry(0, height() - panelHeight, width(), panelHeight);
    }

    QWidget* panel_;
    Edge edge_;
    int panelWidth_;
};

// Each limit belongs to the wider form: 599 is phone, 600 and 899 are medium, 900 is wide.
SidebarShell::Form SidebarShell::formFor(int width) {
    if (width < phoneBelow) return Form::phone;
    if (width < wideFrom) return Form::medium;
    return Form::wide;
}

// Widths below 1200 give 220 even where no fixed sidebar is shown, so this part of builtFor_ stays
// the same throughout the phone and medium forms.
int SidebarShell::sidebarWidth(int width) {
    if (width >= 1440) return 268;
    if (width >= 1200) return 240;
    return 220;
}

// At least 56 stays free beside the drawer: 320 gives 264, and from 360 up the width stays at 304.
int SidebarShell::drawerWidth(int width) { return std::min(width - 56, 304); }

// The page's holder and an empty outer layout are made here; the first setState or resize builds
// an arrangement into that layout.
SidebarShell::SidebarShell(AppPreferences& preferences, std::function<void(const QString&)> navigate, QWidget* parent)
    : QWidget(parent), preferences_(preferences), navigate_(std::move(navigate)), content_(new QWidget),
      busy_(new BusyBar(content_)) {
    busy_->setBarKey(QStringLiteral("frame-busy-bar"));
    auto* contentLayout = new QVBoxLayout(content_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void SidebarShell::setState(ShellState state) {
    state_ = std::move(state);
    busy_->setBusy(state_.busy);
    rebuild();
}

void SidebarShell::setBusy(bool busy) {
    state_.busy = busy;
    busy_->setBusy(busy);
}

// Entries are matched by key. Those missing from the given list keep their state, and keys unknown
// to the shell are ignored; labels, routes and selection are not touched.
void SidebarShell::setEntryStates(const std::vector<NavEntry>& entries) {
    for (NavEntry& entry : state_.entries) {
        const auto given = std::find_if(entries.begin(), entries.end(), [&entry](const NavEntry& e) { return e.key == entry.key; });
        if (given == entries.end()) continue;
        entry.enabled = given->enabled;
        entry.count = given->count;
    }
    const auto entryOf = [this](const QString& key) -> const NavEntry* {
        const auto entry = std::find_if(state_.entries.begin(), state_.entries.end(), [&key](const NavEntry& e) { return e.key == key; });
        return entry != state_.entries.end() ? &*entry : nullptr;
    };
    // The sidebar, the drawer and the "More" sheet, open or not, hold their items under the shell.
    for (NavItem* item : findChildren<NavItem*>()) {
        // The lookup relies on an item bearing its entry's key as object name.
        if (const NavEntry* entry = entryOf(item->objectName())) item->setEntryState(entry->enabled, entry->count);
    }
    // PhoneCell has no meta-object of its own, so findChildren cannot ask for it by type; the cast
    // picks the cells out of all the buttons.
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        auto* cell = dynamic_cast<PhoneCell*>(button);
        if (cell == nullptr) continue;
        if (cell->objectName() == kMoreKey) {
            // The total is read from state_, so the first loop must have stored the new counts by
            // now. With counts of 2, 3 and 5 and the entry with 3 on the bar, this cell gets 7.
            cell->setEntryState(true, moreCount());
        } else if (const NavEntry* entry = entryOf(cell->objectName())) {
            cell->setEntryState(entry->enabled, entry->count);
        }
    }
}

// Both makers are stored first, since footerLines and topBar call them from state_.
void SidebarShell::setDecor(WidgetsMaker actions, WidgetsMaker footer) {
    state_.actions = std::move(actions);
    state_.footer = std::move(footer);
    if (sidebar_ != nullptr) sidebar_->setFooter(footerLines());
    // topBar() overwrites topBar_, so the old bar is kept in a local for the swap and the
    // deletion.
    if (TopBar* old = topBar_; old != nullptr) {
        // Deleted later, like the lines: the change may come from a tap on one of the old chips.
        std::function<void()> onMenu;
        // Only the medium form has a drawer, and the new bar's menu button must open it as the one
        // from mediumArrangement did.
        if (drawer_ != nullptr) onMenu = [this] { openDrawer(); };
        // replaceWidget also searches nested layouts, which the wide form needs because its bar
        // sits in a column inside a row. It returns the old layout item, which the caller has to
        // delete.
        delete arrangement_->layout()->replaceWidget(old, topBar(std::move(onMenu)));
        // Shown at once, not a turn later: for that turn the page would stand where the bar was.
        topBar_->show();
        // The open drawer stays over the new bar.
        if (drawer_ != nullptr) drawer_->raise();
        old->hide();
        old->deleteLater();
    }
    if (more_ != nullptr) {
        // The footer lines lie inside the sheet, so the whole sheet is made anew, and opened again
        // if the old one was open.
        const bool open = more_->isVisible();
        Overlay* old = std::exchange(more_, new Overlay(moreSheet(), Overlay::Edge::bottom, 0, arrangement_));
        old->hide();
        old->deleteLater();
        if (open) more_->open();
    }
}

// The cast holds because the constructor gives content_ a QVBoxLayout.
void SidebarShell::setBody(QWidget* body) { replacePage(static_cast<QVBoxLayout*>(content_->layout()), body_, body); }

// The body leaves the layout but stays a child of content_ until the caller puts it elsewhere.
// With body_ cleared, the next setBody has no old page to delete.
QWidget* SidebarShell::takeBody() {
    if (body_ != nullptr) content_->layout()->removeWidget(body_);
    return std::exchange(body_, nullptr);
}

void SidebarShell::openDrawer() {
    if (drawer_ != nullptr) drawer_->open();
}

void SidebarShell::openMore() {
    if (more_ != nullptr) more_->open();
}

void SidebarShell::closeMore() {
    if (more_ != nullptr) more_->hide();
}

void SidebarShell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Going from 1100 to 1190 keeps the arrangement; reaching 1200 turns the sidebar width from
    // 220 to 240 and rebuilds. The initial -1 in builtFor_ equals no real sidebar width, so the
    // first resize builds unless setState has done so already.
    const std::pair<Form, int> fits{formFor(width()), sidebarWidth(width())};
    if (fits != builtFor_) rebuild();
}

void SidebarShell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ToveraColors::of().background);
}

void SidebarShell::rebuild() {
    const int shellWidth = width();
    builtFor_ = {formFor(shellWidth), sidebarWidth(shellWidth)};
    // A form sets only the parts it has, so pointers left from the last one would lead into
    // widgets that are about to go.
    drawer_ = nullptr;
    more_ = nullptr;
    topBar_ = nullptr;
    sidebar_ = nullptr;
    QWidget* next = nullptr;
    switch (builtFor_.first) {
        case Form::phone: next = phoneArrangement(); break;
        case Form::medium: next = mediumArrangement(); break;
        case Form::wide: next = wideArrangement(shellWidth); break;
    }
    // By now the new arrangement has taken busy_, and the page with it, out of the old one, so
    // dropping the old one does not take the page along.
    replacePage(static_cast<QVBoxLayout*>(layout()), arrangement_, next);
}

std::vector<QWidget*> SidebarShell::footerLines() const {
    return state_.footer ? state_.footer() : std::vector<QWidget*>{};
}

// beforeNavigating runs ahead of navigate_, so the drawer is closed before the route changes; an
// empty function is skipped.
Sidebar* SidebarShell::sidebar(bool inDrawer, std::function<void()> beforeNavigating) {
    sidebar_ = new Sidebar(state_.sidebar, state_.entries, footerLines(), inDrawer,
                           [this, beforeNavigating = std::move(beforeNavigating)](const QString& route) {
                               if (beforeNavigating) beforeNavigating();
                               navigate_(route);
                           });
    return sidebar_;
}

TopBar* SidebarShell::topBar(std::function<void()> onMenu) {
    topBar_ = new TopBar(topBarTitle(), state_.actions ? state_.actions() : std::vector<QWidget*>{}, preferences_,
                         std::move(onMenu));
    return topBar_;
}

QWidget* SidebarShell::topBarTitle() const {
    if (state_.heading) return state_.heading();
    return TopBar::titleLine(state_.title);
}

QWidget* SidebarShell::wideArrangement(int width) {
    auto* arrangement = new QWidget;
    auto* row = new QHBoxLayout(arrangement);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    Sidebar* fixed = sidebar(false, {});
    fixed->setFixedWidth(sidebarWidth(width));
    row->addWidget(fixed);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(topBar({}));
    column->addWidget(busy_, 1);
    row->addLayout(column, 1);
    return arrangement;
}

QWidget* SidebarShell::mediumArrangement() {
    auto* arrangement = new QWidget;
    auto* column = new QVBoxLayout(arrangement);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // drawer_ is set further down; the handler reads it only when it runs.
    column->addWidget(topBar([this] { openDrawer(); }));
    column->addWidget(busy_, 1);
    auto* holder = new SurfaceBand(QStringLiteral("frame-drawer"), false);
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    // The layer is a child of the arrangement but not part of its column, so it can lie over the
    // bar and the page.
    drawer_ = new Overlay(holder, Overlay::Edge::start, drawerWidth(width()), arrangement);
    // The handler keeps this drawer itself, as drawer_ is cleared by the next rebuild.
    Overlay* drawer = drawer_;
    holderLayout->addWidget(sidebar(true, [drawer] { drawer->hide(); }));
    return arrangement;
}

QWidget* SidebarShell::phoneArrangement() {
    auto* arrangement = new QWidget;
    auto* column = new QVBoxLayout(arrangement);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(phoneHeader());
    column->addWidget(busy_, 1);
    column->addWidget(phoneBar());
    // The width of 0 goes unused: a bottom panel takes the full width of its layer.
    more_ = new Overlay(moreSheet(), Overlay::Edge::bottom, 0, arrangement);
    return arrangement;
}

QWidget* SidebarShell::phoneHeader() {
    auto* header = new SurfaceBand(QStringLiteral("phone-header"), false);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(new BrandLogo(110), 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(new ThemeLocaleButtons(preferences_, true), 0, Qt::AlignVCenter);
    row->addWidget(new UpdateButton(36, 8), 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(6);
    column->addLayout(row);
    // A maker that returns no lines leaves only the top row, without the title.
    if (state_.compactHeader) {
        for (QWidget* line : state_.compactHeader()) column->addWidget(line);
        return header;
    }
    auto* crumb = new TextView(state_.title, {.size = 13, .weight = QFont::Medium, .color = &ToveraColors::mutedText});
    crumb->setObjectName(QStringLiteral("phone-crumb"));
    crumb->setMaxLines(1);
    column->addWidget(crumb);
    return header;
}

int SidebarShell::moreCount() const {
    const std::vector<const NavEntry*> kept = barEntries();
    int count = 0;
    for (const NavEntry& entry : state_.entries) {
        // Compared by address, as kept points at the same elements of state_.entries.
        if (std::find(kept.begin(), kept.end(), &entry) == kept.end()) count += entry.count;
    }
    return count;
}

// The result follows the order of phoneItems and leaves out items whose key no entry has. The
// pointers lead into state_.entries, so they must not be kept once state_ is replaced.
std::vector<const NavEntry*> SidebarShell::barEntries() const {
    std::vector<const NavEntry*> kept;
    for (const PhoneNavItem& item : state_.phoneItems) {
        for (const NavEntry& entry : state_.entries) {
            if (entry.key == item.key) kept.push_back(&entry);
        }
    }
    return kept;
}

QWidget* SidebarShell::phoneBar() {
    auto* bar = new SurfaceBand(QStringLiteral("phone-nav"), true);
    auto* row = new QHBoxLayout(bar);
    // The top margin of 1 keeps the cells below the line that the band paints at y 0.
    row->setContentsMargins(4, 1, 4, 0);
    row->setSpacing(0);
    const std::vector<const NavEntry*> kept = barEntries();
    bool anySelected = false;
    for (const PhoneNavItem& item : state_.phoneItems) {
        const auto entry = std::find_if(kept.begin(), kept.end(), [&item](auto* e) { return e->key == item.key; });
        if (entry == kept.end()) continue;
        const NavEntry& shown = **entry;
        anySelected = anySelected || shown.selected;
        auto* cell = new PhoneCell(shown.key, item.shortLabel, navIcon(shown.key, shown.selected), shown.selected,
                                   shown.enabled, shown.count);
        connect(cell, &QAbstractButton::clicked, this, [this, route = shown.route] { navigate_(route); });
        row->addWidget(cell, 1);
    }
    // This cell counts as selected when no entry on the bar is, as when the selected entry lies in
    // the sheet. It is always enabled, because the sheet also holds the footer lines.
    auto* more = new PhoneCell(kMoreKey, ToveraLanguage::tr(QStringLiteral("More"), QStringLiteral("المزيد")),
                               navIcon(kMoreKey), !anySelected, true, moreCount());
    connect(more, &QAbstractButton::clicked, this, [this] { openMore(); });
    row->addWidget(more, 1);
    return bar;
}

QWidget* SidebarShell::moreSheet() {
    auto* sheet = new SurfaceBand(QStringLiteral("phone-more-sheet"), false);
    auto* sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->setContentsMargins(0, 8, 0, 8);
    sheetLayout->setSpacing(8);
    auto* handle = new QWidget;
    handle->setFixedSize(36, 4);
    // The handle is a plain widget filled with its palette's window colour, so it needs no paint
    // code.
    handle->setAutoFillBackground(true);
    QPalette palette = handle->palette();
    palette.setColor(QPalette::Window, ToveraColors::of().line);
    handle->setPalette(palette);
    sheetLayout->addWidget(handle, 0, Qt::AlignHCenter);

    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("phone-more"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(12, 0, 12, 0);
    column->setSpacing(2);
    const std::vector<const NavEntry*> kept = barEntries();
    for (const NavEntry& entry : state_.entries) {
        // Entries with a cell on the bar are left out, so the sheet lists just those the bar has
        // no room for.
        if (std::find(kept.begin(), kept.end(), &entry) != kept.end()) continue;
        auto* item = new NavItem(entry, 48);
        // more_ is looked up on the tap because the layer around this sheet is made only after the
        // sheet.
        connect(item, &QAbstractButton::clicked, this, [this, route = entry.route] {
            if (more_ != nullptr) more_->hide();
            navigate_(route);
        });
        column->addWidget(item);
    }
    for (QWidget* line : footerLines()) {
        auto* inset = new QHBoxLayout;
        inset->setContentsMargins(12, 0, 0, 0);
        inset->addWidget(line);
        // The stretch takes the spare width, which leaves the line at the start edge.
        inset->addStretch(1);
        column->addLayout(inset);
        column->addSpacing(6);
    }
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    // setWidget turns background filling on for the list, so it is turned off after that call.
    list->setAutoFillBackground(false);
    scroll->setMinimumHeight(std::min(list->sizeHint().height(), 400));
    sheetLayout->addWidget(scroll, 1);
    sheet->setMinimumHeight(list->sizeHint().height() + 36);
    return sheet;
}

}  // namespace tovera
