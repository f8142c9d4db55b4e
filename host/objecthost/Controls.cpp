#include "Controls.h"

#include <commctrl.h>

#include <deque>
#include <map>
#include <mutex>

#include "ArrayShape.h"
#include "StandinScript.h"

namespace objstandin {

// {3E5F7A9B-2C4D-4E6F-8091-A2B3C4D5E6F7}
const CLSID CLSID_StandinObjectSelection = {0x3e5f7a9b, 0x2c4d, 0x4e6f, {0x80, 0x91, 0xa2, 0xb3, 0xc4, 0xd5, 0xe6, 0xf7}};

namespace {

// Child window id that both controls give their list window; their message handlers accept only
// notifications carrying this id.
constexpr int kChildId = 100;

// Method names InjectFailure accepts; any other name is refused with E_INVALIDARG before the
// shared state is touched.
const wchar_t* const kMethods[] = {L"Tree.SetRack",         L"Tree.SetHierarchy",  L"Tree.GetSelectedObject",
                                   L"Grid.Load",            L"Grid.GetCellText",   L"Grid.GetRowCount",
                                   L"Grid.GetCurrentCell",  L"Grid.SetCellText",   L"Selection.SelectObject",
                                   L"Tree.Create",          L"Grid.Create"};

// One injected failure: the HRESULT to return and how many calls still get it. A positive count
// runs down to zero; a negative count is never decremented, so the failure repeats until it is
// replaced or cleared.
struct Injected {
    HRESULT failure = S_OK;
    long count = 0;
};

// What the last SelectObject call received; ran stays false until one call gets past its injected
// failure and argument checks.
struct Selection {
    bool ran = false;
    std::wstring title, help, objects;
    long withRack = 0;
    LONG_PTR parent = 0;
};

// Everything the script object and the controls share; every access takes lock first.
struct State {
    std::mutex lock;
    // Answers for SelectObject, consumed first in, first out.
    std::deque<short> choices;
    // Keyed by the method name exactly as listed in kMethods.
    std::map<std::wstring, Injected> failures;
    Selection last;
    bool gridFires = false;
    // Lines added by NoteArrays, returned in order by GetArrayLog.
    std::vector<std::wstring> arrays;
};

// Function-local static: built on first use and then shared by every control and script object of
// the module.
State& Shared()
{
    static State state;
    return state;
}

// Copies text into the request's fixed buffer, truncating so a terminator always fits; with a
// 256-character buffer, at most 255 characters are kept.
void PutText(objectprobe::Request& request, const std::wstring& text)
{
    constexpr size_t capacity = sizeof(request.text) / sizeof(request.text[0]);
    size_t length = text.size() < capacity - 1 ? text.size() : capacity - 1;
    text.copy(request.text, length);
    request.text[length] = L'\0';
}

// Rows of a hierarchy or table argument: a table [column, row] (column 0 taken) or a vector.
HRESULT ReadColumnZero(SAFEARRAY* array, std::vector<CComVariant>& out)
{
    // A null array, an element type other than VARIANT, or a rank other than 1 or 2 is refused.
    if (!array) return E_INVALIDARG;
    VARTYPE type = VT_EMPTY;
    if (FAILED(::SafeArrayGetVartype(array, &type)) || type != VT_VARIANT) return E_INVALIDARG;
    UINT dims = ::SafeArrayGetDim(array);
    if (dims != 1 && dims != 2) return E_INVALIDARG;
    // Rows run along the last dimension; for a table only the lowest column index is read. A
    // dimension whose upper bound is below its lower bound yields no rows and S_OK.
    LONG lower = 0, upper = -1;
    if (FAILED(::SafeArrayGetLBound(array, dims, &lower)) || FAILED(::SafeArrayGetUBound(array, dims, &upper)))
        return E_INVALIDARG;
    LONG columnLower = 0;
    if (dims == 2 && FAILED(::SafeArrayGetLBound(array, 1, &columnLower))) return E_INVALIDARG;
    for (LONG row = lower; row <= upper; ++row) {
        LONG index[2] = {columnLower, row};
        CComVariant cell;
        // The index pair puts the column first and the row second; a vector is indexed by the row
        // alone.
        HRESULT hr = dims == 2 ? ::SafeArrayGetElement(array, index, &cell) : ::SafeArrayGetElement(array, &row, &cell);
        if (FAILED(hr)) return hr;
        out.push_back(cell);
    }
    return S_OK;
}

// A table argument as rows of cells: [column, row], both dimensions.
HRESULT ReadTable(const VARIANT& value, std::vector<std::vector<CComVariant>>& rows, long& columns)
{
    // Outputs are reset first, so an empty or null argument comes back as zero rows and zero
    // columns with S_OK.
    rows.clear();
    columns = 0;
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) return S_OK;
    // Only a VARIANT array of rank 2 is accepted; an array of any other type is a type mismatch.
    if (value.vt != (VT_ARRAY | VT_VARIANT) || !value.parray) return DISP_E_TYPEMISMATCH;
    SAFEARRAY* array = value.parray;
    if (::SafeArrayGetDim(array) != 2) return E_INVALIDARG;
    LONG cLower = 0, cUpper = -1, rLower = 0, rUpper = -1;
    if (FAILED(::SafeArrayGetLBound(array, 1, &cLower)) || FAILED(::SafeArrayGetUBound(array, 1, &cUpper)) ||
        FAILED(::SafeArrayGetLBound(array, 2, &rLower)) || FAILED(::SafeArrayGetUBound(array, 2, &rUpper)))
        return E_INVALIDARG;
    // Column count from the first dimension's bounds; bounds 1 to 2 give 2 columns.
    columns = cUpper - cLower + 1;
    for (LONG row = rLower; row <= rUpper; ++row) {
        std::vector<CComVariant> cells;
        for (LONG column = cLower; column <= cUpper; ++column) {
            LONG index[2] = {column, row};
            CComVariant cell;
            HRESULT hr = ::SafeArrayGetElement(array, index, &cell);
            if (FAILED(hr)) return hr;
            cells.push_back(cell);
        }
        rows.push_back(std::move(cells));
    }
    return S_OK;
}

// The first cell of a grid's rows that holds an array (an image cell), written as ArrayShape.h writes a
// VARIANT; "none" when no cell does.
std::wstring FirstImageCell(const VARIANT& rows)
{
    // Anything that is not a rank-2 VARIANT array holds no image cell.
    if (rows.vt != (VT_ARRAY | VT_VARIANT) || !rows.parray || ::SafeArrayGetDim(rows.parray) != 2) return L"none";
    SAFEARRAY* array = rows.parray;
    LONG cLower = 0, cUpper = -1, rLower = 0, rUpper = -1;
    ::SafeArrayGetLBound(array, 1, &cLower);
    ::SafeArrayGetUBound(array, 1, &cUpper);
    ::SafeArrayGetLBound(array, 2, &rLower);
    ::SafeArrayGetUBound(array, 2, &rUpper);
    // Scans row by row, then column by column, so the first match is the first array cell of the
    // earliest row.
    for (LONG row = rLower; row <= rUpper; ++row)
        for (LONG column = cLower; column <= cUpper; ++column) {
            LONG index[2] = {column, row};
            CComVariant cell;
            if (SUCCEEDED(::SafeArrayGetElement(array, index, &cell)) && (cell.vt & VT_ARRAY))
                return standin::DescribeArrayVariant(cell);
        }
    return L"none";
}

// The bitmap id of an image cell (an array of two: id, text), or -1.
long ImageId(const VARIANT& cell)
{
    // Only array cells carry an id; the array is read like a vector or table, so its first element
    // is the id. An array holding 7 and a caption gives 7.
    if (!(cell.vt & VT_ARRAY) || !cell.parray) return -1;
    std::vector<CComVariant> parts;
    if (FAILED(ReadColumnZero(cell.parray, parts)) || parts.empty()) return -1;
    CComVariant id;
    // Any first element that converts to a 32-bit integer counts, such as the string "12"; one
    // that does not gives -1.
    if (FAILED(id.ChangeType(VT_I4, &parts[0]))) return -1;
    return id.lVal;
}

// Renders a cell as text: an image cell as its id, a string as its full stored length, and
// anything else through a VARIANT conversion. A failed conversion gives an empty string.
std::wstring TextOf(const VARIANT& cell)
{
    if (cell.vt & VT_ARRAY) return std::to_wstring(ImageId(cell));
    if (cell.vt == VT_BSTR) return cell.bstrVal ? std::wstring(cell.bstrVal, ::SysStringLen(cell.bstrVal)) : L"";
    CComVariant text;
    if (FAILED(text.ChangeType(VT_BSTR, &cell)) || !text.bstrVal) return L"";
    return text.bstrVal;
}

// Converts the argument at a position counted from the first argument to the given type.
// DISPPARAMS lists arguments last first, so with three arguments position 0 is rgvarg[2].
HRESULT ArgumentAs(DISPPARAMS* params, UINT position, VARTYPE type, CComVariant& out)
{
    // Arguments come last first.
    if (!params || position >= params->cArgs) return DISP_E_BADPARAMCOUNT;
    // An out-of-range position has already returned DISP_E_BADPARAMCOUNT, so this index stays
    // inside rgvarg.
    const VARIANT& given = params->rgvarg[params->cArgs - 1 - position];
    return out.ChangeType(type, &given);
}

// Builds a VT_I2 value for event arguments; a value outside the short range is truncated.
CComVariant ShortVariant(int value)
{
    CComVariant result;
    result.vt = VT_I2;
    result.iVal = static_cast<SHORT>(value);
    return result;
}

// Returns the argument at a position only when it is passed by reference with exactly the wanted
// type and a non-null pointer; otherwise it returns nullptr, which callers report as
// DISP_E_TYPEMISMATCH.
VARIANT* OutArgument(DISPPARAMS* params, UINT position, VARTYPE type)
{
    if (!params || position >= params->cArgs) return nullptr;
    VARIANT& given = params->rgvarg[params->cArgs - 1 - position];
    if (given.vt != (VT_BYREF | type) || !given.byref) return nullptr;
    return &given;
}

} // namespace

// Returns S_OK when no failure is queued for the method. Otherwise it returns the stored HRESULT
// and uses up one call of the count; the entry is erased when the count reaches zero. With a count
// of 2, the next two calls fail and the third succeeds.
HRESULT TakeFailure(const wchar_t* method) noexcept
{
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.failures.find(method);
    if (it == s.failures.end() || it->second.count == 0) return S_OK;
    HRESULT failure = it->second.failure;
    if (it->second.count > 0 && --it->second.count == 0) s.failures.erase(it);
    return failure;
}

// Read under the lock because the script object can change the flag between grid calls.
bool GridFiresOnProgrammaticChanges() noexcept
{
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.gridFires;
}

// noexcept caller contract: an allocation failure in push_back is swallowed, and that line is
// simply not logged.
void NoteArrays(const std::wstring& line) noexcept
{
    try {
        State& s = Shared();
        std::lock_guard<std::mutex> guard(s.lock);
        s.arrays.push_back(line);
    } catch (...) {
    }
}

// Names a test object as "class:name", built from its two properties; a property that cannot be
// read leaves its part empty, for example ":P1". An object without IStandinTestObject gives "?".
std::wstring DescribeObject(IUnknown* object)
{
    CComQIPtr<IStandinTestObject> test(object);
    if (!test) return L"?";
    std::wstring parts[2];
    const wchar_t* names[2] = {L"class", L"name"};
    for (int i = 0; i < 2; ++i) {
        CComVariant value;
        long descriptionFlags = 0, valueFlags = 0;
        if (SUCCEEDED(test->GetProperty(CComBSTR(names[i]), &value, &descriptionFlags, &valueFlags)))
            parts[i] = TextOf(value);
    }
    return parts[0] + L":" + parts[1];
}

// ---- the private control ------------------------------------------------------------------------------

STDMETHODIMP CObjectControlsScript::Reset()
{
    // Clears only the shared state (answers, failures, the last selection, the event flag and the
    // log); data held by each control is untouched.
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    s.choices.clear();
    s.failures.clear();
    s.last = Selection{};
    s.gridFires = false;
    s.arrays.clear();
    return S_OK;
}

// Appends one answer for a later SelectObject call; ComGuard turns an allocation failure in
// push_back into an HRESULT.
STDMETHODIMP CObjectControlsScript::QueueChoice(short row)
{
    return fw::ComGuard([&] {
        State& s = Shared();
        std::lock_guard<std::mutex> guard(s.lock);
        s.choices.push_back(row);
        return S_OK;
    });
}

// Outputs are zeroed before anything else, so S_FALSE, meaning no selection has run since the last
// Reset, leaves them null and zero. On S_OK the caller owns the three strings.
STDMETHODIMP CObjectControlsScript::GetLastSelection(BSTR* title, BSTR* helpTopic, BSTR* objects, long* withRack,
                                                     LONG_PTR* parent)
{
    if (!title || !helpTopic || !objects || !withRack || !parent) return E_POINTER;
    *title = *helpTopic = *objects = nullptr;
    *withRack = 0;
    *parent = 0;
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.last.ran) return S_FALSE;
    *title = ::SysAllocString(s.last.title.c_str());
    *helpTopic = ::SysAllocString(s.last.help.c_str());
    *objects = ::SysAllocString(s.last.objects.c_str());
    *withRack = s.last.withRack;
    *parent = s.last.parent;
    return S_OK;
}

// A count of zero clears the method's entry; any other count replaces whatever was queued for it.
STDMETHODIMP CObjectControlsScript::InjectFailure(BSTR method, HRESULT failure, long count)
{
    if (!method) return E_INVALIDARG;
    bool known = false;
    for (const wchar_t* name : kMethods) known = known || wcscmp(name, method) == 0;
    if (!known) return E_INVALIDARG;
    return fw::ComGuard([&] {
        State& s = Shared();
        std::lock_guard<std::mutex> guard(s.lock);
        if (count == 0)
            s.failures.erase(method);
        else
            s.failures[method] = Injected{failure, count};
        return S_OK;
    });
}

// Builds a zero-based BSTR vector, one element per logged line, in log order.
STDMETHODIMP CObjectControlsScript::GetArrayLog(SAFEARRAY** lines)
{
    if (!lines) return E_POINTER;
    *lines = nullptr;
    return fw::ComGuard([&] {
        State& s = Shared();
        std::lock_guard<std::mutex> guard(s.lock);
        SAFEARRAY* array = ::SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(s.arrays.size()));
        if (!array) return E_OUTOFMEMORY;
        for (LONG i = 0; i < static_cast<LONG>(s.arrays.size()); ++i) {
            // SafeArrayPutElement stores its own copy of the string, so the temporary CComBSTR can
            // be freed when this statement ends.
            HRESULT hr = ::SafeArrayPutElement(array, &i, CComBSTR(s.arrays[static_cast<size_t>(i)].c_str()).m_str);
            // A partly filled array is destroyed, so the caller gets either the whole log or
            // nothing.
            if (FAILED(hr)) {
                ::SafeArrayDestroy(array);
                return hr;
            }
        }
        *lines = array;
        return S_OK;
    });
}

// Any nonzero value turns programmatic grid events on.
STDMETHODIMP CObjectControlsScript::SetGridEventsOnProgrammaticChanges(long fire)
{
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    s.gridFires = fire != 0;
    return S_OK;
}

// ---- object selection -----------------------------------------------------------------------------------

STDMETHODIMP CObjectSelection::SetParentWindow(LONG_PTR window)
{
    // Stored per object and copied into the shared record by the next SelectObject call.
    parent_ = window;
    return S_OK;
}

// Records the call in the shared state and answers with the next queued row; the dialog itself is
// never shown.
STDMETHODIMP CObjectSelection::SelectObject(SAFEARRAY* objects, BSTR title, BSTR helpTopic, IUnknown* rack,
                                            VARIANT* detail, short* chosen)
{
    // chosen and detail are reset before the log and the failure check, so even a failing call
    // leaves them in a known state.
    if (!chosen) return E_POINTER;
    *chosen = 0;
    if (detail) ::VariantInit(detail);
    // Logged before the injected failure is consumed, so failed calls still appear in the array
    // log.
    NoteArrays(L"Selection.SelectObject(" + standin::DescribeArray(objects) + L")");
    HRESULT failure = TakeFailure(L"Selection.SelectObject");
    if (FAILED(failure)) return failure;
    return fw::ComGuard([&] {
        // Objects are read like a hierarchy; an entry that is not an object is shown as "?". Two
        // test objects give, for example, "Pump:P1|Valve:V2".
        std::vector<CComVariant> rows;
        HRESULT hr = ReadColumnZero(objects, rows);
        if (FAILED(hr)) return hr;
        std::wstring shown;
        for (const CComVariant& row : rows) {
            if (!shown.empty()) shown += L"|";
            shown += (row.vt == VT_DISPATCH || row.vt == VT_UNKNOWN) ? DescribeObject(row.punkVal) : L"?";
        }
        State& s = Shared();
        std::lock_guard<std::mutex> guard(s.lock);
        s.last.ran = true;
        s.last.title = title ? title : L"";
        s.last.help = helpTopic ? helpTopic : L"";
        s.last.objects = shown;
        s.last.withRack = rack ? 1 : 0;
        // The window handle comes from SetParentWindow; without that call it is 0.
        s.last.parent = parent_;
        // Without a queued answer the tester closed the dialog without choosing.
        if (!s.choices.empty()) {
            *chosen = s.choices.front();
            s.choices.pop_front();
        }
        return S_OK;
    });
}

// ---- the tree ---------------------------------------------------------------------------------------------

void CHierarchyTree::FinalRelease()
{
    // The control window is released first, while levels_ and rack_ are still valid.
    ReleaseControl();
    levels_.clear();
    rack_.Release();
}

STDMETHODIMP CHierarchyTree::SetRack(IObjectRack* rack)
{
    // An injected failure leaves the previous rack in place.
    HRESULT failure = TakeFailure(L"Tree.SetRack");
    if (FAILED(failure)) return failure;
    rack_ = rack;
    return S_OK;
}

STDMETHODIMP CHierarchyTree::GetRack(IObjectRack** rack)
{
    if (!rack) return E_POINTER;
    return rack_.CopyTo(rack);
}

STDMETHODIMP CHierarchyTree::GetSelectedObject(IUnknown** selected, long* level)
{
    if (!selected || !level) return E_POINTER;
    *selected = nullptr;
    *level = -1;
    HRESULT failure = TakeFailure(L"Tree.GetSelectedObject");
    if (FAILED(failure)) return failure;
    // S_FALSE when nothing is selected; level stays -1 and selected stays null.
    if (selected_ < 0 || selected_ >= static_cast<int>(levels_.size())) return S_FALSE;
    *level = selected_;
    return levels_[selected_].CopyTo(selected);
}

STDMETHODIMP CHierarchyTree::SetHierarchy(SAFEARRAY* hierarchy)
{
    // Logged before the injected failure and before the rack check, so refused calls are logged
    // too.
    NoteArrays(L"Tree.SetHierarchy(" + standin::DescribeArray(hierarchy) + L")");
    HRESULT failure = TakeFailure(L"Tree.SetHierarchy");
    if (FAILED(failure)) return failure;
    // The tree works through the rack its user hands it first.
    if (!rack_) return E_UNEXPECTED;
    return fw::ComGuard([&] {
        // A non-object or null entry refuses the whole hierarchy; the new lists are swapped in
        // only after every row has passed, so a refused call leaves the shown tree as it was.
        std::vector<CComVariant> rows;
        HRESULT hr = ReadColumnZero(hierarchy, rows);
        if (FAILED(hr)) return hr;
        std::vector<CComPtr<IUnknown>> levels;
        std::vector<std::wstring> texts;
        for (const CComVariant& row : rows) {
            if ((row.vt != VT_DISPATCH && row.vt != VT_UNKNOWN) || !row.punkVal) return E_INVALIDARG;
            levels.push_back(CComPtr<IUnknown>(row.punkVal));
            texts.push_back(DescribeObject(row.punkVal));
        }
        levels_.swap(levels);
        texts_.swap(texts);
        Fill();
        // The innermost object is the one the hierarchy is about: it comes selected.
        Select(static_cast<int>(levels_.size()) - 1, true);
        return S_OK;
    });
}

// The list box fills the parent's client area and is filled at once with any hierarchy set before
// the window existed.
HWND CHierarchyTree::CreateChild(HWND parent)
{
    RECT client{};
    ::GetClientRect(parent, &client);
    HWND list = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                                  0, 0, client.right, client.bottom, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kChildId)), ThisModule(), nullptr);
    child_ = list;
    Fill();
    return list;
}

// Rebuilds the list from texts_ and reapplies the selection; with no window yet it does nothing,
// and CreateChild fills it later.
void CHierarchyTree::Fill()
{
    if (!child_) return;
    // filling_ makes OnControlMessage ignore the selection changes these list box messages cause,
    // so a rebuild fires no event.
    filling_ = true;
    ::SendMessageW(child_, LB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < texts_.size(); ++i) {
        // Each level is indented two spaces deeper than its parent: level 0 gets none and level 2
        // gets four.
        std::wstring line(i * 2, L' ');
        line += texts_[i];
        ::SendMessageW(child_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    ::SendMessageW(child_, LB_SETCURSEL, static_cast<WPARAM>(selected_), 0);
    filling_ = false;
}

// An out-of-range level becomes -1, no selection, which LB_SETCURSEL receives as the value that
// clears the list box's selection.
void CHierarchyTree::Select(int level, bool fire)
{
    selected_ = level < 0 || level >= static_cast<int>(levels_.size()) ? -1 : level;
    if (child_) {
        filling_ = true;
        ::SendMessageW(child_, LB_SETCURSEL, static_cast<WPARAM>(selected_), 0);
        filling_ = false;
    }
    if (fire) Fire(1, {});
}

bool CHierarchyTree::OnControlMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result)
{
    // Only user changes count: the flag check drops changes this code makes in Fill and Select.
    if (message == WM_COMMAND && LOWORD(wParam) == kChildId && HIWORD(wParam) == LBN_SELCHANGE && !filling_) {
        // LB_GETCURSEL gives -1 when nothing is selected, and Select turns that into no selection.
        int index = static_cast<int>(::SendMessageW(child_, LB_GETCURSEL, 0, 0));
        Select(index, true);
        result = 0;
        return true;
    }
    return false;
}

bool CHierarchyTree::OnProbe(objectprobe::Request& request)
{
    // Returning false tells the caller this probe is not handled or its row is out of range; row
    // indices here are zero-based.
    switch (request.operation) {
    case objectprobe::kTreeCount:
        request.value = static_cast<long long>(levels_.size());
        return true;
    case objectprobe::kTreeText:
        if (request.row < 0 || request.row >= static_cast<int>(texts_.size())) return false;
        PutText(request, texts_[request.row]);
        return true;
    case objectprobe::kTreeSelected:
        request.value = selected_;
        return true;
    case objectprobe::kTreeSelect:
        if (request.row < 0 || request.row >= static_cast<int>(levels_.size())) return false;
        // A probe selection fires the same event as a user click.
        Select(request.row, true);
        return true;
    case objectprobe::kTreeHasRack:
        request.value = rack_ ? 1 : 0;
        return true;
    default:
        return false;
    }
}

// ---- the grid ---------------------------------------------------------------------------------------------

STDMETHODIMP CPropertyGrid::GetTypeInfoCount(UINT* count)
{
    // No type information is offered, so callers must call Invoke with the fixed dispids handled
    // there.
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

STDMETHODIMP CPropertyGrid::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
}

STDMETHODIMP CPropertyGrid::Invoke(DISPID dispid, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO*, UINT* argError)
{
    if (argError) *argError = 0;
    if (result) ::VariantInit(result);
    // Only method calls are served; property gets and puts report a missing member.
    if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    return fw::ComGuard([&]() -> HRESULT {
        switch (dispid) {
        // Load(module, columns, rows): arguments arrive last first, so rgvarg[2] is the module,
        // rgvarg[1] the column definitions and rgvarg[0] the rows.
        case 2: {
            if (!params || params->cArgs != 3) return DISP_E_BADPARAMCOUNT;
            NoteArrays(L"Grid.Load(" + standin::DescribeArrayVariant(params->rgvarg[1]) + L", " +
                       standin::DescribeArrayVariant(params->rgvarg[0]) + L", image " + FirstImageCell(params->rgvarg[0]) +
                       L")");
            HRESULT failure = TakeFailure(L"Grid.Load");
            if (FAILED(failure)) return failure;
            return Load(params->rgvarg[2], params->rgvarg[1], params->rgvarg[0]);
        }
        // GetCellText(row, column, text by reference): row and column are one-based and converted
        // to short, and the third argument must be a BSTR passed by reference.
        case 3: {
            CComVariant row, column;
            VARIANT* out = OutArgument(params, 2, VT_BSTR);
            if (FAILED(ArgumentAs(params, 0, VT_I2, row)) || FAILED(ArgumentAs(params, 1, VT_I2, column)) || !out)
                return DISP_E_TYPEMISMATCH;
            HRESULT failure = TakeFailure(L"Grid.GetCellText");
            if (FAILED(failure)) return failure;
            std::wstring text;
            HRESULT hr = CellText(row.iVal, column.iVal, text);
            if (FAILED(hr)) return hr;
            ::SysFreeString(*out->pbstrVal);
            *out->pbstrVal = ::SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
            return *out->pbstrVal ? S_OK : E_OUTOFMEMORY;
        }
        // GetRowCount(count by reference): the count is truncated to short.
        case 4: {
            VARIANT* out = OutArgument(params, 0, VT_I2);
            if (!out) return DISP_E_TYPEMISMATCH;
            HRESULT failure = TakeFailure(L"Grid.GetRowCount");
            if (FAILED(failure)) return failure;
            *out->piVal = static_cast<short>(rows_.size());
            return S_OK;
        }
        // GetCurrentCell(row, column by reference): 0 and 0 mean no current cell, as after a Load.
        case 8: {
            VARIANT* row = OutArgument(params, 0, VT_I2);
            VARIANT* column = OutArgument(params, 1, VT_I2);
            if (!row || !column) return DISP_E_TYPEMISMATCH;
            HRESULT failure = TakeFailure(L"Grid.GetCurrentCell");
            if (FAILED(failure)) return failure;
            *row->piVal = static_cast<short>(currentRow_);
            *column->piVal = static_cast<short>(currentColumn_);
            return S_OK;
        }
        // SetCellText(row, column, text): the text argument is converted to a string, and a null
        // string is treated as empty.
        case 10: {
            CComVariant row, column, text;
            if (FAILED(ArgumentAs(params, 0, VT_I2, row)) || FAILED(ArgumentAs(params, 1, VT_I2, column)) ||
                FAILED(ArgumentAs(params, 2, VT_BSTR, text)))
                return DISP_E_TYPEMISMATCH;
            HRESULT failure = TakeFailure(L"Grid.SetCellText");
            if (FAILED(failure)) return failure;
            HRESULT hr = PutCellText(row.iVal, column.iVal, text.bstrVal ? text.bstrVal : L"");
            // Event 2 fires only when the edit succeeded and the script enabled programmatic
            // events.
            if (SUCCEEDED(hr) && GridFiresOnProgrammaticChanges()) Fire(2, {ShortVariant(static_cast<int>(row.iVal)), ShortVariant(static_cast<int>(column.iVal))});
            return hr;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    });
}

void CPropertyGrid::FinalRelease()
{
    // The window goes first; the image list belongs to this object, since the list view shares it
    // and does not destroy it.
    ReleaseControl();
    if (images_) ImageList_Destroy(images_);
    images_ = nullptr;
}

HRESULT CPropertyGrid::Load(const VARIANT& module, const VARIANT& columns, const VARIANT& rows)
{
    // A missing module becomes 0, which means no bitmaps can load; any other value must convert to
    // a 64-bit integer.
    CComVariant handle;
    if (module.vt == VT_EMPTY) {
        handle.vt = VT_I8;
        handle.llVal = 0;
    } else if (FAILED(handle.ChangeType(VT_I8, &module))) {
        return DISP_E_TYPEMISMATCH;
    }
    std::vector<std::vector<CComVariant>> definitions, cells;
    long definitionColumns = 0, cellColumns = 0;
    // Both tables are checked in full before any member changes, so a refused Load leaves the grid
    // as it was.
    HRESULT hr = ReadTable(columns, definitions, definitionColumns);
    if (FAILED(hr)) return hr;
    hr = ReadTable(rows, cells, cellColumns);
    if (FAILED(hr)) return hr;
    // Each definition row is a header and a kind; every cell row needs one cell per definition, so
    // three definitions require three-column rows.
    if (!definitions.empty() && definitionColumns != 2) return E_INVALIDARG;
    if (!cells.empty() && cellColumns != static_cast<long>(definitions.size())) return E_INVALIDARG;

    std::vector<Column> parsed;
    for (const auto& definition : definitions) {
        CComVariant kind;
        // The header must already be a string; the kind is any value that converts to an integer.
        // In this file, kind 1 is treated as an image column and kind 2 as a 0-or-1 column.
        if (definition[0].vt != VT_BSTR || FAILED(kind.ChangeType(VT_I4, &definition[1]))) return E_INVALIDARG;
        parsed.push_back(Column{TextOf(definition[0]), kind.lVal});
    }
    // Every image cell is test-loaded from the module at its natural size and then freed. One
    // failure, or a module of 0, marks images as not loading.
    bool imagesLoad = true;
    bool anyImage = false;
    for (const auto& row : cells)
        for (size_t c = 0; c < row.size(); ++c)
            if (parsed[c].kind == 1) {
                anyImage = true;
                HMODULE resources = reinterpret_cast<HMODULE>(static_cast<LONG_PTR>(handle.llVal));
                HBITMAP bitmap = resources ? static_cast<HBITMAP>(::LoadImageW(resources, MAKEINTRESOURCEW(ImageId(row[c])),
                                                                               IMAGE_BITMAP, 0, 0, 0))
                                           : nullptr;
                if (bitmap)
                    ::DeleteObject(bitmap);
                else
                    imagesLoad = false;
            }
    // The new data is committed here, and every Load that gets this far counts in loads_.
    columns_.swap(parsed);
    rows_.swap(cells);
    ++loads_;
    // A Load with no columns keeps the previous module and image result.
    if (!columns_.empty()) {
        module_ = handle.llVal;
        imagesLoad_ = anyImage && imagesLoad;
    }
    // The current cell resets to 0 and 0, meaning none, and Show draws no selection.
    currentRow_ = 0;
    currentColumn_ = 0;
    Show();
    // The reset current cell is announced only when the script enabled programmatic events.
    if (GridFiresOnProgrammaticChanges()) Fire(2, {ShortVariant(0), ShortVariant(0)});
    return S_OK;
}

// Row and column are one-based; row 1, column 1 reads rows_[0][0]. Anything outside the loaded
// table gives DISP_E_BADINDEX.
HRESULT CPropertyGrid::CellText(int row, int column, std::wstring& text) const
{
    if (row < 1 || row > static_cast<int>(rows_.size()) || column < 1 || column > static_cast<int>(columns_.size()))
        return DISP_E_BADINDEX;
    text = TextOf(rows_[row - 1][column - 1]);
    return S_OK;
}

HRESULT CPropertyGrid::PutCellText(int row, int column, const wchar_t* text)
{
    if (row < 1 || row > static_cast<int>(rows_.size()) || column < 1 || column > static_cast<int>(columns_.size()))
        return DISP_E_BADINDEX;
    CComVariant& cell = rows_[row - 1][column - 1];
    // A kind-2 cell stores 0 for "0" or empty text and 1 for anything else, so "yes" stores 1.
    if (columns_[column - 1].kind == 2)
        cell = CComVariant(static_cast<long>(wcscmp(text, L"0") != 0 && *text ? 1 : 0));
    else if (columns_[column - 1].kind == 1)
        return E_INVALIDARG; // an image cell takes no text
    else
        cell = CComVariant(text);
    // The whole list is rebuilt so the edit shows at once.
    Show();
    return S_OK;
}

// A report-style list view that fills the parent's client area. The shared-image-list style leaves
// destroying the images to this object; full-row select lets a click anywhere in a row select the
// row.
HWND CPropertyGrid::CreateChild(HWND parent)
{
    RECT client{};
    ::GetClientRect(parent, &client);
    HWND list = ::CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                                      LVS_SHAREIMAGELISTS,
                                  0, 0, client.right, client.bottom, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kChildId)), ThisModule(), nullptr);
    if (list) ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    child_ = list;
    Show();
    return list;
}

// Rebuilds columns, items and images from columns_ and rows_; with no window yet it does nothing,
// and CreateChild draws later.
void CPropertyGrid::Show()
{
    if (!child_) return;
    // showing_ keeps the item-change notifications caused by this rebuild from moving the current
    // cell.
    showing_ = true;
    ::SendMessageW(child_, LVM_DELETEALLITEMS, 0, 0);
    // Deletes column 0 repeatedly until the list view reports that no column is left.
    while (::SendMessageW(child_, LVM_DELETECOLUMN, 0, 0)) {
    }
    for (size_t c = 0; c < columns_.size(); ++c) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        // Text columns, kind 0, are 90 pixels wide; every other kind gets 40.
        column.cx = columns_[c].kind == 0 ? 90 : 40;
        column.pszText = const_cast<wchar_t*>(columns_[c].header.c_str());
        ::SendMessageW(child_, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
    }
    // An image cell shows its bitmap from the module the caller named; one that does not load shows its id.
    HIMAGELIST images = nullptr;
    std::vector<long> imageIds;
    // Maps a bitmap id to its index in the new image list. Ids load once at 16 by 16 and the list
    // is created on first use, so two cells showing id 7 share index 0. An id that fails to load
    // gives -1.
    auto imageIndex = [&](long id) {
        for (size_t i = 0; i < imageIds.size(); ++i)
            if (imageIds[i] == id) return static_cast<int>(i);
        HMODULE resources = reinterpret_cast<HMODULE>(static_cast<LONG_PTR>(module_));
        HBITMAP bitmap = resources && id >= 0 ? static_cast<HBITMAP>(::LoadImageW(resources, MAKEINTRESOURCEW(id),
                                                                                   IMAGE_BITMAP, 16, 16, 0))
                                              : nullptr;
        if (!bitmap) return -1;
        if (!images) images = ImageList_Create(16, 16, ILC_COLOR24, 2, 2);
        const int index = images ? ImageList_Add(images, bitmap, nullptr) : -1;
        ::DeleteObject(bitmap);
        if (index >= 0) imageIds.push_back(id);
        return index;
    };
    // Only an image column after the first needs room for images in the other columns' cells.
    bool laterImages = false;
    // Marks whether any column after the first holds images; subitem images are switched on only
    // then.
    for (size_t c = 1; c < columns_.size(); ++c) laterImages = laterImages || columns_[c].kind == 1;
    ::SendMessageW(child_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_SUBITEMIMAGES, laterImages ? LVS_EX_SUBITEMIMAGES : 0);
    for (size_t r = 0; r < rows_.size(); ++r) {
        for (size_t c = 0; c < columns_.size(); ++c) {
            const int image = columns_[c].kind == 1 ? imageIndex(ImageId(rows_[r][c])) : -1;
            // A cell whose image loaded shows no text; an image cell whose bitmap failed shows its
            // id as text, and other cells show their text.
            std::wstring text = image >= 0 ? std::wstring() : TextOf(rows_[r][c]);
            LVITEMW item{};
            // Column 0 always takes an image field; I_IMAGENONE keeps a cell without a bitmap free
            // of a picture.
            item.mask = LVIF_TEXT | (c == 0 || laterImages ? LVIF_IMAGE : 0);
            item.iItem = static_cast<int>(r);
            item.iSubItem = static_cast<int>(c);
            item.pszText = text.data();
            item.iImage = image >= 0 ? image : I_IMAGENONE;
            ::SendMessageW(child_, c == 0 ? LVM_INSERTITEMW : LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
    }
    ::SendMessageW(child_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    // The new list is attached before the old one is destroyed, so the view never holds a
    // destroyed list.
    if (images_) ImageList_Destroy(images_);
    images_ = images;
    // Reapplies the current row's selection; rows are one-based here, so row 3 selects item 2.
    if (currentRow_ > 0) {
        LVITEMW state{};
        state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageW(child_, LVM_SETITEMSTATE, currentRow_ - 1, reinterpret_cast<LPARAM>(&state));
    }
    showing_ = false;
}

void CPropertyGrid::MoveTo(int row, int column, bool fire)
{
    // The column is stored unchecked; only the row drives the list view's selection.
    currentRow_ = row;
    currentColumn_ = column;
    if (child_) {
        showing_ = true;
        LVITEMW none{};
        none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageW(child_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
        if (row > 0) {
            LVITEMW state{};
            state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
            ::SendMessageW(child_, LVM_SETITEMSTATE, row - 1, reinterpret_cast<LPARAM>(&state));
        }
        showing_ = false;
    }
    // The event carries the row and column exactly as stored.
    if (fire) Fire(2, {ShortVariant(row), ShortVariant(column)});
}

bool CPropertyGrid::OnControlMessage(UINT message, WPARAM, LPARAM lParam, LRESULT& result)
{
    // Changes made while showing_ is set come from this code and are not user clicks.
    if (message != WM_NOTIFY || showing_) return false;
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // Every item change from the grid's own list is reported as handled, even when it moves
    // nothing.
    if (!header || header->idFrom != kChildId || header->code != LVN_ITEMCHANGED) return false;
    auto* change = reinterpret_cast<NMLISTVIEW*>(lParam);
    // A tester's click on a row makes its first column the current cell.
    if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED) &&
        change->iItem + 1 != currentRow_) {
        // Only a newly selected row other than the current one counts; clicking the third item
        // (iItem 2) makes row 3, column 1 current and fires event 2.
        currentRow_ = change->iItem + 1;
        currentColumn_ = 1;
        Fire(2, {ShortVariant(currentRow_), ShortVariant(1)});
    }
    result = 0;
    return true;
}

bool CPropertyGrid::OnProbe(objectprobe::Request& request)
{
    // Grid probes use one-based rows and columns, as CellText does; false means the probe is
    // refused.
    std::wstring text;
    switch (request.operation) {
    case objectprobe::kGridRows:
        request.value = static_cast<long long>(rows_.size());
        return true;
    case objectprobe::kGridColumns:
        request.value = static_cast<long long>(columns_.size());
        return true;
    case objectprobe::kGridCellText:
        if (FAILED(CellText(request.row, request.column, text))) return false;
        PutText(request, text);
        return true;
    case objectprobe::kGridCurrent:
        request.row = currentRow_;
        request.column = currentColumn_;
        return true;
    case objectprobe::kGridMoveTo:
        // Row 0, meaning no current row, is accepted, and the column is passed unchecked.
        if (request.row < 0 || request.row > static_cast<int>(rows_.size())) return false;
        MoveTo(request.row, request.column, true);
        return true;
    case objectprobe::kGridEdit:
        // An edit through a probe fires no event, unlike SetCellText with programmatic events
        // enabled.
        return SUCCEEDED(PutCellText(request.row, request.column, request.text));
    case objectprobe::kGridLoadCount:
        request.value = loads_;
        return true;
    case objectprobe::kGridModule:
        request.value = module_;
        return true;
    case objectprobe::kGridImagesLoad:
        request.value = imagesLoad_ ? 1 : 0;
        return true;
    case objectprobe::kGridHeader:
        if (request.column < 1 || request.column > static_cast<int>(columns_.size())) return false;
        PutText(request, columns_[request.column - 1].header);
        return true;
    default:
        return false;
    }
}

} // namespace objstandin
