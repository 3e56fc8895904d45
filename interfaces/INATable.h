// A table (a data file on a connection, or a query's result) as the runtime holds it. Every verb
// names the runtime context it works in; the runtime calls by slot position: the order below is the
// binary contract and never changes.
//
// Record numbers and counts are the runtime's long, as its compiler sizes it: 32 bits on Windows
// (and i386), 64 on Linux x86-64. A wider type here would read the undefined upper half of the
// register the runtime passes them in.
#pragma once

#include <cstdint>

#include "interfaces/INAVersion.h"
#include "interfaces/msvc_layout.h"
#include "interfaces/na_types.h"

// Declares the operations by which the runtime opens a table, reads and changes its records,
// locks, filters and counts them, and saves and restores positions. Nothing is implemented or
// stored here: a concrete class supplies the bodies and keeps the state. Control enters through
// the virtual table, typically with the context first; the int return is the answer, results go
// out through pointer arguments, and an error object comes back through a reference to the
// caller's own pointer. Some calls depend on an earlier one, such as restoring, comparing or
// releasing a position saved before. The types below are used by pointer or reference, so forward
// declarations suffice.
class CAny;
class CNAKQRecord;
class IGaugeControl;
class INAContext;
class INADataSourceDescription;
class INAError;
class ISQLParserInformation;

// Browse direction: 0 first, 1 last, 2 next, 3 previous, 4 current.
enum eNA_PARSEDIRECTION : int;

// INAVersion contributes slots 0 to 4, so the first operation below sits in slot 5. An
// implementation must match each signature exactly, const included; a near match declares a new
// function and leaves the class abstract.
class INATable : public INAVersion {
public:
    // Lifetime runs through this slot and the next one, since the protected destructor keeps a
    // holder of the interface from deleting the object.
    virtual void ExternalAddRef() = 0;
    virtual int nExternalRelease() = 0;
    virtual int bIsOpened(INAContext* piContext) const = 0;
    virtual INADataSourceDescription* piGetDataSourceDescription(INAError*& rpiError) = 0;
    // The finding goes to pbNeedParse, apart from the return value, which leaves the return free
    // to tell how the call itself went. The target is an int: a caller that supplied a one-byte
    // bool would have its neighbouring bytes overwritten.
    virtual int bNbEnrNeedParse(INAContext* piContext, int* pbNeedParse, const wchar_t* pszItem,
                                INAError*& rpiError) = 0;
    // Takes the address of the caller's pointer, so an implementation can reset that pointer as
    // well as free the block. There is no error argument through which to report a failure.
    virtual void FreeMemory(INAContext* piContext, void** ppMemoire) const = 0;
    virtual int bQReindexe(INAContext* piContext, unsigned nFlags, IGaugeControl* piJauge,
                           INAError*& rpiError) = 0;
    virtual int bQCreationSiInexistant(INAContext* piContext, eNA_ACCESS eAcces, const wchar_t* pszTexte,
                                       INAError*& rpiError) = 0;
    virtual int bQCreation(INAContext* piContext, const wchar_t* pszTexte, INAError*& rpiError) = 0;
    virtual int bQOuvre(INAContext* piContext, eNA_ACCESS eAcces, const wchar_t* pszTexte,
                        INAError*& rpiError) = 0;
    virtual int bQMode(INAContext* piContext, _eNA_QMODE eMode, INAError*& rpiError) = 0;
    virtual int bQFerme(INAContext* piContext, INAError*& rpiError) = 0;
    virtual int bQAjoute(INAContext* piContext, unsigned nFlags, eNA_LOCKTYPE eLock, INAError*& rpiError) = 0;
    virtual int bQEcrit(INAContext* piContext, long nEnr, unsigned nFlags, eNA_LOCKTYPE eLock,
                        INAError*& rpiError) = 0;
    virtual int bQRaye(INAContext* piContext, long nEnr, eNA_LOCKTYPE eLock, INAError*& rpiError) = 0;
    virtual int bQSupprime(INAContext* piContext, long nEnr, eNA_LOCKTYPE eLock, INAError*& rpiError) = 0;
    virtual int bQModifie(INAContext* piContext, long nEnr, unsigned nFlags, eNA_LOCKTYPE eLock,
                          INAError*& rpiError) = 0;
    // Seeks a value of an item: generic (the value is a beginning) or exact, reading the record or
    // not, forwards from the first match or backwards from the last.
    virtual int bQRecherche(INAContext* piContext, const wchar_t* pszItem, const CAny* pclValeur,
                            int bGenerique, int bLecture, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockObtenu,
                            int bAvant, unsigned nFlags, INAError*& rpiError) = 0;
    virtual int bQLibere(INAContext* piContext, INAError*& rpiError) = 0;
    // The lock asked for goes in by value and the lock obtained comes back through peLockObtenu,
    // so a caller can compare the two instead of assuming that its request was met.
    virtual int bQLit(INAContext* piContext, long nEnr, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockObtenu,
                      INAError*& rpiError) = 0;
    virtual int bQLitxxx(INAContext* piContext, const wchar_t* pszItem, eNA_PARSEDIRECTION eSens, int n,
                         eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockObtenu, unsigned nFlags,
                         INAError*& rpiError) = 0;
    // Takes the arguments of bQLitxxx plus the count nNombre, placed before n. Both are integers
    // that convert implicitly, so swapping them compiles without an error.
    virtual int bSkipRecord(INAContext* piContext, const wchar_t* pszItem, eNA_PARSEDIRECTION eSens,
                            long nNombre, int n, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockObtenu,
                            unsigned nFlags, INAError*& rpiError) = 0;
    virtual int bQBloqueFichier(INAContext* piContext, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockObtenu,
                                INAError*& rpiError) = 0;
    virtual int bQDebloqueFichier(INAContext* piContext, INAError*& rpiError) = 0;
    virtual int bQBloqueNumEnr(INAContext* piContext, long nEnr, eNA_LOCKTYPE eLock,
                               eNA_LOCKTYPE* peLockObtenu, INAError*& rpiError) = 0;
    virtual int bQDebloqueNumEnr(INAContext* piContext, long nEnr, INAError*& rpiError) = 0;
    virtual int bQEnDehors(INAContext* piContext, const wchar_t* pszItem, int* pbEnDehors,
                           INAError*& rpiError) = 0;
    virtual int bEvalQTrouve(INAContext* piContext, const wchar_t* pszItem, int* pbTrouve, int* pbDedans,
                             INAError*& rpiError) = 0;
    virtual int bSetNextOperation(INAContext* piContext, eNA_OPERATION eOperation, INAError*& rpiError) = 0;
    // Answers 64 bits on every platform, while the verbs that take a record number take a long. On
    // Windows a number above 2147483647 does not survive being passed on to bQLit, for instance.
    // It has no error argument either.
    virtual int64_t llGetRecNum(INAContext* piContext) = 0;
    virtual int bGetRecNumState(INAContext* piContext, long nEnr, unsigned* pnEtat, INAError*& rpiError) = 0;
    // Overloads in Microsoft's slot order under PGN_MSVC_LAYOUT (interfaces/msvc_layout.h).
#if !PGN_MSVC_LAYOUT
    virtual int bQFiltre(INAContext* piContext, ISQLParserInformation* piCondition, wchar_t* pszItem,
                         INAError*& rpiError) = 0;
#endif
    // The two overloads fill slots 36 and 37. The plain form declares the short one first: GCC on
    // Linux gives it slot 36, while Microsoft's compiler reverses the pair and puts this long one
    // there. Under PGN_MSVC_LAYOUT the declaration order is swapped so that GCC also gives this
    // one slot 36. bQActiveFiltre is slot 38 either way, so a mistake here would misdirect just
    // the two filter calls.
    virtual int bQFiltre(INAContext* piContext, const wchar_t* pszItem, const CAny* pclMin, int nMin,
                         const CAny* pclMax, int nMax, ISQLParserInformation* piCondition,
                         INAError*& rpiError) = 0;
#if PGN_MSVC_LAYOUT
    // Must stay identical to the declaration in the plain branch, as exactly one of the two is
    // compiled. Unlike in the long overload, pszItem is not const, so an implementation may write
    // to it.
    virtual int bQFiltre(INAContext* piContext, ISQLParserInformation* piCondition, wchar_t* pszItem,
                         INAError*& rpiError) = 0;
#endif
    virtual int bQActiveFiltre(INAContext* piContext, const wchar_t* pszItem, unsigned n,
                               INAError*& rpiError) = 0;
    virtual int bQDesactiveFiltre(INAContext* piContext, const wchar_t* pszItem, unsigned n,
                                  INAError*& rpiError) = 0;
    // nPosition is a number obtained from bQSauvePosition, and bQLiberePosition takes the same
    // number to let the position go.
    virtual int bQRetourPosition(INAContext* piContext, int nPosition, wchar_t* pszItem, int n,
                                 unsigned nGenre, INAError*& rpiError) = 0;
    virtual int bQLiberePosition(INAContext* piContext, int nPosition, INAError*& rpiError) = 0;
    // Hands out the position number through pnPosition. nGenre crosses as a plain unsigned because
    // it is a set of bits, not one value of an enumeration.
    virtual int bQSauvePosition(INAContext* piContext, const wchar_t* pszItem, int* pnPosition,
                                unsigned nGenre, INAError*& rpiError) = 0;
    virtual int bQVersion(INAContext* piContext, int* pnVersion, INAError*& rpiError) = 0;
    // The count is written through a long pointer: 4 bytes on Windows, 8 on Linux x86-64. The
    // caller's variable must be a long too, since a different width would leave bytes unset or
    // overwrite what follows.
    virtual int bQNbEnr(INAContext* piContext, long* pnNombre, unsigned n, unsigned nFlags,
                        INAError*& rpiError) = 0;
    // This position is a place in the browse, expressed with the given precision, not the number
    // of a saved position. It comes back as an int, whereas bQPositionne takes it as unsigned.
    virtual int bQPositionCourante(INAContext* piContext, const wchar_t* pszItem, int* pnPosition,
                                   eNA_PRECISION ePrecision, unsigned n, INAError*& rpiError) = 0;
    virtual int bQPositionne(INAContext* piContext, const wchar_t* pszItem, unsigned nPosition,
                             eNA_PRECISION ePrecision, unsigned nFlags, INAError*& rpiError) = 0;
    virtual int bGetBLOB(INAContext* piContext, unsigned nMemo, CAny* pclValeur, INAError*& rpiError) = 0;
    virtual int bSetBLOB(INAContext* piContext, unsigned nMemo, const CAny* pclValeur,
                         INAError*& rpiError) = 0;
    virtual int bGetRecord(INAContext* piContext, CNAKQRecord** ppclRecord, INAError*& rpiError) = 0;
    virtual int bSetRecord(INAContext* piContext, CNAKQRecord* pclRecord, INAError*& rpiError) = 0;
    virtual int bQAttacheMemo(INAContext* piContext, unsigned nMemo, const wchar_t* pszChemin,
                              INAError*& rpiError) = 0;
    virtual int bExtraitMemo(INAContext* piContext, unsigned nMemo, const wchar_t* pszChemin,
                             INAError*& rpiError) = 0;
    virtual int bQAnnuleRecherche(INAContext* piContext, const wchar_t* pszItem, INAError*& rpiError) = 0;
    virtual int bQChangeCle(INAContext* piContext, const wchar_t* pszItem, unsigned nFlags,
                            INAError*& rpiError) = 0;
    virtual int bQConstruitValCle(INAContext* piContext, CAny* pclValeurs, const wchar_t* pszItem, unsigned n,
                                  CAny** ppclCle, INAError*& rpiError) = 0;
    virtual int bQInterditModif(INAContext* piContext, INAError*& rpiError) = 0;
    virtual int bQFinInterditModif(INAContext* piContext, INAError*& rpiError) = 0;
    // Works on raw memory where bQConstruitValCle works on CAny values. A void pointer carries
    // neither type nor size, so nType and pnTaille travel beside it.
    virtual int bCalculateKeyValue(INAContext* piContext, const wchar_t* pszItem, void** ppCle,
                                   const void* pValeur, unsigned* pnTaille, unsigned short nType, int n,
                                   INAError*& rpiError) = 0;
    virtual int bFreeCache(INAContext* piContext, INAError*& rpiError) = 0;
    // Both numbers denote saved positions; the outcome of the comparison goes to pnResultat, not
    // to the return value.
    virtual int bCompareTablePosition(INAContext* piContext, int nPosition1, int nPosition2, int* pnResultat,
                                      INAError*& rpiError) = 0;
    // Takes neither context nor error, so it can be asked before bTableVirtualMove without
    // preparing anything.
    virtual int bTableVirtualMoveSupported() = 0;
    virtual int bTableVirtualMove(INAContext* piContext, const wchar_t* pszItem, long* pnDeplacement,
                                  unsigned nFlags, int n, INAError*& rpiError) = 0;
    virtual int bSupprimeTout(INAContext* piContext, INAError*& rpiError) = 0;
    // Reserved: the layout never moves when later operations arrive.
    virtual void EmptySlot574() = 0;
    virtual void EmptySlot575() = 0;
    // The numbers in these names are not slot indexes and have gaps: EmptySlot574 is slot 64,
    // EmptySlot575 is 65 and this one is 66. The fourteen reserved slots end at 77. They are pure
    // virtual, so a concrete class has to define them too.
    virtual void EmptySlot577() = 0;
    virtual void EmptySlot578() = 0;
    virtual void EmptySlot579() = 0;
    virtual void EmptySlot580() = 0;
    virtual void EmptySlot581() = 0;
    virtual void EmptySlot582() = 0;
    virtual void EmptySlot584() = 0;
    virtual void EmptySlot585() = 0;
    virtual void EmptySlot586() = 0;
    virtual void EmptySlot587() = 0;
    virtual void EmptySlot588() = 0;
    virtual void EmptySlot589() = 0;

protected:
    // Not virtual, so it takes no slot; a virtual destructor would add entries to the table, and a
    // different number of them under GCC and Microsoft's compiler.
    ~INATable() = default;
};
