#include "models/settings_enums.h"

namespace Settings {

QRgb flashColorArgb(FlashColorChoice choice)
{
    switch (choice) {
    case FlashColorChoice::cyan: return 0xFF66E1FF;
    case FlashColorChoice::green: return 0xFF66FF88;
    case FlashColorChoice::yellow: return 0xFFFFEB3B;
    case FlashColorChoice::orange: return 0xFFFF9800;
    case FlashColorChoice::red: return 0xFFFF5252;
    case FlashColorChoice::purple: return 0xFFB388FF;
    case FlashColorChoice::pink: return 0xFFFF80AB;
    case FlashColorChoice::white: return 0xFFEEEEEE;
    }
    return 0xFF66E1FF;
}

} // namespace Settings
