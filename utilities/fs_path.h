// A path value: short paths live inline, longer ones in the runtime's shared string (shared between
// copies, made exclusive before any change). '/' and '\' both end a directory part when a part is
// searched; the conversions write '/' on Linux.
#pragma once

#include "toolkit/xy_string.h"

class CFSPath {
public:
    static constexpr int LONGUEUR_INTERNE = 260;

    CFSPath() { m_szInterne[0] = 0; }
    CFSPath(const CFSPath& cl);
    explicit CFSPath(const wchar_t* pszText);
    CFSPath(const wchar_t* pszDirectory, const wchar_t* pszName);
    ~CFSPath() = default;
    CFSPath& operator=(const CFSPath& cl) {
        Assign(cl);
        return *this;
    }

    const wchar_t* pszGet() const { return m_clLong.ptGetBuffer() ? m_clLong.pszGet() : m_szInterne; }
    operator const wchar_t*() const { return pszGet(); }
    int nGetLength() const;
    bool bIsEmpty() const { return pszGet()[0] == 0; }
    bool bIsLong() const { return m_clLong.ptGetBuffer() != nullptr; }

    void Assign(const CFSPath& cl);
    void Assign(const CXYString<wchar_t>& cl);
    // nLength -1: up to the terminator. The path's own text with a length truncates it.
    void Assign(const wchar_t* pszText, int nLength = -1);
    void Clear();

    CXYString<char> GetStringUTF8() const;
    const wchar_t* pszGetFileAndExtension() const;
    const wchar_t* pszGetExtension() const;

    void ConvertToUnix();
    void ConvertToWindows();
    void WithDirectorySeparator();
    void WithoutDirectorySeparator();

    void ExtractDirectory();
    void ExtractFile();
    void ExtractExtension();
    void ExtractFileAndExtension();
    void ExtractDirectory(const wchar_t* pszText);
    void ExtractFile(const wchar_t* pszText);
    void ExtractExtension(const wchar_t* pszText);
    void ExtractFileAndExtension(const wchar_t* pszText);

    static void SplitPath(const wchar_t* pszText, CFSPath* pclDirectory, CFSPath* pclName,
                          CFSPath* pclExtension);
    static void SplitPath(const wchar_t* pszText, CFSPath* pclDirectory, CFSPath* pclNameWithExtension);
    void Split(CFSPath* pclDirectory, CFSPath* pclName, CFSPath* pclExtension) const;
    void Split(CFSPath* pclDirectory, CFSPath* pclNameWithExtension) const;

    void Truncate(int n);
    bool ParentDirectory();
    void Append(const wchar_t* pszText, int nLength = -1);
    void AppendWithDirectorySeparator(const wchar_t* pszText, int nLength = -1);
    void MakePath(const wchar_t* pszDirectory, const wchar_t* pszName, const wchar_t* pszExtension);
    void ChangeExtension(const wchar_t* pszExtension);
    void ChangeFileAndExtension(const wchar_t* pszName);

    bool bGetModule();
    int AssignAbsolutePath(const wchar_t* pszName);
    void ConvertToAbsolute();

    // For writers that fill the text in place: room for n characters and the length set to n; the
    // answer is the buffer to write (null when the room cannot be had).
    wchar_t* __PrepareModification(int n);
    void __SetSize(int n);
    static bool __bNeedSeparator(const wchar_t* pszText, int nLength);

private:
    // Stores n characters of the text (which must not lie in the path itself).
    void _Set(const wchar_t* pszText, int n);
    bool _bIsOwnText(const wchar_t* psz) const;

    wchar_t m_szInterne[LONGUEUR_INTERNE + 2];
    CXYString<wchar_t> m_clLong;
};
