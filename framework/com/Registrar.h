#pragma once
// The registrar: runs registrar scripts against HKEY_CLASSES_ROOT.
//
//   HKCR
//   {
//       Some.ProgID = s 'Some Class'
//       {
//           CLSID = s '{...}'
//       }
//       NoRemove CLSID
//       {
//           {...} = s 'Some Class'
//           {
//               ForceRemove Programmable
//               InprocServer32 = s '%MODULE%'
//               {
//                   val ThreadingModel = s 'Apartment'
//               }
//           }
//       }
//   }
//
// Tokens are separated by white space; a quoted token ('...', with '' for a quote) may hold any text.
// Values: s 'text' (REG_SZ) and d 'number' (REG_DWORD, decimal or 0x hexadecimal); "val name = ..." is a
// named value, "name = ..." a key with its default value. Registering creates every key and writes every
// value; ForceRemove deletes a key's old tree first; Delete removes a key. Unregistering deletes every key
// of the script with all it holds, except that a NoRemove key stays (only what the script lists inside
// it goes), and a key that holds a NoRemove key goes only when no sub-key is left in it.
// %NAME% in a token is replaced by the value of NAME ("%%" is a percent sign); replacement happens after
// the script is split into tokens, so a replaced text never changes the script's structure.
// The whole script is checked before the registry is touched: a malformed script changes nothing.
#include <windows.h>
#include <string>
#include <vector>

namespace fw {

struct RegistrarReplacement {
    std::wstring name;
    std::wstring value;
};

// A script that cannot be read: bad syntax, an unknown root, value type or replacement.
inline constexpr HRESULT kRegistrarBadScript = HRESULT_FROM_WIN32(ERROR_BAD_FORMAT);

HRESULT RunRegistrarScript(const std::wstring& script, bool doRegister,
                           const std::vector<RegistrarReplacement>& replacements);
// The script of REGISTRY resource id of module (ANSI text, or UTF-16 with its byte-order mark).
HRESULT RunRegistrarResource(HMODULE module, UINT id, bool doRegister,
                             const std::vector<RegistrarReplacement>& replacements);

} // namespace fw
