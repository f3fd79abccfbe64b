/*
 * Builds an HTTPS setup for tests with OpenSSL and cpp-httplib: a self-signed P-256 authority, and
 * a loopback server whose certificate that authority signs. The server constructor binds a free
 * port, runs the accept loop on its own thread and waits until it is running. Serve and ServeNever
 * add GET routes. Connections are counted as the server hands each one to CountingQueue, and
 * requests are counted in a pre-routing hook that always returns Unhandled so routing goes on. The
 * destructor raises a stopping flag under the mutex and signals it, which releases blocked
 * ServeNever handlers before the server stops and its thread is joined.
 */
#include "tests/app/TestHttpsServer.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

// Each checked OpenSSL step that fails throws a runtime_error naming the step, so setup stops
// there.
void Check(bool ok, const char* what)
{
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

Key NewKey()
{
    // Makes an elliptic-curve key on the named P-256 curve; the unique_ptr frees it with
    // EVP_PKEY_free.
    Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    Check(key != nullptr, "key");
    return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // With the issuer and subject both set in the context, extensions that refer to the issuer,
    // such as keyid:always, can be derived from it.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    Check(extension != nullptr, "extension");
    // The -1 appends the extension at the end; X509_add_ext stores a copy, so the local extension
    // is freed right after.
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for `key`, valid from an hour ago for a day, signed by the issuer (itself
// when the issuer is null): an authority, or a server certificate for `names`.
Cert MakeCertificate(const std::string& commonName, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey,
                     const std::string& names)
{
    // Serials start at 1001 and rise with each certificate from any thread, so no two certificates
    // made in one process share a serial.
    static std::atomic<long> serial{1000};
    Cert cert(X509_new(), X509_free);
    X509* x = cert.get();
    // A version value of 2 means X.509 v3, which extensions require.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), ++serial);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 86400);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    // With no issuer, the subject is also the issuer, which makes a self-signed root.
    X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : x;
    AddExtension(x, signer, NID_subject_key_identifier, "hash");
    // A root may sign certificates and revocation lists. A server certificate is limited to TLS
    // server use and carries `names` as subjectAltName, which is what a client checks the host
    // against.
    if (!issuer) {
        AddExtension(x, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(x, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(x, signer, NID_authority_key_identifier, "keyid:always");
        AddExtension(x, signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(x, signer, NID_key_usage, "critical,digitalSignature");
        AddExtension(x, signer, NID_ext_key_usage, "serverAuth");
        AddExtension(x, signer, NID_subject_alt_name, names);
    }
    // Signs with the issuer's key, or with the certificate's own key when self-signed; X509_sign
    // returns the signature size, and zero on failure.
    Check(X509_sign(x, issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signature");
    return cert;
}

std::string ToPem(X509* cert)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    Check(PEM_write_bio_X509(bio.get(), cert) == 1, "PEM");
    char* data = nullptr;
    // The memory BIO's data is not NUL-terminated, so the returned size bounds the string.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, std::size_t(size));
}

// The server's pool of connection threads, counting each connection it is handed.
class CountingQueue final : public httplib::TaskQueue
{
  public:
    // Four worker threads serve connections. m_count refers to the server's counter, which must
    // outlive the queue.
    explicit CountingQueue(std::atomic<int>& count) : m_count(count), m_pool(4) {}
    void enqueue(std::function<void()> fn) override
    {
        // Counted before queuing, so connections still waiting for a free thread are included.
        ++m_count;
        m_pool.enqueue(std::move(fn));
    }
    void shutdown() override { m_pool.shutdown(); }

  private:
    std::atomic<int>& m_count;
    httplib::ThreadPool m_pool;
};

} // namespace

struct TestCertificateAuthority::Keys
{
    Key key{nullptr, EVP_PKEY_free};
    Cert cert{nullptr, X509_free};
};

TestCertificateAuthority::TestCertificateAuthority(const std::string& name)
    : m_pKeys(std::make_unique<Keys>())
{
    m_pKeys->key = NewKey();
    m_pKeys->cert = MakeCertificate(name, m_pKeys->key.get(), nullptr, nullptr, {});
    m_strPem = ToPem(m_pKeys->cert.get());
}

TestCertificateAuthority::~TestCertificateAuthority() = default;

struct TestHttpsServer::Impl
{
    Key key{nullptr, EVP_PKEY_free};
    Cert cert{nullptr, X509_free};
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    std::condition_variable stopping;
    bool bStopping = false;
};

TestHttpsServer::TestHttpsServer(const TestCertificateAuthority& issuer, const std::string& names)
    : m_pImpl(std::make_unique<Impl>())
{
    Impl& impl = *m_pImpl;
    impl.key = NewKey();
    impl.cert = MakeCertificate("Quorrel test server", impl.key.get(), issuer.m_pKeys->cert.get(),
                                issuer.m_pKeys->key.get(), names);
    impl.server = std::make_unique<httplib::SSLServer>(impl.cert.get(), impl.key.get());
    Check(impl.server->is_valid(), "server");
    // httplib calls this factory to create its queue; capturing this lets the queue count into
    // m_nConnections.
    impl.server->new_task_queue = [this] { return new CountingQueue(m_nConnections); };
    // Idle kept-alive connections close after one second, so they do not keep holding pool
    // threads.
    impl.server->set_keep_alive_timeout(1);
    impl.server->set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
        ++m_nRequests;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Returns the chosen port, or a value of zero or less on failure, which the Check below
    // catches.
    impl.port = impl.server->bind_to_any_port("127.0.0.1");
    Check(impl.port > 0, "port");
    // impl is captured by reference; it stays valid because Impl lives on the heap until the
    // destructor joins this thread.
    impl.thread = std::thread([&impl] { impl.server->listen_after_bind(); });
    // stop() before the accept loop runs is lost, and the destructor's join would wait for
    // ever: a server made and ended at once must first be listening.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!impl.server->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Check(impl.server->is_running(), "listen");
}

TestHttpsServer::~TestHttpsServer()
{
    {
        std::lock_guard lock(m_pImpl->mutex);
        // Setting the flag under the mutex before notifying means a handler between its check and
        // its wait cannot miss the wakeup.
        m_pImpl->bStopping = true;
    }
    m_pImpl->stopping.notify_all();
    m_pImpl->server->stop();
    m_pImpl->thread.join();
}

void TestHttpsServer::Serve(const std::string& path, int status, const std::string& body, bool chunked)
{
    m_pImpl->server->Get(path, [status, body, chunked](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        if (!chunked) {
            response.set_content(body, "text/plain");
            return;
        }
        response.set_chunked_content_provider(
            "text/plain", [body](std::size_t offset, httplib::DataSink& sink) {
                // A kilobyte a chunk, so a reader that stops early can.
                const std::size_t size = std::min<std::size_t>(1024, body.size() - offset);
                // For a 2500-byte body, chunks of 1024, 1024 and 452 are written at offsets 0,
                // 1024 and 2048; at offset 2500 the size is 0 and the sink is closed.
                if (size > 0) return sink.write(body.data() + offset, size);
                sink.done();
                return true;
            });
    });
}

void TestHttpsServer::ServeNever(const std::string& path)
{
    Impl& impl = *m_pImpl;
    impl.server->Get(path, [&impl](const httplib::Request&, httplib::Response& response) {
        std::unique_lock lock(impl.mutex);
        // Blocks this connection's worker until the destructor sets bStopping; only then is the
        // 503 sent.
        impl.stopping.wait(lock, [&impl] { return impl.bStopping; });
        response.status = 503;
    });
}

std::string TestHttpsServer::Url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(m_pImpl->port) + path;
}
