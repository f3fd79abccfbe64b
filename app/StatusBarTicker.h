#pragma once
// The news line: fetches the news file once, then shows the messages due now for this program
// as a red strip of scrolling white text over the clock field of the main window, each for its
// lifetime, and ends when none is left. It runs on the window's thread, on two timers of its
// own: 1 every 150 ms moves the text a step, 2 every 1000 ms composes the line again and
// counts the seconds. Failures never reach the user; the last error tells the owner why.
#include "app/TickerSource.h"
#include "app/TickerStrip.h"
#include "app/TimerHost.h"
#include "appcore/TickerItem.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TickerDownload;

class StatusBarTicker : public QObject
{
    Q_OBJECT

  public:
    using Clock = std::function<std::time_t()>;
    enum class State { NotStarted, Fetching, Showing, Ended };

    static constexpr int kTimerScroll = 1;
    static constexpr int kTimerCount = 2;
    static constexpr std::uint32_t kScrollPeriod = 150;
    static constexpr std::uint32_t kCountPeriod = 1000;

    // `timers` runs timers 1 and 2 (Qt's own when null); `now` tells the calendar time that
    // decides which messages are due (the system's when empty).
    explicit StatusBarTicker(QObject* owner = nullptr, std::unique_ptr<TimerHost> timers = nullptr,
                             Clock now = {});
    ~StatusBarTicker() override;

    // The strip goes on `parent` (the main window's client area) at its place on the parent's
    // present size; a message is shown only when its tag is one of `tags`. Empties the last
    // error.
    void Init(QWidget* parent, TickerSource source, std::vector<std::string> tags, const QColor& text,
              const QColor& background);
    // Starts the download; everything after it happens on the event loop. Only once.
    void Start();

    State GetState() const { return m_state; }
    // Empty while all goes well; otherwise one of "Failed to download ticker file", "Ticker
    // file is empty", "Wrong resource ID or window handle".
    const std::string& LastError() const { return m_strLastError; }
    // Why the download failed, in more words (diagnostics only).
    QString DownloadFailure() const;
    // The strip while the ticker shows, or null.
    TickerStrip* Strip() const { return m_pStrip; }

  private:
    void OnDownloaded(bool ok, const QByteArray& body);
    void OnTimer(int id);
    std::string Compose() const;
    void End(std::string error = {});

    QPointer<QWidget> m_pParent;
    QRect m_rcPlace;
    TickerSource m_source;
    std::vector<std::string> m_tags;
    QColor m_clrText;
    QColor m_clrBack;
    std::string m_strLastError;

    std::unique_ptr<TimerHost> m_pTimers;
    Clock m_now;
    TickerDownload* m_pDownload;
    QPointer<TickerStrip> m_pStrip;
    std::vector<TickerItem> m_items;
    int m_nCounter = 0;
    State m_state = State::NotStarted;
};
