#include "app/TickerDownload.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUrl>

#include <algorithm>

TickerDownload::TickerDownload(QObject* parent) : QObject(parent)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { Fail(QStringLiteral("time limit reached")); });
}

TickerDownload::~TickerDownload()
{
    // Quietly: nobody is told about a download that ends with its owner.
    DropReply();
}

void TickerDownload::Start(const TickerSource& source)
{
    if (m_bRunning) return;
    m_bRunning = true;
    m_strFailure.clear();
    m_nMaxBytes = std::max<qint64>(source.maxBytes, 0);

    const QUrl url(QString::fromStdString(source.address), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty()) {
        // Reported from the event loop, like every other ending.
        QMetaObject::invokeMethod(
            this, [this] { Fail(QStringLiteral("not an https address")); }, Qt::QueuedConnection);
        return;
    }

    // A manager for this download alone: it keeps a network thread while it lives, and the
    // news file is fetched once per run. No cache: the manager has none unless one is set, so
    // nothing is read from or written to the disk. Redirects are followed only to https.
    m_pNetwork = new QNetworkAccessManager(this);
    m_pNetwork->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache"); // fresh from any cache on the way, too
    request.setMaximumRedirectsAllowed(5);
    // One small file: plain HTTP/1.1, whose reads the buffer limit below holds back.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!source.caCertificates.isEmpty()) tls.setCaCertificates(source.caCertificates);
    request.setSslConfiguration(tls);

    m_pReply = m_pNetwork->get(request);
    // Qt stops reading from the connection once this much is buffered, so an endless body
    // never fills the memory; one byte more than allowed is enough to tell.
    m_pReply->setReadBufferSize(m_nMaxBytes + 1);
    connect(m_pReply, &QNetworkReply::metaDataChanged, this, &TickerDownload::OnMetaData);
    connect(m_pReply, &QNetworkReply::readyRead, this, &TickerDownload::OnReadyRead);
    connect(m_pReply, &QNetworkReply::finished, this, &TickerDownload::OnReplyFinished);
    m_deadline.start(std::max(source.timeoutMs, 0));
}

void TickerDownload::OnMetaData()
{
    const QVariant length = m_pReply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > m_nMaxBytes) Fail(QStringLiteral("file too large"));
}

void TickerDownload::OnReadyRead()
{
    if (m_pReply->bytesAvailable() > m_nMaxBytes) Fail(QStringLiteral("file too large"));
}

void TickerDownload::OnReplyFinished()
{
    QNetworkReply& reply = *m_pReply;
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200) {
        Fail(QStringLiteral("HTTP status %1").arg(status.toInt()));
        return;
    }
    if (reply.error() != QNetworkReply::NoError || !status.isValid()) {
        Fail(reply.errorString());
        return;
    }
    if (reply.bytesAvailable() > m_nMaxBytes) {
        Fail(QStringLiteral("file too large"));
        return;
    }
    Succeed(reply.readAll());
}

void TickerDownload::Fail(const QString& why)
{
    if (!m_bRunning) return;
    DropReply();
    m_bRunning = false;
    m_strFailure = why.isEmpty() ? QStringLiteral("failed") : why;
    emit Finished(false, {});
}

void TickerDownload::Succeed(const QByteArray& body)
{
    DropReply();
    m_bRunning = false;
    emit Finished(true, body);
}

void TickerDownload::DropReply()
{
    m_deadline.stop();
    if (QNetworkReply* reply = m_pReply) {
        m_pReply = nullptr;
        // Disconnected first: aborting emits finished at once, and that is not news any more.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    // The manager goes with its reply (later: this may run inside the reply's own signal), and
    // with it the network thread.
    if (m_pNetwork) m_pNetwork->deleteLater();
    m_pNetwork = nullptr;
}
