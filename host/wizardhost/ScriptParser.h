#pragma once
// The script parser stand-in ("Orrin.VBScriptParser"): reads a library's text line by line and gives a tree
// of its declarations. The root (kind 1) holds one node per Function (kind 14) and Sub (kind 15) block in the
// order they stand; a block runs from its declaration line to its End line. Comment lines ("'" or Rem) are
// skipped. A block left open, an End without its block, or a declaration inside a block is a syntax error:
// Parse fails with E_FAIL.
#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "WizardHostContracts.h"
#include "WizardStandinScript.h"
#include "com/ComObject.h"
#include "com/ComPtr.h"
#include "Pointing.h"

namespace wizstandin {

struct ParsedBlock {
    long kind = 0;
    std::wstring declaration; // the declaration line, trimmed
    std::wstring text;        // every line of the block, LF between them
};

// The blocks of a text; false for a syntax error.
bool ParseScriptBlocks(const std::wstring& text, std::vector<ParsedBlock>& blocks);

class CScriptParser : public CComObjectRootEx<CComSingleThreadModel>,
                      public CComCoClass<CScriptParser, &CLSID_StandinScriptParser>,
                      public ScriptRegistered,
                      public IVBScriptParser {
public:
    BEGIN_COM_MAP(CScriptParser)
        COM_INTERFACE_ENTRY(IVBScriptParser)
    END_COM_MAP()

    STDMETHOD(Reserved3)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved4)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved5)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved6)() override { return E_NOTIMPL; }
    STDMETHOD(Parse)(VARIANT text, long* declarations) override;
    STDMETHOD(GetFunctions)(IScriptParseNode** root) override;
    STDMETHOD(Reset)() override;

private:
    bool parsed_ = false;
    std::vector<ParsedBlock> blocks_;
};

} // namespace wizstandin
