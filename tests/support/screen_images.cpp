#include "support/screen_images.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QScrollBar>
#include <QStringList>
#include <QPixmap>
#include <QRegularExpression>
#include <QTextLayout>
#include <QVariant>
#include <QWidget>

#include <cmath>
#include <functional>
#include <vector>

#include "support/pending_layouts.h"
#include "support/screen_presses.h"
#include "ui/controls/content_width_combo_box.h"
#include "ui/controls/fitted_text.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tovera_theme.h"
#include "ui/design/tv_button.h"
#include "ui/theme_locale_buttons.h"

namespace tovera::test {

::testing::AssertionResult saveScreenImage(QWidget* widget, const QString& name, const QString& variant) {
    const ToveraLook& look = ToveraLook::instance();
    QString file = name + (look.arabic() ? QStringLiteral("-ar") : QStringLiteral("-en")) +
                   (look.theme().dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
    if (!variant.isEmpty()) file += u'-' + variant;
    const QDir folder(QStringLiteral(TOVERA_SCREENS_DIR));
    const QString path = folder.filePath(file + QStringLiteral(".png"));
    if (widget == nullptr) return ::testing::AssertionFailure() << "no widget to save as " << path.toStdString();
    expectPlacesKeptUnderPress(*widget);
    if (const QVariant asked = widget->property(kImageWidthProperty); asked.isValid() && asked.toInt() != widget->width()) {
        return ::testing::AssertionFailure() << path.toStdString() << " is " << widget->width() << " wide, not the "
                                             << asked.toInt() << " it was shown at";
    }
    const QPixmap image = widget->grab();
    if (image.isNull()) return ::testing::AssertionFailure() << "the widget shows nothing for " << path.toStdString();
    if (!folder.mkpath(QStringLiteral(".")) || !image.save(path)) {
        return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult resizeForImage(QWidget& window, QSize size, Shows shows) {
    expectPlacesKeptUnderPress(window);
    window.setProperty(kImageWidthProperty, size.width());
    for (int attempt = 0; attempt < 2; ++attempt) {
        window.resize(size);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // The form of the new width is built, shown and has read what it shows.
        if (::testing::AssertionResult settled = waitSettled(window, shows); !settled) return settled;
        // Rows whose height follows their width settle only once every nested layout has run.
        layOutPending();
    }
    if (window.size() != size) {
        return ::testing::AssertionFailure() << "the window is " << window.width() << " by " << window.height()
                                             << ", not " << size.width() << " by " << size.height();
    }
    return ::testing::AssertionSuccess();
}

void expectButtonLabelsFit(QWidget& screen) {
    for (TvButton* button : screen.findChildren<TvButton*>()) {
        if (!button->isVisibleTo(&screen)) continue;
        const TvButtonStyle& style = button->buttonStyle();
        const int room = button->width() - style.paddingStart - style.paddingEnd -
                         (button->leading() ? button->leading()->width() + 8 : 0);
        const QFontMetricsF metrics(ToveraDesign::font(style.fontSize, style.fontWeight));
        if (style.maxLines > 1) {
            // A label that may wrap fits when its lines are no more than allowed and none is wider than the room.
            const QRectF wrapped = metrics.boundingRect(QRectF(0, 0, room, 1e6), Qt::TextWordWrap, button->text());
            EXPECT_LE(wrapped.width(), room) << button->text().toStdString();
            EXPECT_LE(std::lround(wrapped.height() / metrics.lineSpacing()), style.maxLines) << button->text().toStdString();
        } else {
            EXPECT_LE(metrics.horizontalAdvance(button->text()), room) << button->text().toStdString();
        }
    }
}

void expectTextsWhole(QWidget& screen) {
    for (TextView* text : screen.findChildren<TextView*>()) {
        if (!text->isVisibleTo(&screen) || text->maxLines() != 0) continue;
        EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->text().toStdString();
        // Measured apart from the views' own layouts: a line wider than the view must break.
        const bool oneParagraph = !text->text().contains(u'\n');
        if (oneParagraph && QFontMetricsF(text->textStyle().font()).horizontalAdvance(text->text()) > text->width() + 1) {
            EXPECT_GT(text->heightForWidth(text->width()), text->sizeHint().height())
                << "laid out on one line wider than its " << text->width() << " px: " << text->text().toStdString();
        }
    }
}

namespace {

// The part of `widget` that shows in its window, in window coordinates; the
// viewports of scrolling areas clip it only when `throughScrolls`.
QRect shownPart(const QWidget& widget, bool throughScrolls) {
    const QWidget* window = widget.window();
    QRect shown(widget.mapTo(window, QPoint()), widget.size());
    for (const QWidget* up = widget.parentWidget(); up != nullptr; up = up->parentWidget()) {
        const bool viewport = up->parentWidget() != nullptr &&
                              qobject_cast<const QAbstractScrollArea*>(up->parentWidget()) != nullptr &&
                              static_cast<const QAbstractScrollArea*>(up->parentWidget())->viewport() == up;
        // What a scrolling area hides is scrolled away, not cut.
        if (viewport && !throughScrolls) break;
        shown &= QRect(up->mapTo(window, QPoint()), up->size());
        if (up == window) break;
    }
    return shown;
}

std::string described(const QWidget& widget) {
    const auto* text = qobject_cast<const TextView*>(&widget);
    return (widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className()) : widget.objectName())
               .toStdString() +
           (text != nullptr ? " \"" + text->text().toStdString() + "\"" : std::string());
}

// Whether a text with a line limit needs more lines at `width` than the limit lets it show, so that its
// last line ends with an ellipsis; one line is cut as the text view cuts it, by the font's own widths.
bool elided(const QString& text, const TvTextStyle& style, Qt::LayoutDirection direction, int maxLines, int width) {
    TextView whole(text, style);
    whole.setTextDirection(direction);
    TextView limited(text, style);
    limited.setTextDirection(direction);
    limited.setMaxLines(maxLines);
    if (whole.heightForWidth(width) <= limited.heightForWidth(width)) return false;
    if (maxLines > 1) return true;
    QString line = text;
    line.replace(u'\n', u' ');
    return QFontMetricsF(style.font()).elidedText(line, Qt::ElideRight, width) != line;
}

}  // namespace

void expectTextsUncut(QWidget& screen) {
    for (TextView* text : screen.findChildren<TextView*>()) {
        if (!text->isVisibleTo(&screen) || text->size().isEmpty()) continue;
        const QRect whole(text->mapTo(text->window(), QPoint()), text->size());
        // Scrolled out of sight is not cut; a box narrower or shorter than its text is.
        const QRect kept = shownPart(*text, false);
        EXPECT_EQ(kept, whole) << "cut: " << described(*text);
        // A keyed text with a line limit shows whole within it, never ending in an ellipsis.
        if (text->objectName().isEmpty() || text->maxLines() == 0) continue;
        EXPECT_FALSE(elided(text->text(), text->textStyle(), text->layoutDirection(), text->maxLines(), text->width()))
            << "cut at " << text->width() << " px: " << described(*text);
    }
}

void expectNoSidewaysScroll(QWidget& window) {
    for (QAbstractScrollArea* area : window.findChildren<QAbstractScrollArea*>()) {
        if (!area->isVisibleTo(&window)) continue;
        EXPECT_FALSE(area->horizontalScrollBar()->isVisibleTo(&window))
            << described(*area) << " scrolls sideways by " << area->horizontalScrollBar()->maximum() << " px";
    }
}

namespace {

// The words a text may break between: white space other than the non-breaking kinds.
QStringList breakableWords(const QString& text) {
    QStringList words;
    QString word;
    for (const QChar c : text) {
        const bool keeps = c == QChar::Nbsp || c == QChar(0x202F) || c == QChar(0x2007) || c == QChar(0x2060);
        if ((c.isSpace() || c == QChar::LineSeparator) && !keeps) {
            if (!word.isEmpty()) words << word;
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.isEmpty()) words << word;
    return words;
}

// The lines a text view breaks its text into at its width, as it lays them out.
QStringList wrappedLines(const TextView& text) {
    QString paragraph = text.text();
    paragraph.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(paragraph, text.textStyle().font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(text.layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) line.setLineWidth(text.width());
    layout.endLayout();
    QStringList lines;
    for (int at = 0; at < layout.lineCount(); ++at) {
        lines << paragraph.mid(layout.lineAt(at).textStart(), layout.lineAt(at).textLength()).trimmed();
    }
    return lines;
}

// Whether a line break between `before` and `after` parts an amount from its
// currency: a code or the Egyptian pound's mark on one side, a figure on the other.
bool partsMoney(const QString& before, const QString& after) {
    static const QRegularExpression currencyEnd(QStringLiteral("(^|[\\s(])(\\p{Lu}{3}|ج\\.م)$"));
    static const QRegularExpression currencyStart(QStringLiteral("^(\\p{Lu}{3}|ج\\.م)($|[\\s.,:;)])"));
    static const QRegularExpression figureEnd(QStringLiteral("\\d$"));
    static const QRegularExpression figureStart(QStringLiteral("^[-−+]?\\d"));
    return (currencyEnd.match(before).hasMatch() && figureStart.match(after).hasMatch()) ||
           (figureEnd.match(before).hasMatch() && currencyStart.match(after).hasMatch());
}

}  // namespace

void expectWordsWhole(QWidget& screen) {
    for (TextView* text : screen.findChildren<TextView*>()) {
        // A text held to one line ends with an ellipsis where it has no room, never breaks.
        if (!text->isVisibleTo(&screen) || text->maxLines() == 1 || text->width() <= 0) continue;
        const QFontMetricsF metrics(text->textStyle().font());
        for (const QString& word : breakableWords(text->text())) {
            EXPECT_LE(metrics.horizontalAdvance(word), text->width() + 0.5)
                << "broken inside \"" << word.toStdString() << "\": " << described(*text) << " is " << text->width()
                << " px wide";
        }
        const QStringList lines = wrappedLines(*text);
        for (qsizetype at = 1; at < lines.size(); ++at) {
            EXPECT_FALSE(partsMoney(lines[at - 1], lines[at]))
                << "an amount parted from its currency between \"" << lines[at - 1].toStdString() << "\" and \""
                << lines[at].toStdString() << "\": " << described(*text) << " is " << text->width() << " px wide";
        }
    }
}

void expectTextsApart(QWidget& screen) {
    struct Shown {
        const TextView* text;
        QRect rect;
    };
    std::vector<Shown> shown;
    for (TextView* text : screen.findChildren<TextView*>()) {
        if (!text->isVisibleTo(&screen) || text->text().isEmpty()) continue;
        const QRect rect = shownPart(*text, true);
        if (!rect.isEmpty()) shown.push_back({text, rect});
    }
    for (std::size_t one = 0; one < shown.size(); ++one) {
        for (std::size_t other = one + 1; other < shown.size(); ++other) {
            // A dialog lies over its window's page by design; texts are apart within one window.
            if (shown[one].text->window() != shown[other].text->window()) continue;
            EXPECT_FALSE(shown[one].rect.intersects(shown[other].rect))
                << described(*shown[one].text) << " lies over " << described(*shown[other].text);
        }
    }
}

namespace {

// A figure ("Limit 2,000.00", "EGP -110,350.00", "1,250,000.00") is never cut, keyed or not.
bool holdsFigure(const QString& text) {
    static const QRegularExpression figure(QStringLiteral("\\d\\.\\d\\d(\\D|$)"));
    return figure.match(text).hasMatch();
}

// A day ("2 Dec", "28 ديسمبر 2026", "2026-12-28") is never cut either.
bool holdsDay(const QString& text) {
    static const QRegularExpression day(
        QStringLiteral("^(\\d{1,2} \\p{L}+\\.?( \\d{4})?|\\d{4}-\\d{2}-\\d{2})$"));
    return day.match(text).hasMatch();
}

// Each part of each row of the visible tables under `screen`, where it is drawn, with the room the
// row gives its cells.
void forEachPlacedPart(QWidget& screen,
                       const std::function<void(const TvPlacedPart&, const QRect& cells, const TvRowsModel& rows)>& visit) {
    for (TvRowsTable* table : screen.findChildren<TvRowsTable*>()) {
        if (!table->isVisibleTo(&screen)) continue;
        const auto* delegate = qobject_cast<const TvRowsDelegate*>(table->view()->itemDelegate());
        if (delegate == nullptr) continue;
        for (int row = 0; row < table->model().rowCount(); ++row) {
            // Where the row is once measured, as scrolled into sight.
            if (delegate->measureRow(row, std::max(1, table->width()), table->layoutDirection())) table->view()->doItemsLayout();
            const QRect rect = table->view()->visualRect(table->model().index(row));
            if (rect.isEmpty()) continue;
            const QRect cells = delegate->content(rect);
            for (const TvPlacedPart& placed : delegate->place(table->model().row(row), rect, table->layoutDirection()))
                visit(placed, cells, table->model());
        }
    }
}

std::string described(const TvCellPart& part) {
    return part.key.toStdString() + " \"" + part.text.toStdString() + "\"";
}

}  // namespace

void expectTableButtonsWhole(QWidget& screen) {
    forEachPlacedPart(screen, [](const TvPlacedPart& placed, const QRect&, const TvRowsModel&) {
        const TvCellPart& part = *placed.part;
        if (part.kind != TvCellPart::Kind::button) return;
        EXPECT_GE(placed.rect.width(), TvButton(part.button, part.text).sizeHint().width()) << "cut: " << described(part);
    });
}

void expectTableTextsWhole(QWidget& screen) {
    forEachPlacedPart(screen, [](const TvPlacedPart& placed, const QRect&, const TvRowsModel& rows) {
        const TvCellPart& part = *placed.part;
        // The columns of a table with all its rows at hand are as wide as its figures.
        if (part.kind == TvCellPart::Kind::fitted && !rows.makesRowsAsNeeded()) {
            FittedText whole(part.text, part.style);
            whole.setTextDirection(part.direction);
            EXPECT_GE(placed.rect.width(), whole.sizeHint().width()) << "shrunk: " << described(part);
            return;
        }
        if (part.kind != TvCellPart::Kind::text || part.text.isEmpty()) return;
        // A text that wraps breaks between words only: no word is wider than its room.
        if (part.maxLines != 1 && !placed.rect.isEmpty()) {
            const QFontMetricsF metrics(part.style.font());
            for (const QString& word : breakableWords(part.text)) {
                EXPECT_LE(metrics.horizontalAdvance(word), placed.rect.width() + 0.5)
                    << "broken inside \"" << word.toStdString() << "\" at " << placed.rect.width() << " px: " << described(part);
            }
        }
        if (part.maxLines == 0) return;
        if (part.key.isEmpty() && (part.text.contains(u'\n') || (!holdsFigure(part.text) && !holdsDay(part.text)))) return;
        EXPECT_FALSE(elided(part.text, part.style, part.direction.value_or(QGuiApplication::layoutDirection()), part.maxLines,
                            placed.rect.width()))
            << "cut at " << placed.rect.width() << " px: " << described(part);
    });
}

void expectPartsInsideRows(QWidget& screen) {
    forEachPlacedPart(screen, [](const TvPlacedPart& placed, const QRect& cells, const TvRowsModel&) {
        EXPECT_TRUE(placed.rect.isEmpty() || cells.contains(placed.rect))
            << described(*placed.part) << " at " << placed.rect.x() << "," << placed.rect.y() << " " << placed.rect.width()
            << "x" << placed.rect.height() << " leaves its row's " << cells.x() << "," << cells.y() << " " << cells.width()
            << "x" << cells.height();
    });
    for (QAbstractButton* button : screen.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&screen) || button->size().isEmpty()) continue;
        EXPECT_EQ(shownPart(*button, false), QRect(button->mapTo(button->window(), QPoint()), button->size()))
            << "cut: " << described(*button) << " \"" << button->text().toStdString() << "\"";
    }
}
namespace {

// The options a field or a choice paints with, read through their protected initStyleOption.
struct FieldOptions : QLineEdit {
    static QStyleOptionFrame of(const QLineEdit& field) {
        QStyleOptionFrame option;
        (field.*(&FieldOptions::initStyleOption))(&option);
        return option;
    }
};

// A box that gives way to the fields beside it may show its entry cut: its tooltip names it whole.
bool givesWay(const QComboBox& choice) {
    const auto* kit = dynamic_cast<const ContentWidthComboBox*>(&choice);
    return kit != nullptr && kit->givesWay();
}

struct ChoiceOptions : QComboBox {
    static QStyleOptionComboBox of(const QComboBox& choice) {
        QStyleOptionComboBox option;
        (choice.*(&ChoiceOptions::initStyleOption))(&option);
        return option;
    }
};

}  // namespace

void expectHintsWhole(QWidget& screen) {
    for (QLineEdit* field : screen.findChildren<QLineEdit*>()) {
        if (!field->isVisibleTo(&screen) || !field->text().isEmpty() || field->placeholderText().isEmpty()) continue;
        const QStyleOptionFrame option = FieldOptions::of(*field);
        const QRect text = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field).marginsRemoved(field->textMargins());
        EXPECT_GE(text.width() - 2, field->fontMetrics().horizontalAdvance(field->placeholderText()))
            << field->objectName().toStdString() << " cuts its hint \"" << field->placeholderText().toStdString() << "\"";
    }
}

void expectFieldsShowText(QWidget& screen) {
    for (QLineEdit* field : screen.findChildren<QLineEdit*>()) {
        if (!field->isVisibleTo(&screen)) continue;
        // Where the field draws its text, as QLineEdit itself works it out.
        const QStyleOptionFrame option = FieldOptions::of(*field);
        const QRect text = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field).marginsRemoved(field->textMargins());
        // The ink of what it shows, typed text or hint, fits in that height.
        const QString shown = field->text().isEmpty() ? field->placeholderText() : field->text();
        const std::string name = (field->objectName().isEmpty() ? field->placeholderText() : field->objectName()).toStdString();
        EXPECT_GE(text.height(), field->fontMetrics().tightBoundingRect(shown).height())
            << name << " shows its text " << text.height() << " px high";
        if (holdsFigure(field->text())) {
            // The label is drawn 1 px in from each side of that field.
            EXPECT_GE(text.width() - 2, field->fontMetrics().horizontalAdvance(field->text()))
                << name << " cuts \"" << field->text().toStdString() << "\"";
        }
        // Typed text in the text colour, only the hint muted: a filled field never looks empty.
        if (field->isEnabled() && !field->text().isEmpty()) {
            EXPECT_EQ(field->palette().color(QPalette::Text), ToveraColors::of().text) << name << " draws its text as muted as a hint";
        }
    }
    for (QComboBox* choice : screen.findChildren<QComboBox*>()) {
        if (!choice->isVisibleTo(&screen) || choice->isEditable()) continue;
        if (givesWay(*choice)) {
            EXPECT_EQ(choice->toolTip(), choice->currentText()) << choice->objectName().toStdString() << " hides the name it cuts";
            continue;
        }
        const QStyleOptionComboBox option = ChoiceOptions::of(*choice);
        const QRect text = choice->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, choice);
        // The label is drawn 1 px in from each side of that field.
        EXPECT_GE(text.width() - 2, choice->fontMetrics().horizontalAdvance(choice->currentText()))
            << "cut: " << choice->objectName().toStdString() << " \"" << choice->currentText().toStdString() << "\"";
    }
}

void expectChoicesWhole(QWidget& screen) {
    for (QComboBox* choice : screen.findChildren<QComboBox*>()) {
        if (!choice->isVisibleTo(&screen) || !choice->isEnabled() || choice->isEditable() || choice->count() == 0) continue;
        const std::string name = choice->objectName().toStdString();
        const QStyleOptionComboBox option = ChoiceOptions::of(*choice);
        const QRect text = choice->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, choice);
        for (int at = 0; at < choice->count() && !givesWay(*choice); ++at) {
            const QString item = choice->itemText(at);
            // Picked, the choice shows in the box's field, drawn 1 px in from each side.
            EXPECT_GE(text.width() - 2, choice->fontMetrics().horizontalAdvance(item)) << "cut once picked: " << name << " \""
                                                                                       << item.toStdString() << "\"";
        }
        choice->showPopup();
        QAbstractItemView* list = choice->view();
        EXPECT_TRUE(list->isVisible()) << name << " opens no list";
        // Every entry whole across the list, and as many as the list may show without a bar.
        EXPECT_GE(list->viewport()->width(), list->sizeHintForColumn(0)) << name << "'s list cuts its entries";
        if (choice->count() <= choice->maxVisibleItems()) {
            EXPECT_FALSE(list->verticalScrollBar()->isVisible()) << name << "'s list scrolls " << choice->count() << " entries";
        }
        choice->hidePopup();
    }
}

void expectTopBarApart(QWidget& window) {
    QWidget* bar = window.findChild<QWidget*>(QStringLiteral("frame-top-bar"));
    if (bar == nullptr || !bar->isVisible()) return;
    std::vector<const QWidget*> parts;
    for (QWidget* group : bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!group->isVisible()) continue;
        // The actions stand one by one; the other groups as a whole.
        if (group->objectName() == QLatin1String("frame-actions")) {
            for (QWidget* action : group->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (action->isVisible()) parts.push_back(action);
        } else {
            parts.push_back(group);
        }
    }
    const QRect inside(bar->mapTo(&window, QPoint()), bar->size());
    for (std::size_t one = 0; one < parts.size(); ++one) {
        const QRect first(parts[one]->mapTo(&window, QPoint()), parts[one]->size());
        EXPECT_TRUE(inside.contains(first)) << described(*parts[one]) << " leaves the top bar";
        for (std::size_t other = one + 1; other < parts.size(); ++other) {
            const QRect second(parts[other]->mapTo(&window, QPoint()), parts[other]->size());
            EXPECT_FALSE(first.intersects(second)) << described(*parts[one]) << " overlaps " << described(*parts[other]);
        }
    }
}

void expectTogglesClear(QWidget& window, const QStringList& cards) {
    const auto holdsNoneShown = [](const QWidget& part) {
        for (const QWidget* child : part.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child->isVisible()) return false;
        return true;
    };
    for (ThemeLocaleButtons* toggles : window.findChildren<ThemeLocaleButtons*>()) {
        if (!toggles->isVisible()) continue;
        const QRect over = shownPart(*toggles, true);
        for (QWidget* part : window.findChildren<QWidget*>()) {
            if (!part->isVisible() || part->window() != &window || part == toggles || toggles->isAncestorOf(part) ||
                part->isAncestorOf(toggles) || (!holdsNoneShown(*part) && !cards.contains(part->objectName())))
                continue;
            EXPECT_FALSE(over.intersects(shownPart(*part, true)))
                << described(*part) << " lies under the language and theme buttons";
        }
    }
}

::testing::AssertionResult inView(QWidget* part, int shownHeight) {
    if (part == nullptr || !part->isVisible()) return ::testing::AssertionFailure() << "not shown";
    const QRect shown = shownPart(*part, true);
    const bool enough = shownHeight < 0 ? shown.size() == part->size()
                                        : shown.width() == part->width() && shown.height() >= std::min(shownHeight, part->height());
    if (enough) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << described(*part) << " shows " << shown.width() << " by " << shown.height()
                                         << " of " << part->width() << " by " << part->height();
}

}  // namespace tovera::test
