/*
 * Shows ranked interaction warnings as tinted cards, or a line about missing medical data, and
 * hides itself when it has neither. New warnings, taps, a look change and a switch of phone layout
 * all lead to build, the one path from state to widgets. It words each warning as a Content,
 * reduces that to a signature and stops if the joined key equals the one shown. Otherwise cards
 * with an unchanged signature stay, the others retire to spare_, and cardFor refills a spare one
 * of the right Form before it makes a new one.
 */
#include "features/counter/interaction_banner.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <optional>

#include "features/counter/interaction_words.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/tap_feedback.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/design/tv_tone.h"
#include "ui/design/window_rules.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

// The match is exact and case-sensitive; a severity outside these three words gets the neutral
// tone.
TvTone toneOf(const std::string& severity) {
    if (severity == "AVOID") return TvTone::error;
    if (severity == "CAUTION" || severity == "WATCH") return TvTone::warn;
    return TvTone::neutral;
}

// A row the whole of which opens or closes a card's further findings.
class MoreButton : public QWidget {
public:
    MoreButton()
        : text_(new TextView(this)),
          icon_(new IconGlyph(QString(), 22, &ToveraColors::brand, IconGlyph::Form::rounded, this)),
          tap_(new TapFeedback(this)) {
        setMinimumHeight(48);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        row->addWidget(text_, 0, Qt::AlignVCenter);
        row->addWidget(icon_, 0, Qt::AlignVCenter);
        row->addStretch(1);
    }

    void fill(const QString& text, bool open, qreal size, std::function<void()> onTap) {
        setAccessibleName(text);
        text_->setText(text);
        if (const TvTextStyle style{size, QFont::DemiBold, &ToveraColors::brand}; text_->textStyle() != style)
            text_->setTextStyle(style);
        icon_->setName(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));
        // Replaced at every fill, because a reused card may now stand for another pair of
        // products.
        tap_->setAction(std::move(onTap));
    }

private:
    TextView* text_;
    IconGlyph* icon_;
    TapFeedback* tap_;
};

// Hands the view back so that it can be named inside a larger expression.
TextView* keyed(TextView* view, const QString& key) {
    view->setObjectName(key);
    return view;
}

// A card's text filled again: the style is set only when it differs, for setting it lays the text out anew.
void showText(TextView* view, const QString& key, const QString& text, const TvTextStyle& style) {
    keyed(view, key)->setText(text);
    if (view->textStyle() != style) view->setTextStyle(style);
}

}  // namespace

// Everything a card shows, worded once for its signature and its widgets.
struct InteractionBanner::Content {
    struct Finding {
        TvTone tone;
        QString line;
        std::optional<QString> advice;
    };

    Pair pair;
    TvTone tone;
    QString line;
    std::optional<QString> advice;
    // Empty when there are no further findings to open, or the banner is collapsed.
    QString more;
    bool open = false;
    std::vector<Finding> findings;
};

// A tone's soft card with a stripe of its strong colour along the start edge,
// holding a warning's line, advice and open findings. A card no longer shown
// waits, out of the banner, to show another warning that takes the same widgets.
class InteractionBanner::Card : public QWidget {
public:
    // The widgets a card holds besides its line.
    struct Form {
        // Contents with equal forms can use the same card, whatever their words. Advice, a button
        // and two open findings of which only the first has advice make {true, true, {true,
        // false}}.
        bool advice = false;
        bool more = false;
        // Whether each open finding has advice.
        std::vector<bool> findingAdvice;

        static Form of(const Content& content) {
            Form form{content.advice.has_value(), !content.more.isEmpty(), {}};
            for (const Content::Finding& finding : content.findings) form.findingAdvice.push_back(finding.advice.has_value());
            return form;
        }
        friend bool operator==(const Form&, const Form&) = default;
    };

    // Creates just the widgets the form asks for and leaves them empty until fill. The body is
    // made before the texts because later siblings are stacked above earlier ones; made last, its
    // opaque paint would cover them.
    explicit Card(Form form) : form_(std::move(form)), body_(new Body(*this)), line_(new TextView(this)) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 10, 12, 10);
        column->setSpacing(0);
        column->addWidget(line_);
        if (form_.advice) {
            column->addSpacing(4);
            advice_ = new TextView(this);
            column->addWidget(advice_);
        }
        if (form_.more) {
            more_ = new MoreButton;
            column->addWidget(more_);
        }
        for (const bool advice : form_.findingAdvice) {
            column->addSpacing(6);
            // A null second pointer marks a finding without advice, and fill relies on that.
            const auto& [line, itsAdvice] = findings_.emplace_back(new TextView(this), advice ? new TextView(this) : nullptr);
            column->addWidget(line);
            if (itsAdvice != nullptr) column->addWidget(itsAdvice);
        }
    }

    const Form& form() const noexcept { return form_; }

    // Shows `content` as the index-th card; `onMore` opens or closes its findings.
    void fill(int index, const Content& content, bool phone, std::function<void()> onMore) {
        const QString n = QString::number(index);
        setObjectName(QStringLiteral("interaction-warning-") + n);
        tone_ = content.tone;
        // The body paints most of the tone itself, so it is told to repaint along with the card.
        update();
        body_->update();
        showText(line_, QStringLiteral("interaction-line-") + n, content.line,
                 TvTextStyle{phone ? 15.0 : 17.0, QFont::DemiBold, toneRoles(content.tone).foreground});
        // The content must have the card's form: advice_ exists only for a form with advice, and
        // only then may the optional be read without a test. The findings below rely on the same
        // rule for their number and their advice.
        if (advice_ != nullptr) showText(advice_, QStringLiteral("interaction-advice-") + n, *content.advice, TvTextStyle{phone ? 14.0 : 16.0});
        if (more_ != nullptr) {
            more_->setObjectName(QStringLiteral("interaction-more-") + n);
            more_->fill(content.more, content.open, phone ? 14.0 : 15.0, std::move(onMore));
        }
        for (std::size_t j = 0; j < findings_.size(); ++j) {
            // The second finding of the first card gets the key "0-1".
            const QString key = n + u'-' + QString::number(j);
            const Content::Finding& finding = content.findings[j];
            showText(findings_[j].first, QStringLiteral("interaction-detail-") + key, finding.line,
                     TvTextStyle{phone ? 14.0 : 15.0, QFont::Medium, toneRoles(finding.tone).foreground});
            if (findings_[j].second != nullptr)
                showText(findings_[j].second, QStringLiteral("interaction-detail-advice-") + key, *finding.advice,
                         TvTextStyle{phone ? 14.0 : 15.0});
        }
    }

    // Taken out of the banner as a destroyed card would be: without the focus,
    // out of the window's focus chain (a card filled again joins its end, as a
    // new one does) and nameless, so that no key finds it while it waits.
    void retire() {
        // This has to come before the card loses its parent, for afterwards window() would return
        // the card itself and not the banner's window.
        if (QWidget* focused = window()->focusWidget(); focused != nullptr && isAncestorOf(focused)) focused->clearFocus();
        // From here the card has no owner until build puts it into spare_.
        setParent(nullptr);
        setObjectName(QString());
        for (QWidget* child : findChildren<QWidget*>()) child->setObjectName(QString());
    }

protected:
    // Paints the whole card clipped to its rounded shape, though what remains visible is the top
    // and bottom bands that the body leaves uncovered.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), radius, radius);
        painter.setClipPath(shape);
        fill(painter, height());
    }

    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // A card 60 high gets a body 40 high that starts at 10. The lower bound of zero covers
        // cards shorter than their two corner bands.
        body_->setGeometry(0, radius, width(), std::max(0, height() - 2 * radius));
    }

private:
    static constexpr int radius = 10;

    // The straight-sided rows between the corners, painted opaque (the soft
    // tones are): neither the page under them nor the card's own rounded fill
    // is painted there, which took the most of a long list's paint.
    class Body : public QWidget {
    public:
        explicit Body(Card& card) : QWidget(&card), card_(card) {
            // Tells Qt not to draw what lies beneath, which obliges paintEvent to cover every
            // pixel of the body.
            setAttribute(Qt::WA_OpaquePaintEvent);
            // The body lies over the card's middle, so the mouse must pass through it to the card.
            setAttribute(Qt::WA_TransparentForMouseEvents);
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            // The body is as wide as the card and the picture is the same in every row, so the
            // card's fill serves here despite the body's lower start.
            card_.fill(painter, height());
        }

    private:
        const Card& card_;
    };

    // The background and the stripe, over the card's width and `rows` rows.
    void fill(QPainter& painter, int rows) const {
        const TvToneColors colours = toneColors(tone_);
        painter.fillRect(QRect(0, 0, width(), rows), colours.background);
        // The start edge is on the right in a right-to-left layout: at a width of 300 the stripe
        // begins at 296.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        painter.fillRect(QRect(rtl ? width() - 4 : 0, 0, 4, rows), colours.foreground);
    }

    // Set once at construction and matching the widgets made then; cardFor compares it to find a
    // card that fits.
    Form form_;
    TvTone tone_ = TvTone::neutral;
    Body* body_;
    TextView* line_;
    TextView* advice_ = nullptr;
    MoreButton* more_ = nullptr;
    // Each open finding's line and, when it has one, its advice.
    std::vector<std::pair<TextView*, TextView*>> findings_;
};

InteractionBanner::InteractionBanner(std::vector<InteractionWarning> warnings, bool needMedicalData, bool collapsible,
                                     QWidget* parent)
    : QWidget(parent), warnings_(std::move(warnings)), needMedicalData_(needMedicalData), collapsible_(collapsible),
      column_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("interaction-banner"));
    setAccessibleName(QStringLiteral("interaction-banner"));
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(8);
    onLookChanged(this, [this] { build(); });
    // The banner may not be placed in its window yet. If phoneLayout answers differently later,
    // resizeEvent builds again.
    build();
}

// Defined here because spare_ owns cards and Card is a complete type only in this place.
InteractionBanner::~InteractionBanner() = default;

bool InteractionBanner::shows(const std::vector<InteractionWarning>& warnings, bool needMedicalData) {
    return !warnings.empty() || needMedicalData;
}

// The order of the products is part of the key, so the same two products the other way round count
// as another pair.
InteractionBanner::Pair InteractionBanner::pairOf(const InteractionWarning& warning) {
    return {warning.products()[0], warning.products()[1]};
}

void InteractionBanner::setWarnings(std::vector<InteractionWarning> warnings, bool needMedicalData) {
    warnings_ = std::move(warnings);
    needMedicalData_ = needMedicalData;
    std::set<Pair> present;
    for (const InteractionWarning& warning : warnings_) present.insert(pairOf(warning));
    // Forgets pairs that are gone, so a warning that disappears and later returns starts closed.
    // Pairs still present stay open across the update.
    std::erase_if(openPairs_, [&](const Pair& pair) { return !present.contains(pair); });
    build();
}

// Text sizes follow the window's phone layout.
void InteractionBanner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only a change between phone and wide layout matters; other resizes, including those caused
    // by a build, stop here.
    if (phoneLayout(this) != builtPhone_) build();
}

void InteractionBanner::build() {
    const bool phone = phoneLayout(this);
    // Recorded before the early return below, so that resizeEvent compares with the layout last
    // looked at.
    builtPhone_ = phone;
    const std::vector<InteractionWarning> ranked = rankedWarnings(warnings_);
    const bool collapsed = collapsible_ && collapsed_;
    // Collapsed, only the top-ranked warning gets a card. With five warnings the title still says
    // 5 above that one card, which is why the key holds the full number as well as the signatures.
    const std::size_t count = ranked.empty() ? 0 : collapsed ? 1 : ranked.size();
    std::vector<Content> contents;
    QStringList signatures;
    for (std::size_t i = 0; i < count; ++i) {
        contents.push_back(contentOf(ranked[i], collapsed));
        signatures << signatureOf(static_cast<int>(i), contents.back(), phone);
    }
    // The same cards in the same words and sizes: nothing to lay out or paint again.
    const QString key = QStringList{QString::number(phone), QString::number(needMedicalData_),
                                    QString::number(ToveraLanguage::isArabic()), QString::number(ranked.size()),
                                    signatures.join(QChar(0x1E))}
                            .join(QChar(0x1D));
    if (key == shownKey_) return;
    shownKey_ = key;

    std::map<QString, Card*> previous = std::move(cards_);
    // A map that was moved from has no promised content, so it is emptied explicitly before it is
    // filled again.
    cards_.clear();
    // The cards leave the column first, so that clearLayout does not reach them and they can be
    // used again.
    for (const auto& [signature, card] : previous) column_->removeWidget(card);
    clearLayout(column_);
    std::vector<Card*> kept(count, nullptr);
    // Extracting takes a kept card out of previous, so what is left there is what must retire. The
    // signature includes the index: when the first of three different warnings goes, the other two
    // move up, match nothing and are filled anew.
    for (std::size_t i = 0; i < count; ++i)
        if (auto same = previous.extract(signatures[static_cast<qsizetype>(i)])) kept[i] = same.mapped();
    // All retiring is done before any card is filled, so that cardFor can hand out these very
    // cards in the same build.
    for (const auto& [signature, card] : previous) {
        card->retire();
        spare_.emplace_back(card);
    }
    // Shown only once built: showing a banner not yet placed lays it out as a
    // window of its own, whose resize would build it again halfway through.
    if (ranked.empty()) {
        // The notice appears only when there is no warning at all; with warnings present the flag
        // changes nothing visible.
        if (needMedicalData_)
            column_->addWidget(keyed(new TextView(ToveraLanguage::tr(QStringLiteral("Interaction warnings start after Main downloads the medical data."),
                                                                     QStringLiteral("تبدأ تحذيرات التداخلات الدوائية بعد أن تنزّل المحطة الرئيسية البيانات الدوائية.")),
                                                  TvTextStyle{phone ? 14.0 : 16.0, QFont::Normal, &ToveraColors::mutedText}, this),
                                     QStringLiteral("interaction-need-data")));
        setVisible(needMedicalData_);
        return;
    }
    auto* titleRow = new QHBoxLayout;
    const QString title = ranked.size() == 1
                              ? ToveraLanguage::tr(QStringLiteral("Interaction warnings"), QStringLiteral("تحذيرات التداخلات الدوائية"))
                              : ToveraLanguage::tr(QStringLiteral("Interaction warnings · %1"),
                                                   QStringLiteral("تحذيرات التداخلات الدوائية · %1"))
                                    .arg(ranked.size());
    titleRow->addWidget(new TextView(title, TvTextStyle{phone ? 14.0 : 15.0, QFont::DemiBold, &ToveraColors::mutedText}, this), 1);
    if (collapsible_) {
        TvButtonStyle style = tvButton(TvButtonKind::ghost);
        style.fontSize = 14;
        style.fontWeight = QFont::DemiBold;
        auto* toggle = new TvButton(style,
                                    collapsed ? ToveraLanguage::tr(QStringLiteral("Show all"), QStringLiteral("عرض الكل"))
                                              : ToveraLanguage::tr(QStringLiteral("Hide"), QStringLiteral("إخفاء")),
                                    this);
        toggle->setObjectName(QStringLiteral("interaction-banner-toggle"));
        connect(toggle, &QPushButton::clicked, this, [this] {
            collapsed_ = !collapsed_;
            // Queued, because build clears the row that holds this button and must not do so while
            // its click is still being handled.
            QMetaObject::invokeMethod(this, [this] { build(); }, Qt::QueuedConnection);
        });
        titleRow->addWidget(toggle);
    }
    column_->addLayout(titleRow);
    for (std::size_t i = 0; i < count; ++i) {
        Card* card = kept[i] != nullptr ? kept[i] : cardFor(static_cast<int>(i), contents[i], phone);
        // Stored under its signature, which the next build uses to recognise it.
        cards_.emplace(signatures[static_cast<qsizetype>(i)], card);
        // Adding a card to the column makes it a child of the banner again, which ends its time
        // without an owner.
        column_->addWidget(card);
    }
    setVisible(true);
}

InteractionBanner::Content InteractionBanner::contentOf(const InteractionWarning& warning, bool collapsed) const {
    const bool arabic = ToveraLanguage::isArabic();
    Content content{pairOf(warning), toneOf(warning.severity()), interactionLine(warning, arabic), std::nullopt, QString(), false, {}};
    // A collapsed card is only its tone and its line. Without advice, button or findings it also
    // has the simplest form.
    if (collapsed) return content;
    content.advice = adviceLine(warning, arabic);
    if (warning.details().empty()) return content;
    content.more = moreFindings(static_cast<int>(warning.details().size()), arabic);
    content.open = openPairs_.contains(content.pair);
    // Findings are worded only while the pair is open. They are ranked among themselves, in the
    // same way as the warnings.
    if (content.open)
        for (const WarningText& detail : rankedWarnings(warning.details()))
            content.findings.push_back({toneOf(detail.severity()), findingLine(detail, arabic), adviceLine(detail, arabic)});
    return content;
}

QString InteractionBanner::signatureOf(int index, const Content& content, bool phone) {
    // The pair is not displayed but belongs in the signature, for a kept card also keeps its
    // button's action, which is bound to that pair. The separator keeps neighbouring fields apart:
    // without it "ab" and "c" would read the same as "a" and "bc".
    QStringList parts{QString::number(index), QString::number(phone), QString::number(static_cast<int>(content.tone)), content.line,
                      content.advice.value_or(QString()), content.more, QString::number(content.open),
                      QString::fromStdString(content.pair.first), QString::fromStdString(content.pair.second)};
    for (const Content::Finding& finding : content.findings)
        parts << QString::number(static_cast<int>(finding.tone)) << finding.line << finding.advice.value_or(QString());
    return parts.join(QChar(0x1F));
}

InteractionBanner::Card* InteractionBanner::cardFor(int index, const Content& content, bool phone) {
    const Card::Form form = Card::Form::of(content);
    // Any spare card with the same set of widgets will do, since fill replaces its names, texts,
    // tones and action.
    const auto spare = std::find_if(spare_.begin(), spare_.end(), [&](const auto& card) { return card->form() == form; });
    Card* card = nullptr;
    if (spare != spare_.end()) {
        // Ownership passes to the caller, and the emptied slot is then removed. A new card has no
        // parent either until build adds it to the column.
        card = spare->release();
        spare_.erase(spare);
    } else {
        card = new Card(form);
    }
    // The action holds the pair itself and not the index, so it still means the same warning after
    // the ranking has changed.
    card->fill(index, content, phone, [this, pair = content.pair] {
        // erase returns how many pairs it removed: zero means the pair was closed, so it is
        // opened.
        if (!openPairs_.erase(pair)) openPairs_.insert(pair);
        // Queued, because build may retire or refill this card, which would replace the action
        // while it is running.
        QMetaObject::invokeMethod(this, [this] { build(); }, Qt::QueuedConnection);
    });
    return card;
}

}  // namespace tovera
