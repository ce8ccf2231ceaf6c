// SPDX-License-Identifier: MIT
#include "clip_catalogue.h"

#include "store_symbols.h"

namespace assets {

namespace {
const EmbeddedBlob* blob(const unsigned char* header) { return reinterpret_cast<const EmbeddedBlob*>(header); }
} // namespace

const std::array<ClipRow, kClipCount>& clipCatalogue()
{
    // 按钮28 and 按钮41 are the same effect under the same label: one clip, one address.
    static const std::array<ClipRow, kClipCount> rows{{
        {1, "按钮1", "段子笑声F5", "F5", blob(ql_blob_clip_01)},
        {2, "按钮2", "宝宝笑声F6", "F6", blob(ql_blob_clip_02)},
        {3, "按钮3", "多人笑声F7", "F7", blob(ql_blob_clip_03)},
        {4, "按钮4", "群众笑声F8", "F8", blob(ql_blob_clip_04)},
        {5, "按钮5", "暴笑声F9", "F9", blob(ql_blob_clip_05)},
        {6, "按钮6", "欢呼掌声", "", blob(ql_blob_clip_06)},
        {7, "按钮7", "激烈掌声", "", blob(ql_blob_clip_07)},
        {8, "按钮8", "轻微掌声", "", blob(ql_blob_clip_08)},
        {9, "按钮9", "羡慕声", "", blob(ql_blob_clip_09)},
        {10, "按钮10", "鄙视声", "", blob(ql_blob_clip_10)},
        {11, "按钮11", "不爽声", "", blob(ql_blob_clip_11)},
        {12, "按钮12", "尖叫声", "", blob(ql_blob_clip_12)},
        {13, "按钮13", "搞笑1", "", blob(ql_blob_clip_13)},
        {14, "按钮14", "搞笑2", "", blob(ql_blob_clip_14)},
        {15, "按钮15", "搞笑3", "", blob(ql_blob_clip_15)},
        {16, "按钮16", "搞笑4", "", blob(ql_blob_clip_16)},
        {17, "按钮17", "搞笑5", "", blob(ql_blob_clip_17)},
        {18, "按钮18", "搞笑6", "", blob(ql_blob_clip_18)},
        {19, "按钮19", "搞笑7", "", blob(ql_blob_clip_19)},
        {20, "按钮20", "贱笑", "", blob(ql_blob_clip_20)},
        {21, "按钮21", "男吻", "", blob(ql_blob_clip_21)},
        {22, "按钮22", "女吻", "", blob(ql_blob_clip_22)},
        {23, "按钮23", "心跳声", "", blob(ql_blob_clip_23)},
        {24, "按钮24", "打喷嚏", "", blob(ql_blob_clip_24)},
        {25, "按钮25", "打呼噜", "", blob(ql_blob_clip_25)},
        {26, "按钮26", "女麦骚", "", blob(ql_blob_clip_26)},
        {27, "按钮27", "女呻吟", "", blob(ql_blob_clip_27)},
        {28, "按钮28", "女孩哭声", "", blob(ql_blob_clip_28)},
        {29, "按钮29", "女鬼叫声", "", blob(ql_blob_clip_29)},
        {30, "按钮30", "邪恶笑声", "", blob(ql_blob_clip_30)},
        {31, "按钮31", "气势片头", "", blob(ql_blob_clip_31)},
        {32, "按钮32", "fcwr片头", "", blob(ql_blob_clip_32)},
        {33, "按钮33", "fcwr入场", "", blob(ql_blob_clip_33)},
        {34, "按钮34", "fcwr灯亮", "", blob(ql_blob_clip_34)},
        {35, "按钮35", "fcwr灯灭", "", blob(ql_blob_clip_35)},
        {36, "按钮36", "男人笑声", "", blob(ql_blob_clip_36)},
        {37, "按钮37", "催电话费", "", blob(ql_blob_clip_37)},
        {38, "按钮38", "男人咳嗽", "", blob(ql_blob_clip_38)},
        {39, "按钮39", "鞭打男人", "", blob(ql_blob_clip_39)},
        {40, "按钮40", "男人叫声", "", blob(ql_blob_clip_40)},
        {41, "按钮41", "女孩哭声", "", blob(ql_blob_clip_28)},
        {42, "按钮42", "男孩哭声", "", blob(ql_blob_clip_42)},
        {43, "按钮43", "娃娃搞笑", "", blob(ql_blob_clip_43)},
        {44, "按钮44", "婴儿笑声", "", blob(ql_blob_clip_44)},
        {45, "按钮45", "婴儿哭声", "", blob(ql_blob_clip_45)},
        {46, "按钮46", "打饱嗝", "", blob(ql_blob_clip_46)},
        {47, "按钮47", "哈欠声", "", blob(ql_blob_clip_47)},
        {48, "按钮48", "小孩笑声", "", blob(ql_blob_clip_48)},
        {49, "按钮49", "贾乐乐搞笑", "", blob(ql_blob_clip_49)},
        {50, "按钮50", "搞笑忐忑", "", blob(ql_blob_clip_50)},
        {51, "按钮51", "霍天乐搞笑", "", blob(ql_blob_clip_51)},
        {52, "按钮52", "霍天乐笑声", "", blob(ql_blob_clip_52)},
        {53, "按钮53", "做人厚道点", "", blob(ql_blob_clip_53)},
        {54, "按钮54", "打架现场", "", blob(ql_blob_clip_54)},
        {55, "按钮55", "放屁声", "", blob(ql_blob_clip_55)},
        {56, "按钮56", "八戒背媳妇", "", blob(ql_blob_clip_56)},
        {57, "按钮57", "群斗剑击声", "", blob(ql_blob_clip_57)},
        {58, "按钮58", "枪声枪战", "", blob(ql_blob_clip_58)},
        {59, "按钮59", "直升飞机", "", blob(ql_blob_clip_59)},
        {60, "按钮60", "鬼火声", "", blob(ql_blob_clip_60)},
        {61, "按钮61", "警车", "", blob(ql_blob_clip_61)},
        {62, "按钮62", "乌鸦飞过", "", blob(ql_blob_clip_62)},
        {63, "按钮63", "狼叫", "", blob(ql_blob_clip_63)},
        {64, "按钮64", "打人", "", blob(ql_blob_clip_64)},
        {65, "按钮65", "小孩对骂", "", blob(ql_blob_clip_65)},
        {66, "按钮66", "救护车", "", blob(ql_blob_clip_66)},
        {67, "按钮67", "汽发动车", "", blob(ql_blob_clip_67)},
        {68, "按钮68", "汽车漂移", "", blob(ql_blob_clip_68)},
        {69, "按钮69", "火车鸣笛", "", blob(ql_blob_clip_69)},
        {70, "按钮70", "Windows", "", blob(ql_blob_clip_70)},
        {71, "按钮71", "刹车", "", blob(ql_blob_clip_71)},
        {72, "按钮72", "货车鸣笛", "", blob(ql_blob_clip_72)},
        {73, "按钮73", "火灾报警", "", blob(ql_blob_clip_73)},
        {74, "按钮74", "狗叫音效", "", blob(ql_blob_clip_74)},
        {75, "按钮75", "砸玻璃声", "", blob(ql_blob_clip_75)},
        {76, "按钮76", "开枪", "", blob(ql_blob_clip_76)},
        {77, "按钮77", "敲锣声", "", blob(ql_blob_clip_77)},
        {78, "按钮78", "赌神出场", "", blob(ql_blob_clip_78)},
        {79, "按钮79", "魔幻气氛", "", blob(ql_blob_clip_79)},
        {80, "按钮80", "新闻联播", "", blob(ql_blob_clip_80)},
        {81, "按钮81", "打雷", "", blob(ql_blob_clip_81)},
        {82, "按钮82", "大雨", "", blob(ql_blob_clip_82)},
        {83, "按钮83", "摩托车", "", blob(ql_blob_clip_83)},
        {84, "按钮84", "手枪声音", "", blob(ql_blob_clip_84)},
        {85, "按钮85", "AK47开枪", "", blob(ql_blob_clip_85)},
        {86, "按钮86", "敲钟声", "", blob(ql_blob_clip_86)},
        {87, "按钮87", "冲马桶", "", blob(ql_blob_clip_87)},
        {88, "按钮88", "敲门", "", blob(ql_blob_clip_88)},
        {89, "按钮89", "倒硬币", "", blob(ql_blob_clip_89)},
        {90, "按钮90", "倒水", "", blob(ql_blob_clip_90)},
    }};
    return rows;
}

const EmbeddedBlob* clipBlob(ClipId id)
{
    if (id < 1 || id > kClipCount)
        return nullptr;
    return clipCatalogue()[static_cast<std::size_t>(id - 1)].clip;
}

} // namespace assets
