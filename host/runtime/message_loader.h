// The runtime's message loader, which the runtime installs in every component it loads
// (CommandeComposante(2)). The runtime supplies its own texts for a few message numbers and answers 0
// for the others, so the component falls back to its own table for those.
#pragma once

#include <string>

namespace tavrin {

// The loader, with the protocol of PFN_LoadStringZTM (interfaces/component_command.h): the first
// min(length, nCapacity) characters, a terminator when they are fewer, and the full length.
int nLoadStringZTM(unsigned nId, wchar_t* pszBuffer, int nCapacity);

// Test controls: give message nId a text of the runtime's own (replacing any), or take the runtime's
// text away so that it answers 0; ResetMessages puts back the runtime's own table.
void SetMessageText(unsigned nId, const std::wstring& sText);
void RemoveMessageText(unsigned nId);
void ResetMessages();

// How often the loader was asked for nId since the last reset, and the capacity of the last ask.
int nGetMessageRequests(unsigned nId);
int nGetLastMessageCapacity(unsigned nId);

}  // namespace tavrin
