#include "services/box/frame_codec.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace box {
namespace {

enum KeyKind : quint8 { IntegerKey = 0, TextKey = 1 };
enum TypeId : quint8 { NullType = 0, IntType = 1, RealType = 2, BoolType = 3, TextType = 4 };
constexpr int kLastListType = 12;

quint32 crcOf(const char *data, qint64 size)
{
    return quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data), uInt(size)));
}

void putU32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

void putDouble(QByteArray &out, double d)
{
    quint64 bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    for (int i = 0; i < 8; ++i)
        out.append(char((bits >> (8 * i)) & 0xFF));
}

quint32 getU32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

double getDouble(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    quint64 bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | u[i];
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

std::int64_t truncateToInt(double d)
{
    if (!(d == d))
        return 0;
    if (d >= 9.2e18)
        return INT64_MAX;
    if (d <= -9.2e18)
        return INT64_MIN;
    return std::int64_t(d);
}

void encodeValue(QByteArray &out, const Value &value)
{
    std::visit(
        [&out](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Null>) {
                out.append(char(NullType));
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                out.append(char(IntType));
                putDouble(out, double(v));
            } else if constexpr (std::is_same_v<T, double>) {
                out.append(char(RealType));
                putDouble(out, v);
            } else if constexpr (std::is_same_v<T, bool>) {
                out.append(char(BoolType));
                out.append(char(v ? 1 : 0));
            } else if constexpr (std::is_same_v<T, QString>) {
                const QByteArray utf8 = v.toUtf8();
                out.append(char(TextType));
                putU32(out, quint32(utf8.size()));
                out.append(utf8);
            } else {
                throw BoxError(UserText("errorBoxUnsupportedValueType", {UserText::number(v.typeId)}));
            }
        },
        value);
}

// Decodes the value that fills [p, end); none when the payload does not fit its type's layout.
std::optional<Value> decodeValue(const char *p, const char *end)
{
    const int type = quint8(*p++);
    const qint64 left = end - p;
    switch (type) {
    case NullType:
        return left == 0 ? std::optional<Value>(Null{}) : std::nullopt;
    case IntType:
        return left == 8 ? std::optional<Value>(truncateToInt(getDouble(p))) : std::nullopt;
    case RealType:
        return left == 8 ? std::optional<Value>(getDouble(p)) : std::nullopt;
    case BoolType:
        return left == 1 ? std::optional<Value>(*p != 0) : std::nullopt;
    case TextType: {
        if (left < 4 || qint64(getU32(p)) != left - 4)
            return std::nullopt;
        return Value(QString::fromUtf8(p + 4, left - 4));
    }
    default:
        if (type <= kLastListType)
            return Value(Unsupported{type});
        throw BoxError(UserText("errorBoxUnknownType", {UserText::number(type)}));
    }
}

// Decodes a frame whose length and checksum are valid; none when its key or value does not fit.
std::optional<Frame> decodeFrame(const char *frame, qint64 length, qint64 offset)
{
    const char *p = frame + 4;
    const char *end = frame + length - 4;
    if (p >= end)
        return std::nullopt;
    Frame decoded;
    decoded.offset = offset;
    decoded.length = length;
    const quint8 kind = quint8(*p++);
    if (kind == IntegerKey) {
        if (end - p < 4)
            return std::nullopt;
        decoded.key = getU32(p);
        p += 4;
    } else if (kind == TextKey) {
        if (end - p < 1)
            return std::nullopt;
        const int n = quint8(*p++);
        if (end - p < n)
            return std::nullopt;
        decoded.key = QString::fromUtf8(p, n);
        p += n;
    } else {
        throw FrameError(UserText("errorBoxUnsupportedKeyType"), offset);
    }
    if (p < end) {
        try {
            decoded.value = decodeValue(p, end);
        } catch (const BoxError &error) {
            throw FrameError(error.text(), offset);
        }
        if (!decoded.value)
            return std::nullopt;
    }
    return decoded;
}

// The length of the whole frame with a matching checksum that begins at `offset`, or 0 when none does.
qint64 wholeFrameAt(const char *data, qint64 total, qint64 offset)
{
    const qint64 remaining = total - offset;
    if (remaining < 4)
        return 0;
    const qint64 length = getU32(data + offset);
    if (length < 8 || length > remaining)
        return 0;
    const char *frame = data + offset;
    return crcOf(frame, length - 4) == getU32(frame + length - 4) ? length : 0;
}

} // namespace

qint64 ReplayResult::firstDamage(qint64 size) const
{
    qint64 first = size;
    if (!damaged.empty())
        first = damaged.front().start;
    if (!skipped.empty())
        first = std::min(first, skipped.front());
    return first;
}

QByteArray encodeFrame(const Key &key, const std::optional<Value> &value)
{
    QByteArray frame(4, '\0'); // length, filled in below
    if (const auto *number = std::get_if<quint32>(&key)) {
        frame.append(char(IntegerKey));
        putU32(frame, *number);
    } else {
        const QByteArray utf8 = std::get<QString>(key).toUtf8();
        if (utf8.size() > 255)
            throw BoxError(UserText("errorBoxKeyTooLong"));
        frame.append(char(TextKey));
        frame.append(char(utf8.size()));
        frame.append(utf8);
    }
    if (value)
        encodeValue(frame, *value);
    const quint32 length = quint32(frame.size() + 4);
    for (int i = 0; i < 4; ++i)
        frame[i] = char((length >> (8 * i)) & 0xFF);
    putU32(frame, crcOf(frame.constData(), frame.size()));
    return frame;
}

ReplayResult replayFrames(const QByteArray &bytes, const std::function<void(Frame &&)> &onFrame)
{
    const char *data = bytes.constData();
    const qint64 total = bytes.size();
    ReplayResult result;
    qint64 offset = 0;
    while (offset < total) {
        const qint64 length = wholeFrameAt(data, total, offset);
        if (length == 0) {
            qint64 next = offset + 1;
            while (next < total && wholeFrameAt(data, total, next) == 0)
                ++next;
            result.damaged.push_back({offset, next});
            offset = next;
            continue;
        }
        std::optional<Frame> decoded = decodeFrame(data + offset, length, offset);
        const bool afterDamage = !result.damaged.empty() || !result.skipped.empty();
        if (decoded) {
            onFrame(std::move(*decoded));
            result.readAfterDamage += afterDamage;
        } else {
            result.skipped.push_back(offset);
        }
        offset += length;
    }
    return result;
}

} // namespace box
