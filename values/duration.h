// The runtime's duration value: a signed count of milliseconds (negative durations allowed).
//
// Its digit text is an optional "-", the whole days in decimal (any number of digits), then two
// digits of hours, two of minutes, two of seconds and either three digits of milliseconds or two of
// hundredths, all written together: 1 day 2 h 3 min 4.5 s reads 1020304500, or 102030450.
#pragma once

#include <cstddef>
#include <cstdint>

class CVGBIN;
template <class T>
class CXYString;

// Statuses.
inline constexpr int DUREE_OK = 0;
inline constexpr int DUREE_ERR_TEXTE = 112;  // text too short, or a value out of range
inline constexpr int DUREE_AUCUNE_UNITE = -1;

class CDureeBase {
public:
    // Formats of the digit text: days, hours, minutes, seconds and milliseconds / hundredths.
    static constexpr const wchar_t* ms_pcszFormatAffichageMillieme = L"%d%02d%02d%02d%03d";
    static constexpr const wchar_t* ms_cpszFormatAffichageCentieme = L"%d%02d%02d%02d%02d";
    // The longest digit text: a sign, the days of the longest duration (11 digits) and 9 digits.
    static constexpr size_t TAILLE_CHAINE_MAX = 24;

    // 1, 0 or -1: the first longer, equal, shorter.
    static int nCompare(const CDureeBase* pclA, const CDureeBase* pclB);

    // --- Digit texts ------------------------------------------------------------------------------

    // Writes the digit text into psz, which holds nPlace characters and a terminator; the fraction
    // is in hundredths (rounded half away from zero, a carry reaching the seconds and beyond) when
    // the format is ms_cpszFormatAffichageCentieme, in milliseconds otherwise. Answers the number of
    // characters written, or -1 (and an empty text) when they do not fit.
    int __nVersChaine(wchar_t* psz, const wchar_t* pszFormat, size_t nPlace) const;
    // The text with milliseconds in 8-bit characters, terminated.
    void VersChaine(char (&sz)[TAILLE_CHAINE_MAX + 1]) const;
    // A copy of the text with milliseconds from the C allocator (STR_Delete); null when it failed.
    wchar_t* pszCreeChaine() const;
    // The text with milliseconds / hundredths into a shared string: 0, or the string allocator's
    // status.
    int nVersChaine(CXYString<wchar_t>* pcl) const;
    int nVersChaineCentieme(CXYString<wchar_t>* pcl) const;
    // The text with milliseconds as bytes, without terminator: the binary's sizing status. The
    // second argument is not used.
    int nVersBinaire(CVGBIN* pcl, unsigned nInutilise) const;

    // Reads a digit text with milliseconds / hundredths: an optional sign ("+" or "-", or their
    // full-width forms), then at least 10 / 9 characters whose last ones are the fixed fields and
    // the front the days. Non-digits read as 0 from where they start. DUREE_OK, or DUREE_ERR_TEXTE
    // (the duration unchanged) for a text too short.
    int nDepuisChaine(const wchar_t* psz);
    int nDepuisChaineCentieme(const wchar_t* psz);
    // The binary's first (at most 24) bytes read as the text with milliseconds (each byte
    // sign-extended into a wide character). The second argument is not used.
    int nDepuisBinaire(const CVGBIN* pcl, unsigned nInutilise);

    // Reads a duration written in words, number-and-unit pairs such as "2 h 30 min": units "d" or
    // "j", "h", "min", "s", "ms", "cs" (lower case, ASCII or full-width), from the larger to the
    // smaller, milliseconds and hundredths last; digits may be grouped with spaces, no-break spaces,
    // tabs or low lines. Every unit but the first is bounded (hours 23, minutes and seconds 60,
    // milliseconds 999, hundredths 99). Answers DUREE_AUCUNE_UNITE (duration 0) when no unit was
    // read, DUREE_OK when at least one was, DUREE_ERR_TEXTE when a value is out of range (the
    // duration then holds what was read before it). *ppszFin, when given, receives the position
    // after the last unit read (past the failing one for DUREE_ERR_TEXTE).
    int nDepuisChaineNaturelle(const wchar_t* psz, const wchar_t** ppszFin);

    int64_t m_llDuree;
};

static_assert(sizeof(CDureeBase) == 8, "a duration value is 8 bytes");
