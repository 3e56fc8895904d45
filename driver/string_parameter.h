// Option texts of a connection: entries "name = value" separated by ";" (the extended information
// of a connection description, the provider text). Names compare without regard to case; blanks
// (spaces only) may stand around "=" and ";". A name is found by a plain substring search, so it
// also matches inside a longer name or another entry's value when "=" follows it there.
#pragma once

#include "toolkit/tstring.h"

class CStringParameter {
public:
    // --- On a text ---------------------------------------------------------------------------------

    // Locates the entry: keyPos the name's start, valueStart the first non-blank after "=",
    // valueEnd the last character before the next ";" (or the text's last character). An empty
    // value gives valueEnd < valueStart. Answers 1 when found; otherwise keyPos 0 and both value
    // positions -1.
    static int _s_bGetParameterPos(long& nKeyPos, long& nValueStart, long& nValueEnd, CTString* pclText,
                                   const wchar_t* pszName);
    // The entry's value, trimmed of blanks (empty when absent); *pbFound tells whether the entry
    // exists. With bCut set the entry leaves the text together with the blanks before it and the
    // separators after it, and the text keeps no leading separator. Always answers 1.
    static int s_bGetParameterValue(CTString* pclValue, int* pbFound, CTString* pclText,
                                    const wchar_t* pszName, int bCut);
    static int s_bParameterDefined(CTString* pclText, const wchar_t* pszName);
    // Sets the entry's value as given (not trimmed), or appends "name=value" (after ";" when the text
    // is not empty) when the entry is missing. Answers 1.
    static int s_bReplaceParameterValue(CTString* pclText, const wchar_t* pszValue, const wchar_t* pszName);

    // --- One option ---------------------------------------------------------------------------------

    // The name is not copied: it must outlive the object.
    explicit CStringParameter(const wchar_t* pszName) : m_pszName(pszName) {}

    // Reads the option from a text (cut out of it with bCut set) into the value and the defined flag.
    int bInitParameterValue(CTString* pclText, int bCut, ...);
    // A null value empties the value and clears the flag; otherwise the first nLength characters
    // (the whole text when nLength is negative), trimmed, and the flag set.
    void SetParameterValue(const wchar_t* pszValue, long nLength, ...);
    // The same for a directory: a non-empty value ends with "\".
    void SetParameterValueRep(const wchar_t* pszValue, long nLength);
    // When defined, appends ";" (only after a non-empty text), the name, "=" and the value. Answers 1.
    int bCompleteConnectionString(CTString* pclText, ...);

    const wchar_t* pszGetName() const { return m_pszName; }
    const wchar_t* pszGetValue() const { return m_clValue.pszGet(); }
    int bIsDefined() const { return m_bDefined; }

private:
    const wchar_t* m_pszName;
    CTString m_clValue;
    int m_bDefined = 0;
};
