// SPDX-License-Identifier: MIT
#pragma once

// First argument that turns the test executable into the child program of the clean-exit test.
inline constexpr const char* kCloseDuringBounceChild = "--close-during-bounce";

// Opens the window, starts a bounce, closes the window while the label is sliding and leaves main while the bounce
// thread still sleeps. Prints "top-at-close=N quit-ms=M" on stdout.
int runCloseDuringBounceChild(int argc, char** argv);
