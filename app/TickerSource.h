#pragma once
// Where the news line fetches its file from and the limits of that download. The program uses
// the maker's address with the system's certificate authorities; tests point it at a local
// server and an authority of their own.
#include "resources/MakerInfo.h"

#include <QList>
#include <QSslCertificate>

#include <optional>
#include <string>

struct TickerSource
{
    std::string address = maker::kTickerAddress; // must be https
    // The authorities a server certificate must chain to; empty means the system's.
    QList<QSslCertificate> caCertificates;
    int timeoutMs = 20000;       // the whole download, connecting included
    qint64 maxBytes = 64 * 1024; // a larger body fails the download
};

// What the main window's news line uses: the override when one is set, otherwise the defaults,
// with the address from QUORREL_TICKER_ADDRESS when that is set (a mirror; empty: no news).
TickerSource ActiveTickerSource();
// Makes the main window's news line use `source` (tests); nullopt ends the override.
void OverrideTickerSource(std::optional<TickerSource> source);
