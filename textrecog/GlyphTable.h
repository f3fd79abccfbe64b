#pragma once
// The built-in glyph sets of the text recogniser. A set is laid out as: its id, the run
// tolerance, the structure tolerance, its templates one after the other, and kGlyphSetEnd.
// A template is written like a run signature (row runs each closed by 0) ending in a negative
// character code instead of -1: -1 to -9 are "1" to "9", -9999 is "0", any other -c is the
// character c.
#include <array>
#include <cstdint>

inline constexpr std::int32_t kBuiltInGlyphSet = 2001; // the digits "0" to "9" in three sizes
inline constexpr std::int32_t kGlyphSetEnd = 2000;
inline constexpr std::int32_t kZeroCode = -9999;
inline constexpr std::size_t kGlyphTableSize = 2379;

extern const std::array<std::int32_t, kGlyphTableSize> GlyphTable;

// The character a template's code stands for.
inline char GlyphCodeCharacter(std::int32_t code)
{
    if (code == kZeroCode) return '0';
    if (code >= -9) return char('0' - code);
    return char(-static_cast<std::int64_t>(code));
}

// One glyph set found in GlyphTable: its tolerances and its templates, end marker excluded.
struct GlyphSetView
{
    std::int32_t runTolerance = 0;
    std::int32_t structureTolerance = 0;
    const std::int32_t* begin = nullptr;
    const std::int32_t* end = nullptr;
};

// The set with this id, walking the table set by set; false when there is none.
bool FindGlyphSet(std::int32_t id, GlyphSetView& set);
