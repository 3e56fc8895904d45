// The virtual machine's reading of value areas into one working form, and its writing of that form
// into the area of any type it converts to. Conversions, comparisons and operators all go through
// here; the text forms produced are listed in vm_text_forms.md.
#pragma once

#include <cstdint>
#include <string>

#include "host/runtime/vm_number.h"
#include "interfaces/vm_values.h"

namespace tavrin {

enum class eFamilleVM {
    Aucune,  // no value, or a type without a working form (objects, borrowed buffers as targets)
    Booleen,
    Entier,
    Monetaire,
    Reel,
    Decimal,
    Texte,
    Date,   // date texts: up to 8 digits AAAAMMJJ
    Heure,  // time texts: up to 9 digits HHMMSSmmm
    DateHeure,
    Duree,
    Binaire,
    Uuid128,
    Uuid256,
    Point,
    Rectangle,
};

struct STDateHeureVM {
    uint8_t nJour = 0;
    uint8_t nMois = 0;
    uint16_t nAnnee = 0;
    uint32_t nMilli = 0;

    bool bEstVide() const { return nJour == 0 && nMois == 0 && nAnnee == 0 && nMilli == 0; }
};

// A value in working form.
struct CValeurVM {
    eFamilleVM eFamille = eFamilleVM::Aucune;
    uint16_t nType = 0;
    // Booleans, integers, currency and decimals.
    CNombreExact clExact;
    // A decimal read from a value keeps its precision and scale when it is written as a decimal;
    // other exact numbers take the digits they have.
    bool bPrecisionPropre = false;
    int nPrecision = VM_DECIMAL_PRECISION_MAX;
    double dReel = 0;
    // Texts, date texts and time texts.
    std::u32string sTexte;
    // The text's last character is the highest-value marker that ends a search's upper bound.
    bool bMarqueur = false;
    // Bytes of binaries, UUIDs, points and rectangles; for 8-bit texts, their bytes as they were.
    std::string sOctets;
    bool bTexteAnsi = false;
    // The code page the value was read in (8-bit texts, and binaries read as text).
    int nCodePage = 1252;
    STDateHeureVM stDateHeure;
    int64_t nDuree = 0;

    bool bEstNombre() const {
        return eFamille == eFamilleVM::Booleen || eFamille == eFamilleVM::Entier ||
               eFamille == eFamilleVM::Monetaire || eFamille == eFamilleVM::Reel ||
               eFamille == eFamilleVM::Decimal;
    }
};

eFamilleVM eGetFamille(uint16_t nType);
bool bEstTypeTexte(uint16_t nType);
bool bEstTypeTexteLarge(uint16_t nType);
// The code page of 8-bit texts: the options' when given, else the locale service's current one.
int nCodePageDe(const STOCAW* pstOptions);

// VM_ERR_CONVERSION for a type the machine does not read; VM_ERR_ARGUMENT for a null area.
int nLitValeur(const void* pZone, uint16_t nType, int nCodePage, CValeurVM* pcl);
// Writes the value converted into nType (the area is cleared first). Below 100 on success (1: the
// value was rounded or cut); the area then owns what the value needs (see LibereZone).
int nEcritValeur(const CValeurVM& cl, uint16_t nType, int nCodePage, void* pZone);
// Releases what an area written by nEcritValeur owns and clears its pointer.
void LibereZone(void* pZone, uint16_t nType);
// A value converted to another type and read back.
int nConvertit(const CValeurVM& cl, uint16_t nType, int nCodePage, CValeurVM* pclResultat);

// The value as text (the forms of vm_text_forms.md).
int nVersTexte(const CValeurVM& cl, std::u32string* ps);
int nVersExact(const CValeurVM& cl, CNombreExact* pcl);
int nVersReel(const CValeurVM& cl, double* pd);
int nVersBooleen(const CValeurVM& cl, bool* pb);

}  // namespace tavrin
