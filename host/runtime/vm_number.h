// Numbers of the virtual machine. Integers, currency and decimals are exact (a signed 256-bit
// magnitude and a count of decimal digits after the point); reals are IEEE doubles. Texts read and
// written here use '.' as the decimal point whatever the process locale.
#pragma once

#include <cstdint>
#include <string>

#include "host/runtime/vm_natural.h"

namespace tavrin {

class CNombreExact {
public:
    CNombreExact() = default;
    static CNombreExact s_DepuisEntier(int64_t n);
    static CNombreExact s_DepuisNaturel(uint64_t n);
    // ±magnitude / 10^scale.
    static CNombreExact s_Depuis(bool bNegatif, const CNaturel256& clMagnitude, int nEchelle);
    // The exact value of the shortest text that reads back as the double (VM_ERR_DEPASSEMENT for
    // an infinity or a NaN).
    static int s_nDepuisReel(double d, CNombreExact* pcl);
    // Blanks around, one sign, digits with one '.' or ',' as the decimal point, an exponent
    // ("e" or "E", a sign, digits). VM_ERR_FORMAT when the text is not a number, VM_ERR_DEPASSEMENT
    // when it has too many digits for 256 bits.
    static int s_nLire(const std::u32string& s, CNombreExact* pcl);
    // The plain number texts a database writes ("-12.50", "7": a sign, digits, one '.'): the number
    // s_nLire reads from the same text, without its general reading. False for any other text.
    static bool s_bLireSimple(const char* psz, size_t n, CNombreExact* pcl);

    bool bEstZero() const { return m_clMagnitude.bEstZero(); }
    bool bEstNegatif() const { return m_bNegatif && !bEstZero(); }
    int nGetEchelle() const { return m_nEchelle; }
    const CNaturel256& clGetMagnitude() const { return m_clMagnitude; }
    void SetSigne(bool bNegatif) { m_bNegatif = bNegatif; }
    void Negation() { m_bNegatif = !m_bNegatif; }
    // Significant digits of the integer n (value = n / 10^scale).
    int nChiffres() const { return m_clMagnitude.nChiffres(); }

    // To another scale; halves round away from zero. pbArrondi (optional) tells whether non-zero
    // digits were dropped. False when the result does not fit.
    bool bRameneA(int nEchelle, bool* pbArrondi = nullptr);
    // Toward zero to scale 0; pbArrondi tells whether a fraction was dropped.
    void Tronque(bool* pbArrondi);
    // Trailing zeros of the fraction removed.
    void Normalise();

    // The integer n, as a 64-bit integer when it fits.
    bool bVersEntier64(int64_t* pn) const;
    bool bVersNaturel64(uint64_t* pn) const;
    double dVersReel() const;

    // "-" for a negative value, the integer digits, then "." and exactly the scale's digits.
    std::string sTexte() const;
    // The same without the trailing zeros of the fraction (nor the point when none remain).
    std::string sTexteCourt() const;

    static int s_nCompare(const CNombreExact& a, const CNombreExact& b);
    // Each answers false when the result does not fit in 256 bits.
    static bool s_bAjoute(const CNombreExact& a, const CNombreExact& b, CNombreExact* pclResultat);
    static bool s_bSoustrait(const CNombreExact& a, const CNombreExact& b, CNombreExact* pclResultat);
    static bool s_bMultiplie(const CNombreExact& a, const CNombreExact& b, CNombreExact* pclResultat);
    // a / b rounded to the given scale; b must not be zero.
    static bool s_bDivise(const CNombreExact& a, const CNombreExact& b, int nEchelle,
                          CNombreExact* pclResultat);
    // The remainder of the division truncated toward zero (the sign of a); b must not be zero.
    static bool s_bModulo(const CNombreExact& a, const CNombreExact& b, CNombreExact* pclResultat);

private:
    bool m_bNegatif = false;
    CNaturel256 m_clMagnitude;
    int m_nEchelle = 0;
};

// The shortest text that reads back as the same double ("1.5", "0.1", "1e+20"); "Infinity",
// "-Infinity" and "NaN" for the others. The single-precision form gives the shortest text of the
// float.
std::string sReelVersTexte(double d);
std::string sReel4VersTexte(float f);
// The syntax of CNombreExact::s_nLire, and "inf", "infinity" or "nan" in any case with a sign.
int nLireReel(const std::u32string& s, double* pd);

}  // namespace tavrin
