// SPDX-License-Identifier: MIT
#pragma once

#include "window_description.h"

#include <span>

class QWidget;

namespace app {

// Creates every control of the description inside window, objectName = control name, in the description's
// stacking order (an earlier control lies above a later sibling). Wires no events.
void buildControls(QWidget& window, std::span<const ControlDescription> description);

} // namespace app
