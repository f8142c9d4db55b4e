#pragma once
// The byte form in which the recovery components write themselves into a scenario file's streams. The
// reader checks every length against what is left, so a truncated or damaged stream gives a failure,
// never a read past the end.
#include <windows.h>
#include <oleauto.h>
#include <cstdint>
#include <string>
#include <vector>

namespace standin {

class RecordWriter {
public:
    void PutU32(uint32_t value);
    void PutI32(int32_t value) { PutU32(static_cast<uint32_t>(value)); }
    void PutText(const wchar_t* text); // null and empty stay apart
    void PutText(const std::wstring& text) { PutText(text.c_str()); }
    void PutBstr(BSTR text); // keeps the BSTR's own length
    // Simple values only (empty, null, numbers, Booleans, texts); anything else gives DISP_E_BADVARTYPE.
    HRESULT PutVariant(const VARIANT& value);
    const std::vector<BYTE>& Bytes() const noexcept { return bytes_; }

private:
    std::vector<BYTE> bytes_;
};

class RecordReader {
public:
    RecordReader(const BYTE* data, size_t size) noexcept : data_(data), size_(size) {}
    // Each getter returns false (and keeps failing) once the data runs out or does not fit.
    bool GetU32(uint32_t& value) noexcept;
    bool GetI32(int32_t& value) noexcept;
    bool GetText(BSTR& text) noexcept; // the caller frees text
    bool GetText(std::wstring& text);
    bool GetVariant(VARIANT& value) noexcept; // the caller clears value
    bool AtEnd() const noexcept { return ok_ && offset_ == size_; }
    bool Ok() const noexcept { return ok_; }

private:
    bool Take(void* out, size_t count) noexcept;
    const BYTE* data_;
    size_t size_;
    size_t offset_ = 0;
    bool ok_ = true;
};

} // namespace standin
