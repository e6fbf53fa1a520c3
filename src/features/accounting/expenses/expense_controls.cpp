/*
 * Supplies the shared widgets of the expense pages and the picker for attachments. The category
 * buttons keep no choice of their own: a click only reports an id, and the owner answers by
 * calling select(). The picker returns nothing, a file with a problem to show, or a file with its
 * type and bytes, and checks from the cheapest test to the dearest.
 */
#include "features/accounting/expenses/expense_controls.h"

#include <QBoxLayout>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QPainter>

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "platform/file_selector.h"
#include "protocol/accounting/settings_choices.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/panel_shadow.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera::expenses {
namespace {

// A box with a hairline border and rounded corners, no shadow.
class LineBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        const ToveraColors& colours = ToveraColors::of();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the border inside the widget, where its outer half would
        // otherwise be clipped: a box of 100 by 40 is drawn as 99 by 39, starting at 0.5.
        paintPanelShape(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, colours.surface, colours.line);
    }
};

}  // namespace

CategoryButtons::CategoryButtons(const std::vector<settings::ExpenseCategory>& categories,
                                 std::optional<std::string> selected, std::function<void(const std::string&)> onPick,
                                 const QString& prefix, int columns, QWidget* parent)
    : QWidget(parent) {
    // columns must be at least 1, since the position below is divided by it. Equal stretch gives
    // the columns equal shares of the width.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    for (int column = 0; column < columns; ++column) grid->setColumnStretch(column, 1);
    int at = 0;
    for (const settings::ExpenseCategory& category : categories) {
        // Copied for each button, because the click handler outlives the loop and perhaps the
        // caller's list.
        const std::string id = category.id;
        auto* button = new ToggleButton(selected == id, prefix + QStringLiteral("-") + qtext(id), categoryName(category),
                                        [onPick, id] { onPick(id); }, ToggleButton::Size{.height = 44, .width = 0});
        // The width hint is ignored, so a long category name cannot widen its column.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // With two columns the fifth category has at = 4 and lands in row 2, column 0, counted
        // from zero.
        grid->addWidget(button, at / columns, at % columns);
        buttons_.emplace_back(id, button);
        ++at;
    }
}

void CategoryButtons::select(const std::optional<std::string>& id) {
    // An empty id equals no category, so it clears every button; otherwise the earlier choice is
    // cleared in the same pass.
    for (const auto& [category, button] : buttons_) button->setSelected(id == category);
}

QWidget* detailRow(const QString& label, const QString& value, const std::optional<QString>& hint, bool phone,
                   const QString& key) {
    auto* labelView = new TextView(label, {13, QFont::Normal, &ToveraColors::mutedText});
    auto* valueView = new TextView(value, {15, QFont::Normal, &ToveraColors::text});
    valueView->setObjectName(key);
    std::vector<QWidget*> values{valueView};
    if (hint) values.push_back(noteText(*hint));
    QWidget* valueColumn = column(values, 2);
    auto* line = new QWidget;
    QBoxLayout* layout = phone ? static_cast<QBoxLayout*>(new QVBoxLayout(line)) : new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(phone ? 2 : 12);
    // The fixed label width lines up the values of rows stacked on a wide screen; on a phone the
    // value sits below its label instead.
    if (!phone) labelView->setFixedWidth(200);
    layout->addWidget(labelView, 0, Qt::AlignTop);
    layout->addWidget(valueColumn, 1);
    return line;
}

QWidget* postLine(const AccountingScope& scope, const QString& account, const QString& amount, bool debit) {
    auto* box = new LineBox;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(12);
    layout->addWidget(column({new TextView(account, {14, QFont::Medium, &ToveraColors::text}),
                              noteText(debit ? say(u"Debit", u"مدين") : say(u"Credit", u"دائن"))},
                             2),
                      1);
    auto* money = new TextView(accounting::money(scope, amount), {14, QFont::DemiBold, &ToveraColors::text});
    money->setTextDirection(moneyDirection());
    layout->addWidget(money, 0, Qt::AlignTop);
    return box;
}

QCoro::Task<std::optional<PickedAttachment>> pickAttachment(FileSelector* files) {
    // A missing selector looks the same to the caller as a cancelled choice: no file and no
    // problem.
    if (files == nullptr) co_return std::nullopt;
    const QStringList filters{say(u"Photo or PDF", u"صورة أو PDF") + QStringLiteral(" (*.jpg *.jpeg *.png *.pdf)")};
    QCoro::Task<std::optional<QString>> choosing = files->chooseFileToOpen(say(u"Photo or PDF", u"صورة أو PDF"), filters);
    const std::optional<QString> path = co_await std::move(choosing);
    if (!path) co_return std::nullopt;
    const QFileInfo info(*path);
    PickedAttachment picked{.name = info.fileName()};
    const std::optional<std::string> type = attachmentType(picked.name);
    // Both are told before a byte is read: a wrong kind by its name, a file too large by its size.
    if (!type) {
        picked.problem = refusedFileText(picked.name);
        co_return picked;
    }
    if (info.size() > kAttachmentLimit) {
        picked.problem = tooLargeFileText();
        co_return picked;
    }
    // The size told may be stale or wrong: the read itself stops one byte past the limit.
    QFile file(*path);
    // The extra byte tells a file exactly at the limit, which passes, from a longer one, without
    // reading the rest. A file that cannot be opened gives an empty array.
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.read(kAttachmentLimit + 1) : QByteArray();
    // An empty file is therefore reported as unreadable as well.
    if (bytes.isEmpty() || file.error() != QFileDevice::NoError) {
        picked.problem = unreadableFileText();
        co_return picked;
    }
    if (bytes.size() > kAttachmentLimit) {
        picked.problem = tooLargeFileText();
        co_return picked;
    }
    // Type and bytes are filled in only here, so a result with a problem carries neither.
    picked.contentType = *type;
    picked.bytes = bytes.toStdString();
    co_return picked;
}

}  // namespace tovera::expenses
