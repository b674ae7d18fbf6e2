#include "app/frame_pacing.h"

#include <QByteArray>
#include <QtGlobal>

void paceFramesToTheDisplay()
{
    static constexpr char kVariable[] = "QT_QPA_UPDATE_IDLE_TIME";
    if (!qEnvironmentVariableIsSet(kVariable))
        qputenv(kVariable, QByteArrayLiteral("16"));
}
