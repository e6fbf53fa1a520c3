/*
 * Gives the US reading of a key from its USB HID usage. Letters are computed from their place in
 * the usage range, while digits and symbols are looked up in a table.
 */
#include "features/scanning/us_keyboard_layout.h"

#include <algorithm>
#include <array>

namespace tovera {
namespace {

// USB HID usages of key A and key Z; the letters lie in between, in order.
constexpr std::uint32_t kKeyA = 0x70004;
constexpr std::uint32_t kKeyZ = 0x7001D;

struct SymbolKey {
    std::uint32_t physicalKey;
    char unshifted;
    char shifted;
};

constexpr std::array<SymbolKey, 21> kOthers{{
    {0x7001E, '1', '!'}, {0x7001F, '2', '@'}, {0x70020, '3', '#'}, {0x70021, '4', '$'}, {0x70022, '5', '%'},
    {0x70023, '6', '^'}, {0x70024, '7', '&'}, {0x70025, '8', '*'}, {0x70026, '9', '('}, {0x70027, '0', ')'},
    {0x7002D, '-', '_'}, {0x7002E, '=', '+'}, {0x7002F, '[', '{'}, {0x70030, ']', '}'}, {0x70031, '\\', '|'},
    {0x70033, ';', ':'}, {0x70034, '\'', '"'}, {0x70035, '`', '~'}, {0x70036, ',', '<'}, {0x70037, '.', '>'},
    {0x70038, '/', '?'},
}};

}  // namespace

QString sameOnAnyLayout(std::uint32_t physicalKey, const QString& character, bool shift) {
    // An empty text passes this test too and comes back empty.
    if (std::all_of(character.begin(), character.end(), [](QChar c) { return c.unicode() < 128; })) return character;
    if (physicalKey >= kKeyA && physicalKey <= kKeyZ) {
        // Usages run in alphabetical order: 0x70006 is two past key A, so it gives 'c', or 'C'
        // with shift.
        const QChar letter(static_cast<char16_t>(u'a' + (physicalKey - kKeyA)));
        return shift ? letter.toUpper() : letter;
    }
    for (const SymbolKey& key : kOthers) {
        if (key.physicalKey == physicalKey) return QChar(shift ? key.shifted : key.unshifted);
    }
    // Reached by a non-ASCII character whose usage is in neither set, such as the 0 passed for an
    // unknown key.
    return character;
}

}  // namespace tovera
