/*
 * Writes simple values into a byte vector and reads them back in the same order. The writer stores
 * 32-bit values little-endian. A text is a length followed by two bytes per character, and a
 * variant is a kind code followed by its payload. Every reader call goes through Take, which
 * bounds the read against the bytes left; after the first failure ok_ stays false, so each later
 * call fails too.
 */
#include "Record.h"
#include <cstring>
#include <cwchar>

namespace standin {
namespace {
// This length marks a null text, so null (this value) and empty (length 0) read back differently.
constexpr uint32_t kNullText = 0xFFFFFFFFu;
// Variant kinds as stored; the numbers are part of the file format.
enum : uint32_t { kEmpty = 0, kNull = 1, kI4 = 2, kBool = 3, kText = 4, kR8 = 5, kUI4 = 6, kI2 = 7 };
} // namespace

void RecordWriter::PutU32(uint32_t value)
{
    // The byte order is fixed low first, whatever the host: 0x01020304 is stored as 04 03 02 01.
    BYTE raw[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
    bytes_.insert(bytes_.end(), raw, raw + 4);
}

void RecordWriter::PutText(const wchar_t* text)
{
    if (!text) {
        PutU32(kNullText);
        return;
    }
    size_t length = std::wcslen(text);
    PutU32(static_cast<uint32_t>(length));
    for (size_t i = 0; i < length; ++i) {
        // Each 16-bit wchar_t is stored low byte first.
        bytes_.push_back(BYTE(text[i]));
        bytes_.push_back(BYTE(text[i] >> 8));
    }
}

void RecordWriter::PutBstr(BSTR text)
{
    // A BSTR may hold zeros; its own length is authoritative.
    uint32_t length = text ? SysStringLen(text) : kNullText;
    // A null BSTR writes only the null marker, because the loop condition stops on the null
    // pointer.
    PutU32(length);
    for (uint32_t i = 0; text && i < length; ++i) {
        bytes_.push_back(BYTE(text[i]));
        bytes_.push_back(BYTE(text[i] >> 8));
    }
}

HRESULT RecordWriter::PutVariant(const VARIANT& value)
{
    switch (value.vt) {
    case VT_EMPTY: PutU32(kEmpty); return S_OK;
    case VT_NULL: PutU32(kNull); return S_OK;
    case VT_I4: PutU32(kI4); PutI32(value.lVal); return S_OK;
    case VT_UI4: PutU32(kUI4); PutU32(value.ulVal); return S_OK;
    // The short is widened to 32 bits. GetVariant checks it back into the short range.
    case VT_I2: PutU32(kI2); PutI32(value.iVal); return S_OK;
    // Any non-zero boolVal is written as 1, so VARIANT_TRUE (-1) is stored as 1.
    case VT_BOOL: PutU32(kBool); PutU32(value.boolVal ? 1u : 0u); return S_OK;
    case VT_BSTR:
        PutU32(kText);
        PutBstr(value.bstrVal);
        return S_OK;
    case VT_R8: {
        PutU32(kR8);
        uint64_t bits;
        // The double's raw bits are copied and stored as two 32-bit halves, low half first.
        std::memcpy(&bits, &value.dblVal, 8);
        PutU32(uint32_t(bits));
        PutU32(uint32_t(bits >> 32));
        return S_OK;
    }
    // Other types, such as objects or arrays, are refused before any byte is written.
    default: return DISP_E_BADVARTYPE;
    }
}

bool RecordReader::Take(void* out, size_t count) noexcept
{
    // Writing the check as count > size_ - offset_ cannot overflow, and it keeps offset_ <= size_.
    if (!ok_ || count > size_ - offset_) {
        ok_ = false;
        return false;
    }
    std::memcpy(out, data_ + offset_, count);
    offset_ += count;
    return true;
}

bool RecordReader::GetU32(uint32_t& value) noexcept
{
    BYTE raw[4];
    if (!Take(raw, 4)) return false;
    value = uint32_t(raw[0]) | uint32_t(raw[1]) << 8 | uint32_t(raw[2]) << 16 | uint32_t(raw[3]) << 24;
    return true;
}

bool RecordReader::GetI32(int32_t& value) noexcept
{
    uint32_t raw;
    if (!GetU32(raw)) return false;
    value = static_cast<int32_t>(raw);
    return true;
}

bool RecordReader::GetText(BSTR& text) noexcept
{
    text = nullptr;
    uint32_t length;
    if (!GetU32(length)) return false;
    // The null marker counts as success and leaves text null.
    if (length == kNullText) return true;
    // The length is checked against half the bytes left before allocating. A damaged length
    // therefore cannot cause a huge allocation, and the Take calls in the loop below always
    // succeed.
    if (length > (size_ - offset_) / 2) {
        ok_ = false;
        return false;
    }
    text = SysAllocStringLen(nullptr, length);
    if (!text) {
        ok_ = false;
        return false;
    }
    for (uint32_t i = 0; i < length; ++i) {
        BYTE raw[2];
        Take(raw, 2);
        text[i] = wchar_t(raw[0] | raw[1] << 8);
    }
    return true;
}

bool RecordReader::GetText(std::wstring& text)
{
    BSTR raw = nullptr;
    if (!GetText(raw)) return false;
    // This overload turns a null text into an empty string. The SysStringLen length keeps embedded
    // zeros.
    text.assign(raw ? raw : L"", raw ? SysStringLen(raw) : 0);
    SysFreeString(raw);
    return true;
}

bool RecordReader::GetVariant(VARIANT& value) noexcept
{
    // VariantInit runs first, so value is VT_EMPTY whenever this returns false.
    VariantInit(&value);
    uint32_t kind;
    if (!GetU32(kind)) return false;
    switch (kind) {
    case kEmpty: return true;
    case kNull: value.vt = VT_NULL; return true;
    case kI4: {
        int32_t v;
        if (!GetI32(v)) return false;
        value.vt = VT_I4;
        value.lVal = v;
        return true;
    }
    case kUI4: {
        uint32_t v;
        if (!GetU32(v)) return false;
        value.vt = VT_UI4;
        value.ulVal = v;
        return true;
    }
    case kI2: {
        int32_t v;
        // return ok_ = false marks the reader failed and returns false. A value outside the short
        // range counts as damage.
        if (!GetI32(v) || v < -32768 || v > 32767) return ok_ = false;
        value.vt = VT_I2;
        value.iVal = static_cast<SHORT>(v);
        return true;
    }
    case kBool: {
        uint32_t v;
        // Only 0 and 1 are accepted, the two values PutVariant writes.
        if (!GetU32(v) || v > 1) return ok_ = false;
        value.vt = VT_BOOL;
        value.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
        return true;
    }
    case kText: {
        BSTR text;
        if (!GetText(text)) return false;
        value.vt = VT_BSTR;
        value.bstrVal = text;
        return true;
    }
    case kR8: {
        uint32_t low, high;
        if (!GetU32(low) || !GetU32(high)) return false;
        uint64_t bits = uint64_t(high) << 32 | low;
        value.vt = VT_R8;
        std::memcpy(&value.dblVal, &bits, 8);
        return true;
    }
    // An unknown kind code marks the stream damaged.
    default: return ok_ = false;
    }
}

} // namespace standin
