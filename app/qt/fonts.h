// SPDX-License-Identifier: MIT
#pragma once

#include "window_description.h"

#include <QFont>
#include <QStringList>

namespace app {

// The installed faces that stand in for the ones the layout names, best first.
QStringList substituteFamilies(FontFace face);
// A font of the face at the given pixel height.
QFont layoutFont(const FontSpec& spec);

} // namespace app
