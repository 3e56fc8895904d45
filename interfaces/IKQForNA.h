// The runtime's record engine as the driver holds it (handed over through the driver's bSetKQ).
// The plug-in asks it only for what the engine's own sort keys of wide text rest on: mapping a text
// by the text-comparison options into UTF-16 units.
#pragma once

#include <cstdint>

// Mapping options (any combination): the text-comparison options of the engine's keys.
inline constexpr unsigned KQ_MAPPE_MAJUSCULES = 0x80;        // case ignored: letters in upper case
inline constexpr unsigned KQ_MAPPE_SANS_ACCENT = 0x20;       // accents ignored: base letters
inline constexpr unsigned KQ_MAPPE_SANS_PONCTUATION = 0x40;  // blanks and punctuation dropped
inline constexpr unsigned KQ_MAPPE_OPTIONS =
    KQ_MAPPE_MAJUSCULES | KQ_MAPPE_SANS_ACCENT | KQ_MAPPE_SANS_PONCTUATION;

// Source flag of a mapping: the text is wchar_t characters rather than UTF-16 units.
inline constexpr unsigned KQ_SOURCE_WCHAR = 0x10;

class IKQMappeurTexte {
public:
    // Maps the first nLongueur characters of pSource (UTF-16 units, or wchar_t characters with
    // KQ_SOURCE_WCHAR; a 0 among them ends the text) and writes the first nCapacite UTF-16 units of
    // the result into pDestination, followed by a 0 when room remains. Answers the units written
    // (the 0 not counted); 0 for an empty text or a null argument.
    virtual int nMappe(uint16_t* pDestination, int nCapacite, const void* pSource, int nLongueur,
                       unsigned nFlagsSource) = 0;

protected:
    ~IKQMappeurTexte() = default;
};

class IKQForNA {
public:
    // The engine's mapper for a combination of the KQ_MAPPE_* options (other bits ignored); it lives
    // as long as the engine. Null when the engine has none.
    virtual IKQMappeurTexte* piGetMappeurTexte(unsigned nOptions) = 0;

protected:
    ~IKQForNA() = default;
};
