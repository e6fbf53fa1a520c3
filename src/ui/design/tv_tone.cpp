/*
 * Maps a tone to a pair of palette roles and reads them from a given palette or the one in force.
 * The roles are member pointers, so one mapping serves every palette.
 */
#include "ui/design/tv_tone.h"

namespace tovera {

TvToneRoles toneRoles(TvTone tone) {
    switch (tone) {
        case TvTone::neutral: return {&ToveraColors::softNeutral, &ToveraColors::mutedText};
        case TvTone::ok: return {&ToveraColors::softOk, &ToveraColors::green};
        case TvTone::warn: return {&ToveraColors::softWarn, &ToveraColors::accent};
        case TvTone::error: return {&ToveraColors::softError, &ToveraColors::red};
        case TvTone::info: return {&ToveraColors::softInfo, &ToveraColors::brand};
        case TvTone::accent: return {&ToveraColors::brand, &ToveraColors::onBrand};
    }
    // Reached only by a value outside the enumeration, which is shown as neutral.
    return {&ToveraColors::softNeutral, &ToveraColors::mutedText};
}

TvToneColors toneColors(TvTone tone, const ToveraColors& colours) {
    const TvToneRoles roles = toneRoles(tone);
    return {colours.*roles.background, colours.*roles.foreground};
}

TvToneColors toneColors(TvTone tone) { return toneColors(tone, ToveraColors::of()); }

}  // namespace tovera
