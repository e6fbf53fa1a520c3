/*
 * Shows a row of crumbs, fits it to the width at hand and keeps the labels that become known
 * later. AccountingBreadcrumb makes its child views in rebuild, and place lays them out with the
 * widths from crumbWidths, again on each resize. CrumbLabels is one object shared by all
 * breadcrumbs: when its content changes, its signal makes them rebuild, and Crumb::text is asked
 * for the words anew.
 */
#include "features/accounting/common/breadcrumb.h"

#include <QFontMetricsF>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

constexpr qreal kSize = 14;
constexpr int kSeparatorGap = 8;
// Must stay twice kSeparatorGap: crumbWidths adds this much per separator when it tests whether
// the row fits, while place spends 8 + 8 = 16 around one. If it were smaller, a row judged to fit
// would run past the edge.
constexpr int kFitSlack = 16;
// Covers a crumb together with its separator, because crumbWidths tests it against the whole width
// and not against the room left after separators.
constexpr int kOtherCrumbRoom = 56;

// A crumb that leads somewhere.
class CrumbLink : public TextView {
public:
    CrumbLink(const QString& text, const TvTextStyle& style, std::function<void()> go)
        : TextView(text, style), go_(std::move(go)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A press counts only when the button is let go over the crumb, so dragging off it
        // cancels.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) go_();
    }

private:
    std::function<void()> go_;
};

// Widths as shares of the room: equal, a crumb needing less than its share giving the rest to the others.
std::vector<int> shared(const std::vector<int>& wanted, int room) {
    std::vector<int> given(wanted.size(), 0);
    std::vector<std::size_t> open(wanted.size());
    for (std::size_t at = 0; at < wanted.size(); ++at) open[at] = at;
    // Example: widths 30, 100 and 100 in a room of 180. The first share is 60, so 30 is granted in
    // full and 150 is left; the next share is 75, which neither of the others fits, so both get
    // 75.
    while (!open.empty()) {
        // The share is fixed for the whole round although room shrinks within it, so the order of
        // the crumbs does not matter. A negative room counts as 0.
        const int share = std::max(0, room) / static_cast<int>(open.size());
        std::vector<std::size_t> still;
        for (std::size_t at : open) {
            if (wanted[at] <= share) {
                given[at] = wanted[at];
                room -= wanted[at];
            } else {
                still.push_back(at);
            }
        }
        // Nobody fitted, so another round would give the same share forever. The division's
        // remainder is dropped, and the total can fall a few pixels short of the room, never over
        // it.
        if (still.size() == open.size()) {
            for (std::size_t at : still) given[at] = share;
            break;
        }
        open = std::move(still);
    }
    return given;
}

}  // namespace

QString Crumb::text() const {
    if (label) {
        if (std::optional<QString> late = label()) return *late;
    }
    return ToveraLanguage::tr(en, ar);
}

CrumbLabels& CrumbLabels::instance() {
    static CrumbLabels labels;
    return labels;
}

void CrumbLabels::remember(const QString& key, const QString& label) { remember(std::map<QString, QString>{{key, label}}); }

void CrumbLabels::remember(const std::map<QString, QString>& labels) {
    bool changedAny = false;
    for (const auto& [key, label] : labels) {
        // An unknown key is added here with an empty text, which differs from any label that has
        // words. The signal waits until the whole batch is stored, so breadcrumbs rebuild once,
        // and not at all when nothing is new.
        QString& known = labels_[key];
        changedAny = changedAny || known != label;
        known = label;
    }
    if (changedAny) emit changed();
}

std::optional<QString> CrumbLabels::label(const QString& key) const {
    const auto known = labels_.find(key);
    if (known == labels_.end()) return std::nullopt;
    return known->second;
}

void CrumbLabels::forget() {
    // Forgetting an empty store tells nobody, which spares the breadcrumbs a needless rebuild.
    if (labels_.empty()) return;
    labels_.clear();
    emit changed();
}

AccountingBreadcrumb::AccountingBreadcrumb(std::vector<Crumb> crumbs, std::function<void(const QString&)> go,
                                           QWidget* parent)
    : QWidget(parent), crumbs_(std::move(crumbs)), go_(std::move(go)) {
    setObjectName(QStringLiteral("accounting-breadcrumb"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // With this as the receiver, Qt ends the connection when the breadcrumb is destroyed, though
    // CrumbLabels lives on.
    connect(&CrumbLabels::instance(), &CrumbLabels::changed, this, &AccountingBreadcrumb::rebuild);
    rebuild();
}

void AccountingBreadcrumb::rebuild() {
    // The views are deleted at once, so both lists must be emptied before place or sizeHint reads
    // them again.
    for (TextView* view : labels_) delete view;
    for (TextView* view : separators_) delete view;
    labels_.clear();
    separators_.clear();
    for (std::size_t at = 0; at < crumbs_.size(); ++at) {
        const Crumb& crumb = crumbs_[at];
        const bool last = at + 1 == crumbs_.size();
        const TvTextStyle style{.size = kSize,
                                .weight = last ? QFont::Normal : QFont::Medium,
                                .color = last ? &ToveraColors::mutedText : &ToveraColors::text};
        TextView* view = nullptr;
        if (!last && crumb.path) {
            // The link holds its own copy of the path, and without a go function a click does
            // nothing.
            view = new CrumbLink(crumb.text(), style, [this, path = *crumb.path] {
                if (go_) go_(path);
            });
            view->setObjectName(QStringLiteral("crumb-") + *crumb.path);
        } else {
            view = new TextView(crumb.text(), style);
        }
        view->setParent(this);
        view->setMaxLines(1);
        // Qt does not show a child added to a parent that is already visible, which is the case
        // when a label changes later.
        view->show();
        labels_.push_back(view);
        if (!last) {
            auto* separator = new TextView(QStringLiteral("/"), {.size = kSize, .color = &ToveraColors::mutedText}, this);
            separator->show();
            separators_.push_back(separator);
        }
    }
    // New views do not cause a resize event, so they are placed here; updateGeometry then tells
    // the surrounding layout that the size hint may have changed.
    place();
    updateGeometry();
}

std::vector<int> AccountingBreadcrumb::crumbWidths(int available) const {
    std::vector<int> wanted;
    int sum = 0;
    const int separator = static_cast<int>(std::ceil(QFontMetricsF(TvTextStyle{.size = kSize}.font()).horizontalAdvance(u'/')));
    for (std::size_t at = 0; at < labels_.size(); ++at) {
        const QFontMetricsF metrics(labels_[at]->textStyle().font());
        wanted.push_back(static_cast<int>(std::ceil(metrics.horizontalAdvance(labels_[at]->text()))));
        sum += wanted.back() + (at > 0 ? separator + kFitSlack : 0);
    }
    // Also keeps an empty row away from the calls to back() below.
    if (wanted.empty() || sum <= available) return wanted;
    const int others = static_cast<int>(wanted.size()) - 1;
    const int room = available - others * (separator + 2 * kSeparatorGap);
    // Example with a separator 5 wide: 200, 150 and 100 need 492 with their gaps, but 300 is
    // available. The room is 300 - 2 * 21 = 258. As 100 + 2 * 56 = 212 fits, the last keeps 100
    // and the others get 79 each. With 200 available it does not fit, and all three share 158, 52
    // each.
    if (wanted.back() + kOtherCrumbRoom * others <= available) {
        std::vector<int> given = shared({wanted.begin(), wanted.end() - 1}, room - wanted.back());
        given.push_back(wanted.back());
        return given;
    }
    return shared(wanted, room);
}

QSize AccountingBreadcrumb::sizeHint() const {
    int width = 0;
    int height = 0;
    for (TextView* view : labels_) {
        width += view->sizeHint().width();
        height = std::max(height, view->sizeHint().height());
    }
    for (TextView* view : separators_) width += view->sizeHint().width() + 2 * kSeparatorGap;
    return {width, height};
}

// No minimum width, so a narrow page can squeeze the row and have its crumbs cut instead of being
// held wide by it.
QSize AccountingBreadcrumb::minimumSizeHint() const { return {0, sizeHint().height()}; }

void AccountingBreadcrumb::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void AccountingBreadcrumb::place() {
    const std::vector<int> widths = crumbWidths(width());
    const int height = sizeHint().height();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int x = 0;
    const auto put = [&](QWidget* view, int w) {
        // x counts from the reading side. Right to left it is mirrored: in a width of 300 the
        // first crumb, 79 wide, starts at 221.
        view->setGeometry(rtl ? width() - x - w : x, 0, w, height);
        x += w;
    };
    for (std::size_t at = 0; at < labels_.size(); ++at) {
        put(labels_[at], widths[at]);
        // There is one separator fewer than crumbs, so none follows the last.
        if (at < separators_.size()) {
            x += kSeparatorGap;
            put(separators_[at], separators_[at]->sizeHint().width());
            x += kSeparatorGap;
        }
    }
}

TextView* basisText(const QString& text) { return noteText(text); }

}  // namespace tovera
