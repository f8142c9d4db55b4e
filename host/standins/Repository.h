#pragma once
// The scenario file ("Orrin.RecoveryRepository") and the host's run-time recovery ("Replay Recovery" of the
// rack). A scenario file is an OLE compound file: the stream "Contents" lists the scenario names in order,
// the stream "Scenario<n>" holds the n-th scenario's record. A file opened for writing stays open, denying
// other writers, until the object opens another file or goes; one opened read-only is read and let go.
#include "Common.h"
#include <utility>

namespace standin {

struct ScenarioEntry {
    std::wstring name;
    CComPtr<IRecoveryScenario> scenario;
};

// Reads a whole scenario file into new scenario objects; STG_E_* codes as the storage gives them, a
// damaged or foreign file STG_E_DOCFILECORRUPT or STG_E_INVALIDHEADER. With keep, the file stays open for
// writing in *held.
HRESULT ReadScenarioFile(const std::wstring& localPath, bool readOnly, std::vector<ScenarioEntry>& entries,
                         IStorage** held);
// Writes every entry into storage (replacing what it held) and commits.
HRESULT WriteScenarioFile(IStorage* storage, const std::vector<ScenarioEntry>& entries);

class CRecoveryRepository : public CComObjectRootEx<CComSingleThreadModel>,
                            public CComCoClass<CRecoveryRepository, &CLSID_StandinRecoveryRepository>,
                            public StandinClass,
                            public IRecoveryRepository,
                            public RackHolder {
public:
    CRecoveryRepository() : RackHolder(L"RecoveryRepository.SetRack", L"RecoveryRepository.GetRack") {}
    BEGIN_COM_MAP(CRecoveryRepository)
        COM_INTERFACE_ENTRY(IRecoveryRepository)
        COM_INTERFACE_ENTRY(IObjectRackClient)
        COM_INTERFACE_ENTRY2(IObjectRackProvider, IObjectRackClient)
    END_COM_MAP()

    STDMETHOD(GetFilePath)(BSTR* path) override;
    STDMETHOD(GetScenarioNames)(SAFEARRAY** names) override;
    STDMETHOD(GetScenario)(BSTR name, IRecoveryScenario** scenario) override;
    STDMETHOD(Open)(BSTR path, long readOnly) override;
    STDMETHOD(Save)(BSTR path, long saveAs) override;
    STDMETHOD(ScenarioExists)(BSTR name, long* exists) override;
    STDMETHOD(AddScenario)(IRecoveryScenario* scenario, BSTR name, long replace) override;
    STDMETHOD(RemoveScenario)(BSTR name) override;
    STDMETHOD(OpenVersion)(BSTR path, BSTR version, long reopen, long readOnly) override;

private:
    HRESULT OpenFile(const wchar_t* path, const wchar_t* version, bool readOnly);
    ScenarioEntry* Find(const wchar_t* name);

    std::wstring path_; // as the caller named it; empty while untitled
    bool readOnly_ = false;
    CComPtr<IStorage> held_;
    std::vector<ScenarioEntry> entries_;
};

class CReplayRecovery : public CComObjectRootEx<CComSingleThreadModel>,
                        public CComCoClass<CReplayRecovery, &CLSID_StandinReplayRecovery>,
                        public StandinClass,
                        public IReplayRecovery {
public:
    BEGIN_COM_MAP(CReplayRecovery)
        COM_INTERFACE_ENTRY(IReplayRecovery)
    END_COM_MAP()

    STANDIN_RESERVED("ReplayRecovery", 3)
    STDMETHOD(LoadScenario)(BSTR file, BSTR name, IRecoveryScenario** scenario) override;
};

} // namespace standin
