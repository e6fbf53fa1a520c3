#include "ui/typed_parts.h"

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

void TypedParts::refresh() {
    for (const auto& [slot, build] : parts_) {
        if (slot) fill(*slot, build);
    }
}

}  // namespace tovera
