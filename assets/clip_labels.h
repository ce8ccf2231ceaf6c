// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string_view>

// The sound buttons' captions by number (index 0 is 按钮1), apart from the clips, so a program part that only names
// the buttons (the command line's desktop shortcuts) does not take the whole asset store with it.
namespace assets {

inline constexpr std::array<std::string_view, 90> kClipLabels{{
    "段子笑声F5", "宝宝笑声F6", "多人笑声F7", "群众笑声F8", "暴笑声F9",   "欢呼掌声", "激烈掌声", "轻微掌声",
    "羡慕声",     "鄙视声",     "不爽声",     "尖叫声",     "搞笑1",      "搞笑2",    "搞笑3",    "搞笑4",
    "搞笑5",      "搞笑6",      "搞笑7",      "贱笑",       "男吻",       "女吻",     "心跳声",   "打喷嚏",
    "打呼噜",     "女麦骚",     "女呻吟",     "女孩哭声",   "女鬼叫声",   "邪恶笑声", "气势片头", "fcwr片头",
    "fcwr入场",   "fcwr灯亮",   "fcwr灯灭",   "男人笑声",   "催电话费",   "男人咳嗽", "鞭打男人", "男人叫声",
    "女孩哭声",   "男孩哭声",   "娃娃搞笑",   "婴儿笑声",   "婴儿哭声",   "打饱嗝",   "哈欠声",   "小孩笑声",
    "贾乐乐搞笑", "搞笑忐忑",   "霍天乐搞笑", "霍天乐笑声", "做人厚道点", "打架现场", "放屁声",   "八戒背媳妇",
    "群斗剑击声", "枪声枪战",   "直升飞机",   "鬼火声",     "警车",       "乌鸦飞过", "狼叫",     "打人",
    "小孩对骂",   "救护车",     "汽发动车",   "汽车漂移",   "火车鸣笛",   "Windows",  "刹车",     "货车鸣笛",
    "火灾报警",   "狗叫音效",   "砸玻璃声",   "开枪",       "敲锣声",     "赌神出场", "魔幻气氛", "新闻联播",
    "打雷",       "大雨",       "摩托车",     "手枪声音",   "AK47开枪",   "敲钟声",   "冲马桶",   "敲门",
    "倒硬币",     "倒水",
}};

} // namespace assets
