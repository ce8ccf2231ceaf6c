// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstring>

namespace assets {

// An asset as it lies in the read-only store: int32 dimension count (1), int32 signed length, then the payload,
// little-endian, packed without alignment. Only ever handled through a pointer to its first header byte.
struct EmbeddedBlob;

constexpr int kBlobHeaderSize = 8;

// The store packs blobs back to back, so headers may sit at odd addresses: read them with memcpy.
inline std::int32_t blobLength(const EmbeddedBlob* blob)
{
    if (!blob)
        return 0;
    std::int32_t length;
    std::memcpy(&length, reinterpret_cast<const unsigned char*>(blob) + 4, sizeof length);
    return length;
}

inline const unsigned char* blobBytes(const EmbeddedBlob* blob)
{
    return blob ? reinterpret_cast<const unsigned char*>(blob) + kBlobHeaderSize : nullptr;
}

// Both arguments are byte arrays in blob layout. Lengths first: pictures are told apart by length alone, so the
// byte comparison only runs for the one candidate of the same length.
inline bool blobEquals(const void* a, const void* b)
{
    auto* x = static_cast<const EmbeddedBlob*>(a);
    auto* y = static_cast<const EmbeddedBlob*>(b);
    const std::int32_t length = blobLength(x);
    if (length != blobLength(y))
        return false;
    return length <= 0 || std::memcmp(blobBytes(x), blobBytes(y), static_cast<std::size_t>(length)) == 0;
}

} // namespace assets
