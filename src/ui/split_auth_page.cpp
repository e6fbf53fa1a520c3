#include "ui/split_auth_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/controls/brand_logo.h"
#include "ui/controls/capped_width_layout.h"
#include "ui/controls/fitted_text.h"
#include "ui/controls/tovera_panel.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"
#include "ui/theme_locale_buttons.h"

namespace tovera {

namespace {

constexpr int narrowToggleBelow = 420;
// The card's width cap, but in the compact split.
constexpr int cardMaxWidth = 560;
// The split's buttons stand this far from the top and from their side's end edge.
constexpr int togglesTop = 16;
constexpr int togglesEnd = 32;
// The least room between the buttons and the card under them.
constexpr int togglesClearance = 8;

// A side of the page filled in one colour.
class Side : public QWidget {
public:
    explicit Side(ToveraColorRole fill) : fill_(fill) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), ToveraColors::of().*fill_);
    }

private:
    ToveraColorRole fill_;
};

QScrollArea* scrolling(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

// The card area. A scroll area gives its content the height the content prefers at its width, which holds
// the blank over the card; asked for its least height instead, the blank yields where the window is short
// and the button under the card stays in sight.
// The card centred in the area as the area is sized. A notice that comes into
// the card later grows it downward, so the fields and the button it holds stay
// where they were pressed.
class CardArea : public QWidget {
public:
    // The room above the card, first in the area's column.
    QSpacerItem* above() const { return above_; }

    int heightForWidth(int width) const override {
        const int least = layout()->minimumHeightForWidth(width);
        return least >= 0 ? least : QWidget::heightForWidth(width);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Centred again only when the room it is shown in changes, not when the card outgrows it.
        const QSize shown = parentWidget() != nullptr ? parentWidget()->size() : size();
        if (shown == centredIn_) return;
        centredIn_ = shown;
        const int held = above_->sizeHint().height();
        const int content = layout()->totalHeightForWidth(width()) - held;
        const int room = std::max(0, (shown.height() - content) / 2);
        if (room == held) return;
        above_->changeSize(0, room, QSizePolicy::Minimum, QSizePolicy::Fixed);
        layout()->invalidate();
    }

private:
    QSpacerItem* above_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    QSize centredIn_;
};

// A 10 by 10 brand square with 3 px corners, 5 below the row's top.
class Bullet : public QWidget {
public:
    Bullet() { setFixedSize(10, 15); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ToveraColors::of().brand);
        painter.drawRoundedRect(QRectF(0, 5, 10, 10), 3, 3);
    }
};

}  // namespace

SplitAuthPage::Form SplitAuthPage::formFor(int width, bool compact) {
    if (compact && width >= 720) return Form::compactSplit;
    if (width >= 900) return Form::fullSplit;
    return Form::narrow;
}

qreal SplitAuthPage::introWidth(int width) { return std::max(360.0, width * 620.0 / 1536.0); }

SplitAuthPage::SplitAuthPage(SplitAuthSetup setup, AppPreferences& preferences, QWidget* parent)
    : QWidget(parent), setup_(std::move(setup)), preferences_(preferences), cardHolder_(new QWidget) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The form and its button outlive every rebuild.
    cardHolder_->setParent(this);
    cardHolder_->hide();
    if (setup_.form != nullptr) setup_.form->setParent(cardHolder_);
    if (setup_.belowCard != nullptr) setup_.belowCard->setParent(cardHolder_);
    // The buttons stand at the end edge, which a language change moves.
    onLookChanged(this, [this] {
        if (builtFor_) rebuild();
    });
}

void SplitAuthPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const std::pair<Form, bool> fits{formFor(width(), setup_.compact), width() < narrowToggleBelow};
    if (builtFor_ != fits) {
        builtFor_ = fits;
        rebuild();
    } else {
        placeSplit();
    }
}

QWidget* SplitAuthPage::intro(Form form) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const bool compactIntro = setup_.compact;
    const bool narrow = form == Form::narrow;
    column->addWidget(new BrandLogo(compactIntro ? 168 : (narrow ? 140 : 192)), 0, Qt::AlignLeading);
    column->addSpacing(compactIntro ? 50 : (narrow ? 32 : 68));
    QWidget* title = nullptr;
    if (compactIntro) {
        title = new FittedText(setup_.title, {.size = 26, .weight = QFont::Bold});
    } else {
        title = new TextView(setup_.title, {.size = 34, .weight = QFont::Bold});
    }
    if (!setup_.titleKey.isEmpty()) title->setObjectName(setup_.titleKey);
    column->addWidget(title);
    column->addSpacing(compactIntro ? 4 : 2);
    column->addWidget(new TextView(setup_.subtitle, {.size = 15, .color = &ToveraColors::mutedText}));
    const bool bullets = setup_.bulletPoints && !compactIntro && !setup_.points.isEmpty();
    if (bullets) column->addSpacing(43);
    for (const QString& point : setup_.points) {
        auto* text = new TextView(point, {.size = compactIntro ? 14.0 : 15.0});
        if (!bullets) {
            column->addSpacing(compactIntro ? 40 : 32);
            column->addWidget(text);
            continue;
        }
        auto* row = new QHBoxLayout;
        row->setSpacing(14);
        row->addWidget(new Bullet, 0, Qt::AlignTop);
        row->addWidget(text, 1, Qt::AlignTop);
        auto* holder = new QWidget;
        holder->setMinimumHeight(44);
        holder->setLayout(row);
        row->setContentsMargins(0, 0, 0, 0);
        column->addWidget(holder);
    }
    column->addStretch(1);
    return content;
}

QWidget* SplitAuthPage::card(bool wideForm) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* panel = new ToveraPanel(setup_.form, EdgeInsets::all(wideForm ? 40 : 24), wideForm ? 16 : 12);
    panel->setObjectName(QStringLiteral("auth-card"));
    column->addWidget(panel);
    if (setup_.belowCard != nullptr) {
        column->addSpacing(13);
        column->addWidget(setup_.belowCard, 0, Qt::AlignLeading);
    }
    return holder;
}

void SplitAuthPage::rebuild() {
    // A page made in this one's place holds the form now: this one is on its way out, and taking the
    // form back would delete it with this page.
    if (setup_.form != nullptr && !isAncestorOf(setup_.form)) return;
    // Keep the caller's form and button before the previous arrangement goes.
    if (setup_.form != nullptr) setup_.form->setParent(cardHolder_);
    if (setup_.belowCard != nullptr) setup_.belowCard->setParent(cardHolder_);

    const Form form = builtFor_->first;
    const int width = this->width();
    QWidget* next = nullptr;
    split_ = {};
    if (form == Form::narrow) {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* band = new Side(&ToveraColors::surface);
        auto* bandLayout = new QVBoxLayout(band);
        bandLayout->setContentsMargins(24, 16, 16, 32);
        bandLayout->setSpacing(16);
        bandLayout->addWidget(new ThemeLocaleButtons(preferences_, width < narrowToggleBelow), 0, Qt::AlignTrailing);
        bandLayout->addWidget(intro(form));
        column->addWidget(band);
        auto* cardRow = new QVBoxLayout;
        cardRow->setContentsMargins(16, 16, 16, 16);
        cardRow->addWidget(cappedWidth(card(false), cardMaxWidth, true));
        column->addLayout(cardRow);
        column->addStretch(1);
        auto* page = new Side(&ToveraColors::background);
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pageLayout->addWidget(scrolling(content));
        next = page;
    } else {
        const bool compactSplit = form == Form::compactSplit;
        auto* introPanel = new Side(&ToveraColors::surface);
        introPanel->setObjectName(QStringLiteral("auth-intro"));
        auto* introContent = intro(form);
        auto* introHolder = new Side(&ToveraColors::surface);
        auto* introLayout = new QVBoxLayout(introHolder);
        if (compactSplit) {
            introLayout->setContentsMargins(40, 40, 40, 32);
        } else {
            introLayout->setContentsMargins(72, 72, 56, 32);
        }
        introLayout->addWidget(introContent);
        auto* introColumn = new QVBoxLayout(introPanel);
        introColumn->setContentsMargins(0, 0, 0, 0);
        introColumn->addWidget(scrolling(introHolder));

        auto* formPanel = new Side(&ToveraColors::background);
        auto* cardArea = new CardArea;
        auto* cardLayout = new QVBoxLayout(cardArea);
        cardLayout->addSpacerItem(cardArea->above());
        if (!compactSplit && setup_.belowCard != nullptr)
            cardLayout->addSpacerItem(new QSpacerItem(0, 61, QSizePolicy::Minimum, QSizePolicy::Preferred));
        // Capped through the layout, so the card is asked its height at its own width.
        auto* cardBox = cappedWidth(card(true), compactSplit ? 496 : cardMaxWidth, compactSplit);
        cardLayout->addWidget(cardBox);
        cardLayout->addStretch(1);
        auto* formColumn = new QVBoxLayout(formPanel);
        formColumn->setContentsMargins(0, 0, 0, 0);
        formColumn->addWidget(scrolling(cardArea));

        auto* page = new QWidget;
        auto* row = new QHBoxLayout(page);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(introPanel);
        row->addWidget(formPanel, 1);
        // Over either side, so a child of the row.
        auto* toggles = new ThemeLocaleButtons(preferences_, false, page);
        toggles->adjustSize();
        toggles->raise();
        // Where the form side ends is known once the row has laid it out.
        cardArea->installEventFilter(this);
        next = page;
        split_ = {.introPanel = introPanel,
                  .formPanel = formPanel,
                  .cardArea = cardArea,
                  .cardBox = cardBox,
                  .cardLayout = cardLayout,
                  .toggles = toggles};
    }
    replacePage(static_cast<QVBoxLayout*>(layout()), arrangement_, next);
    placeSplit();
}

void SplitAuthPage::placeSplit() {
    if (split_.introPanel == nullptr) return;
    const bool compactSplit = builtFor_->first == Form::compactSplit;
    const int introSide = compactSplit ? 400 : static_cast<int>(introWidth(width()));
    const int formSide = width() - introSide;
    split_.introPanel->setFixedWidth(introSide);
    const int start = compactSplit ? 24 : std::max(32, (formSide - cardMaxWidth) * 140 / 356);
    const int end = compactSplit ? 24 : 32;
    // The room below keeps the last part off the window's bottom band where the window is short.
    split_.cardLayout->setContentsMargins(start, 24, end, 16);
    // The full split's card, standing at the start of its capped width, may reach across under the buttons. The
    // side they stand on is settled here, at the window's size, never by the card growing with its words, so they
    // never move while a person signs in: over the form side with the card kept below them where it fits the
    // window so, else over the intro's blank top.
    const int cardEnd = start + std::min(cardMaxWidth, formSide - start - end);
    const bool underToggles = !compactSplit && cardEnd > formSide - togglesEnd - split_.toggles->width();
    togglesOverIntro_ = false;
    if (underToggles) {
        const int top = togglesTop + split_.toggles->height() + togglesClearance;
        split_.cardLayout->setContentsMargins(start, top, end, 16);
        // The card as laid out holds the words it shows now; a new arrangement has only its measure.
        const int card = split_.cardBox->height() > 0 ? split_.cardBox->height()
                                                      : split_.cardBox->heightForWidth(cardEnd - start);
        togglesOverIntro_ = top + card + 16 > height();
        if (togglesOverIntro_) split_.cardLayout->setContentsMargins(start, 24, end, 16);
    }
    placeToggles();
}

bool SplitAuthPage::eventFilter(QObject* watched, QEvent* event) {
    // The sides have their widths by the time the card area inside the form side is resized.
    if (watched == split_.cardArea && event->type() == QEvent::Resize) placeToggles();
    return QWidget::eventFilter(watched, event);
}

void SplitAuthPage::placeToggles() {
    if (split_.toggles == nullptr) return;
    const QRect side = (togglesOverIntro_ ? split_.introPanel : split_.formPanel)->geometry();
    const int x = layoutDirection() == Qt::RightToLeft ? side.left() + togglesEnd
                                                       : side.right() + 1 - togglesEnd - split_.toggles->width();
    split_.toggles->move(x, togglesTop);
}

}  // namespace tovera
