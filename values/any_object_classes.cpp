// Value classes of binaries (shared binaries, 32-byte identifiers, borrowed buffers) and of the
// runtime's objects.
#include <atomic>
#include <climits>
#include <cstring>

#include "values/any_classes.h"
#include "values/value_area.h"

namespace {

unsigned char* __pbyTampon(const unsigned char* pbyZone) {
    return tLitZone<unsigned char*>(pbyZone);
}

// The length is read from the header CBaseStrMem keeps for the buffer, so zero bytes inside a
// binary count like any other. A null buffer has no header to read and counts as 0.
unsigned long __nLongueurTampon(const unsigned char* pbyZone) {
    const unsigned char* p = __pbyTampon(pbyZone);
    return p ? static_cast<unsigned long>(CBaseStrMem::s_pstHeader(p)->nLength) : 0;
}

int __nTaillePointeur(unsigned long* pnTaille) {
    if (pnTaille) *pnTaille = sizeof(void*);
    return VG_OK;
}

int __nAdresseZone(const unsigned char* pbyZone, void** pp) {
    if (pp) *pp = const_cast<unsigned char*>(pbyZone);
    return VG_OK;
}

int __nCopiePointeur(const unsigned char* pbyZone, void* p) {
    memcpy(p, pbyZone, sizeof(void*));
    return VG_OK;
}

// Overloads rather than two names: CAny_VGReference<I> calls the same name for both interfaces,
// whose own counting methods are named differently.
void __AjouteReference(IVMObjet* pi) {
    pi->AjouteReference();
}
void __LibereReference(IVMObjet* pi) {
    pi->LibereReference();
}
void __AjouteReference(IVMTableauValeurs* pi) {
    pi->AjouteReferenceTableau();
}
void __LibereReference(IVMTableauValeurs* pi) {
    pi->LibereReferenceTableau();
}

}  // namespace

// --- Shared binaries ------------------------------------------------------------------------------------

CAny_VGBinairePartage::~CAny_VGBinairePartage() {
    CBaseStrMem::s_ReleaseStrMem(__pbyTampon(_pbyZone()));
}

int CAny_VGBinairePartage::nGetSize(unsigned long* pnTaille) const {
    return __nTaillePointeur(pnTaille);
}

int CAny_VGBinairePartage::nGetAdr(void** pp) const {
    return __nAdresseZone(_pbyZone(), pp);
}

int CAny_VGBinairePartage::nFillBuffer(void* p) const {
    PartageTampon<CVGBIN>(_pbyZone(), p);
    return VG_OK;
}

void CAny_VGBinairePartage::SetValue(const void* p) {
    PrendTampon<CVGBIN>(_pbyZone(), p);
}

// The type is set first because (*pclCible)->SetValue must reach the VG_BIN class of the target.
// SetValue takes the address of this area, hence of the buffer pointer, not the bytes; the flags
// come last since __SetType is given 0.
void CAny_VGBIN::Duplique(CAny* pclCible) const {
    pclCible->__SetType(VG_BIN, 0);
    (*pclCible)->SetValue(_pbyZone());
    _RemplaceFlags(pclCible);
}

int CAny_VGBIN::nGetDataSize(unsigned long* pnTaille) const {
    if (pnTaille) *pnTaille = __nLongueurTampon(_pbyZone());
    return VG_OK;
}

int CAny_VGBIN::nGetDataAdr(void** pp) const {
    if (pp) *pp = __pbyTampon(_pbyZone());
    return VG_OK;
}

// p must have room for the size nGetDataSize answers: nothing is checked here and no terminator is
// added.
int CAny_VGBIN::nFillDataBuffer(void* p) const {
    const unsigned long n = __nLongueurTampon(_pbyZone());
    if (n) memcpy(p, __pbyTampon(_pbyZone()), static_cast<size_t>(n));
    return VG_OK;
}

void CAny_VGBIN::SetValue(const void* p, unsigned long nLongueur) {
    // A length over the limit leaves the value unchanged, and is refused before the cast to int
    // could cut it. A null p with an accepted length is assigned as 0 bytes.
    if (nLongueur > static_cast<unsigned long>(XYSTR_LONGUEUR_MAX)) return;
    CTamponZone<CVGBIN> cl(_pbyZone());
    cl->nAssign(static_cast<const unsigned char*>(p), p ? static_cast<int>(nLongueur) : 0);
}

// --- 32-byte identifiers ---------------------------------------------------------------------------------

void CAny_VGUUID_256::Duplique(CAny* pclCible) const {
    pclCible->__SetType(VG_UUID_256, 0);
    (*pclCible)->SetValue(_pbyZone());
    _RemplaceFlags(pclCible);
}

int CAny_VGUUID_256::nGetDataSize(unsigned long* pnTaille) const {
    if (pnTaille) *pnTaille = 32;
    return VG_OK;
}

// Gives the held buffer as it is, with no padding, so a caller that needs 32 bytes whatever the
// buffer holds must go through nFillDataBuffer.
int CAny_VGUUID_256::nGetDataAdr(void** pp) const {
    unsigned char* p = __pbyTampon(_pbyZone());
    if (pp) *pp = p ? p : const_cast<unsigned char*>(CBaseStrMem::ChaineVide);
    return VG_OK;
}

int CAny_VGUUID_256::nFillDataBuffer(void* p) const {
    // Always 32 bytes: a shorter buffer given by the runtime is completed with zeros.
    const unsigned long n = __nLongueurTampon(_pbyZone());
    // A 20-byte buffer gives 20 bytes copied and 12 zeros; a 40-byte one is cut to 32 and the
    // memset covers 0 bytes.
    const size_t nCopie = n < 32 ? static_cast<size_t>(n) : 32;
    if (nCopie) memcpy(p, __pbyTampon(_pbyZone()), nCopie);
    memset(static_cast<unsigned char*>(p) + nCopie, 0, 32 - nCopie);
    return VG_OK;
}

void CAny_VGUUID_256::SetValue(const void* p, unsigned long nLongueur) {
    if (p == nullptr || nLongueur != 32) return;
    CTamponZone<CVGBIN> cl(_pbyZone());
    cl->nAssign(static_cast<const unsigned char*>(p), 32);
}

// --- Borrowed buffers
// ------------------------------------------------------------------------------------------

void CAny_VGBUFFER::Duplique(CAny* pclCible) const {
    // Pointer and length are copied, not the bytes: both values then lead to the same memory,
    // which must outlive them both.
    const auto st = tLitZone<STVGBuffer>(_pbyZone());
    pclCible->__SetType(VG_BUFFER, 0);
    // The area itself: its length may be beyond what a 32-bit unsigned long carries.
    EcritZone(pclCible->pbyGetZone(), st);
    _RemplaceFlags(pclCible);
}

int CAny_VGBUFFER::nGetSize(unsigned long* pnTaille) const {
    return __nTaillePointeur(pnTaille);
}

int CAny_VGBUFFER::nGetAdr(void** pp) const {
    return __nAdresseZone(_pbyZone(), pp);
}

int CAny_VGBUFFER::nFillBuffer(void* p) const {
    return __nCopiePointeur(_pbyZone(), p);
}

int CAny_VGBUFFER::nGetDataSize(unsigned long* pnTaille) const {
    // 0x100000005 bytes cut to 32 bits would read as 5, a plausible but false size.
    const uint64_t nLongueur = tLitZone<STVGBuffer>(_pbyZone()).nLongueur;
    // Where unsigned long is 32 bits, a longer buffer is refused rather than cut.
    if (nLongueur > ULONG_MAX) {
        if (pnTaille) *pnTaille = 0;
        return VG_ERR_TROP_LONG;
    }
    if (pnTaille) *pnTaille = static_cast<unsigned long>(nLongueur);
    return VG_OK;
}

int CAny_VGBUFFER::nGetDataAdr(void** pp) const {
    if (pp) *pp = const_cast<void*>(tLitZone<STVGBuffer>(_pbyZone()).pData);
    return VG_OK;
}

int CAny_VGBUFFER::nFillDataBuffer(void* p) const {
    const auto st = tLitZone<STVGBuffer>(_pbyZone());
    if (st.pData && st.nLongueur) memcpy(p, st.pData, static_cast<size_t>(st.nLongueur));
    return VG_OK;
}

// A bare pointer carries no length, so the data size is 0 until the two-argument form is used.
void CAny_VGBUFFER::SetValue(const void* p) {
    SetValue(p, 0);
}

void CAny_VGBUFFER::SetValue(const void* p, unsigned long nLongueur) {
    EcritZone(_pbyZone(), STVGBuffer{p, nLongueur});
}

// --- Object references
// ---------------------------------------------------------------------------------------

int CAny_VGPointeurObjet::nGetSize(unsigned long* pnTaille) const {
    return __nTaillePointeur(pnTaille);
}

int CAny_VGPointeurObjet::nGetAdr(void** pp) const {
    return __nAdresseZone(_pbyZone(), pp);
}

// A raw copy of the pointer: no reference is added for the receiver.
int CAny_VGPointeurObjet::nFillBuffer(void* p) const {
    return __nCopiePointeur(_pbyZone(), p);
}

// For an object the data are the pointer itself, so the data and useful-data calls answer as the
// plain ones do.
int CAny_VGPointeurObjet::nGetDataSize(unsigned long* pnTaille) const {
    return __nTaillePointeur(pnTaille);
}

int CAny_VGPointeurObjet::nGetDataAdr(void** pp) const {
    return __nAdresseZone(_pbyZone(), pp);
}

int CAny_VGPointeurObjet::nFillDataBuffer(void* p) const {
    return __nCopiePointeur(_pbyZone(), p);
}

int CAny_VGPointeurObjet::nGetUtilDataSize(unsigned long* pnTaille) const {
    return __nTaillePointeur(pnTaille);
}

int CAny_VGPointeurObjet::nFillUtilDataBuffer(void* p) const {
    return __nCopiePointeur(_pbyZone(), p);
}

// The pointer comes without a reference of its own; a caller that keeps it beyond this value's
// life must add one.
template <class I>
I* CAny_VGReference<I>::piGetObjet() const {
    return tLitZone<I*>(_pbyZone());
}

template <class I>
CAny_VGReference<I>::~CAny_VGReference() {
    if (I* pi = piGetObjet()) __LibereReference(pi);
}

// SetValue on the target adds a reference, so source and target each hold the object and can be
// destroyed in either order.
template <class I>
void CAny_VGReference<I>::Duplique(CAny* pclCible) const {
    // A copy of a reference carries no mark.
    pclCible->__SetType(nGetType(), 0);
    (*pclCible)->SetValue(piGetObjet());
}

template <class I>
void CAny_VGReference<I>::SetValue(const void* p) {
    // The new reference is taken before the old one goes: they may be the same object.
    I* piNouveau = static_cast<I*>(const_cast<void*>(p));
    // For the same object with a count of 1 the count goes 1, 2, 1; released first, it would reach
    // 0 and the object could be gone.
    if (piNouveau) __AjouteReference(piNouveau);
    I* piAncien = piGetObjet();
    // The area names the new object before the old one is released, so code run by that release
    // cannot find the old pointer here.
    EcritZone(_pbyZone(), piNouveau);
    if (piAncien) __LibereReference(piAncien);
}

// The bodies live in this .cpp, so an interface must be instantiated here to be usable elsewhere;
// another one would also need its two counting overloads above.
template class CAny_VGReference<IVMObjet>;
template class CAny_VGReference<IVMTableauValeurs>;

// --- Counted objects
// ----------------------------------------------------------------------------------------------

CVMObjetCompte* CAny_VGObjetCompte::pclGetObjet() const {
    return tLitZone<CVMObjetCompte*>(_pbyZone());
}

CAny_VGObjetCompte::~CAny_VGObjetCompte() {
    if (CVMObjetCompte* pcl = pclGetObjet()) pcl->Libere();
}

void CAny_VGObjetCompte::Duplique(CAny* pclCible) const {
    pclCible->__SetType(nGetType(), 0);
    (*pclCible)->SetValue(pclGetObjet());
    _RemplaceFlags(pclCible);
}

void CAny_VGObjetCompte::SetValue(const void* p) {
    auto* pclNouveau = static_cast<CVMObjetCompte*>(const_cast<void*>(p));
    // atomic_ref makes the increment of a plain int32_t atomic, so two threads sharing the object
    // lose no count. It comes before the old object's Libere, as both may be one object.
    if (pclNouveau) std::atomic_ref<int32_t>(pclNouveau->m_nNbReferences).fetch_add(1);
    CVMObjetCompte* pclAncien = pclGetObjet();
    EcritZone(_pbyZone(), pclNouveau);
    // Overwriting a held object releases it, as every other holder of a reference does.
    if (pclAncien) pclAncien->Libere();
}
