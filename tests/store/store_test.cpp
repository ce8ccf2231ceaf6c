// SPDX-License-Identifier: MIT
#include "asset_store.h"
#include "clip_catalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace assets;

namespace {

// A blob built the way the store lays one out, at a chosen offset into a byte buffer.
std::vector<unsigned char> blobAt(std::size_t offset, const std::string& payload)
{
    // The layout the tests build: two int32 header values, 1 and then the payload length, followed
    // by the payload; the bytes before the offset stay zero.
    std::vector<unsigned char> bytes(offset + 8 + payload.size());
    // The header is copied with memcpy, so it may start at an offset that is not aligned for
    // int32.
    const std::int32_t header[2] = {1, static_cast<std::int32_t>(payload.size())};
    std::memcpy(bytes.data() + offset, header, sizeof header);
    std::memcpy(bytes.data() + offset + 8, payload.data(), payload.size());
    return bytes;
}

// A blob is read in place from the buffer's bytes at offset.
const EmbeddedBlob* asBlob(const std::vector<unsigned char>& bytes, std::size_t offset)
{
    return reinterpret_cast<const EmbeddedBlob*>(bytes.data() + offset);
}

} // namespace

TEST(BlobLayout, HeaderAtOddAddressIsReadWhole)
{
    // With the header at offset 3, the payload starts at 3 + 8 = 11, and both header values must
    // be read across the unaligned address.
    const auto bytes = blobAt(3, "abcdef");
    const EmbeddedBlob* blob = asBlob(bytes, 3);
    EXPECT_EQ(blobLength(blob), 6);
    EXPECT_EQ(blobBytes(blob), bytes.data() + 11);
}

TEST(BlobLayout, NullBlobHasNoLengthAndNoAddress)
{
    EXPECT_EQ(blobLength(nullptr), 0);
    EXPECT_EQ(blobBytes(nullptr), nullptr);
}

TEST(BlobLayout, EqualsComparesLengthThenEveryByte)
{
    // "payload-1" and "payload-2" are both 9 bytes and differ only in the last byte; "payload-10"
    // is 10 bytes, so equal length and equal bytes are both needed.
    const auto a = blobAt(1, "payload-1"), same = blobAt(0, "payload-1"), oneByteOff = blobAt(0, "payload-2"),
               longer = blobAt(0, "payload-10");
    EXPECT_TRUE(blobEquals(asBlob(a, 1), asBlob(same, 0)));
    EXPECT_FALSE(blobEquals(asBlob(a, 1), asBlob(oneByteOff, 0)));
    EXPECT_FALSE(blobEquals(asBlob(a, 1), asBlob(longer, 0)));
}

TEST(Store, EveryAssetIsAWellFormedBlob)
{
    // Every asset the store hands out: the audio library, the two icons, slideshow pictures 1 to
    // 21, the listed window pictures and each catalogue clip.
    std::vector<const EmbeddedBlob*> all{audioLibraryFile(), trayIconImage(), programIcon()};
    for (int n = 1; n <= 21; ++n)
        all.push_back(slideshowPicture(n));
    for (const char* box : {"图片框1", "图片框2", "图片框7", "图片框8", "图片框9", "图片框10", "图片框11", "图片框12"})
        all.push_back(windowPicture(box));
    for (const auto& row : clipCatalogue())
        all.push_back(row.clip);
    for (const EmbeddedBlob* blob : all) {
        ASSERT_NE(blob, nullptr);
        std::int32_t dimensions;
        // The first header value is copied out because the blob may be unaligned, and it must be 1
        // for each asset.
        std::memcpy(&dimensions, blob, sizeof dimensions);
        EXPECT_EQ(dimensions, 1);
        EXPECT_GT(blobLength(blob), 0);
    }
    EXPECT_EQ(slideshowPicture(0), nullptr);
    EXPECT_EQ(slideshowPicture(22), nullptr);
    EXPECT_EQ(windowPicture("图片框3"), nullptr);
}

TEST(Store, BlobsArePackedBackToBackWithoutAlignment)
{
    // Consecutive clips follow each other with no gap, so some payloads start at odd addresses.
    bool oddSeen = false;
    // Each clip's payload must end exactly where the next clip's header begins; the loop stops one
    // short of kClipCount so clipBlob(id + 1) stays in range.
    for (int id = 1; id < kClipCount; ++id) {
        const EmbeddedBlob* blob = clipBlob(id);
        oddSeen |= reinterpret_cast<std::uintptr_t>(blobBytes(blob)) % 2 == 1;
        // 41 has no place of its own, so neither 40 to 41 nor 41 to 42 are neighbours in the
        // store.
        if (id == 40 || id == 41)
            continue; // 41 shares 28's clip and has no place of its own
        const EmbeddedBlob* next = clipBlob(id + 1);
        EXPECT_EQ(blobBytes(blob) + blobLength(blob), reinterpret_cast<const unsigned char*>(next)) << "after clip " << id;
    }
    EXPECT_TRUE(oddSeen);
}

TEST(Catalogue, LabelsShortcutsAndSharedClip)
{
    const auto& rows = clipCatalogue();
    struct Expected {
        int id;
        const char* label;
        const char* shortcut;
    };
    for (const Expected& e : {Expected{1, "段子笑声F5", "F5"}, Expected{5, "暴笑声F9", "F9"}, Expected{6, "欢呼掌声", ""},
                              Expected{28, "女孩哭声", ""}, Expected{41, "女孩哭声", ""}, Expected{32, "fcwr片头", ""},
                              Expected{70, "Windows", ""}, Expected{85, "AK47开枪", ""}, Expected{90, "倒水", ""}}) {
        // Rows are indexed by id - 1, so the row for id 1 is rows[0], and its button name is "按钮"
        // followed by the id.
        const ClipRow& row = rows[static_cast<std::size_t>(e.id - 1)];
        EXPECT_EQ(row.id, e.id);
        EXPECT_EQ(row.button, "按钮" + std::to_string(e.id));
        EXPECT_EQ(row.label, e.label);
        EXPECT_EQ(row.shortcut, e.shortcut);
    }
    // 41 reuses 28's clip, so both return the same pointer; ids outside the table give nullptr.
    EXPECT_EQ(clipBlob(28), clipBlob(41));
    EXPECT_EQ(clipBlob(0), nullptr);
    EXPECT_EQ(clipBlob(91), nullptr);
}

TEST(Catalogue, TwoClipsOfOneLengthStayDistinct)
{
    // Clips 24 and 38 have the same length, so blobEquals must compare their bytes to tell them
    // apart.
    EXPECT_EQ(blobLength(clipBlob(24)), blobLength(clipBlob(38)));
    EXPECT_FALSE(blobEquals(clipBlob(24), clipBlob(38)));
}

TEST(Catalogue, EveryOtherClipIsDistinct)
{
    std::set<const EmbeddedBlob*> distinct;
    for (const auto& row : clipCatalogue())
        distinct.insert(row.clip);
    // The one shared pair, 28 and 41, is the only duplicate: every other row adds a pointer of its
    // own, which gives 89.
    EXPECT_EQ(distinct.size(), 89u);
}
