// The image memo descriptor of the runtime language: where an image comes from (an image file, a
// table, item and record number, the runtime's image object, a binary source) and, once loaded,
// its bytes. It turns any of its sources into bytes and gives a binary value (type 28) of them.
//
// The descriptor owns copies of its names, one reference on its image object and on its binary
// source, and shares its bytes; it lives by its atomic count (CZTUnknown).
#pragma once

#include <cstdint>

#include "interfaces/IImageVG.h"
#include "toolkit/interf.h"
#include "toolkit/vgbin.h"

class CAny;
class CSimpleBuffer;
class CXError;

// Reads an image by name into a byte buffer (the runtime's image loader).
class IImageLoader {
public:
    // False with the failure in the error object when the image cannot be read.
    virtual bool bChargeImage(const wchar_t* pszNomImage, CSimpleBuffer& clOctets, CXError* pclError) = 0;

protected:
    ~IImageLoader() = default;
};

class CVGMemoImage : public CZTUnknown {
public:
    // An object that can give the bytes of an image.
    class ISourceBinaire {
    public:
        virtual void AddRef() = 0;
        virtual void Release() = 0;
        // False when it has no bytes to give.
        virtual bool bGetBinaire(CVGBIN& clOctets) = 0;

    protected:
        ~ISourceBinaire() = default;
    };

    // How the runtime asks the image to be loaded.
    enum eLOADTYPE : int32_t {
        LOADTYPE_0 = 0,
        LOADTYPE_1 = 1,
        LOADTYPE_2 = 2,
        LOADTYPE_IMAGE = 3,
        LOADTYPE_4 = 4,
        LOADTYPE_SOURCE_BINAIRE = 5,
    };

    // Flags.
    static constexpr uint32_t FLAG_OCTETS = 0x1;           // the bytes are set
    static constexpr uint32_t FLAG_IMAGE = 0x10;           // an image object is set (or load type 3)
    static constexpr uint32_t FLAG_CHARGEMENT_4 = 0x40;    // load type 4
    static constexpr uint32_t FLAG_SOURCE_BINAIRE = 0x80;  // a binary source is set (or load type 5)
    static constexpr uint32_t FLAG_CHARGEMENT_1 = 0x8000;  // load type 1

    // The save callback makes the bytes of a descriptor (it sets them); the source-image callback
    // answers the image of a descriptor.
    using PFN_SauveVGBin = void (*)(CVGMemoImage* pclMemo);
    using PFN_GetSourceImage = IImageVG* (*)(CVGMemoImage* pclMemo);

    CVGMemoImage() = default;
    PGN_DELETING_DESTRUCTOR_OVERRIDE;
    virtual ~CVGMemoImage();

    // The names are copied (a null name stores none).
    virtual void SetNomImage(const wchar_t* psz);
    virtual void SetNomTable(const wchar_t* psz);
    virtual void SetNomRubrique(const wchar_t* psz);
    virtual void SetChamp(void* p);
    virtual void SetCallback(void* p);
    virtual void SetContexteKQ(void* p);
    virtual void SetNumEnr(int64_t llNumEnr);
    virtual void SetNomTableNumEnr(const wchar_t* psz);
    virtual void SetNomRubriqueNumEnr(const wchar_t* psz);
    // The bytes share the value's buffer; they are set from then on.
    virtual void SetBinData(const CVGBIN& clOctets);
    // A PFN_SauveVGBin, a PFN_GetSourceImage (or null).
    virtual void SetCallbackSauveVGBin(void* pfn);
    virtual void SetCallbackGetSourceImage(void* pfn);

    // One reference taken on the new object, the previous one released; null clears the flag.
    void SetVGImage(IImageVG* pi);
    void SetSourceBinaire(ISourceBinaire* pi);
    // Types 0 and 2 clear FLAG_CHARGEMENT_1, 1 sets it, 3 clears it and sets FLAG_IMAGE, 4 sets
    // FLAG_CHARGEMENT_4, 5 clears FLAG_CHARGEMENT_1 and sets FLAG_SOURCE_BINAIRE; others change
    // nothing.
    void SetLoadType(eLOADTYPE eType);

    // The bytes: as they are once set; otherwise first made by the save callback, else given by an
    // image object of version 8 or more, else by the binary source. Never null.
    CVGBIN* pclGetBinDataEx();
    // The source-image callback's image for this descriptor; null without callback.
    IImageVG* piGetSourceImage();
    // Every field of the other descriptor (names copied, bytes shared, objects referenced), then its
    // flags as they are.
    void CopieFrom(const CVGMemoImage& clAutre);
    // Makes the bytes from the first source that gives them: the bytes already set; the image file
    // (through the loader when one is given, else read whole), after which the image name is
    // cleared; the save callback; the image object; the binary source (the object that gave the
    // bytes is let go). False when no source gives them.
    bool bConvertToBIN(IImageLoader* piLoader);
    // A binary value (type 28, new, the caller deletes it) of the bytes of a copy of the descriptor
    // converted by bConvertToBIN; null when it cannot be converted.
    static CAny* s_pclBinFromMemoImage(CVGMemoImage* pclMemo, IImageLoader* piLoader);

    const wchar_t* pszGetNomImage() const { return m_pszNomImage; }
    const wchar_t* pszGetNomTable() const { return m_pszNomTable; }
    const wchar_t* pszGetNomRubrique() const { return m_pszNomRubrique; }
    const wchar_t* pszGetNomTableNumEnr() const { return m_pszNomTableNumEnr; }
    const wchar_t* pszGetNomRubriqueNumEnr() const { return m_pszNomRubriqueNumEnr; }
    void* pGetChamp() const { return m_pChamp; }
    void* pGetCallback() const { return m_pCallback; }
    void* pGetContexteKQ() const { return m_pContexteKQ; }
    int64_t llGetNumEnr() const { return m_llNumEnr; }
    uint32_t dwGetFlags() const { return m_dwFlags; }
    const CVGBIN& clGetBinData() const { return m_clOctets; }
    IImageVG* piGetVGImage() const { return m_piImage; }
    ISourceBinaire* piGetSourceBinaire() const { return m_piSourceBinaire; }

private:
    static void _SetNom(wchar_t*& pszNom, const wchar_t* psz);
    bool _bChargeFichierImage(IImageLoader* piLoader);
    void _AppelleSauveVGBin();

    wchar_t* m_pszNomImage = nullptr;
    wchar_t* m_pszNomTable = nullptr;
    wchar_t* m_pszNomRubrique = nullptr;
    void* m_pChamp = nullptr;
    void* m_pCallback = nullptr;
    void* m_pContexteKQ = nullptr;
    int64_t m_llNumEnr = -1;
    wchar_t* m_pszNomTableNumEnr = nullptr;
    wchar_t* m_pszNomRubriqueNumEnr = nullptr;
    uint32_t m_dwFlags = 0;
    CVGBIN m_clOctets;
    void* m_pfnSauveVGBin = nullptr;
    void* m_pfnGetSourceImage = nullptr;
    IImageVG* m_piImage = nullptr;
    ISourceBinaire* m_piSourceBinaire = nullptr;
};
