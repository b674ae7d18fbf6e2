#include "support/fake_broker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void putLength(QByteArray &out, qsizetype length)
{
    do {
        char digit = char(length % 128);
        length /= 128;
        if (length > 0)
            digit = char(digit | 0x80);
        out.append(digit);
    } while (length > 0);
}

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

bool readExactly(int fd, char *data, qsizetype size)
{
    return size == 0 || ::recv(fd, data, size_t(size), MSG_WAITALL) == ssize_t(size);
}

// Reads one packet: its type and body; false when the connection ended.
bool readPacket(int fd, int &type, QByteArray &body)
{
    char header = 0;
    if (!readExactly(fd, &header, 1))
        return false;
    qsizetype length = 0;
    for (int shift = 0;; shift += 7) {
        char digit = 0;
        if (!readExactly(fd, &digit, 1))
            return false;
        length |= qsizetype(digit & 0x7F) << shift;
        if (!(digit & 0x80))
            break;
    }
    body.resize(length);
    type = (uchar(header) >> 4) & 0x0F;
    return readExactly(fd, body.data(), length);
}

} // namespace

FakeBroker::FakeBroker(QByteArray burst, bool refuseLaterSubscriptions)
    : m_burst(std::move(burst))
    , m_refuseLater(refuseLaterSubscriptions)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), size) != 0 || ::listen(m_listener, 4) != 0)
        qFatal("the fake broker cannot listen");
    ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

FakeBroker::~FakeBroker()
{
    m_stopping = true;
    ::shutdown(m_listener, SHUT_RDWR);
    dropConnection();
    m_thread.join();
    ::close(m_listener);
}

void FakeBroker::dropConnection()
{
    std::lock_guard lock(m_mutex);
    if (m_connection >= 0)
        ::shutdown(m_connection, SHUT_RDWR);
}

void FakeBroker::sendDisconnect(int reasonCode, const QByteArray &reasonString)
{
    QByteArray properties;
    if (!reasonString.isEmpty()) // Reason String
        properties.append(char(0x1F)).append(char(reasonString.size() >> 8)).append(char(reasonString.size() & 0xFF)).append(reasonString);
    QByteArray body(1, char(reasonCode));
    putLength(body, properties.size());
    body += properties;
    QByteArray packet(1, char(0xE0));
    putLength(packet, body.size());
    packet += body;
    std::lock_guard lock(m_mutex);
    if (m_connection < 0)
        return;
    writeAll(m_connection, packet.constData(), packet.size());
    ::shutdown(m_connection, SHUT_RDWR);
}

void FakeBroker::write(int fd, const QByteArray &packet)
{
    std::lock_guard lock(m_mutex);
    writeAll(fd, packet.constData(), packet.size());
}

QByteArray FakeBroker::publishPacket(const QByteArray &topic, const QByteArray &payload)
{
    QByteArray packet(1, char(0x30));
    putLength(packet, 2 + topic.size() + payload.size());
    packet.append(char(topic.size() >> 8)).append(char(topic.size() & 0xFF)).append(topic).append(payload);
    return packet;
}

void FakeBroker::serve()
{
    for (int index = 0; !m_stopping; ++index) {
        const int fd = ::accept(m_listener, nullptr, nullptr);
        if (fd < 0)
            return;
        {
            std::lock_guard lock(m_mutex);
            m_connection = fd;
        }
        serveConnection(fd, index);
        {
            std::lock_guard lock(m_mutex);
            m_connection = -1;
        }
        ::close(fd);
    }
}

bool FakeBroker::serveConnection(int fd, int index)
{
    int type = 0;
    QByteArray body;
    bool burstSent = index > 0;
    while (!m_stopping && readPacket(fd, type, body)) {
        if (type == 1) { // CONNECT: the protocol level follows the protocol name "MQTT"
            m_v5 = body.size() > 6 && body[6] == 5;
            write(fd, m_v5 ? QByteArray("\x20\x03\x00\x00\x00", 5) : QByteArray("\x20\x02\x00\x00", 4));
        } else if (type == 8 && body.size() >= 2) { // SUBSCRIBE: one granted QoS 0 or refusal per filter
            qsizetype at = 2;
            if (m_v5) { // skips the properties
                qsizetype length = 0;
                for (int shift = 0; at < body.size(); shift += 7) {
                    const uchar digit = uchar(body[at++]);
                    length |= qsizetype(digit & 0x7F) << shift;
                    if (!(digit & 0x80))
                        break;
                }
                at += length;
            }
            qsizetype filters = 0;
            for (; at + 2 <= body.size(); ++filters)
                at += 2 + ((uchar(body[at]) << 8) | uchar(body[at + 1])) + 1;
            QByteArray suback(1, char(0x90));
            putLength(suback, 2 + (m_v5 ? 1 : 0) + filters);
            suback.append(body.left(2));
            if (m_v5)
                suback.append(char(0)); // no properties
            suback.append(QByteArray(filters, index > 0 && m_refuseLater ? char(0x80) : 0));
            write(fd, suback);
            if (!burstSent && !writeAll(fd, m_burst.constData(), m_burst.size()))
                return false;
            burstSent = true;
        } else if (type == 12) { // PINGREQ
            write(fd, QByteArray("\xD0\x00", 2));
        } else if (type == 14) { // DISCONNECT
            return true;
        }
    }
    return false;
}
