// SPDX-License-Identifier: MIT
#include "key_combination_qt.h"

namespace hotkeys {

namespace {

// The Qt keys of the named keys: a virtual key may have several (Tab and Backtab; the keypad's keys with NumLock on
// and off, as the poll counts them; a punctuation or digit key by its unshifted and its shifted symbol, US layout).
struct QtKeyRow {
    int qtKey;
    bool keypad; // matched only with Qt::KeypadModifier (and rows without it only without it)
    std::int32_t virtualKey;
};

// clang-format off
constexpr QtKeyRow kQtKeys[] = {
    {Qt::Key_Backspace, false, 0x08}, {Qt::Key_Tab, false, 0x09}, {Qt::Key_Backtab, false, 0x09},
    {Qt::Key_Return, false, 0x0D}, {Qt::Key_Enter, true, 0x0D}, {Qt::Key_Pause, false, 0x13},
    {Qt::Key_Space, false, 0x20}, {Qt::Key_PageUp, false, 0x21}, {Qt::Key_PageDown, false, 0x22},
    {Qt::Key_End, false, 0x23}, {Qt::Key_Home, false, 0x24}, {Qt::Key_Left, false, 0x25}, {Qt::Key_Up, false, 0x26},
    {Qt::Key_Right, false, 0x27}, {Qt::Key_Down, false, 0x28}, {Qt::Key_Print, false, 0x2C},
    {Qt::Key_Insert, false, 0x2D}, {Qt::Key_Delete, false, 0x2E}, {Qt::Key_Menu, false, 0x5D},
    {Qt::Key_Asterisk, true, 0x6A}, {Qt::Key_Plus, true, 0x6B}, {Qt::Key_Minus, true, 0x6D},
    {Qt::Key_Period, true, 0x6E}, {Qt::Key_Comma, true, 0x6E}, {Qt::Key_Delete, true, 0x6E},
    {Qt::Key_Slash, true, 0x6F}, {Qt::Key_Insert, true, 0x60}, {Qt::Key_End, true, 0x61}, {Qt::Key_Down, true, 0x62},
    {Qt::Key_PageDown, true, 0x63}, {Qt::Key_Left, true, 0x64}, {Qt::Key_Clear, true, 0x65},
    {Qt::Key_Right, true, 0x66}, {Qt::Key_Home, true, 0x67}, {Qt::Key_Up, true, 0x68}, {Qt::Key_PageUp, true, 0x69},
    {Qt::Key_Semicolon, false, 0xBA}, {Qt::Key_Equal, false, 0xBB}, {Qt::Key_Comma, false, 0xBC},
    {Qt::Key_Minus, false, 0xBD}, {Qt::Key_Period, false, 0xBE}, {Qt::Key_Slash, false, 0xBF},
    {Qt::Key_QuoteLeft, false, 0xC0}, {Qt::Key_BracketLeft, false, 0xDB}, {Qt::Key_Backslash, false, 0xDC},
    {Qt::Key_BracketRight, false, 0xDD}, {Qt::Key_Apostrophe, false, 0xDE}, {Qt::Key_Colon, false, 0xBA},
    {Qt::Key_Plus, false, 0xBB}, {Qt::Key_Less, false, 0xBC}, {Qt::Key_Underscore, false, 0xBD},
    {Qt::Key_Greater, false, 0xBE}, {Qt::Key_Question, false, 0xBF}, {Qt::Key_AsciiTilde, false, 0xC0},
    {Qt::Key_BraceLeft, false, 0xDB}, {Qt::Key_Bar, false, 0xDC}, {Qt::Key_BraceRight, false, 0xDD},
    {Qt::Key_QuoteDbl, false, 0xDE}, {Qt::Key_Exclam, false, '1'}, {Qt::Key_At, false, '2'},
    {Qt::Key_NumberSign, false, '3'}, {Qt::Key_Dollar, false, '4'}, {Qt::Key_Percent, false, '5'},
    {Qt::Key_AsciiCircum, false, '6'}, {Qt::Key_Ampersand, false, '7'}, {Qt::Key_Asterisk, false, '8'},
    {Qt::Key_ParenLeft, false, '9'}, {Qt::Key_ParenRight, false, '0'},
};
// clang-format on

constexpr std::int32_t kVkF1 = 0x70;
constexpr int kFunctionKeys = 24;

} // namespace

bool isModifierKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

KeyCombination combinationFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    KeyCombination combination;
    combination.modifiers =
        (modifiers & Qt::AltModifier ? kModAlt : 0) | (modifiers & Qt::ControlModifier ? kModCtrl : 0) |
        (modifiers & Qt::ShiftModifier ? kModShift : 0) | (modifiers & Qt::MetaModifier ? kModWin : 0);
    // A modifier key's own press may not count itself among the modifiers held (X reports the state before it).
    switch (qtKey) {
    case Qt::Key_Control:
        combination.modifiers |= kModCtrl;
        break;
    case Qt::Key_Alt:
        combination.modifiers |= kModAlt;
        break;
    case Qt::Key_Shift:
        combination.modifiers |= kModShift;
        break;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        combination.modifiers |= kModWin;
        break;
    default:
        break;
    }
    const bool keypad = modifiers & Qt::KeypadModifier;
    if (keypad && qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        combination.virtualKey = 0x60 + (qtKey - Qt::Key_0);
    else if (!keypad && ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)))
        combination.virtualKey = qtKey; // Qt's letters and digits are their ASCII codes, as are the virtual keys
    else if (qtKey >= Qt::Key_F1 && qtKey < Qt::Key_F1 + kFunctionKeys)
        combination.virtualKey = kVkF1 + (qtKey - Qt::Key_F1);
    else
        for (const QtKeyRow& row : kQtKeys)
            if (row.qtKey == qtKey && row.keypad == keypad) {
                combination.virtualKey = row.virtualKey;
                break;
            }
    return combination;
}

} // namespace hotkeys
