/*
 * Builds the start page where a person picks a workspace and turns a button press into a requested
 * route. The texts live in static tables; the cards and rows keep references into them and read
 * them again on retranslate(), so a language change needs no new widgets. A press calls go() on
 * the controller, which stores the route and emits changed() for its listeners. Each resize goes
 * through arrange(), which reduces the width to a few layout choices and rebuilds only when one of
 * them differs from those in force. The language and theme buttons float over the page, except at
 * phone width, where they move into a strip above it.
 */
#include "app/workspace_chooser.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <optional>
#include <utility>

#include "ui/app_preferences.h"
#include "ui/controls/brand_logo.h"
#include "ui/controls/filled_box.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tovera_panel.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/design/window_rules.h"
#include "ui/theme_locale_buttons.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

// Upper limit for content_. On a wider page the stretches at both sides of it take the rest, which
// keeps the content centred.
constexpr int contentMaxWidth = 1336;
constexpr int gap = 20;
// Distance of the floating buttons from the page's edges. arrange() also derives the page's top
// margin from it, so a new value moves the logo and cards as well as the buttons.
constexpr int togglesMargin = 16;

// Shared by the user account card and both rows, so these three visible buttons read the same. The
// rows tell themselves apart by their spoken text.
const Words signInWords{QStringLiteral("Sign in"), QStringLiteral("تسجيل الدخول")};

// The texts and target of one card. The id is the suffix of the object names: "human" gives
// "workspace-card-human", "workspace-glyph-human", "workspace-icon-human" and "mode-human".
// Changing an id therefore breaks whatever finds the widgets by name.
struct CardCopy {
    QString id;
    QString route;
    QString icon;
    Words title;
    Words subtitle;
    Words body;
    Words action;
    // Heard in place of the action where the visible word is not enough: the Secondary and Payment
    // cards both show "Pair". Without a value the accessible name stays empty, and Qt falls back
    // to the button's own text.
    std::optional<Words> spoken;
    // Chooses the filled button style. Only the Main card sets it.
    bool primary = false;
};

// The order here is the order on the page, as arrange() turns the index into a grid cell. The
// vector is static because each Card keeps a reference to its element for later language changes;
// a temporary would leave those references dangling.
const std::vector<CardCopy>& cardCopies() {
    static const std::vector<CardCopy> copies{
        {QStringLiteral("human"), QStringLiteral("/human"), QStringLiteral("person"),
         {QStringLiteral("User account"), QStringLiteral("حساب المستخدم")},
         {QStringLiteral("Human staff workspace"), QStringLiteral("مساحة عمل الموظفين")},
         {QStringLiteral("Transfers, setup, reports, inbox, Waste, Recall, Call Center and Count review."),
          QStringLiteral("التحويلات، الإعداد، التقارير، صندوق الوارد، الهالك، السحب، مركز الاتصال ومراجعة الجرد.")},
         signInWords,
         std::nullopt,
         false},
        {QStringLiteral("main"), QStringLiteral("/main"), QStringLiteral("storefront"),
         {QStringLiteral("Main terminal"), QStringLiteral("المحطة الرئيسية")},
         {QStringLiteral("This computer runs the branch"), QStringLiteral("هذا الجهاز يدير الفرع")},
         {QStringLiteral("Sale, receiving, Count, returns and every activity for this branch."),
          QStringLiteral("البيع والاستلام والجرد والمرتجعات وكل نشاط لهذا الفرع.")},
         {QStringLiteral("Open Main"), QStringLiteral("فتح المحطة الرئيسية")},
         std::nullopt,
         true},
        {QStringLiteral("secondary"), QStringLiteral("/secondary"), QStringLiteral("point_of_sale"),
         {QStringLiteral("Secondary terminal"), QStringLiteral("المحطة الثانوية")},
         {QStringLiteral("Sells through Main on this network"), QStringLiteral("تبيع عبر المحطة الرئيسية على هذه الشبكة")},
         {QStringLiteral("Pairs with a one-time code shown on Main. No stock of its own."),
          QStringLiteral("تُربط برمز لمرة واحدة يظهر على المحطة الرئيسية. لا مخزون خاص بها.")},
         {QStringLiteral("Pair"), QStringLiteral("ربط")},
         Words{QStringLiteral("Pair Secondary terminal"), QStringLiteral("ربط المحطة الثانوية")},
         false},
        {QStringLiteral("payment"), QStringLiteral("/payment"), QStringLiteral("payments"),
         {QStringLiteral("Payment terminal"), QStringLiteral("محطة الدفع")},
         {QStringLiteral("Payments · closes approved orders"), QStringLiteral("الدفع · تغلق الطلبات المعتمدة")},
         {QStringLiteral("Pairs with a one-time code shown on Main. Takes payment and closes."),
          QStringLiteral("تُربط برمز لمرة واحدة يظهر على المحطة الرئيسية. تحصّل الدفع وتغلق الطلب.")},
         {QStringLiteral("Pair"), QStringLiteral("ربط")},
         Words{QStringLiteral("Pair Payment terminal"), QStringLiteral("ربط محطة الدفع")},
         false},
    };
    // The texts hold both languages, so one build on the first call serves every later language.
    return copies;
}

// The texts and target of one wide row. It differs from a card by the optional tagline and the
// featured mark; the button's visible text is not here, because both rows use signInWords.
struct RowCopy {
    QString id;
    QString route;
    QString icon;
    Words title;
    // Accounting only: the line in `brand` under the title.
    std::optional<Words> tagline;
    Words description;
    // Required here, unlike on a card: two buttons that both show "Sign in" could not be told
    // apart by ear.
    Words spoken;
    // Accounting only: the "New" chip and the `brand` border.
    bool featured = false;
};

// Static for the same reason as the cards: Row keeps a reference to it for as long as it lives.
const RowCopy& warehouseCopy() {
    static const RowCopy copy{
        QStringLiteral("warehouse"), QStringLiteral("/warehouse"), QStringLiteral("warehouse"),
        {QStringLiteral("Warehouse terminal"), QStringLiteral("محطة المخزن")},
        std::nullopt,
        {QStringLiteral("Runs a warehouse with sales off: starting stock, receiving from suppliers, transfers and the "
                        "expiration report."),
         QStringLiteral("يدير مخزنًا والبيع متوقف: المخزون الافتتاحي والاستلام من الموردين والتحويلات وتقرير الصلاحية.")},
        {QStringLiteral("Sign in to Warehouse terminal"), QStringLiteral("تسجيل الدخول إلى محطة المخزن")},
        false};
    return copy;
}

// The one row with a tagline and the featured mark, so its Row creates the two extra widgets that
// the warehouse row leaves null.
const RowCopy& accountingCopy() {
    static const RowCopy copy{
        QStringLiteral("accounting"), QStringLiteral("/accounting"), QStringLiteral("account_balance_wallet"),
        {QStringLiteral("Accounting"), QStringLiteral("المحاسبة")},
        Words{QStringLiteral("For people with accounting access"), QStringLiteral("لمن لديهم صلاحية المحاسبة")},
        {QStringLiteral("The books of the pharmacy: suppliers, expenses, cash and bank, tax and reports. Online only."),
         QStringLiteral("دفاتر الصيدلية: الموردون والمصروفات والنقدية والبنك والضرائب والتقارير. عبر الإنترنت فقط.")},
        {QStringLiteral("Sign in to Accounting"), QStringLiteral("تسجيل الدخول إلى المحاسبة")},
        true};
    return copy;
}

// Cards per row at a window width.
int cardsPerRow(int width) {
    // The limits are inclusive: 1100 gives 4, 1099 gives 2, 599 gives 1. Three is not offered, so
    // the four cards fill their grid without a gap at each width.
    if (width >= 1100) return 4;
    if (width >= 600) return 2;
    return 1;
}

// The `softAccent` square behind a workspace's icon.
class IconTile : public FilledBox {
public:
    // The key names the glyph inside, not the tile. A caller that needs to find the tile itself
    // names it separately, as Card does.
    IconTile(const QString& glyph, const QString& iconKey, QWidget* parent = nullptr)
        : FilledBox(&ToveraColors::softAccent, 14, parent) {
        setFixedSize(52, 52);
        auto* icon = new IconGlyph(glyph, 28, &ToveraColors::brand, IconGlyph::Form::outlined, this);
        icon->setObjectName(iconKey);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(icon, 0, Qt::AlignCenter);
    }
};

// The button under "mode-<id>" that takes the controller to `route`.
TvButton* workspaceButton(bool primary, const QString& id, const QString& route,
                          WorkspaceChooserController& controller) {
    // Made without a parent: the caller must put it into a layout or parent it at once. Card does
    // the first, Row the second.
    auto* button = new TvButton(tvButton(primary ? TvButtonKind::primary : TvButtonKind::secondary));
    button->setObjectName(QStringLiteral("mode-") + id);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The controller is the connection's context, so the connection ends when the controller goes.
    // The route is captured by value because the parameter is a reference and the lambda outlives
    // this call.
    QObject::connect(button, &QPushButton::clicked, &controller, [&controller, route] { controller.go(route); });
    return button;
}

}  // namespace

WorkspaceChooserController::WorkspaceChooserController(AppPreferences& preferences, QObject* parent)
    : QObject(parent), preferences_(preferences) {}

// The location is stored before the signal, so a listener that reads requestedLocation() gets the
// new one. There is no check for an equal value: pressing the same button twice emits twice, which
// lets a person go back to a workspace chosen before.
void WorkspaceChooserController::go(const QString& location) {
    requestedLocation_ = location;
    emit changed();
}

// One workspace card: its icon tile, title, subtitle and body, and the button
// at the bottom, which lines up with the buttons of the other cards in its row.
class WorkspaceChooser::Card : public ToveraPanel {
public:
    // Leaves the texts empty. WorkspaceChooser calls retranslate() on each card once all of them
    // exist, and that fills them in. The copy is held by reference and must outlive the card.
    Card(const CardCopy& copy, WorkspaceChooserController& controller)
        : ToveraPanel(nullptr, EdgeInsets::all(24), 12), copy_(copy),
          title_(new TextView({}, {.size = 20, .weight = QFont::Bold})),
          subtitle_(new TextView({}, {.size = 14, .weight = QFont::DemiBold, .color = &ToveraColors::brand})),
          body_(new TextView({}, {.size = 14, .color = &ToveraColors::mutedText})),
          button_(workspaceButton(copy.primary, copy.id, copy.route, controller)) {
        setObjectName(QStringLiteral("workspace-card-") + copy.id);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* tile = new IconTile(copy.icon, QStringLiteral("workspace-icon-") + copy.id);
        tile->setObjectName(QStringLiteral("workspace-glyph-") + copy.id);
        column->addWidget(tile, 0, Qt::AlignLeading);
        column->addSpacing(8);
        column->addWidget(title_);
        column->addSpacing(4);
        column->addWidget(subtitle_);
        column->addSpacing(8);
        column->addWidget(body_);
        // Takes up the spare height above the button. Cards in one grid row are stretched to the
        // tallest, so a card with a short body gets a larger gap here and its button still ends at
        // the bottom.
        column->addStretch(1);
        column->addSpacing(8);
        column->addWidget(button_);
        setChild(content);
        // Ignored drops the width hint of the texts, so the equal column stretches alone divide
        // the width. Otherwise a card with longer words could claim more than its share.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    void retranslate() {
        title_->setText(ToveraLanguage::tr(copy_.title));
        subtitle_->setText(ToveraLanguage::tr(copy_.subtitle));
        body_->setText(ToveraLanguage::tr(copy_.body));
        button_->setText(ToveraLanguage::tr(copy_.action));
        // An empty name is set on purpose when there is no spoken text.
        button_->setAccessibleName(copy_.spoken ? ToveraLanguage::tr(*copy_.spoken) : QString());
    }

private:
    const CardCopy& copy_;
    TextView* title_;
    TextView* subtitle_;
    TextView* body_;
    TvButton* button_;
};

// The warehouse or accounting row: a bordered box with the icon tile, the
// texts and an outlined button that is heard by its spoken text.
class WorkspaceChooser::Row : public QWidget {
public:
    // The optional tagline and chip must exist before setPhone() at the end, because that lays out
    // whatever is there. All parts are children of the row itself, which lets setPhone() throw a
    // layout away without losing them.
    Row(const RowCopy& copy, WorkspaceChooserController& controller)
        : copy_(copy), tile_(new IconTile(copy.icon, QStringLiteral("workspace-icon-") + copy.id, this)),
          title_(new TextView({}, {.size = 18, .weight = QFont::Bold}, this)),
          description_(new TextView({}, {.size = 14, .color = &ToveraColors::mutedText}, this)),
          button_(workspaceButton(false, copy.id, copy.route, controller)) {
        setObjectName(QStringLiteral("workspace-card-") + copy.id);
        // workspaceButton() returns it without a parent; from here the row owns it.
        button_->setParent(this);
        button_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        if (copy.tagline) {
            tagline_ = new TextView({}, {.size = 14, .weight = QFont::DemiBold, .color = &ToveraColors::brand}, this);
        }
        if (copy.featured) {
            chip_ = new StatusChip({}, TvTone::info, false, this);
            chip_->setObjectName(QStringLiteral("workspace-new-") + copy.id);
        }
        // As on the cards, the width comes from the stretch factors and not from the length of the
        // texts.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // paintEvent() reads the colours afresh, so a repaint is enough after a change of theme.
        onLookChanged(this, [this] { update(); });
        setPhone(false);
    }

    // Phone: the tile and the texts side by side, the button across the
    // width below them. Otherwise all three in one row.
    void setPhone(bool phone) {
        // A widget holds one layout at a time, so the old one must go before a new one is set.
        // Deleting it removes the nested layouts but not the widgets, which belong to the row. On
        // the first call, from the constructor, there is none, and deleting null does nothing.
        delete layout();
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        // The chip shares a line with the title, and the stretch keeps both together at the start
        // of that line.
        if (chip_ != nullptr) {
            auto* first = new QHBoxLayout;
            first->setSpacing(10);
            first->addWidget(title_, 0, Qt::AlignVCenter);
            first->addWidget(chip_, 0, Qt::AlignVCenter);
            first->addStretch(1);
            texts->addLayout(first);
        } else {
            texts->addWidget(title_);
        }
        if (tagline_ != nullptr) texts->addWidget(tagline_);
        texts->addWidget(description_);
        texts->addStretch(1);

        auto* top = new QHBoxLayout;
        top->setSpacing(16);
        top->addWidget(tile_, 0, Qt::AlignTop);
        top->addLayout(texts, 1);
        if (phone) {
            auto* column = new QVBoxLayout(this);
            column->setContentsMargins(12, 12, 12, 12);
            column->setSpacing(16);
            column->addLayout(top);
            column->addWidget(button_);
            // The button outlives each layout and keeps its policy, so both branches must set it.
            // Left out in one, the button would carry the other form's width after the window is
            // resized.
            button_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        } else {
            auto* row = new QHBoxLayout(this);
            row->setContentsMargins(12, 12, 12, 12);
            row->setSpacing(16);
            row->addLayout(top, 1);
            row->addWidget(button_, 0, Qt::AlignVCenter);
            button_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        }
    }

    void retranslate() {
        title_->setText(ToveraLanguage::tr(copy_.title));
        // tagline_ is created exactly when the copy has a tagline, so the pointer check also
        // covers the dereference.
        if (tagline_ != nullptr) tagline_->setText(ToveraLanguage::tr(*copy_.tagline));
        if (chip_ != nullptr) chip_->setLabel(ToveraLanguage::tr(QStringLiteral("New"), QStringLiteral("جديد")));
        description_->setText(ToveraLanguage::tr(copy_.description));
        button_->setText(ToveraLanguage::tr(signInWords));
        button_->setAccessibleName(ToveraLanguage::tr(copy_.spoken));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ToveraColors& colours = ToveraColors::of();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half pixel inset puts the centre of the 1 wide pen in the middle of a pixel. For a
        // box 300 wide the path runs from 0.5 to 299.5, so the line covers whole pixels and is not
        // cut at the edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(shape, colours.surface);
        painter.setPen(QPen(copy_.featured ? colours.brand : colours.line, 1));
        painter.drawPath(shape);
    }

private:
    const RowCopy& copy_;
    IconTile* tile_;
    TextView* title_;
    TextView* tagline_ = nullptr;
    StatusChip* chip_ = nullptr;
    TextView* description_;
    TvButton* button_;
};

// Several widgets start without a parent and get one when their layout or scroll area is set up
// below. The initialisers follow the order of the members in the class, which is the order C++
// runs them in.
WorkspaceChooser::WorkspaceChooser(WorkspaceChooserController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), toggles_(new ThemeLocaleButtons(controller.preferences(), false, this)),
      strip_(new QWidget(this)), scroll_(new QScrollArea(this)), content_(new QWidget),
      logo_(new BrandLogo(180)), heading_(new TextView({}, {.size = 30, .weight = QFont::Bold})),
      line_(new TextView({}, {.size = 15, .color = &ToveraColors::mutedText})), cards_(new QGridLayout),
      rows_(new QBoxLayout(QBoxLayout::LeftToRight)),
      warehouse_(new Row(warehouseCopy(), controller)), accounting_(new Row(accountingCopy(), controller)) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* stripRow = new QHBoxLayout(strip_);
    stripRow->setContentsMargins(togglesMargin, 8, togglesMargin, 8);
    // arrange() adds the language and theme buttons after this stretch, which pushes them to the
    // end side.
    stripRow->addStretch(1);
    root->addWidget(strip_);
    root->addWidget(scroll_, 1);

    scroll_->setObjectName(QStringLiteral("entry"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* centring = new QHBoxLayout(page);
    // These two stretches get space only once content_ has reached its maximum width; before that
    // its factor of 1 takes all of it.
    centring->addStretch(0);
    centring->addWidget(content_, 1);
    centring->addStretch(0);
    content_->setMaximumWidth(contentMaxWidth);
    content_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    scroll_->setWidget(page);

    heading_->setAlignment(Qt::AlignHCenter);
    line_->setAlignment(Qt::AlignHCenter);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(logo_, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(heading_);
    column->addSpacing(6);
    column->addWidget(line_);
    column->addSpacing(12);
    cards_->setSpacing(gap);
    column->addLayout(cards_);
    column->addSpacing(gap);
    rows_->setSpacing(gap);
    rows_->addWidget(warehouse_, 1);
    rows_->addWidget(accounting_, 1);
    column->addLayout(rows_);
    column->addStretch(1);

    // The cards are made here but not placed. arrange() puts them into the grid, which also gives
    // them their parent.
    for (const CardCopy& copy : cardCopies()) cardViews_.push_back(new Card(copy, controller));

    // The buttons can change size while the page does not, and a resize of theirs must move them
    // again; see eventFilter().
    toggles_->installEventFilter(this);
    onLookChanged(this, [this] { retranslate(); });
    retranslate();
    // The first call does lay the page out whatever the width: arrangement_ starts with 0 columns
    // and cardsPerRow() returns at least 1, so the two differ.
    arrange(width());
}

// Nothing is freed by hand: the widgets go with their Qt parents.
WorkspaceChooser::~WorkspaceChooser() = default;

// Runs once from the constructor and again on each change of look. Every text of the page outside
// the language and theme buttons is set from here, so a new text belongs here or in the
// retranslate() of its card or row.
void WorkspaceChooser::retranslate() {
    heading_->setText(ToveraLanguage::tr(QStringLiteral("Choose your workspace"), QStringLiteral("اختر مساحة العمل")));
    line_->setText(ToveraLanguage::tr(
        QStringLiteral("Each workspace signs in to its own service. Orders and stock always live on Main."),
        QStringLiteral("كل مساحة عمل تسجل الدخول إلى خدمتها. الطلبات والمخزون دائمًا على المحطة الرئيسية.")));
    for (Card* card : cardViews_) card->retranslate();
    warehouse_->retranslate();
    accounting_->retranslate();
}

// Turns the width into the five layout choices and applies them. At 1000, for example, there are 2
// cards a row, the rows stand side by side, and phone, compact and wide are off.
void WorkspaceChooser::arrange(int width) {
    const Arrangement next{.columns = cardsPerRow(width),
                           .rowsBeside = width >= 900,
                           .phone = width < 600,
                           .compact = width < 420,
                           .wide = width >= 1400};
    // A drag sends many sizes, and few of them cross a limit. What follows runs only when one of
    // the five choices changes, so nothing below may be relied on for each new width.
    if (next == arrangement_) return;
    // The new choices are stored first because placeToggles() at the end reads them from the
    // member.
    const Arrangement previous = std::exchange(arrangement_, next);

    if (next.columns != previous.columns) {
        // Taking a card out of the grid leaves it a child of the content, ready to be placed
        // again.
        for (Card* card : cardViews_) cards_->removeWidget(card);
        // A grid keeps its column count after its widgets are gone. Going from 4 to 2, columns 2
        // and 3 would keep a stretch of 1 and hold half the width empty.
        for (int column = 0; column < cards_->columnCount(); ++column) cards_->setColumnStretch(column, 0);
        for (std::size_t i = 0; i < cardViews_.size(); ++i) {
            const int index = static_cast<int>(i);
            // Fills row by row: with 2 columns the card at index 3 goes to row 1, column 1; with 4
            // it goes to row 0, column 3.
            cards_->addWidget(cardViews_[i], index / next.columns, index % next.columns);
        }
        for (int column = 0; column < next.columns; ++column) cards_->setColumnStretch(column, 1);
    }
    rows_->setDirection(next.rowsBeside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    warehouse_->setPhone(next.phone);
    accounting_->setPhone(next.phone);
    logo_->setLogoWidth(next.wide ? 260 : 180);
    toggles_->setCompact(next.compact);

    const int side = pageSide(qreal(width));
    // Floating buttons sit over the page's top end corner. From the width the rows stand side by side the
    // centred logo clears them and starts level with them, so that the cards and rows fit a desk window;
    // narrower, it starts below them.
    const int top = next.phone ? 24 : (next.rowsBeside ? togglesMargin : togglesMargin + 48 + 16);
    // The casts depend on the constructor giving the page and the strip a QHBoxLayout. The top
    // comes to 24 at phone width, 80 from 600 to 899 (16 + 48 + 16) and 16 from 900.
    static_cast<QHBoxLayout*>(scroll_->widget()->layout())->setContentsMargins(side, top, side, 8);
    if (next.phone) {
        static_cast<QHBoxLayout*>(strip_->layout())->addWidget(toggles_);
    } else if (toggles_->parentWidget() != this) {
        // Back from the strip to floating. A change of parent hides a widget, hence show(), and no
        // layout gives it a size any more, hence adjustSize(). Both are needed before
        // placeToggles() uses its width.
        toggles_->setParent(this);
        toggles_->adjustSize();
        toggles_->show();
    }
    strip_->setVisible(next.phone);
    placeToggles();
}

// At phone width the strip's layout places the buttons, and moving them here would work against
// it. Otherwise, on a page 1000 wide with buttons 120 wide, x is 1000 - 16 - 120 = 864 from left
// to right, and 16 from right to left.
void WorkspaceChooser::placeToggles() {
    if (arrangement_.phone) return;
    const int x = isRightToLeft() ? togglesMargin : width() - togglesMargin - toggles_->width();
    toggles_->move(x, togglesMargin);
    // The scroll area is a sibling that covers the same spot, so the buttons must lie above it to
    // be seen and pressed.
    toggles_->raise();
}

void WorkspaceChooser::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(width());
    // Needed even though arrange() ends with the same call: arrange() returns early when no limit
    // was crossed, yet the right edge has moved.
    placeToggles();
}

void WorkspaceChooser::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Switching between Arabic and English can flip the direction, and the buttons then belong in
    // the opposite corner although no size changed.
    if (event->type() == QEvent::LayoutDirectionChange) placeToggles();
}

bool WorkspaceChooser::eventFilter(QObject* watched, QEvent* event) {
    // placeToggles() only moves and raises the buttons, so it sends no further resize and cannot
    // loop. The event is passed on and not consumed.
    if (watched == toggles_ && event->type() == QEvent::Resize) placeToggles();
    return QWidget::eventFilter(watched, event);
}

}  // namespace tovera
