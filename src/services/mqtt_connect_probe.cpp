#include "services/mqtt_connect_probe.h"

#include <QByteArray>
#include <QHostAddress>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long a probe of the address may take when a connect failed before the broker answered.
constexpr int kProbeMillis = 3000;

// Opens a TCP connection to host:port within the probe time: the socket, or -1 with the reason.
int openProbeSocket(const QString &host, int port, UserText &reason)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const int rc = ::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found);
    if (rc != 0) {
        reason = UserText("errorDnsFailure", {UserText::verbatim(host), UserText::verbatim(QString::fromUtf8(::gai_strerror(rc)))});
        return -1;
    }
    int opened = -1;
    for (addrinfo *address = found; address && opened < 0; address = address->ai_next) {
        const int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK, address->ai_protocol);
        if (fd < 0)
            continue;
        int error = 0;
        if (::connect(fd, address->ai_addr, address->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                pollfd waiting{fd, POLLOUT, 0};
                error = ETIMEDOUT;
                if (::poll(&waiting, 1, kProbeMillis) == 1) {
                    socklen_t length = sizeof error;
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
                }
            }
        }
        if (error == 0) {
            opened = fd;
            break;
        }
        ::close(fd);
        reason = UserText("errorCannotConnect", {UserText::verbatim(host), UserText::number(port),
                                                 UserText::verbatim(QString::fromUtf8(std::strerror(error)))});
    }
    ::freeaddrinfo(found);
    return opened;
}

// Why the server's certificate failed the check, in the words a user understands.
UserText verificationText(long verdict)
{
    switch (verdict) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return UserText("errorCertificateExpired");
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return UserText("errorCertificateNotYetValid");
    case X509_V_ERR_HOSTNAME_MISMATCH:
        return UserText("errorCertificateHostMismatch");
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return UserText("errorCertificateAddressMismatch");
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return UserText("errorCertificateSelfSigned");
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return UserText("errorCertificateUntrustedIssuer");
    }
    return UserText::verbatim(QString::fromUtf8(X509_verify_cert_error_string(verdict)));
}

// Runs a TLS handshake on the open socket and checks the server certificate the way the client does
// (default trust store, host name): empty when it passes, else the reason.
UserText tlsVerdict(int fd, const QString &host)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const timeval limit{kProbeMillis / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    SSL_CTX_set_default_verify_paths(context.get());
    const std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(context.get()), SSL_free);
    const QByteArray name = host.toUtf8();
    if (!QHostAddress(host).isNull()) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl.get()), name.constData());
    } else {
        SSL_set_tlsext_host_name(ssl.get(), name.constData());
        SSL_set1_host(ssl.get(), name.constData());
    }
    SSL_set_fd(ssl.get(), fd);
    if (SSL_connect(ssl.get()) != 1) {
        const unsigned long error = ERR_get_error();
        return UserText("errorTlsHandshakeFailed", {error ? UserText::verbatim(QString::fromUtf8(ERR_reason_error_string(error)))
                                                          : UserText("errorTlsConnectionClosed")});
    }
    const long verdict = SSL_get_verify_result(ssl.get());
    if (verdict != X509_V_OK)
        return UserText("errorTlsVerificationFailed", {verificationText(verdict)});
    return {};
}

} // namespace

UserText probeConnectFailure(const QString &host, int port, bool tls, const QString &clientText)
{
    UserText reason;
    const int fd = openProbeSocket(host, port, reason);
    if (fd < 0)
        return reason;
    if (tls)
        reason = tlsVerdict(fd, host);
    ::close(fd);
    if (reason.isEmpty())
        reason = UserText("errorCannotConnect", {UserText::verbatim(host), UserText::number(port), UserText::verbatim(clientText)});
    return reason;
}
