#include "ui/typed_parts.h"

#include "ui/design/text_view.h"

namespace tovera {

void TypedParts::fill(HeldSlot& slot, const Build& build) {
    QWidget* built = build();
    slot.hold(built);
    if (built == nullptr) slot.hide();
    // A slot not yet in a page stays unshown until its page shows it, never a window of its own.
    else if (slot.parentWidget() != nullptr) slot.show();
}

QWidget* TypedParts::add(Build build) {
    auto* slot = new HeldSlot;
    fill(*slot, build);
    parts_.emplace_back(slot, std::move(build));
    return slot;
}

QWidget* TypedParts::addWords(Build build, const TvTextStyle& style, int lines) {
    return add([build = std::move(build), style, lines]() -> QWidget* {
        QWidget* built = build();
        auto* words = qobject_cast<TextView*>(built);
        if (built != nullptr && words == nullptr) return built;
        if (words == nullptr) words = new TextView(QString(), style);
        words->setLeastLines(lines);
        return words;
    });
}

void TypedParts::refresh() {
    for (const auto& [slot, build] : parts_) {
        if (slot) fill(*slot, build);
    }
}

}  // namespace tovera
