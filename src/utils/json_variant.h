#pragma once

#include <QVariant>
#include <nlohmann/json.hpp>

// The JSON value as the QML engine sees it: objects become QVariantMap, arrays QVariantList, null an
// invalid QVariant.
[[nodiscard]] QVariant jsonToVariant(const nlohmann::ordered_json &json);

// A value coming from QML as JSON. JavaScript has one number kind, so a whole real number becomes an
// integer; a real with a fraction stays a real.
[[nodiscard]] nlohmann::ordered_json variantToJson(const QVariant &value);
