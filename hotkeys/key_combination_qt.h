// SPDX-License-Identifier: MIT
#pragma once

#include "key_combination.h"

#include <QtCore/qnamespace.h>

namespace hotkeys {

// Alt, AltGr, Ctrl, Shift, the Win keys and the lock keys: held with a key, never a key of their own.
bool isModifierKey(int qtKey);

// The combination a key event names: Qt's key and modifiers to a virtual key and a mask. The virtual key is 0 when
// the key cannot be a shortcut (a modifier alone, Esc, a key this table does not know); the mask is filled anyway.
// Keypad keys are told apart by Qt::KeypadModifier; the symbols of a shifted digit or punctuation key (US layout,
// "!" for Shift+1) name their key, as the keyboard poll sees the key and not the symbol.
KeyCombination combinationFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers);

} // namespace hotkeys
