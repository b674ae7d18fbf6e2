#include "app/app_style.h"

#include <QFontDatabase>
#include <QFontInfo>

AppStyle::AppStyle(QObject *parent)
    : QObject(parent)
    // The family the system's fixed-width font resolves to, not its generic alias, so that text metrics and
    // fallbacks are those of one real font.
    , m_monoFamily(QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family())
{
}
