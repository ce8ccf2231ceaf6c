// SPDX-License-Identifier: MIT
#pragma once

// The board's names on the session bus and the range of its sound buttons, shared by the board (Qt) and the command
// line's client (plain libdbus), so neither needs the other's libraries.
#include "clip_catalogue.h"

namespace remote {

inline constexpr const char* kServiceName = "io.github.qinglan.sfx";
inline constexpr const char* kObjectPath = "/io/github/qinglan/sfx";
inline constexpr const char* kInterfaceName = "io.github.qinglan.sfx.Board";
inline constexpr const char* kInvalidButtonError = "io.github.qinglan.sfx.Error.InvalidButton";
inline constexpr int kFirstButton = 1;
inline constexpr int kLastButton = assets::kClipCount;

} // namespace remote
