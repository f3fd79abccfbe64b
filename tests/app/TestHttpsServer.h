#pragma once
// HTTPS for tests: a certificate authority made in memory, and a server on 127.0.0.1 whose
// certificate it signs, serving fixed answers and counting what reaches it.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TestCertificateAuthority
{
  public:
    explicit TestCertificateAuthority(const std::string& name);
    ~TestCertificateAuthority();

    // The authority's own certificate, PEM.
    const std::string& CertificatePem() const { return m_strPem; }

  private:
    friend class TestHttpsServer;
    struct Keys;
    std::unique_ptr<Keys> m_pKeys;
    std::string m_strPem;
};

class TestHttpsServer
{
  public:
    // Listens on a free port of 127.0.0.1 with a certificate for `names` (DNS names and IP
    // addresses, as subjectAltName entries such as "DNS:localhost", "IP:127.0.0.1") signed by
    // `issuer`.
    explicit TestHttpsServer(const TestCertificateAuthority& issuer,
                             const std::string& names = "DNS:localhost,IP:127.0.0.1");
    // Stops, answering the requests that wait first.
    ~TestHttpsServer();

    // `path` answers `status` with `body`: with its length, or chunked without one.
    void Serve(const std::string& path, int status, const std::string& body, bool chunked = false);
    // `path` never answers while the server runs.
    void ServeNever(const std::string& path);

    // https://127.0.0.1:<port><path>
    std::string Url(const std::string& path) const;
    // Connections accepted and requests received so far (any thread may ask).
    int Connections() const { return m_nConnections; }
    int Requests() const { return m_nRequests; }

  private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
    std::atomic<int> m_nConnections{0};
    std::atomic<int> m_nRequests{0};
};
