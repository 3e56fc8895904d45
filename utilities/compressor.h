// The toolkit's block compressor: a memory block becomes a self-describing block (a header, then
// either a dictionary-coded stream or the bytes as they were when coding does not pay), and back.
//
// Block layouts (integers little-endian):
//   method 0 (stored):     [0][u32 n][n data bytes]                       length n + 5
//   method 4 (dictionary): [4][u32 stream][u32 plain length][u16 0][stream] length stream + 11
//   method 2 is recognised by the size readers with the layout of method 4 and never produced.
#pragma once

#include <cstdint>
#include <mutex>

class CCompresseurBase {
public:
    static constexpr uint32_t INVALIDE = 0xFFFFFFFFu;

    CCompresseurBase() = default;
    CCompresseurBase(const CCompresseurBase&) = delete;
    CCompresseurBase& operator=(const CCompresseurBase&) = delete;
    virtual ~CCompresseurBase() = default;

    // The plain length from a block header; INVALIDE for an unknown method or a block too short to
    // hold its header.
    virtual uint32_t vdwTailleEntree(const unsigned char* pbyBloc, uint32_t dwTaille) const;
    virtual uint32_t dwTailleDecompression(const unsigned char* pbyBloc, uint32_t dwTaille) const;
    // The plain length from the header of a block of dwTaille bytes, when the bytes present can
    // decode to that much; INVALIDE otherwise. What a caller allocates from a header read off a file
    // is bounded by what the file holds.
    uint32_t dwTailleDecompressionPossible(const unsigned char* pbyBloc, uint32_t dwTaille) const;
    // The output capacity a caller provides for n input bytes: coding gives up before passing it.
    virtual uint32_t dwTailleBufferCompression(uint32_t dwTaille) const { return dwTaille + 7; }

    // The block length written into pbySortie; 0 when the capacity cannot hold even the stored form.
    uint32_t dwCompression(const unsigned char* pbyEntree, uint32_t dwTailleEntree, unsigned char* pbySortie,
                           uint32_t dwCapacite);
    // The plain length written into pbySortie; 0 for an unknown method or an output too small for
    // the data, INVALIDE for a damaged block.
    uint32_t dwDecompression(const unsigned char* pbyBloc, uint32_t dwTailleBloc, unsigned char* pbySortie,
                             uint32_t dwCapacite);

protected:
    virtual uint32_t _dwCompression() = 0;
    virtual uint32_t _dwDecompression() = 0;
    virtual void _EcritEntete(unsigned char byMethode, uint32_t dwTailleFlux);

    uint32_t _dwCompresseCopie();
    uint32_t _dwDecompresseCopie();

    // The call's buffers, kept only while the instance's lock is held.
    const unsigned char* m_pbyEntree = nullptr;
    uint32_t m_dwTailleEntree = 0;
    unsigned char* m_pbySortie = nullptr;
    uint32_t m_dwCapaciteSortie = 0;

private:
    std::recursive_mutex m_clMutex;
};

// LZW-family coding with code widths of 9 to 16 bits, a hashed dictionary for the coder and a
// dictionary reset when the compression ratio falls.
class CZLWCompresseur : public CCompresseurBase {
public:
    CZLWCompresseur() = default;
    ~CZLWCompresseur() override;

protected:
    uint32_t _dwCompression() override;
    uint32_t _dwDecompression() override;

private:
    struct STEntree {
        uint16_t wPrefixe;
        uint8_t byOctet;
        uint8_t byReserve;
    };

    static constexpr uint32_t CODE_RAZ = 0;
    static constexpr uint32_t CODE_FIN = 257;
    static constexpr uint32_t PREMIER_CODE_LIBRE = 258;
    static constexpr uint32_t NB_CODES = 65536;
    static constexpr uint32_t NB_CASES_HACHAGE = 131072;

    bool _bPrepareTables(bool bHachage);
    void _LibereTables();
    void _RAZDico(bool bEffaceHachage);
    void _RAZEtat();
    void _EcritCode(uint32_t nCode);
    void _AjouteDico(uint32_t nCode, unsigned char by);
    uint32_t _wRechercheDico(uint32_t nCode, unsigned char by) const;
    void _VerifieDicoPlein();
    void _AjouteDicoDecodeur(uint32_t nPrefixe, unsigned char by);
    uint32_t _nLitCode(uint32_t& nPosLecture, uint32_t nFinLecture);
    // Writes the string of a code (and, when bOctetSuivant, one more byte); answers its first byte.
    unsigned char _byEcritChaine(uint32_t nCode, bool bOctetSuivant, unsigned char byOctetSuivant);

    uint16_t* m_pwHachage = nullptr;
    STEntree* m_pstDico = nullptr;
    uint32_t m_nTailleDico = 0;
    uint32_t m_nEntreesValides = 0;
    uint32_t m_nCodeLibre = PREMIER_CODE_LIBRE;
    uint32_t m_nLargeur = 9;
    uint32_t m_nCodeCroissance = 512;
    uint64_t m_qwBits = 0;
    uint32_t m_nNbBits = 0;
    uint32_t m_nPosSortie = 0;
    uint32_t m_nLimiteSortie = 0;
    uint32_t m_nPosDecodeur = 0;
    double m_dOctetsLus = 0;
    double m_dOctetsEcrits = 0;
    double m_dMeilleurTaux = 0;
    unsigned char* m_pbyChaine = nullptr;  // scratch for one decoded string
    bool m_bEchec = false;                 // the coder's dictionary could not grow
};

enum eCOMPRESSEURTYPE : unsigned char {
    COMPRESSEUR_COPIE = 0,
    COMPRESSEUR_DICO = 4,
};

class CCompresseur {
public:
    explicit CCompresseur(unsigned char byMethode);
    virtual ~CCompresseur() = default;

    unsigned char ChangeMethodeCompression(unsigned char byMethode);
    unsigned char byGetMethode() const { return m_byMethode; }

    uint32_t dwCompression();
    uint32_t dwDecompression(eCOMPRESSEURTYPE eIgnore = COMPRESSEUR_DICO);

    // Every compressor object shares the one dictionary coder of the program.
    static CZLWCompresseur ms_clCompresseurZLW;

    // The call fields: the input block and the output buffer with its capacity.
    const unsigned char* m_pbyEntree = nullptr;
    uint32_t m_dwTailleEntree = 0;
    unsigned char* m_pbySortie = nullptr;
    uint32_t m_dwCapaciteSortie = 0;

private:
    CCompresseurBase* m_pclCompresseur = nullptr;
    unsigned char m_byMethode = 255;
};
