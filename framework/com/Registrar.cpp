/*
 * Runs registrar scripts against HKEY_CLASSES_ROOT in three passes. Tokenize splits the text and
 * substitutes %NAME% inside each token. Parser turns the tokens into a tree of Node values for
 * each root block. Only once every root has parsed do Register or Unregister walk the trees and
 * touch the registry. The trees are plain values with no shared state: both walks recurse with the
 * parent key's handle, and each child key they open is closed when its CRegKey leaves scope, so a
 * failed registration is rolled back by unregistering the nodes handled so far.
 */
#include "com/Registrar.h"
#include "com/RegKey.h"
#include <cwctype>

namespace fw {
namespace {

// quoted marks a token written in quotes; such a token is never a keyword or punctuation, so a
// quoted NoRemove or brace is just a name or value.
struct Token {
    std::wstring text;
    bool quoted = false;
};

// One key or named value of the script. kind applies to keys only, since ParseNode refuses a flag
// before val. hasValue says whether valueType and its data are set: text holds REG_SZ data and
// number holds REG_DWORD data. children are the nodes inside the key's braces.
struct Node {
    enum class Kind { Normal, NoRemove, ForceRemove, Delete };
    Kind kind = Kind::Normal;
    bool isNamedValue = false;
    std::wstring name;
    bool hasValue = false;
    DWORD valueType = REG_SZ;
    std::wstring text;
    DWORD number = 0;
    std::vector<Node> children;
};

// Keywords match case-insensitively, so noremove and NOREMOVE both count, but only when the token
// is unquoted.
bool SameWord(const Token& t, const wchar_t* word)
{
    return !t.quoted && _wcsicmp(t.text.c_str(), word) == 0;
}

// Punctuation must be the whole unquoted token: because Tokenize splits only at white space, {x is
// one token and counts as a name, not a brace.
bool IsPunct(const Token& t, const wchar_t* punct) { return !t.quoted && t.text == punct; }

// Copies raw into out, swapping each %NAME% for the value of the replacement whose name matches
// case-insensitively, and %% for one percent sign. If several replacements match, the last one
// listed wins. A lone % or an unknown name makes the whole script bad. Example: with MODULE =
// C:\x.dll, %MODULE%,1 becomes C:\x.dll,1.
HRESULT Replace(const std::wstring& raw, const std::vector<RegistrarReplacement>& replacements, std::wstring& out)
{
    out.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != L'%') {
            out += raw[i];
            continue;
        }
        size_t end = raw.find(L'%', i + 1);
        if (end == std::wstring::npos) return kRegistrarBadScript;
        std::wstring name = raw.substr(i + 1, end - i - 1);
        if (name.empty()) {
            out += L'%';
        } else {
            const RegistrarReplacement* found = nullptr;
            for (const auto& r : replacements)
                if (_wcsicmp(r.name.c_str(), name.c_str()) == 0) found = &r;
            if (!found) return kRegistrarBadScript;
            out += found->value;
        }
        // Jump to the closing percent; the loop's ++i then moves past it.
        i = end;
    }
    return S_OK;
}

// Splits script at white space. A token that starts with a quote runs to the matching quote, and
// two quotes inside it stand for one, so 'it''s a b' is the single token it's a b. Substitution is
// applied to each token's raw text after the split, so a replaced value that holds spaces or
// braces stays inside its one token.
HRESULT Tokenize(const std::wstring& script, const std::vector<RegistrarReplacement>& replacements,
                 std::vector<Token>& tokens)
{
    size_t i = 0;
    while (i < script.size()) {
        if (std::iswspace(script[i])) {
            ++i;
            continue;
        }
        Token token;
        std::wstring raw;
        if (script[i] == L'\'') {
            token.quoted = true;
            ++i;
            for (;;) {
                if (i >= script.size()) return kRegistrarBadScript; // unterminated quote
                if (script[i] == L'\'') {
                    if (i + 1 < script.size() && script[i + 1] == L'\'') {
                        raw += L'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                raw += script[i++];
            }
        } else {
            while (i < script.size() && !std::iswspace(script[i])) raw += script[i++];
        }
        HRESULT hr = Replace(raw, replacements, token.text);
        if (FAILED(hr)) return hr;
        tokens.push_back(std::move(token));
    }
    return S_OK;
}

// Recursive-descent parser over a token vector it only references, so the vector must outlive it.
// m_pos is the index of the next unread token; Next, ParseBlock and ParseNode advance it.
class Parser {
public:
    explicit Parser(const std::vector<Token>& tokens) : m_tokens(tokens) {}

    bool AtEnd() const { return m_pos >= m_tokens.size(); }
    const Token* Peek() const { return AtEnd() ? nullptr : &m_tokens[m_pos]; }
    const Token* Next() { return AtEnd() ? nullptr : &m_tokens[m_pos++]; }

    // node* '}'
    HRESULT ParseBlock(std::vector<Node>& nodes)
    {
        // Called after the opening brace has been consumed. Running out of tokens before the
        // closing brace makes the script bad, so an unclosed block never reaches the registry.
        for (;;) {
            const Token* t = Peek();
            if (!t) return kRegistrarBadScript;
            if (IsPunct(*t, L"}")) {
                ++m_pos;
                return S_OK;
            }
            Node node;
            HRESULT hr = ParseNode(node);
            if (FAILED(hr)) return hr;
            nodes.push_back(std::move(node));
        }
    }

private:
    // Reads one node: an optional NoRemove, ForceRemove or Delete flag, an optional val, the name,
    // an optional = type value and, for keys only, an optional braced block. A named value must
    // have a value and may have neither a block nor a flag.
    HRESULT ParseNode(Node& node)
    {
        // Never null here, because ParseBlock calls this only after Peek found a token that is not
        // the closing brace.
        const Token* t = Next();
        if (SameWord(*t, L"NoRemove"))
            node.kind = Node::Kind::NoRemove;
        else if (SameWord(*t, L"ForceRemove"))
            node.kind = Node::Kind::ForceRemove;
        else if (SameWord(*t, L"Delete"))
            node.kind = Node::Kind::Delete;
        // A flag that is the last token leaves t null, which the check below rejects.
        if (node.kind != Node::Kind::Normal) t = Next();
        if (t && SameWord(*t, L"val")) {
            if (node.kind != Node::Kind::Normal) return kRegistrarBadScript;
            node.isNamedValue = true;
            t = Next();
        }
        if (!t || IsPunct(*t, L"{") || IsPunct(*t, L"}") || IsPunct(*t, L"=")) return kRegistrarBadScript;
        node.name = t->text;
        // Only a named value may have an empty name ('' after val); RegSetValueExW treats an empty
        // name as the key's default value.
        if (!node.isNamedValue && node.name.empty()) return kRegistrarBadScript;

        const Token* p = Peek();
        if (p && IsPunct(*p, L"=")) {
            ++m_pos;
            HRESULT hr = ParseValue(node);
            if (FAILED(hr)) return hr;
        } else if (node.isNamedValue) {
            return kRegistrarBadScript;
        }
        p = Peek();
        if (p && IsPunct(*p, L"{")) {
            if (node.isNamedValue) return kRegistrarBadScript;
            ++m_pos;
            return ParseBlock(node.children);
        }
        return S_OK;
    }

    // Consumes exactly two tokens: the type letter (s or d, unquoted, any case) and the value. Any
    // other type makes the script bad.
    HRESULT ParseValue(Node& node)
    {
        const Token* type = Next();
        const Token* value = Next();
        if (!type || !value) return kRegistrarBadScript;
        node.hasValue = true;
        if (SameWord(*type, L"s")) {
            node.valueType = REG_SZ;
            node.text = value->text;
            return S_OK;
        }
        if (SameWord(*type, L"d")) {
            node.valueType = REG_DWORD;
            const std::wstring& v = value->text;
            if (v.empty()) return kRegistrarBadScript;
            // Hexadecimal needs at least one digit after 0x, so a bare 0x is read as decimal and
            // fails on the x. Example: 0x1F gives 1*16+15 = 31.
            bool hex = v.size() > 2 && v[0] == L'0' && (v[1] == L'x' || v[1] == L'X');
            unsigned long long n = 0;
            for (size_t i = hex ? 2 : 0; i < v.size(); ++i) {
                wchar_t c = v[i];
                unsigned digit;
                if (c >= L'0' && c <= L'9')
                    digit = c - L'0';
                else if (hex && c >= L'a' && c <= L'f')
                    digit = c - L'a' + 10;
                else if (hex && c >= L'A' && c <= L'F')
                    digit = c - L'A' + 10;
                else
                    return kRegistrarBadScript;
                n = n * (hex ? 16 : 10) + digit;
                // The check runs after every digit, so n never exceeds 0xFFFFFFFF before the next
                // multiply and cannot wrap: 4294967295 is accepted and 4294967296 is a bad script.
                if (n > 0xFFFFFFFFull) return kRegistrarBadScript;
            }
            node.number = static_cast<DWORD>(n);
            return S_OK;
        }
        return kRegistrarBadScript;
    }

    const std::vector<Token>& m_tokens;
    size_t m_pos = 0;
};

HRESULT FromWin32(LONG error) { return error == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(error); }

// Removes the key and everything below it. A key that is already missing counts as done, so
// Delete, ForceRemove and unregistering succeed whether or not the key exists.
HRESULT DeleteTree(HKEY parent, const std::wstring& name)
{
    LONG error = RegDeleteTreeW(parent, name.c_str());
    if (error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND) return S_OK;
    return FromWin32(error);
}

// A null name writes the key's default value. REG_SZ data is counted in bytes including its
// terminating null: abc is 4 wide characters, so 8 bytes.
HRESULT WriteValue(HKEY key, const wchar_t* name, const Node& node)
{
    if (node.valueType == REG_DWORD)
        return FromWin32(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&node.number),
                                        sizeof(DWORD)));
    return FromWin32(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(node.text.c_str()),
                                    static_cast<DWORD>((node.text.size() + 1) * sizeof(wchar_t))));
}

// A named value lands in parent itself. Delete only removes the key, ignoring any value or
// children it lists. ForceRemove deletes the key before it is created again, so the key starts
// empty. RegCreateKeyExW opens a key that already exists, so registering twice rewrites the values
// without error. The first failure stops the walk and is returned; earlier writes stay for the
// caller to undo.
HRESULT Register(HKEY parent, const Node& node)
{
    if (node.isNamedValue) return WriteValue(parent, node.name.c_str(), node);
    if (node.kind == Node::Kind::Delete) return DeleteTree(parent, node.name);
    if (node.kind == Node::Kind::ForceRemove) {
        HRESULT hr = DeleteTree(parent, node.name);
        if (FAILED(hr)) return hr;
    }
    CRegKey key;
    HRESULT hr = FromWin32(RegCreateKeyExW(parent, node.name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           KEY_READ | KEY_WRITE, nullptr, &key, nullptr));
    if (FAILED(hr)) return hr;
    if (node.hasValue) {
        hr = WriteValue(key, nullptr, node);
        if (FAILED(hr)) return hr;
    }
    for (const Node& child : node.children) {
        hr = Register(key, child);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// True when any descendant, at any depth, is a NoRemove key; the node's own kind is not checked
// here.
bool HoldsNoRemove(const Node& node)
{
    for (const Node& child : node.children)
        if (child.kind == Node::Kind::NoRemove || HoldsNoRemove(child)) return true;
    return false;
}

// A named value is deleted from parent. A key with no NoRemove on itself or below it goes with its
// whole tree. Otherwise the key is opened and its children are unregistered one by one. A key or
// value that is already missing counts as removed.
HRESULT Unregister(HKEY parent, const Node& node)
{
    if (node.isNamedValue) {
        LONG error = RegDeleteValueW(parent, node.name.c_str());
        return error == ERROR_FILE_NOT_FOUND ? S_OK : FromWin32(error);
    }
    bool keep = node.kind == Node::Kind::NoRemove || HoldsNoRemove(node);
    if (!keep) return DeleteTree(parent, node.name);

    CRegKey key;
    LONG error = RegOpenKeyExW(parent, node.name.c_str(), 0, KEY_READ | KEY_WRITE | DELETE, &key);
    if (error == ERROR_FILE_NOT_FOUND) return S_OK;
    HRESULT hr = FromWin32(error);
    if (FAILED(hr)) return hr;
    for (const Node& child : node.children) {
        hr = Unregister(key, child);
        if (FAILED(hr)) return hr;
    }
    // A NoRemove key itself always stays, even when it is empty once its children are gone.
    if (node.kind == Node::Kind::NoRemove) return S_OK;
    // A key that held a NoRemove key goes only when no sub-key is left in it.
    DWORD subKeys = 0;
    // Only sub-keys are counted, so values left in the key do not keep it. When the count cannot
    // be read, the key stays.
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr) == ERROR_SUCCESS &&
        subKeys == 0)
        return DeleteTree(parent, node.name);
    return S_OK;
}

} // namespace

// The top level is one or more root blocks, each HKCR or HKEY_CLASSES_ROOT followed by a braced
// block. All roots are parsed before the first is applied, so a syntax error anywhere changes
// nothing. An empty or all-white-space script has no tokens and succeeds doing nothing.
HRESULT RunRegistrarScript(const std::wstring& script, bool doRegister,
                           const std::vector<RegistrarReplacement>& replacements)
{
    std::vector<Token> tokens;
    HRESULT hr = Tokenize(script, replacements, tokens);
    if (FAILED(hr)) return hr;

    Parser parser(tokens);
    std::vector<std::vector<Node>> roots;
    while (!parser.AtEnd()) {
        // Not null, because AtEnd was false.
        const Token* root = parser.Next();
        if (!SameWord(*root, L"HKCR") && !SameWord(*root, L"HKEY_CLASSES_ROOT")) return kRegistrarBadScript;
        const Token* open = parser.Next();
        if (!open || !IsPunct(*open, L"{")) return kRegistrarBadScript;
        roots.emplace_back();
        hr = parser.ParseBlock(roots.back());
        if (FAILED(hr)) return hr;
    }

    for (size_t r = 0; r < roots.size(); ++r) {
        for (size_t n = 0; n < roots[r].size(); ++n) {
            hr = doRegister ? Register(HKEY_CLASSES_ROOT, roots[r][n]) : Unregister(HKEY_CLASSES_ROOT, roots[r][n]);
            if (FAILED(hr)) {
                // A registration that fails half way takes back what the script wrote so far (the keys it
                // keeps, NoRemove, stay); the failure is what the caller hears.
                if (doRegister) {
                    // Undoes every node of the earlier roots and nodes 0 to n of this root, the
                    // failing node included since it may be partly written. Example: with roots of
                    // 3 and 2 nodes and a failure at r=1, n=0, all three nodes of root 0 and node
                    // 0 of root 1 are unregistered. Unregister results are ignored, so the
                    // original failure is what gets returned.
                    for (size_t ur = 0; ur <= r; ++ur)
                        for (size_t un = 0; un < (ur == r ? n + 1 : roots[ur].size()); ++un)
                            Unregister(HKEY_CLASSES_ROOT, roots[ur][un]);
                }
                return hr;
            }
        }
    }
    return S_OK;
}

// Loads resource id of type REGISTRY from module and decodes it. Data that begins with the
// little-endian UTF-16 byte-order mark is read as UTF-16 after the mark; anything else is
// converted from the ANSI code page. An empty resource gives an empty script, which succeeds doing
// nothing.
HRESULT RunRegistrarResource(HMODULE module, UINT id, bool doRegister,
                             const std::vector<RegistrarReplacement>& replacements)
{
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), L"REGISTRY");
    if (!found) return HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND);
    HGLOBAL loaded = LoadResource(module, found);
    DWORD size = SizeofResource(module, found);
    const BYTE* bytes = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    if (!bytes) return HRESULT_FROM_WIN32(ERROR_RESOURCE_DATA_NOT_FOUND);

    std::wstring script;
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        // The character count leaves out the mark and any odd trailing byte: 11 bytes give
        // (11-2)/2 = 4 characters.
        script.assign(reinterpret_cast<const wchar_t*>(bytes + 2), (size - 2) / sizeof(wchar_t));
    } else if (size > 0) {
        // This first call only measures the converted length; the second call writes into the
        // string sized to that length.
        int length = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(bytes), static_cast<int>(size),
                                         nullptr, 0);
        if (length <= 0) return kRegistrarBadScript;
        script.resize(length);
        MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(bytes), static_cast<int>(size), script.data(),
                            length);
    }
    // A resource may be padded with zeros after the text.
    size_t end = script.find(L'\0');
    if (end != std::wstring::npos) script.resize(end);
    return RunRegistrarScript(script, doRegister, replacements);
}

} // namespace fw
