#pragma once
// Fetches the news file into memory: https only, the server's certificate verified, fresh from
// the network (no cache is read or written), the status checked, within a time limit and a size
// cap. Nothing touches the disk, and no network thread stays once the download has ended.
#include "app/TickerSource.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkReply;

class TickerDownload : public QObject
{
    Q_OBJECT

  public:
    explicit TickerDownload(QObject* parent = nullptr);
    ~TickerDownload() override;

    // Starts the download; Finished follows once, always from the event loop, never from
    // within Start. A second call while one runs is ignored.
    void Start(const TickerSource& source);
    // Why the last download failed, for diagnostics; empty after a success.
    const QString& Failure() const { return m_strFailure; }

  signals:
    // `body` is the whole file when `ok`; empty otherwise.
    void Finished(bool ok, const QByteArray& body);

  private:
    void OnMetaData();
    void OnReadyRead();
    void OnReplyFinished();
    // Ends the download: drops the reply and reports.
    void Fail(const QString& why);
    void Succeed(const QByteArray& body);
    void DropReply();

    QPointer<QNetworkAccessManager> m_pNetwork; // only while a download runs
    QPointer<QNetworkReply> m_pReply;
    QTimer m_deadline;
    qint64 m_nMaxBytes = 0;
    bool m_bRunning = false;
    QString m_strFailure;
};
