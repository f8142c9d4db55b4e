#pragma once
// The stand-in of the host's regular-expression editor: a windowed ActiveX control holding one edit box,
// single- or multi-line. It raises its change event (dispatch id 1: the editor, the text) on every change of
// the text and answers the state a test asks for through the registered message kEditorStateMessage.
//
// Stored state (the template's initialisation data) is a property set, names and values as texts, in this
// byte layout (little-endian):
//   DWORD  count                       the number of properties (at most 64)
//   count times:
//     WCHAR  name[]   ended by one NUL   UTF-16, at most 1024 code units before the NUL
//     WCHAR  value[]  ended by one NUL
// The editor acts on: Multiline, Enabled, ShowEvaluator, ShowNewline ("True" or "False", in any case),
// RegularExpression (the text it starts with) and Size ("width, height" in pixels at 96 dots per inch: the
// size it asks for until its container sizes it). Name, TabIndex, Location and any other property are kept
// as given. A set that is cut short, too large, or holds a value the editor cannot read refuses the start
// (E_FAIL, or E_INVALIDARG for a value) and changes nothing. A fresh start (InitNew) is one line, enabled,
// evaluator and line-break marks shown, no text.
#include <string>
#include <utility>
#include <vector>
#include "Pointing.h"
#include "WindowedControl.h"

namespace wizstandin {

// Sent to the control's window; answers bit 0 enabled, 1 regular expression, 2 multi-line, 3 evaluator shown,
// 4 line-break marks shown.
inline const wchar_t kEditorStateMessage[] = L"StandinRegexpEditor.State";

// Called when the DLL unloads: a window class must not outlive the code of its window procedure.
void UnregisterEditorClass(HINSTANCE module) noexcept;

class CRegexpEditor : public CComObjectRootEx<CComSingleThreadModel>,
                      public CComCoClass<CRegexpEditor, &CLSID_SmartRegexpEditor>,
                      public ScriptRegistered,
                      public ISmartRegexpEditor,
                      public hostcontrol::WindowedControl {
public:
    CRegexpEditor();

    BEGIN_COM_MAP(CRegexpEditor)
        COM_INTERFACE_ENTRY(ISmartRegexpEditor)
        COM_INTERFACE_ENTRY2(IDispatch, ISmartRegexpEditor)
        HOSTCONTROL_MAP_ENTRIES(CRegexpEditor)
    END_COM_MAP()

    HRESULT FinalConstruct();
    void FinalRelease();

    // IDispatch: the editor is reached early-bound only.
    STDMETHOD(GetTypeInfoCount)(UINT* count) override;
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo** info) override;
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

    // ISmartRegexpEditor
    STDMETHOD(GetText)(BSTR* text) override;
    STDMETHOD(SetText)(BSTR text) override;
    STDMETHOD(Reserved9)() override { return E_NOTIMPL; }
    STDMETHOD(SetShowEvaluator)(VARIANT_BOOL show) override;
    STDMETHOD(Reserved11)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved12)() override { return E_NOTIMPL; }
    STDMETHOD(Reserved13)() override { return E_NOTIMPL; }
    STDMETHOD(SetEnabled)(VARIANT_BOOL enabled) override;
    STDMETHOD(Reserved15)() override { return E_NOTIMPL; }
    STDMETHOD(SetRegularExpression)(VARIANT_BOOL regularExpression) override;
    STDMETHOD(Reserved17)() override { return E_NOTIMPL; }
    STDMETHOD(SetMultiline)(int multiline) override;
    STDMETHOD(HandleReturnKey)() override;
    STDMETHOD(BeginRegularExpression)(BSTR text) override;

protected:
    IUnknown* Identity() override { return GetUnknown(); }
    HWND CreateChild(HWND parent) override;
    bool OnControlMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool OnCustomMessage(UINT message, WPARAM, LPARAM, LRESULT& result) override;
    HRESULT OnLoad(const std::vector<BYTE>& state) override;

private:
    HWND CreateEdit(HWND parent, const wchar_t* text);
    std::wstring EditText() const;
    void FireTextChanged();

    HBRUSH m_patternBrush = nullptr;
    bool m_enabled = true;
    bool m_regularExpression = false;
    bool m_multiline = false;
    bool m_showEvaluator = true;
    bool m_showNewline = true;
    bool m_settingText = false;
    std::wstring m_startText;
    std::vector<std::pair<std::wstring, std::wstring>> m_storedProperties;
};

} // namespace wizstandin
