/*
 * Runs the news line from download to end. Init records the parent, the strip's place, the source,
 * the tags and the colours, so it must come before Start. Start begins the download, and
 * OnDownloaded parses the file, builds the strip and starts both timers. OnTimer then steps the
 * scroll or composes the line again. End is the one way out: it stops both timers, drops the strip
 * and the items, and keeps any error.
 */
#include "app/StatusBarTicker.h"

#include "app/QtTimerHost.h"
#include "app/TickerDownload.h"
#include "app/TickerStrip.h"
#include "appcore/TickerFile.h"
#include "appcore/TickerText.h"

// A null timer host becomes a QtTimerHost and an empty clock becomes std::time. The download is a
// child of this object, so Qt deletes it with the ticker.
StatusBarTicker::StatusBarTicker(QObject* owner, std::unique_ptr<TimerHost> timers, Clock now)
    : QObject(owner), m_pTimers(timers ? std::move(timers) : std::make_unique<QtTimerHost>()),
      m_now(now ? std::move(now) : Clock([] { return std::time(nullptr); })),
      m_pDownload(new TickerDownload(this))
{
    m_pTimers->SetHandler([this](int id) { OnTimer(id); });
    connect(m_pDownload, &TickerDownload::Finished, this, &StatusBarTicker::OnDownloaded);
}

StatusBarTicker::~StatusBarTicker()
{
    // The timer host is a member that outlives this body, so its handler is cleared first; a late
    // timer then cannot call OnTimer on a half-destroyed ticker.
    m_pTimers->SetHandler(nullptr);
    delete m_pStrip; // null when its parent took it already
}

void StatusBarTicker::Init(QWidget* parent, TickerSource source, std::vector<std::string> tags,
                           const QColor& text, const QColor& background)
{
    m_pParent = parent;
    // The strip's place is taken now, from the expanded window, as the window opens.
    if (parent) m_rcPlace = TickerStrip::Place(parent->size());
    m_source = std::move(source);
    m_tags = std::move(tags);
    m_clrText = text;
    m_clrBack = background;
    m_strLastError.clear();
}

void StatusBarTicker::Start()
{
    // Runs only from NotStarted, so a second Start, or one after End, does nothing.
    if (m_state != State::NotStarted) return;
    m_state = State::Fetching;
    m_pDownload->Start(m_source);
}

QString StatusBarTicker::DownloadFailure() const
{
    return m_pDownload->Failure();
}

void StatusBarTicker::OnDownloaded(bool ok, const QByteArray& body)
{
    // Each early return goes through End, which sets the state to Ended and records the reason.
    if (!ok) return End("Failed to download ticker file");
    m_items = ParseTickerFile(std::string_view(body.constData(), std::size_t(body.size())));
    if (m_items.empty()) return End("Ticker file is empty");
    // m_pParent is a QPointer, so it is null both when Init got no parent and when the parent was
    // destroyed during the download.
    if (!m_pParent) return End("Wrong resource ID or window handle");

    m_pStrip = new TickerStrip(m_pParent, m_rcPlace, m_clrText, m_clrBack);
    m_state = State::Showing;
    m_nCounter = 0;
    m_pStrip->SetText(Compose());
    // When the first line is empty, the strip stays hidden but the timers still start; the first
    // count tick then composes an empty line and ends the ticker.
    if (!m_pStrip->Text().empty()) {
        m_pStrip->Step();
        m_pStrip->show();
        m_pStrip->repaint();
    }
    m_pTimers->SetTimer(kTimerScroll, kScrollPeriod);
    m_pTimers->SetTimer(kTimerCount, kCountPeriod);
}

void StatusBarTicker::OnTimer(int id)
{
    if (m_state != State::Showing) return;
    // The QPointer is null once the parent has deleted the strip.
    if (!m_pStrip) return End(); // gone with its parent
    if (id == kTimerScroll) {
        m_pStrip->Step();
    } else if (id == kTimerCount) {
        std::string text = Compose();
        if (text.empty()) return End();
        m_pStrip->SetText(std::move(text));
        // The counter rises after each compose, so the first tick composes again with 0 and leaves
        // it at 1; after n ticks it stands at n.
        ++m_nCounter;
    }
}

std::string StatusBarTicker::Compose() const
{
    return ComposeTickerText(m_items, m_tags, m_nCounter, m_now());
}

void StatusBarTicker::End(std::string error)
{
    m_pTimers->KillTimer(kTimerScroll);
    m_pTimers->KillTimer(kTimerCount);
    delete m_pStrip;
    m_items.clear();
    m_state = State::Ended;
    // An End without an error keeps whatever error was recorded before.
    if (!error.empty()) m_strLastError = std::move(error);
}
