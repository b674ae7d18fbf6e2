// Server certificates over TLS and WebSocket over TLS, made for this run with
// openssl: a valid chain from the trusted test authority is accepted; an
// expired certificate, one for another host name, a self-signed one and one
// from an unknown authority are refused with an error that names the reason.
#include "services/mqtt_service.h"
#include "support/await_task.h"
#include "support/private_broker.h"
#include "support/test_broker.h"

#include <QDir>
#include <QProcess>
#include <QTest>

using namespace test_broker;

namespace {

// The certificates every case needs, written into `dir`.
void makeCertificates(const QString &dir)
{
    // Runs openssl in `dir`, so relative file names land there. A timeout after 30 s or a nonzero
    // exit stops the whole run with qFatal, printing the arguments and openssl's stderr, so no
    // case runs against missing files.
    const auto run = [&](const QStringList &arguments) {
        QProcess openssl;
        openssl.setWorkingDirectory(dir);
        openssl.start(QStringLiteral("openssl"), arguments);
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            qFatal("openssl %s failed: %s", qPrintable(arguments.join(' ')),
                   openssl.readAllStandardError().constData());
    };
    // A self-signed authority valid for two days, with an unencrypted key (-nodes). The critical
    // CA:TRUE constraint and keyCertSign usage let it sign the server certificates below. Writes
    // name.key and name.crt.
    const auto authority = [&](const QString &name) {
        run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=" + name, "-keyout",
             name + ".key", "-out", name + ".crt", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
             "keyUsage=critical,keyCertSign,cRLSign"});
    };
    // A server certificate for `names`, signed by `ca`, valid for `days` (-1:
    // expired a day ago).
    const auto server = [&](const QString &name, const QString &ca, const QString &names, int days) {
        // Key and signing request first. The host names go into the subjectAltName extension
        // written next, not into the CN.
        run({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + name, "-keyout", name + ".key", "-out",
             name + ".csr"});
        // The extension file sits in `dir`, because the x509 call names it relatively and runs
        // there.
        QFile ext(QDir(dir).filePath(name + ".ext"));
        ext.open(QIODevice::WriteOnly);
        ext.write(("subjectAltName=" + names + "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n").toUtf8());
        ext.close();
        // -CAcreateserial lets each authority sign without an existing serial file. The extension
        // file supplies the names, CA:FALSE and server-only usage.
        run({"x509", "-req", "-in", name + ".csr", "-CA", ca + ".crt", "-CAkey", ca + ".key", "-CAcreateserial",
             "-days", QString::number(days), "-extfile", name + ".ext", "-out", name + ".crt"});
    };
    // Both authorities must exist before any server certificate is signed with their keys.
    authority(QStringLiteral("trusted-ca"));
    authority(QStringLiteral("unknown-ca"));
    // Covers both host forms the valid cases connect with: localhost and 127.0.0.1.
    const QString local = QStringLiteral("DNS:localhost,IP:127.0.0.1");
    server(QStringLiteral("valid"), QStringLiteral("trusted-ca"), local, 2);
    server(QStringLiteral("expired"), QStringLiteral("trusted-ca"), local, -1);
    // Signed by the trusted authority, but it names only broker.other.example, so a connection to
    // localhost fails the host check alone.
    server(QStringLiteral("other-host"), QStringLiteral("trusted-ca"), QStringLiteral("DNS:broker.other.example"), 2);
    // Correct names and dates, but its issuer is never added to SSL_CERT_FILE, so its chain cannot
    // be completed.
    server(QStringLiteral("unknown-authority"), QStringLiteral("unknown-ca"), local, 2);
    // Issued by itself with the right names and dates, so only the missing authority makes it
    // fail.
    run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=localhost", "-addext",
         "subjectAltName=" + local, "-keyout", "self-signed.key", "-out", "self-signed.crt"});
}

} // namespace

class TestTlsVerification : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void serverCertificates_data();
    void serverCertificates();

private:
    PrivateBroker m_broker;
    // Per certificate, the ports of its TLS and WebSocket-over-TLS listeners.
    QHash<QString, std::pair<int, int>> m_ports;
};

// Certificates must exist before the listeners name their files, and every listener must be added
// before the broker starts.
void TestTlsVerification::initTestCase()
{
    const QString dir = m_broker.dir();
    makeCertificates(dir);
    for (const QString &name : {"valid", "expired", "other-host", "self-signed", "unknown-authority"}) {
        // Absolute paths, so the broker finds the files whatever its working directory.
        const QStringList keys{"certfile " + dir + "/" + name + ".crt", "keyfile " + dir + "/" + name + ".key"};
        const int tls = m_broker.addListener(keys);
        // The same certificate on a WebSocket listener restricted to IPv4.
        const int wss = m_broker.addListener(QStringList{"protocol websockets", "socket_domain ipv4"} + keys);
        m_ports.insert(name, {tls, wss});
    }
    m_broker.start();
    // The profile's trust is the system's default store: here, the test authority
    // alone.
    qputenv("SSL_CERT_FILE", (dir + "/trusted-ca.crt").toUtf8());
}

// Each case runs over plain TLS and over WebSocket, giving 12 rows named like "expired localhost
// wss".
void TestTlsVerification::serverCertificates_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<bool>("websocket");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("reason");

    // An empty reason means the connection must succeed.
    const struct {
        const char *certificate;
        const char *host;
        const char *reason;
    } cases[] = {
        {"valid", "localhost", ""},
        {"valid", "127.0.0.1", ""},
        {"expired", "localhost", "TLS verification failed: the server's certificate has expired"},
        {"other-host", "localhost",
         "TLS verification failed: the server's certificate is for another host "
         "name"},
        {"self-signed", "localhost", "TLS verification failed: the server's certificate is self-signed"},
        {"unknown-authority", "localhost",
         "TLS verification failed: the server's certificate is not signed by a "
         "trusted authority"},
    };
    for (const auto &c : cases)
        for (bool websocket : {false, true})
            QTest::addRow("%s %s %s", c.certificate, c.host, websocket ? "wss" : "ssl")
                << c.certificate << websocket << c.host << c.reason;
}

void TestTlsVerification::serverCertificates()
{
    QFETCH(QString, certificate);
    QFETCH(bool, websocket);
    QFETCH(QString, host);
    QFETCH(QString, reason);

    // The pair holds the TLS port first and the WebSocket port second.
    const auto [tls, wss] = m_ports.value(certificate);
    // The listener is picked by transport, and the host is overridden so the same port can be
    // reached as localhost or 127.0.0.1.
    ConnectionProfile profile = profileFor(websocket ? wss : tls, MqttProtocol::v50);
    profile.host = host;
    profile.useTls = true;
    profile.useWebsocket = websocket;
    MqttService service;
    // Waits for the connect task to finish. An empty optional means it succeeded.
    const std::optional<QString> error = awaitTask(service.connect(profile, std::nullopt));
    if (reason.isEmpty()) {
        QVERIFY2(!error, qPrintable(error.value_or(QString())));
        QCOMPARE(service.state(), MqttConnState::connected);
        return;
    }
    QVERIFY(error);
    // Only the prefix is fixed; the message may go on with more detail, which is printed on
    // failure.
    QVERIFY2(error->startsWith(reason), qPrintable(*error));
    QCOMPARE(service.state(), MqttConnState::faulted);
}

QTEST_GUILESS_MAIN(TestTlsVerification)
#include "test_tls_verification.moc"
