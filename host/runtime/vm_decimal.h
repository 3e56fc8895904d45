// The virtual machine's decimal type and its factory (what "pQueryProxy" answers for 102). A
// decimal keeps its binary form as its state: precision, scale and a 128-bit two's-complement
// integer (interfaces/vm_values.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "host/runtime/vm_number.h"
#include "interfaces/vm_values.h"

namespace tavrin {

class CDecimalVM final : public IVMDecimal {
public:
    CDecimalVM();
    virtual ~CDecimalVM() = default;

    int nSetDecimal(const IVMDecimal* piSource) override;
    int nSetBinaire(const void* pData, uint64_t nLongueur) override;
    void GetBinaire(unsigned char* pbyBinaire) const override;
    int bEstNegatif() const override;
    const unsigned char* pbyGetOctets(uint32_t* pnTaille) const override;
    int nSetPrecisionEchelle(int nPrecision, int nEchelle) override;
    int nGetPrecision() const override { return m_aby[0]; }
    int nGetEchelle() const override { return m_aby[1]; }
    int nVersOctets(unsigned char* pbyOctets, int nPrecision, int nEchelle) const override;
    int nDepuisOctets(const unsigned char* pbyOctets, int nPrecision, int nEchelle) override;
    void SetMin() override;
    void SetMax() override;
    int nVersCle(unsigned char* pbyCle, int nPrecision, int nEchelle) const override;
    int nDepuisCle(const unsigned char* pbyCle, int nPrecision, int nEchelle) override;

    CNombreExact clGetNombre() const;
    // The number rounded to the scale within the precision; VM_ERR_DEPASSEMENT leaves the decimal
    // unchanged. VG_REMARQUE_ARRONDI when digits were dropped.
    int nSetNombre(const CNombreExact& cl, int nPrecision, int nEchelle);
    // The number with its own scale (fewer fraction digits when it has more than 38 digits in all),
    // precision 38.
    int nSetNombre(const CNombreExact& cl);

private:
    unsigned char m_aby[VM_DECIMAL_TAILLE_BINAIRE];
};

class CFabriqueVM final : public IVMFabrique {
public:
    IVMDecimal* piCreeDecimal(int nOptions) override;
    void LibereDecimal(IVMDecimal* piDecimal) override;

    // Decimals created and not yet released.
    int64_t nGetDecimauxVivants() const { return m_nVivants.load(); }

private:
    std::atomic<int64_t> m_nVivants{0};
};

CFabriqueVM* pclGetFabriqueVM();

// A decimal object given by a component, read as a number (zero for null).
CNombreExact clLireDecimal(const IVMDecimal* piDecimal);

}  // namespace tavrin
