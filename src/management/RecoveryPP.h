#pragma once
// The Recovery settings page (ProgID "Orrin.RecoveryPP"), shown by the host's Test Settings sheet as its
// "Recovery" tab: the scenarios associated with the current test, when recovery runs, Set as Default. Its
// IUnknown is the IPropertyPageStyle part; edition 8 answers IPropertyPage only.
//
// The page also takes part in the sheet-wide unsaved-changes protocol kept in the "GlobalVariables" section
// of the test settings: the first page that initialises hooks the sheet window (RecoveryPPHook.cpp).
#include <map>
#include <string>
#include <vector>

#include "HostContracts.h"
#include "Mendpane.h"
#include "com/ComObject.h"
#include "controls/EditableListCtrl.h"
#include "controls/PellMFCToolTipControl.h"
#include "frame/PellPropPage.h"
#include "frame/PropertyPageImpl.h"
#include "frame/Registration.h"
#include "management/ScenarioListString.h"
#include "subsystems/frame_ids.h"
#include "subsystems/settings_ids.h"
#include "ui/Framework.h"

// Two paths name the same file: equal ignoring case, or once the host's file locator found both (the
// repository display root taken off). A null path never matches.
HRESULT ArePathsEqual(BSTR first, BSTR second, bool& equal);

class CRecoveryPP : public CComObjectRootEx<CComSingleThreadModel>,
                    public CComCoClass<CRecoveryPP, &CLSID_RecoveryPP>,
                    public IPropertyPageImpl<CRecoveryPP>,
                    public CPellPropPage<CRecoveryPP> {
public:
    enum { IDD = IDD_RECOVERY_PP };
    // Timer of the single click that starts the in-place edit of a file cell.
    static constexpr UINT_PTR kEditTimer = 1;
    // Posted to the page when a typed file path was not found (the warning comes after the edit is gone).
    static constexpr UINT kDeferredPathWarning = WM_APP;
    // Image indexes of the rows (and of the page's image list).
    enum { kImageCrash = 0, kImageObjectState = 1, kImagePopup = 2, kImageTestError = 3, kImageNotFound = 4 };

    CRecoveryPP();
    ~CRecoveryPP() override;

    DECLARE_REGISTRY_COUNTED(IDR_RECOVERYPP)

    BEGIN_COM_MAP(CRecoveryPP)
#if MENDPANE_EDITION != 8
        COM_INTERFACE_ENTRY(IPropertyPageStyle)
        COM_INTERFACE_ENTRY(IPropertyPageChildrens)
#endif
        COM_INTERFACE_ENTRY(IPropertyPage)
    END_COM_MAP()

    BEGIN_MSG_MAP(CRecoveryPP)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_TIMER, OnTimer)
        MESSAGE_HANDLER(kDeferredPathWarning, OnDeferredPathWarning)
        COMMAND_HANDLER(IDC_PP_ADD, BN_CLICKED, OnAddClicked)
        COMMAND_HANDLER(IDC_PP_REMOVE, BN_CLICKED, OnRemoveClicked)
        COMMAND_HANDLER(IDC_PP_PROPERTIES, BN_CLICKED, OnPropertiesClicked)
        COMMAND_HANDLER(IDC_PP_MOVE_UP, BN_CLICKED, OnMoveUpClicked)
        COMMAND_HANDLER(IDC_PP_MOVE_DOWN, BN_CLICKED, OnMoveDownClicked)
        COMMAND_HANDLER(IDC_PP_SET_AS_DEFAULT, BN_CLICKED, OnSetAsDefault)
        COMMAND_HANDLER(IDC_PP_ACTIVATION, CBN_SELENDOK, OnActivationChosen)
#if MENDPANE_EDITION != 8
        NOTIFY_HANDLER(IDC_PP_SCENARIO_LIST, LVN_BEGINLABELEDITW, OnBeginLabelEdit)
#endif
        NOTIFY_HANDLER(IDC_PP_SCENARIO_LIST, LVN_ENDLABELEDITW, OnEndLabelEdit)
        NOTIFY_HANDLER(IDC_PP_SCENARIO_LIST, LVN_ITEMCHANGED, OnItemChanged)
        NOTIFY_HANDLER(IDC_PP_SCENARIO_LIST, NM_DBLCLK, OnListDoubleClick)
        NOTIFY_HANDLER(IDC_PP_SCENARIO_LIST, NM_CLICK, OnListClick)
        NOTIFY_HANDLER(IDC_PP_SCENARIO_LIST, LVN_GETINFOTIPW, OnGetInfoTip)
        MESSAGE_HANDLER(WM_STYLECHANGING, OnStyleChanging)
        CHAIN_MSG_MAP(CPellPropPage<CRecoveryPP>)
    END_MSG_MAP()

    // IPropertyPage: the page's own Apply and Help; the rest is the page base's.
    STDMETHOD(Apply)() override;
    STDMETHOD(Help)(LPCOLESTR helpDir) override;

    // The sheet-wide protocol (RecoveryPPHook.cpp).
    HRESULT ClearSheetDirty() override;
    HRESULT SetSheetDirty(BOOL dirty) override;
    void HookSettingsSheet();
    static LRESULT CALLBACK SettingsSheetWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // Records a change (or a successful save): reports it to the page site and, for a change, to the sheet.
    void SetPageDirty(bool dirty);

    // Entry commands (RecoveryPPCommands.cpp).
    HRESULT OnAdd();
    void OnRemove();
    void OnMoveUp();
    void OnMoveDown();
    HRESULT ShowScenarioProperties();
    bool IsDuplicateEntry(BSTR file, BSTR name, int skip);
    void RemoveEntries(BSTR file, BSTR name);
    long GetScenarioImageIndex(BSTR file, BSTR name);
    // What the image lookups of one load share: the run-time recovery object, fetched once, and the path each
    // file is loaded by, converted once per file.
    struct ImageLookup {
        bool fetched = false;
        CComPtr<IReplayRecovery> recovery;
        std::map<std::wstring, CComBSTR> paths;
    };
    long GetScenarioImageIndex(BSTR file, BSTR name, ImageLookup& lookup);

    // Writes the list and "Enabled" to the test (default false) or to the defaults for new tests.
    HRESULT SaveScenarioList(bool asDefault);

    // What the tests look at.
    const std::vector<ScenarioListEntry>& Entries() const { return m_entries; }
    int Anchor() const { return m_anchor; }
    bool IsReadOnly() const { return m_readOnly; }

protected:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDeferredPathWarning(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnStyleChanging(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnAddClicked(WORD, WORD, HWND, BOOL&);
    LRESULT OnRemoveClicked(WORD, WORD, HWND, BOOL&);
    LRESULT OnPropertiesClicked(WORD, WORD, HWND, BOOL&);
    LRESULT OnMoveUpClicked(WORD, WORD, HWND, BOOL&);
    LRESULT OnMoveDownClicked(WORD, WORD, HWND, BOOL&);
    LRESULT OnSetAsDefault(WORD, WORD, HWND, BOOL&);
    LRESULT OnActivationChosen(WORD, WORD, HWND, BOOL&);
    LRESULT OnBeginLabelEdit(int, LPNMHDR, BOOL&);
    LRESULT OnEndLabelEdit(int, LPNMHDR, BOOL&);
    LRESULT OnItemChanged(int, LPNMHDR, BOOL&);
    LRESULT OnListDoubleClick(int, LPNMHDR, BOOL&);
    LRESULT OnListClick(int, LPNMHDR, BOOL&);
    LRESULT OnGetInfoTip(int, LPNMHDR, BOOL&);

private:
    // A rejected file-path edit waiting for its warning (posted to the page, shown after the edit ended).
    struct PendingPathWarning {
        UINT_PTR id = 0; // the WM_APP wParam that asks for this record
        int item = -1;
        int subItem = -1;
        CString text;
    };

    void FindRack();
    void FindPageHostObject();
    bool IsPageReadOnly();
    bool IsSheetReadOnly();
    // The read-only state of the sheet-wide protocol: the sheet's own, in edition 8 the page host's answer.
    bool IsProtocolReadOnly();
    // The host service the rack holds under key, as interface I; null without it.
    template <class I>
    CComPtr<I> RackObject(const wchar_t* key) const
    {
        CComPtr<I> typed;
        if (!m_spRack) return typed;
        CComPtr<IUnknown> object;
        GUID iid = __uuidof(I);
        if (FAILED(m_spRack->GetObject(CComBSTR(key), &iid, &object)) || !object) return typed;
        object->QueryInterface(__uuidof(I), reinterpret_cast<void**>(&typed));
        return typed;
    }
    // The test-settings object the sheet-wide protocol keeps its values in.
    CComPtr<ITestOptions> SheetOptions() const;
    HWND SheetWindow() const;

    // Starts an activation: a page with changes not yet applied keeps them (entries, the unread rest of the
    // list, anchor, activation choice); any other page forgets everything of the activation before.
    void StartActivation();
    // The activation choice: the combo's index and item data while the page has its window, else the choice
    // it showed last. Index CB_ERR: nothing chosen.
    void ReadActivationChoice(int& index, long& activation) const;
    void SetupButtons();
    bool LoadEntries();
    void InitListControl();
    void InitActivationCombo();
    void UpdateSetAsDefaultButton();
    void RefillList();
    void UpdateButtons();
    void InsertRow(int index, const ScenarioListEntry& entry);
    void SizeColumns();
    void SelectRow(int row);
    int SelectedRow() const;
    void ShowDescription(int row);
    bool ReadListString(const wchar_t* key, CComBSTR& text);
    // Makes the row's check box show its entry again (no entry change).
    void RestoreCheck(int row);

    CComPtr<IActiveFlow> m_spActiveFlow;
    CComPtr<ITestOptions> m_spSettingsItem;
    CEdit m_description;
    CStatic m_frame;
    CComboBox m_activation;
    CEditableListCtrl m_list;
    CPellMFCToolTipControl<CButton> m_buttons[5];
    CImageList m_images;
    std::vector<ScenarioListEntry> m_entries;
    // What could not be read of the test's list: written back after the entries, unchanged.
    std::wstring m_unread;
    // Whether the test's list was read at set-up: a list that could not be read is never written over.
    bool m_listRead = false;
    bool m_initialised = false;
    // The set-up went past the template: the rack and its "ActiveFlow" object were there.
    bool m_built = false;
    bool m_readOnly = false;
    // Rows are being rebuilt: check-box changes are the page's own, not the user's.
    bool m_filling = false;
    UINT_PTR m_timer = 0;
    int m_armedRow = -1;
    int m_armedColumn = -1;
    int m_anchor = -1;
    // What the page showed when its window went, for the next Apply and for an activation that resumes
    // unapplied changes: the activation choice, the selected row, whether Set as Default was offered.
    int m_chosenIndex = CB_ERR;
    long m_chosenActivation = kActivationOnError;
    int m_shownRow = -1;
    bool m_setAsDefaultOffered = true;
    // This activation resumed unapplied changes instead of reading the stored list.
    bool m_resumed = false;
    std::vector<PendingPathWarning> m_pendingWarnings;
};
