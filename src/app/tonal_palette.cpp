#include "app/tonal_palette.h"

#include "app/hct.h"

TonalPalette::TonalPalette(double hue, double chroma)
    : m_hue(hue)
    , m_chroma(chroma)
{
}

QRgb TonalPalette::tone(double tone) const
{
    return Hct(m_hue, m_chroma, tone).toArgb();
}
