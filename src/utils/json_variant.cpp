#include "utils/json_variant.h"

#include <QJSValue>
#include <cmath>
#include <limits>

QVariant jsonToVariant(const nlohmann::ordered_json &json)
{
    switch (json.type()) {
    case nlohmann::ordered_json::value_t::object: {
        QVariantMap map;
        for (const auto &[key, value] : json.items())
            map.insert(QString::fromStdString(key), jsonToVariant(value));
        return map;
    }
    case nlohmann::ordered_json::value_t::array: {
        QVariantList list;
        for (const auto &element : json)
            list.append(jsonToVariant(element));
        return list;
    }
    case nlohmann::ordered_json::value_t::string:
        return QString::fromStdString(json.get<std::string>());
    case nlohmann::ordered_json::value_t::boolean:
        return json.get<bool>();
    case nlohmann::ordered_json::value_t::number_integer:
    case nlohmann::ordered_json::value_t::number_unsigned:
        return QVariant::fromValue(json.get<qint64>());
    case nlohmann::ordered_json::value_t::number_float:
        return json.get<double>();
    default:
        return {};
    }
}

nlohmann::ordered_json variantToJson(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return variantToJson(value.value<QJSValue>().toVariant());
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return nullptr;
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        const bool whole = std::isfinite(number) && std::trunc(number) == number
                           && std::abs(number) < double(std::numeric_limits<qint64>::max());
        if (whole)
            return qint64(number);
        return number;
    }
    case QMetaType::QVariantMap: {
        auto object = nlohmann::ordered_json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object[it.key().toStdString()] = variantToJson(it.value());
        return object;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        auto array = nlohmann::ordered_json::array();
        for (const QVariant &element : value.toList())
            array.push_back(variantToJson(element));
        return array;
    }
    default:
        return value.toString().toStdString();
    }
}
