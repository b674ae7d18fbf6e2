#include "app/app_style.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStandardPaths>

namespace {

// Where the system keeps the icon font as TrueType. The same family is often installed as web fonts too, and the
// toolkit may pick one of those, which it unpacks at every start; naming the TrueType file makes it the one used.
const QString iconFontFile = QStringLiteral("fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");

} // namespace

AppStyle::AppStyle(QObject *parent)
    : QObject(parent)
{
    if (const QString file = QStandardPaths::locate(QStandardPaths::GenericDataLocation, iconFontFile); !file.isEmpty())
        QFontDatabase::addApplicationFont(file);
}

const QString &AppStyle::monoFamily() const
{
    // The family itself, not the generic alias, so that text metrics and fallbacks are those of one real font.
    if (m_monoFamily.isEmpty())
        m_monoFamily = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
    return m_monoFamily;
}
