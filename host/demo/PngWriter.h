#pragma once
// A small PNG writer for the demo's pictures: 24-bit RGB, each row filtered with "Sub" (a dialog's flat
// areas become runs of zeros), compressed with deflate (greedy LZ77 over a 32 KB window, fixed Huffman codes).
// Plain C++, no imaging library: the pictures open in any viewer and are a fraction of a bitmap's size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace png {

namespace detail {

inline uint32_t Crc(const uint8_t* data, size_t size, uint32_t crc = 0)
{
    static uint32_t table[256];
    static bool made = false;
    if (!made) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        made = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    // Bits go in least significant first, as deflate packs them.
    void Bits(uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (value & (1u << i)) current_ |= static_cast<uint8_t>(1u << used_);
            if (++used_ == 8) Flush();
        }
    }
    // Huffman codes go in most significant bit first.
    void Code(uint32_t code, int length)
    {
        for (int i = length - 1; i >= 0; --i) Bits((code >> i) & 1u, 1);
    }
    void Finish()
    {
        if (used_) Flush();
    }

private:
    void Flush()
    {
        out_.push_back(current_);
        current_ = 0;
        used_ = 0;
    }
    std::vector<uint8_t>& out_;
    uint8_t current_ = 0;
    int used_ = 0;
};

inline void Literal(BitWriter& bits, unsigned symbol)
{
    if (symbol < 144) bits.Code(0x30 + symbol, 8);
    else if (symbol < 256) bits.Code(0x190 + (symbol - 144), 9);
    else if (symbol < 280) bits.Code(symbol - 256, 7);
    else bits.Code(0xC0 + (symbol - 280), 8);
}

inline void Match(BitWriter& bits, unsigned length, unsigned distance)
{
    static const unsigned lengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                          31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const unsigned lengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static const unsigned distanceBase[] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,   97,    129,
                                            193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static const unsigned distanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    unsigned l = 28;
    while (lengthBase[l] > length) --l;
    Literal(bits, 257 + l);
    bits.Bits(length - lengthBase[l], static_cast<int>(lengthExtra[l]));
    unsigned d = 29;
    while (distanceBase[d] > distance) --d;
    bits.Code(d, 5);
    bits.Bits(distance - distanceBase[d], static_cast<int>(distanceExtra[d]));
}

// A zlib stream of data: one fixed-Huffman deflate block.
inline std::vector<uint8_t> Zlib(const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out = {0x78, 0x01};
    BitWriter bits(out);
    bits.Bits(1, 1); // the final block
    bits.Bits(1, 2); // fixed Huffman codes
    constexpr size_t kWindow = 32768, kHashSize = 1 << 15, kMaxLength = 258;
    std::vector<int64_t> head(kHashSize, -1);
    auto hash = [&](size_t i) {
        return ((static_cast<uint32_t>(data[i]) << 10) ^ (static_cast<uint32_t>(data[i + 1]) << 5) ^ data[i + 2]) &
               (kHashSize - 1);
    };
    size_t i = 0;
    while (i < data.size()) {
        size_t best = 0, bestDistance = 0;
        if (i + 2 < data.size()) {
            const uint32_t h = hash(i);
            const int64_t candidate = head[h];
            head[h] = static_cast<int64_t>(i);
            if (candidate >= 0 && i - static_cast<size_t>(candidate) <= kWindow) {
                const size_t from = static_cast<size_t>(candidate);
                size_t length = 0;
                while (length < kMaxLength && i + length < data.size() && data[from + length] == data[i + length])
                    ++length;
                if (length >= 3) {
                    best = length;
                    bestDistance = i - from;
                }
            }
        }
        if (best) {
            Match(bits, static_cast<unsigned>(best), static_cast<unsigned>(bestDistance));
            for (size_t k = 1; k < best && i + k + 2 < data.size(); ++k) head[hash(i + k)] = static_cast<int64_t>(i + k);
            i += best;
        } else {
            Literal(bits, data[i]);
            ++i;
        }
    }
    Literal(bits, 256); // end of block
    bits.Finish();
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    const uint32_t adler = (b << 16) | a;
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(adler >> shift));
    return out;
}

inline void Chunk(std::vector<uint8_t>& file, const char* type, const std::vector<uint8_t>& data)
{
    const uint32_t size = static_cast<uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<uint8_t>(size >> shift));
    const size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    const uint32_t crc = Crc(file.data() + start, file.size() - start);
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<uint8_t>(crc >> shift));
}

} // namespace detail

// The PNG file of an image given as rows of blue, green, red bytes (a bottom-up 24-bit DIB with its
// stride, as GetDIBits gives it).
inline std::vector<uint8_t> EncodeBgrBottomUp(const uint8_t* pixels, int width, int height, size_t stride)
{
    std::vector<uint8_t> raw;
    raw.reserve((static_cast<size_t>(width) * 3 + 1) * height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels + stride * static_cast<size_t>(height - 1 - y);
        raw.push_back(1); // "Sub": each byte minus the same colour byte of the pixel to its left
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                const uint8_t value = row[x * 3 + (2 - c)]; // RGB from BGR
                const uint8_t left = x > 0 ? row[(x - 1) * 3 + (2 - c)] : 0;
                raw.push_back(static_cast<uint8_t>(value - left));
            }
        }
    }
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    for (uint32_t value : {static_cast<uint32_t>(width), static_cast<uint32_t>(height)})
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<uint8_t>(value >> shift));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, adaptive filters, no interlace
    detail::Chunk(file, "IHDR", header);
    detail::Chunk(file, "IDAT", detail::Zlib(raw));
    detail::Chunk(file, "IEND", {});
    return file;
}

} // namespace png
