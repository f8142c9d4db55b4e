/*
 * Splits script text into its Function and Sub blocks and serves them as a tree of COM nodes.
 * ParseScriptBlocks reads the text line by line while tracking at most one open block. Parse keeps
 * the blocks it yields and marks the parser as parsed. GetFunctions then builds a fresh root on
 * each call, with one CParseNode child per block in text order, and GetChildren hands those
 * children out through a CParseNodes enumerator. Parse must succeed before GetFunctions; Reset or
 * a failed Parse returns the parser to unparsed, while trees already handed out keep their own
 * copies of the texts.
 */
#include "ScriptParser.h"

#include <cwctype>
#include <utility>

#include "com/ComBSTR.h"
#include "com/ComError.h"

namespace wizstandin {
namespace {

// Node kinds answered by GetKind; ParsedBlock::kind holds 14 or 15, or 0 while no block is open.
constexpr long kRootKind = 1;
constexpr long kFunctionKind = 14;
constexpr long kSubKind = 15;

// Strips spaces, tabs and CRs at both ends; a line made only of those becomes empty, which
// LeadingWords turns into no words.
std::wstring Trim(const std::wstring& text)
{
    size_t first = text.find_first_not_of(L" \t\r");
    if (first == std::wstring::npos) return L"";
    size_t last = text.find_last_not_of(L" \t\r");
    return text.substr(first, last - first + 1);
}

// The words of a line up to its first "(" or comment, lower-cased.
std::vector<std::wstring> LeadingWords(const std::wstring& line)
{
    std::vector<std::wstring> words;
    std::wstring word;
    for (wchar_t c : line) {
        // An apostrophe ends the words as well, so a trailing comment never counts; e.g. "Public
        // Function Foo(x) ' y" gives public, function, foo.
        if (c == L'(' || c == L'\'') break;
        if (c == L' ' || c == L'\t') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
            continue;
        }
        word += static_cast<wchar_t>(std::towlower(c));
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// The block kind a declaration line opens (0: none).
long OpenedKind(const std::vector<std::wstring>& words)
{
    // Skips any run of public, private and default, so "Public Default Function Get" opens a
    // Function; "Exit Function" and "End Sub" open nothing because their first word is not a
    // keyword.
    size_t at = 0;
    while (at < words.size() && (words[at] == L"public" || words[at] == L"private" || words[at] == L"default")) ++at;
    if (at + 1 >= words.size()) return 0; // a keyword needs a name after it
    if (words[at] == L"function") return kFunctionKind;
    if (words[at] == L"sub") return kSubKind;
    return 0;
}

long ClosedKind(const std::vector<std::wstring>& words)
{
    // Only "end function" and "end sub" close a block; "End If" or a bare "End" give 0 and are
    // plain lines inside a block.
    if (words.size() < 2 || words[0] != L"end") return 0;
    if (words[1] == L"function") return kFunctionKind;
    if (words[1] == L"sub") return kSubKind;
    return 0;
}

class CParseNodes;

class CParseNode : public CComObjectRootEx<CComSingleThreadModel>, public IScriptParseNode {
public:
    BEGIN_COM_MAP(CParseNode)
        COM_INTERFACE_ENTRY(IScriptParseNode)
    END_COM_MAP()

    STDMETHOD(Reserved3)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved4)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved5)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved6)() override { return E_NOTIMPL; }
    STDMETHOD(GetKind)(long* kind) override
    {
        if (!kind) return E_POINTER;
        *kind = kind_;
        return S_OK;
    }
    STDMETHOD(GetDeclaration)(BSTR* declaration) override { return Copy(declaration_, declaration); }
    STDMETHOD(GetText)(BSTR* text) override { return Copy(text_, text); }
    STDMETHOD(Reserved10)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved11)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved12)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved13)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved14)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved15)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved16)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved17)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved18)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved19)() override { return E_NOTIMPL; }
    STDMETHOD(GetChildren)(IScriptParseNodes** children) override;

    long kind_ = 0;
    std::wstring declaration_, text_;
    std::vector<CComPtr<IScriptParseNode>> children_;

private:
    // Copies with an explicit length so embedded NULs are kept; an empty value still yields a
    // zero-length BSTR, and only a failed allocation gives E_OUTOFMEMORY.
    static HRESULT Copy(const std::wstring& value, BSTR* out)
    {
        if (!out) return E_POINTER;
        *out = ::SysAllocStringLen(value.c_str(), static_cast<UINT>(value.size()));
        return *out ? S_OK : E_OUTOFMEMORY;
    }
};

class CParseNodes : public CComObjectRootEx<CComSingleThreadModel>, public IScriptParseNodes {
public:
    BEGIN_COM_MAP(CParseNodes)
        COM_INTERFACE_ENTRY(IScriptParseNodes)
    END_COM_MAP()

    STDMETHOD(Next)(ULONG count, IScriptParseNode** node, ULONG* fetched) override
    {
        if (fetched) *fetched = 0;
        if (!node) return E_POINTER;
        *node = nullptr;
        if (count != 1) return E_INVALIDARG; // one node fits the one out pointer
        // At the end the out pointer stays null and fetched stays 0.
        if (next_ >= nodes_.size()) return S_FALSE;
        nodes_[next_++].CopyTo(node);
        if (fetched) *fetched = 1;
        return S_OK;
    }
    STDMETHOD(Skip)(ULONG count) override
    {
        // Clamps at the end; e.g. with 3 nodes at position 1, Skip(5) leaves position 3 and
        // answers S_FALSE, as does a skip that lands exactly on the end.
        next_ = next_ + count > nodes_.size() ? nodes_.size() : next_ + count;
        return next_ < nodes_.size() ? S_OK : S_FALSE;
    }
    STDMETHOD(Reset)() override
    {
        next_ = 0;
        return S_OK;
    }
    STDMETHOD(Clone)(IScriptParseNodes** copy) override
    {
        if (!copy) return E_POINTER;
        *copy = nullptr;
        CComObject<CParseNodes>* made = nullptr;
        HRESULT hr = CComObject<CParseNodes>::CreateInstance(&made);
        if (FAILED(hr)) return hr;
        // CreateInstance leaves the count at 0; holding one reference around QueryInterface lets
        // the final Release destroy the object if the query fails, or leave the caller's single
        // reference if it succeeds.
        made->AddRef();
        // The copy shares the node objects and starts at the same position; advancing either
        // enumerator does not move the other.
        made->nodes_ = nodes_;
        made->next_ = next_;
        hr = made->QueryInterface(__uuidof(IScriptParseNodes), reinterpret_cast<void**>(copy));
        made->Release();
        return hr;
    }

    std::vector<CComPtr<IScriptParseNode>> nodes_;
    size_t next_ = 0;
};

STDMETHODIMP CParseNode::GetChildren(IScriptParseNodes** children)
{
    if (!children) return E_POINTER;
    *children = nullptr;
    return fw::ComGuard([&] {
        CComObject<CParseNodes>* made = nullptr;
        HRESULT hr = CComObject<CParseNodes>::CreateInstance(&made);
        if (FAILED(hr)) return hr;
        made->AddRef();
        // Each call gives a fresh enumerator over a snapshot of the children, positioned at the
        // first.
        made->nodes_ = children_;
        hr = made->QueryInterface(__uuidof(IScriptParseNodes), reinterpret_cast<void**>(children));
        made->Release();
        return hr;
    });
}

// On success the caller owns the one reference taken here and must Release it.
HRESULT NewNode(long kind, const std::wstring& declaration, const std::wstring& text, CComObject<CParseNode>** out)
{
    HRESULT hr = CComObject<CParseNode>::CreateInstance(out);
    if (FAILED(hr)) return hr;
    (*out)->AddRef();
    (*out)->kind_ = kind;
    (*out)->declaration_ = declaration;
    (*out)->text_ = text;
    return S_OK;
}

} // namespace

bool ParseScriptBlocks(const std::wstring& text, std::vector<ParsedBlock>& blocks)
{
    blocks.clear();
    ParsedBlock open;
    size_t start = 0;
    // The <= lets a final empty line after a trailing LF, or an empty text, be read once; after
    // the last line start passes the size and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        // Only one trailing CR is dropped, so CRLF text yields block texts joined by LF alone.
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        start = end + 1;
        const std::wstring trimmed = Trim(line);
        const std::vector<std::wstring> words = LeadingWords(trimmed);
        // A comment is recognised from the trimmed start; "Rem" matches only as a whole first word
        // in any case, so "Remark = 1" is code.
        const bool comment = trimmed.rfind(L"'", 0) == 0 || (!words.empty() && words[0] == L"rem");
        if (open.kind) {
            // Inside a block every line, comment lines included, joins the text untrimmed; comment
            // lines are never checked for declarations or End lines.
            open.text += L"\n" + line;
            if (comment) continue;
            if (OpenedKind(words)) return false;
            if (long closed = ClosedKind(words)) {
                // An End of the other kind, e.g. Function then End Sub, is a syntax error; blocks
                // then holds only the blocks closed so far.
                if (closed != open.kind) return false;
                blocks.push_back(std::move(open));
                open = ParsedBlock{};
            }
            continue;
        }
        if (comment) continue;
        if (ClosedKind(words)) return false;
        // The trimmed line becomes the declaration and the untrimmed line the first text; e.g.
        // "Function F()\r\n x = 1\r\nEnd Function" gives one kind-14 block with text "Function
        // F()\n x = 1\nEnd Function".
        if (long kind = OpenedKind(words)) {
            open.kind = kind;
            open.declaration = trimmed;
            open.text = line;
        }
        if (end == text.size()) break;
    }
    // A block still open at the end of the text is a syntax error.
    return open.kind == 0;
}

STDMETHODIMP CScriptParser::Parse(VARIANT text, long* declarations)
{
    if (!declarations) return E_POINTER;
    *declarations = 0;
    if (text.vt != VT_BSTR) return E_INVALIDARG;
    return fw::ComGuard([&] {
        std::vector<ParsedBlock> blocks;
        // State is cleared before parsing, so after a failed Parse GetFunctions answers
        // E_UNEXPECTED.
        parsed_ = false;
        blocks_.clear();
        // A null BSTR reads as empty text, which parses to 0 declarations with S_OK; SysStringLen
        // gives the length, so embedded NULs stay.
        const std::wstring source = text.bstrVal ? std::wstring(text.bstrVal, ::SysStringLen(text.bstrVal)) : L"";
        if (!ParseScriptBlocks(source, blocks)) return E_FAIL;
        blocks_ = std::move(blocks);
        parsed_ = true;
        *declarations = static_cast<long>(blocks_.size());
        return S_OK;
    });
}

STDMETHODIMP CScriptParser::GetFunctions(IScriptParseNode** root)
{
    if (!root) return E_POINTER;
    *root = nullptr;
    if (!parsed_) return E_UNEXPECTED;
    return fw::ComGuard([&] {
        CComObject<CParseNode>* top = nullptr;
        HRESULT hr = NewNode(kRootKind, L"", L"", &top);
        if (FAILED(hr)) return hr;
        // held keeps the root alive once the creation reference is released, so top stays usable
        // while children are added; if a child fails, held's release destroys the root together
        // with the children added so far.
        CComPtr<IScriptParseNode> held;
        top->QueryInterface(__uuidof(IScriptParseNode), reinterpret_cast<void**>(&held));
        top->Release();
        for (const ParsedBlock& block : blocks_) {
            CComObject<CParseNode>* child = nullptr;
            hr = NewNode(block.kind, block.declaration, block.text, &child);
            if (FAILED(hr)) return hr;
            CComPtr<IScriptParseNode> node;
            child->QueryInterface(__uuidof(IScriptParseNode), reinterpret_cast<void**>(&node));
            child->Release();
            // Once node leaves scope, each child's only reference is the one in children_.
            top->children_.push_back(node);
        }
        *root = held.Detach();
        return S_OK;
    });
}

STDMETHODIMP CScriptParser::Reset()
{
    parsed_ = false;
    blocks_.clear();
    return S_OK;
}

} // namespace wizstandin
