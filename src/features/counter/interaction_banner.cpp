#include "features/counter/interaction_banner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QVBoxLayout>

#include "features/counter/interaction_words.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/tap_feedback.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/tv_button.h"
#include "ui/design/tv_tone.h"
#include "ui/design/window_rules.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

TvTone toneOf(const std::string& severity) {
    if (severity == "AVOID") return TvTone::error;
    if (severity == "CAUTION" || severity == "WATCH") return TvTone::warn;
    return TvTone::neutral;
}

// A tone's soft card with a stripe of its strong colour along the start edge.
class WarningCard : public QWidget {
public:
    explicit WarningCard(TvTone tone) : tone_(tone), body_(new Body(*this)) {}

protected:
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
        body_->setGeometry(0, radius, width(), std::max(0, height() - 2 * radius));
    }

private:
    static constexpr int radius = 10;

    // The straight-sided rows between the corners, painted opaque (the soft
    // tones are): neither the page under them nor the card's own rounded fill
    // is painted there, which took the most of a long list's paint.
    class Body : public QWidget {
    public:
        explicit Body(const WarningCard& card) : QWidget(const_cast<WarningCard*>(&card)), card_(card) {
            setAttribute(Qt::WA_OpaquePaintEvent);
            setAttribute(Qt::WA_TransparentForMouseEvents);
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            card_.fill(painter, height());
        }

    private:
        const WarningCard& card_;
    };

    // The background and the stripe, over the card's width and `rows` rows.
    void fill(QPainter& painter, int rows) const {
        const TvToneColors colours = toneColors(tone_);
        painter.fillRect(QRect(0, 0, width(), rows), colours.background);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        painter.fillRect(QRect(rtl ? width() - 4 : 0, 0, 4, rows), colours.foreground);
    }

    TvTone tone_;
    Body* body_;
};

// A row the whole of which opens or closes a card's further findings.
class MoreButton : public QWidget {
public:
    MoreButton(const QString& text, bool open, qreal size, std::function<void()> onTap) : tap_(new TapFeedback(this)) {
        setMinimumHeight(48);
        setAccessibleName(text);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        row->addWidget(new TextView(text, TvTextStyle{size, QFont::DemiBold, &ToveraColors::brand}, this), 0, Qt::AlignVCenter);
        row->addWidget(new IconGlyph(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 22,
                                     &ToveraColors::brand, IconGlyph::Form::rounded, this),
                       0, Qt::AlignVCenter);
        row->addStretch(1);
        tap_->setAction(std::move(onTap));
    }

private:
    TapFeedback* tap_;
};

TextView* keyed(TextView* view, const QString& key) {
    view->setObjectName(key);
    return view;
}

}  // namespace

InteractionBanner::InteractionBanner(std::vector<InteractionWarning> warnings, bool needMedicalData, bool collapsible,
                                     QWidget* parent)
    : QWidget(parent), warnings_(std::move(warnings)), needMedicalData_(needMedicalData), collapsible_(collapsible),
      column_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("interaction-banner"));
    setAccessibleName(QStringLiteral("interaction-banner"));
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(8);
    build();
}

bool InteractionBanner::shows(const std::vector<InteractionWarning>& warnings, bool needMedicalData) {
    return !warnings.empty() || needMedicalData;
}

InteractionBanner::Pair InteractionBanner::pairOf(const InteractionWarning& warning) {
    return {warning.products()[0], warning.products()[1]};
}

void InteractionBanner::setWarnings(std::vector<InteractionWarning> warnings, bool needMedicalData) {
    warnings_ = std::move(warnings);
    needMedicalData_ = needMedicalData;
    std::set<Pair> present;
    for (const InteractionWarning& warning : warnings_) present.insert(pairOf(warning));
    std::erase_if(openPairs_, [&](const Pair& pair) { return !present.contains(pair); });
    build();
}

void InteractionBanner::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) build();
}

// Text sizes follow the window's phone layout.
void InteractionBanner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (phoneLayout(this) != builtPhone_) build();
}

void InteractionBanner::build() {
    const bool phone = phoneLayout(this);
    builtPhone_ = phone;
    const std::vector<InteractionWarning> ranked = rankedWarnings(warnings_);
    const bool collapsed = collapsible_ && collapsed_;
    const std::size_t count = ranked.empty() ? 0 : collapsed ? 1 : ranked.size();
    QStringList signatures;
    for (std::size_t i = 0; i < count; ++i) signatures << signatureOf(static_cast<int>(i), ranked[i], collapsed, phone);
    // The same cards in the same words and sizes: nothing to lay out or paint again.
    const QString key = QStringList{QString::number(phone), QString::number(needMedicalData_),
                                    QString::number(ToveraLanguage::isArabic()), QString::number(ranked.size()),
                                    signatures.join(QChar(0x1E))}
                            .join(QChar(0x1D));
    if (key == shownKey_) return;
    shownKey_ = key;

    std::map<QString, QWidget*> previous = std::move(cards_);
    cards_.clear();
    for (const auto& [signature, widget] : previous) column_->removeWidget(widget);
    clearLayout(column_);
    const auto dropUnused = [&] {
        for (const auto& [signature, widget] : previous) delete widget;
    };
    // Shown only once built: showing a banner not yet placed lays it out as a
    // window of its own, whose resize would build it again halfway through.
    if (ranked.empty()) {
        dropUnused();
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
            QMetaObject::invokeMethod(this, [this] { build(); }, Qt::QueuedConnection);
        });
        titleRow->addWidget(toggle);
    }
    column_->addLayout(titleRow);
    for (std::size_t i = 0; i < count; ++i) {
        const QString& signature = signatures[static_cast<qsizetype>(i)];
        const auto kept = previous.find(signature);
        QWidget* shown = nullptr;
        if (kept != previous.end()) {
            shown = kept->second;
            previous.erase(kept);
        } else {
            shown = card(static_cast<int>(i), ranked[i], collapsed, phone);
        }
        cards_.emplace(signature, shown);
        column_->addWidget(shown);
    }
    dropUnused();
    setVisible(true);
}

QString InteractionBanner::signatureOf(int index, const InteractionWarning& warning, bool collapsed, bool phone) const {
    const bool arabic = ToveraLanguage::isArabic();
    const bool open = openPairs_.contains(pairOf(warning));
    QStringList parts{QString::number(index), QString::number(collapsed), QString::number(phone), QString::number(open),
                      QString::fromStdString(warning.severity()), interactionLine(warning, arabic),
                      adviceLine(warning, arabic).value_or(QString()), QString::number(warning.details().size()),
                      QString::fromStdString(warning.products()[0]), QString::fromStdString(warning.products()[1])};
    if (open)
        for (const WarningText& detail : rankedWarnings(warning.details()))
            parts << QString::fromStdString(detail.severity()) << findingLine(detail, arabic) << adviceLine(detail, arabic).value_or(QString());
    return parts.join(QChar(0x1F));
}

QWidget* InteractionBanner::card(int index, const InteractionWarning& warning, bool collapsed, bool phone) {
    const bool arabic = ToveraLanguage::isArabic();
    const QString n = QString::number(index);
    auto* box = new WarningCard(toneOf(warning.severity()));
    box->setObjectName(QStringLiteral("interaction-warning-") + n);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 10, 12, 10);
    column->setSpacing(0);
    const ToveraColorRole strong = toneRoles(toneOf(warning.severity())).foreground;
    column->addWidget(keyed(new TextView(interactionLine(warning, arabic), TvTextStyle{phone ? 15.0 : 17.0, QFont::DemiBold, strong}, box),
                            QStringLiteral("interaction-line-") + n));
    if (collapsed) return box;
    if (const auto advice = adviceLine(warning, arabic)) {
        column->addSpacing(4);
        column->addWidget(keyed(new TextView(*advice, TvTextStyle{phone ? 14.0 : 16.0}, box), QStringLiteral("interaction-advice-") + n));
    }
    if (warning.details().empty()) return box;
    const Pair pair = pairOf(warning);
    const bool open = openPairs_.contains(pair);
    auto* more = new MoreButton(moreFindings(static_cast<int>(warning.details().size()), arabic), open, phone ? 14.0 : 15.0,
                                [this, pair] {
                                    if (!openPairs_.erase(pair)) openPairs_.insert(pair);
                                    QMetaObject::invokeMethod(this, [this] { build(); }, Qt::QueuedConnection);
                                });
    more->setObjectName(QStringLiteral("interaction-more-") + n);
    column->addWidget(more);
    if (!open) return box;
    const std::vector<WarningText> details = rankedWarnings(warning.details());
    for (std::size_t j = 0; j < details.size(); ++j) {
        const QString key = n + u'-' + QString::number(j);
        const ToveraColorRole detailStrong = toneRoles(toneOf(details[j].severity())).foreground;
        column->addSpacing(6);
        column->addWidget(keyed(new TextView(findingLine(details[j], arabic), TvTextStyle{phone ? 14.0 : 15.0, QFont::Medium, detailStrong}, box),
                                QStringLiteral("interaction-detail-") + key));
        if (const auto advice = adviceLine(details[j], arabic))
            column->addWidget(keyed(new TextView(*advice, TvTextStyle{phone ? 14.0 : 15.0}, box),
                                    QStringLiteral("interaction-detail-advice-") + key));
    }
    return box;
}

}  // namespace tovera
