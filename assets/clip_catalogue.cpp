// SPDX-License-Identifier: MIT
#include "clip_catalogue.h"

#include "clip_labels.h"
#include "store_symbols.h"

namespace assets {

namespace {
// This reinterprets the address of a blob's header byte as the opaque EmbeddedBlob pointer that
// blobLength and blobBytes take. No bytes are read or copied, so the pointer stays valid as long
// as the store's symbol does.
const EmbeddedBlob* blob(const unsigned char* header) { return reinterpret_cast<const EmbeddedBlob*>(header); }
} // namespace

// The table is a function-local static. C++ builds it once, on the first call, even when several
// threads call at the same time. After that it is handed out by reference, so callers may keep the
// reference or pointers into its rows. Rows are in id order: the row at index i has id i + 1,
// control name 按钮(i + 1) and caption kClipLabels[i]. That order is what lets clipBlob index by id
// - 1 without searching. Only the first five rows carry a key name; every other row has an empty
// shortcut.
const std::array<ClipRow, kClipCount>& clipCatalogue()
{
    // 按钮28 and 按钮41 are the same effect under the same label: one clip, one address.
    static const std::array<ClipRow, kClipCount> rows{{
        {1, "按钮1", kClipLabels[0], "F5", blob(ql_blob_clip_01)},
        {2, "按钮2", kClipLabels[1], "F6", blob(ql_blob_clip_02)},
        {3, "按钮3", kClipLabels[2], "F7", blob(ql_blob_clip_03)},
        {4, "按钮4", kClipLabels[3], "F8", blob(ql_blob_clip_04)},
        {5, "按钮5", kClipLabels[4], "F9", blob(ql_blob_clip_05)},
        {6, "按钮6", kClipLabels[5], "", blob(ql_blob_clip_06)},
        {7, "按钮7", kClipLabels[6], "", blob(ql_blob_clip_07)},
        {8, "按钮8", kClipLabels[7], "", blob(ql_blob_clip_08)},
        {9, "按钮9", kClipLabels[8], "", blob(ql_blob_clip_09)},
        {10, "按钮10", kClipLabels[9], "", blob(ql_blob_clip_10)},
        {11, "按钮11", kClipLabels[10], "", blob(ql_blob_clip_11)},
        {12, "按钮12", kClipLabels[11], "", blob(ql_blob_clip_12)},
        {13, "按钮13", kClipLabels[12], "", blob(ql_blob_clip_13)},
        {14, "按钮14", kClipLabels[13], "", blob(ql_blob_clip_14)},
        {15, "按钮15", kClipLabels[14], "", blob(ql_blob_clip_15)},
        {16, "按钮16", kClipLabels[15], "", blob(ql_blob_clip_16)},
        {17, "按钮17", kClipLabels[16], "", blob(ql_blob_clip_17)},
        {18, "按钮18", kClipLabels[17], "", blob(ql_blob_clip_18)},
        {19, "按钮19", kClipLabels[18], "", blob(ql_blob_clip_19)},
        {20, "按钮20", kClipLabels[19], "", blob(ql_blob_clip_20)},
        {21, "按钮21", kClipLabels[20], "", blob(ql_blob_clip_21)},
        {22, "按钮22", kClipLabels[21], "", blob(ql_blob_clip_22)},
        {23, "按钮23", kClipLabels[22], "", blob(ql_blob_clip_23)},
        {24, "按钮24", kClipLabels[23], "", blob(ql_blob_clip_24)},
        {25, "按钮25", kClipLabels[24], "", blob(ql_blob_clip_25)},
        {26, "按钮26", kClipLabels[25], "", blob(ql_blob_clip_26)},
        {27, "按钮27", kClipLabels[26], "", blob(ql_blob_clip_27)},
        {28, "按钮28", kClipLabels[27], "", blob(ql_blob_clip_28)},
        {29, "按钮29", kClipLabels[28], "", blob(ql_blob_clip_29)},
        {30, "按钮30", kClipLabels[29], "", blob(ql_blob_clip_30)},
        {31, "按钮31", kClipLabels[30], "", blob(ql_blob_clip_31)},
        {32, "按钮32", kClipLabels[31], "", blob(ql_blob_clip_32)},
        {33, "按钮33", kClipLabels[32], "", blob(ql_blob_clip_33)},
        {34, "按钮34", kClipLabels[33], "", blob(ql_blob_clip_34)},
        {35, "按钮35", kClipLabels[34], "", blob(ql_blob_clip_35)},
        {36, "按钮36", kClipLabels[35], "", blob(ql_blob_clip_36)},
        {37, "按钮37", kClipLabels[36], "", blob(ql_blob_clip_37)},
        {38, "按钮38", kClipLabels[37], "", blob(ql_blob_clip_38)},
        {39, "按钮39", kClipLabels[38], "", blob(ql_blob_clip_39)},
        {40, "按钮40", kClipLabels[39], "", blob(ql_blob_clip_40)},
        {41, "按钮41", kClipLabels[40], "", blob(ql_blob_clip_28)},
        {42, "按钮42", kClipLabels[41], "", blob(ql_blob_clip_42)},
        {43, "按钮43", kClipLabels[42], "", blob(ql_blob_clip_43)},
        {44, "按钮44", kClipLabels[43], "", blob(ql_blob_clip_44)},
        {45, "按钮45", kClipLabels[44], "", blob(ql_blob_clip_45)},
        {46, "按钮46", kClipLabels[45], "", blob(ql_blob_clip_46)},
        {47, "按钮47", kClipLabels[46], "", blob(ql_blob_clip_47)},
        {48, "按钮48", kClipLabels[47], "", blob(ql_blob_clip_48)},
        {49, "按钮49", kClipLabels[48], "", blob(ql_blob_clip_49)},
        {50, "按钮50", kClipLabels[49], "", blob(ql_blob_clip_50)},
        {51, "按钮51", kClipLabels[50], "", blob(ql_blob_clip_51)},
        {52, "按钮52", kClipLabels[51], "", blob(ql_blob_clip_52)},
        {53, "按钮53", kClipLabels[52], "", blob(ql_blob_clip_53)},
        {54, "按钮54", kClipLabels[53], "", blob(ql_blob_clip_54)},
        {55, "按钮55", kClipLabels[54], "", blob(ql_blob_clip_55)},
        {56, "按钮56", kClipLabels[55], "", blob(ql_blob_clip_56)},
        {57, "按钮57", kClipLabels[56], "", blob(ql_blob_clip_57)},
        {58, "按钮58", kClipLabels[57], "", blob(ql_blob_clip_58)},
        {59, "按钮59", kClipLabels[58], "", blob(ql_blob_clip_59)},
        {60, "按钮60", kClipLabels[59], "", blob(ql_blob_clip_60)},
        {61, "按钮61", kClipLabels[60], "", blob(ql_blob_clip_61)},
        {62, "按钮62", kClipLabels[61], "", blob(ql_blob_clip_62)},
        {63, "按钮63", kClipLabels[62], "", blob(ql_blob_clip_63)},
        {64, "按钮64", kClipLabels[63], "", blob(ql_blob_clip_64)},
        {65, "按钮65", kClipLabels[64], "", blob(ql_blob_clip_65)},
        {66, "按钮66", kClipLabels[65], "", blob(ql_blob_clip_66)},
        {67, "按钮67", kClipLabels[66], "", blob(ql_blob_clip_67)},
        {68, "按钮68", kClipLabels[67], "", blob(ql_blob_clip_68)},
        {69, "按钮69", kClipLabels[68], "", blob(ql_blob_clip_69)},
        {70, "按钮70", kClipLabels[69], "", blob(ql_blob_clip_70)},
        {71, "按钮71", kClipLabels[70], "", blob(ql_blob_clip_71)},
        {72, "按钮72", kClipLabels[71], "", blob(ql_blob_clip_72)},
        {73, "按钮73", kClipLabels[72], "", blob(ql_blob_clip_73)},
        {74, "按钮74", kClipLabels[73], "", blob(ql_blob_clip_74)},
        {75, "按钮75", kClipLabels[74], "", blob(ql_blob_clip_75)},
        {76, "按钮76", kClipLabels[75], "", blob(ql_blob_clip_76)},
        {77, "按钮77", kClipLabels[76], "", blob(ql_blob_clip_77)},
        {78, "按钮78", kClipLabels[77], "", blob(ql_blob_clip_78)},
        {79, "按钮79", kClipLabels[78], "", blob(ql_blob_clip_79)},
        {80, "按钮80", kClipLabels[79], "", blob(ql_blob_clip_80)},
        {81, "按钮81", kClipLabels[80], "", blob(ql_blob_clip_81)},
        {82, "按钮82", kClipLabels[81], "", blob(ql_blob_clip_82)},
        {83, "按钮83", kClipLabels[82], "", blob(ql_blob_clip_83)},
        {84, "按钮84", kClipLabels[83], "", blob(ql_blob_clip_84)},
        {85, "按钮85", kClipLabels[84], "", blob(ql_blob_clip_85)},
        {86, "按钮86", kClipLabels[85], "", blob(ql_blob_clip_86)},
        {87, "按钮87", kClipLabels[86], "", blob(ql_blob_clip_87)},
        {88, "按钮88", kClipLabels[87], "", blob(ql_blob_clip_88)},
        {89, "按钮89", kClipLabels[88], "", blob(ql_blob_clip_89)},
        {90, "按钮90", kClipLabels[89], "", blob(ql_blob_clip_90)},
    }};
    // The rows are never changed after they are built, so every call returns the same reference
    // with the same contents.
    return rows;
}

// The clip is looked up through the table rather than the store's symbols. It therefore answers
// exactly what the button rows hold, including any clip that two rows share.
const EmbeddedBlob* clipBlob(ClipId id)
{
    // Both ends are inclusive: 1 and 90 pass. Zero, negative ids and 91 give nullptr before an
    // index is formed, so the array is never read out of range.
    if (id < 1 || id > kClipCount)
        return nullptr;
    // Ids are one-based and the array is zero-based. Id 1 reads index 0 (按钮1, shortcut F5) and id
    // 90 reads index 89. Id 41 reads index 40, whose clip is ql_blob_clip_28, so clipBlob(28) and
    // clipBlob(41) return the same pointer. Code that compares clip pointers therefore sees one
    // clip. This call also builds the table if nothing has asked for it yet.
    return clipCatalogue()[static_cast<std::size_t>(id - 1)].clip;
}

} // namespace assets
