#pragma once
// "Recovery Operation - Function Call": the tester picks a function library, then selects one of its
// functions whose parameters fit the scenario's trigger or defines a new function. Next creates a
// function-call action and appends it to the sheet's operations; a new function's text waits in the sheet
// until Finish writes it into its library. Libraries are opened through the host's lock service, once per
// wizard run, and stay registered in the sheet until it closes; edition 8 has no lock service and reads each
// library file itself, keeping nothing open.
#include <map>
#include <set>
#include <string>

#include "HostContracts.h"
#include "WizardHostContracts.h"
#include "com/ComPtr.h"
#include "controls/PellMRUComboBox.h"
#include "ui/CString.h"
#include "ui/Controls.h"
#include "wizard/WizardPPBase.h"

class OperationFuncPP : public WizardPPBase {
public:
    OperationFuncPP();
    ~OperationFuncPP() override;

    BOOL PreTranslateMessage(MSG* msg) override;

    // The version status a library counts with when version control does not apply to it (or cannot tell).
    static constexpr long kStatusNotApplicable = 3;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;

    void OnBrowseLibrary();
    void OnLibraryKillFocus();
    void OnFunctionSelected();
    LRESULT OnLibraryChosen();
    void OnFunctionTextChanged();
    void OnFunctionNameChanged();
    void OnDefineNewFunction();
    void OnSelectFunction();
    void OnHelp();
    void OnDestroy();

    enum class LoadResult { Loaded, Failed, Declined };

    void EnableFunctionControls(bool loaded);
    void SetSelectMode(bool select);
    void ResetNewFunction();
    void UpdateDefineCompleteness();
    void RewriteFunctionHeader();
    void CommitLibraryText(const wchar_t* text = nullptr);
    LoadResult LoadLibrary(const wchar_t* path);
#if MENDPANE_EDITION == 8
    // Locates the library and reads its file; the located full path, or false after telling the tester.
    bool ReadLibraryFile(const wchar_t* path, std::wstring& fullPath, std::wstring& text);
    // Tells the tester that the file is no library this page can use (message 96, in the page's own box).
    void TellNotALibrary();
#else
    HRESULT OpenLibraryForEditing(const wchar_t* fullPath, const wchar_t* shownPath, IFunctionLibraryDocument** library);
    long GetLibraryVersionStatus(const wchar_t* path);
    static bool IsVersionControlUsable(IVersionControl* control, const wchar_t* path);
    bool ListLibraryFunctions(IFunctionLibraryDocument* library);
#endif
    // Lists the functions of a library's text that fit the trigger, then the pending ones of this library.
    bool ListLibraryText(const wchar_t* text);
    void CollectFunctions(IScriptParseNode* node, long count);
    // Takes one function node into the list when its parameters fit.
    void CollectFunction(IScriptParseNode* node, long count);
    bool ValidateNewFunctionName(const CString& name);
    // Why a new function's text cannot go into its library (a message string, or 0): the library must still
    // be read by the parser once the text is added, so the text must parse and define the one function.
    UINT CheckNewFunctionText(const CString& text, const CString& name) const;
    // The library path a function-call action is given for the library box's text.
    CString ActionLibraryPath(const CString& shown) const;
    // Sets an edit's text without the change handlers taking it for the tester's typing.
    void SetEditText(CEdit& edit, const wchar_t* text);

    CStatic m_prototypeLabel;
    CStatic m_nameLabel;
    PellMRUComboBox m_libraryBox;
    CEdit m_textEdit;
    CEdit m_nameEdit;
    CComboBox m_functionList;
    CButton m_defineRadio;
    CButton m_selectRadio;
    CString m_pendingText;
    BYTE m_choosing = 0;
    CString m_pendingName;
    CString m_currentLibrary;
    CComPtr<IVBScriptParser> m_parser;
    std::map<CString, CComPtr<IScriptParseNode>> m_libraryFunctions;
    long m_prototypeKind = 0;
    CString m_prototype;
    BYTE m_blocked = 0;

    // The parameter count a listed function must have for the trigger.
    long m_parameterCount = -1;
    // The located full path of the loaded library: the key of its open document and its pending functions.
    std::wstring m_currentFullPath;
    // Every function name the loaded library declares, whatever its parameters (letter case ignored).
    struct NoCaseLess {
        bool operator()(const CString& a, const CString& b) const { return a.CompareNoCase(b) < 0; }
    };
    std::set<CString, NoCaseLess> m_declaredNames;
    // The loaded library's text: a new function may take no name of a Function or Sub declared in it.
    std::wstring m_libraryText;
    bool m_settingText = false;
    bool m_closing = false;

    DECLARE_MESSAGE_MAP()
};
