#pragma once

#include "utils/build_info.h"

#include <QtQml/qqml.h>

// The build information for QML: a `buildInfo` value read by property (`App.buildInfo.versionLine`).
struct BuildInfoQml {
    Q_GADGET
    QML_FOREIGN(BuildInfo)
    QML_VALUE_TYPE(buildInfo)
};
