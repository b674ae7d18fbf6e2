#pragma once

#include "app/color_scheme.h"

// The application's two schemes: light from a blue seed as generated; dark from an indigo seed with sixteen
// roles replaced by the hand-tuned navy palette and its own page background.
[[nodiscard]] const ColorScheme &lightAppScheme();
[[nodiscard]] const ColorScheme &darkAppScheme();
