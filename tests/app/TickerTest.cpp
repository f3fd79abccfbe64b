// The news line against a local HTTPS server with a certificate authority of the test's own:
// a good file shows its due messages for their lifetimes on virtual time and scrolls; every
// kind of failed download, an empty file and a vanished window end it quietly with the last
// error and no strip; the working directory is left alone; in the main window Control held
// at start means no connection, closing mid-download is clean, and the strip shows on the
// skin (screenshots kept as artifacts).
#include "app/CGlimmerhobDlg.h"
#include "app/CommandIds.h"
#include "app/StatusBarTicker.h"
#include "app/TickerSource.h"
#include "app/TickerStrip.h"
#include "app/VirtualTimerHost.h"
#include "appcore/ProgramFolder.h"
#include "platform/picture/PictureDesktop.h"
#include "tests/app/GuiHelpers.h"
#include "tests/app/TestHttpsServer.h"
#include "tests/appcore/TempFolder.h"

#include <QFontMetrics>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPointer>
#include <QSslCertificate>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace {

const std::vector<std::string> kTags = {"ALL", "GLIMMERHOB", "CARD", "ZENTAVA"};
const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);

// Five messages around Christmas 2019; the ticker starts at 11:59:58 on the 25th. Gamma is due
// from noon, two seconds later; the lower-case tag and the lifetime of 0 are never shown.
constexpr const char* kGoodFile =
    "12/24/2019 8:00 AM\r\n12/26/2019 11:59 PM\r\n3\r\nALL\r\nAlpha news\r\n"
    "12/24/2019 8:00 AM\r\n12/26/2019 11:59 PM\r\n5\r\nZENTAVA\r\nBeta\r\n"
    "12/24/2019 8:00 AM\r\n12/26/2019 11:59 PM\r\n60\r\nall\r\nlower case\r\n"
    "12/25/2019 12:00 PM\r\n12/26/2019 11:59 PM\r\n60\r\nGLIMMERHOB\r\nGamma\r\n"
    "12/24/2019 8:00 AM\r\n12/26/2019 11:59 PM\r\n0\r\nCARD\r\nnever\r\n";

std::time_t StartTime()
{
    std::tm tm{};
    tm.tm_sec = 58;
    tm.tm_min = 59;
    tm.tm_hour = 11;
    tm.tm_mday = 25;
    tm.tm_mon = 11;
    tm.tm_year = 119;
    tm.tm_isdst = 0;
    return std::mktime(&tm);
}

// Every entry of the folder with its bytes.
std::map<std::string, std::string> Contents(const std::string& folder)
{
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        contents[entry.path().filename().string()] = TempFolder::Read(entry.path().string());
    return contents;
}

// One message due for a day either side of now (dates are local standard time).
std::string DueNowFile(const std::string& text)
{
    const auto line = [](std::time_t when) {
        std::tm tm{};
        localtime_r(&when, &tm);
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%d/%d/%d %d:%02d\r\n", tm.tm_mon + 1, tm.tm_mday,
                      tm.tm_year + 1900, tm.tm_hour, tm.tm_min);
        return std::string(buffer);
    };
    const std::time_t now = std::time(nullptr);
    return line(now - 86400) + line(now + 86400) + "60\r\nALL\r\n" + text + "\r\n";
}

const TestCertificateAuthority& TrustedAuthority()
{
    static const TestCertificateAuthority authority("Quorrel test authority");
    return authority;
}

class TickerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!HasDisplay()) GTEST_SKIP() << "no X display";
        server = std::make_unique<TestHttpsServer>(TrustedAuthority());
        server->Serve("/tickertext/ticker.txt", 200, kGoodFile);
        server->Serve("/now", 200, DueNowFile("Quorrel news: the strip scrolls in the corner"));
    }

    // The good file on the test's server, trusting the test's authority only.
    TickerSource Source(const std::string& path = "/tickertext/ticker.txt", TestHttpsServer* from = nullptr)
    {
        TickerSource source;
        source.address = (from ? from : server.get())->Url(path);
        source.caCertificates =
            QSslCertificate::fromData(QByteArray::fromStdString(TrustedAuthority().CertificatePem()));
        source.timeoutMs = 10000;
        return source;
    }

    // A ticker over a stand-in for the window's client area, on virtual time from 11:59:58.
    void MakeTicker(const TickerSource& source)
    {
        parent = std::make_unique<QWidget>();
        parent->resize(227, 328);
        auto host = std::make_unique<VirtualTimerHost>();
        timers = host.get();
        ticker = std::make_unique<StatusBarTicker>(nullptr, std::move(host),
                                                   [this] { return StartTime() + timers->Now() / 1000; });
        ticker->Init(parent.get(), source, kTags, kWhite, kRed);
    }

    bool Fetched()
    {
        return WaitFor([&] { return ticker->GetState() != StatusBarTicker::State::Fetching; }, 15000);
    }

    // Runs the virtual clock to `ms` after the ticker's start.
    void RunTo(std::uint32_t ms) { timers->RunFor(ms - timers->Now()); }

    std::string StripText() const { return ticker->Strip() ? ticker->Strip()->Text() : "(no strip)"; }

    std::unique_ptr<TestHttpsServer> server;
    std::unique_ptr<QWidget> parent;
    VirtualTimerHost* timers = nullptr;
    std::unique_ptr<StatusBarTicker> ticker;
};

TEST_F(TickerTest, GoodFileShowsEachDueMessageForItsLifetimeAndScrolls)
{
    // Run from a folder holding a user's own file of the news file's name.
    TempFolder work;
    TempFolder::Write(work.File("ticker.txt"), "the user's own notes\n");
    const auto before = Contents(work.Path());
    const std::string oldDirectory = std::filesystem::current_path().string();
    std::filesystem::current_path(work.Path());

    MakeTicker(Source());
    ticker->Start();
    ASSERT_TRUE(Fetched());
    std::filesystem::current_path(oldDirectory);
    EXPECT_EQ(Contents(work.Path()), before) << "the working directory is left as it was";

    ASSERT_EQ(ticker->GetState(), StatusBarTicker::State::Showing) << ticker->DownloadFailure().toStdString();
    EXPECT_EQ(ticker->LastError(), "");
    TickerStrip* strip = ticker->Strip();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->parentWidget(), parent.get());
    EXPECT_EQ(strip->geometry(), QRect(142, 312, 83, 14));
    EXPECT_TRUE(strip->isVisibleTo(parent.get()));
    EXPECT_EQ(timers->Period(StatusBarTicker::kTimerScroll), 150u);
    EXPECT_EQ(timers->Period(StatusBarTicker::kTimerCount), 1000u);

    // Wider than the strip, so it moves a character a step.
    const std::string first = "Alpha news ... Beta";
    ASSERT_EQ(strip->Text(), first);
    ASSERT_LT(strip->Fit(first), int(first.size()));
    EXPECT_EQ(strip->Shown().toStdString(), first);
    RunTo(150);
    EXPECT_EQ(strip->Shown().toStdString(), first.substr(1));
    RunTo(300);
    EXPECT_EQ(strip->Shown().toStdString(), first.substr(2));

    // The tick at n seconds composes with counter n - 1: a lifetime of 3 ends at the fourth.
    const std::pair<std::uint32_t, std::string> lines[] = {
        {1999, first},
        {2000, "Alpha news ... Beta ... Gamma"}, // noon: Gamma is due
        {3999, "Alpha news ... Beta ... Gamma"},
        {4000, "Beta ... Gamma"},
        {5999, "Beta ... Gamma"},
        {6000, "Gamma"},
        {60999, "Gamma"},
    };
    for (const auto& [ms, text] : lines) {
        RunTo(ms);
        EXPECT_EQ(StripText(), text) << "at " << ms << " ms";
        ASSERT_TRUE(ticker->Strip() && ticker->Strip()->isVisibleTo(parent.get())) << "at " << ms << " ms";
    }
    QPointer<TickerStrip> watched = ticker->Strip();
    RunTo(61000); // counter 60: Gamma's minute is over and nothing is left
    EXPECT_EQ(ticker->GetState(), StatusBarTicker::State::Ended);
    EXPECT_TRUE(watched.isNull()) << "the strip is gone";
    EXPECT_FALSE(timers->IsTimerSet(StatusBarTicker::kTimerScroll));
    EXPECT_FALSE(timers->IsTimerSet(StatusBarTicker::kTimerCount));
    EXPECT_EQ(ticker->LastError(), "");
    EXPECT_EQ(server->Requests(), 1);
}

TEST_F(TickerTest, NothingDueShowsNothingAndEndsAtTheFirstTick)
{
    server->Serve("/later", 200, "12/26/2019 8:00 AM\n12/27/2019 8:00 AM\n60\nALL\nTomorrow\n");
    MakeTicker(Source("/later"));
    ticker->Start();
    ASSERT_TRUE(Fetched());
    ASSERT_EQ(ticker->GetState(), StatusBarTicker::State::Showing);
    ASSERT_NE(ticker->Strip(), nullptr);
    EXPECT_FALSE(ticker->Strip()->isVisibleTo(parent.get()));
    RunTo(999);
    EXPECT_EQ(ticker->GetState(), StatusBarTicker::State::Showing);
    RunTo(1000);
    EXPECT_EQ(ticker->GetState(), StatusBarTicker::State::Ended);
    EXPECT_EQ(ticker->Strip(), nullptr);
    EXPECT_EQ(ticker->LastError(), "");
}

TEST_F(TickerTest, EveryFailureEndsQuietlyWithItsLastErrorAndNoStrip)
{
    const std::string good = kGoodFile;
    const TestCertificateAuthority rogue("Someone else's authority");
    TestHttpsServer untrusted(rogue);
    untrusted.Serve("/tickertext/ticker.txt", 200, good);
    TestHttpsServer otherName(TrustedAuthority(), "DNS:news.example.org");
    otherName.Serve("/tickertext/ticker.txt", 200, good);

    // A body as large as allowed and one byte more; the cap is set just for these.
    const std::string atCap = good + std::string(1000 - good.size(), '\n');
    server->Serve("/at-cap", 200, atCap);
    server->Serve("/over-cap", 200, atCap + "\n");
    server->Serve("/over-cap-chunked", 200, good + std::string(20000, '\n'), true);
    server->Serve("/missing", 404, good); // a good body does not save a failed request
    server->Serve("/error", 500, good);
    server->ServeNever("/slow");
    server->Serve("/empty", 200, "");
    server->Serve("/partial", 200, "12/24/2019 8:00 AM\n12/26/2019 11:59 PM\n60\nALL\n");

    struct Case
    {
        const char* name;
        TickerSource source;
        const char* error;   // "" when the strip shows
        const char* failure; // part of the download's reason
        bool bDropParent = false;
    };
    TickerSource atCapSource = Source("/at-cap");
    atCapSource.maxBytes = 1000;
    TickerSource overCap = Source("/over-cap");
    overCap.maxBytes = 1000;
    TickerSource overCapChunked = Source("/over-cap-chunked");
    overCapChunked.maxBytes = 1000;
    TickerSource slow = Source("/slow");
    slow.timeoutMs = 1000;
    TickerSource plainHttp = Source();
    plainHttp.address.replace(0, 5, "http"); // https -> http
    TickerSource noTrust = Source();         // the system's authorities do not know the test's
    noTrust.caCertificates.clear();
    const Case cases[] = {
        {"body at the cap", atCapSource, "", ""},
        {"untrusted certificate", Source("/tickertext/ticker.txt", &untrusted),
         "Failed to download ticker file", "SSL"},
        {"certificate for another name", Source("/tickertext/ticker.txt", &otherName),
         "Failed to download ticker file", "SSL"},
        {"system authorities only", noTrust, "Failed to download ticker file", "SSL"},
        {"404", Source("/missing"), "Failed to download ticker file", "HTTP status 404"},
        {"500", Source("/error"), "Failed to download ticker file", "HTTP status 500"},
        {"body over the cap", overCap, "Failed to download ticker file", "too large"},
        {"chunked body over the cap", overCapChunked, "Failed to download ticker file", "too large"},
        {"server too slow", slow, "Failed to download ticker file", "time limit"},
        {"plain http", plainHttp, "Failed to download ticker file", "https"},
        {"empty file", Source("/empty"), "Ticker file is empty", ""},
        {"no complete record", Source("/partial"), "Ticker file is empty", ""},
        {"window gone", Source(), "Wrong resource ID or window handle", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTicker(c.source);
        ticker->Start();
        if (c.bDropParent) parent.reset();
        ASSERT_TRUE(Fetched());
        EXPECT_EQ(ticker->LastError(), c.error);
        EXPECT_TRUE(ticker->DownloadFailure().contains(QString::fromUtf8(c.failure)))
            << ticker->DownloadFailure().toStdString();
        if (*c.error) {
            EXPECT_EQ(ticker->GetState(), StatusBarTicker::State::Ended);
            EXPECT_EQ(ticker->Strip(), nullptr);
            if (parent) {
                EXPECT_TRUE(parent->findChildren<TickerStrip*>().isEmpty());
            }
            EXPECT_FALSE(timers->IsTimerSet(StatusBarTicker::kTimerScroll));
            EXPECT_FALSE(timers->IsTimerSet(StatusBarTicker::kTimerCount));
        } else {
            EXPECT_EQ(ticker->GetState(), StatusBarTicker::State::Showing)
                << ticker->DownloadFailure().toStdString();
        }
    }
    EXPECT_EQ(untrusted.Requests(), 0) << "nothing is asked of a server that did not prove itself";
    EXPECT_EQ(otherName.Requests(), 0);
}

TEST_F(TickerTest, StripFontFitsAndOnlyTooLongTextMoves)
{
    QWidget client;
    client.resize(227, 328);
    client.show(); // a hidden widget hears of its new size only once shown
    TickerStrip strip(&client, TickerStrip::Place(client.size()), kWhite, kRed);
    EXPECT_EQ(strip.geometry(), QRect(227 - 85, 328 - 16, 83, 14));
    const QFontMetrics metrics = strip.fontMetrics();
    EXPECT_LE(metrics.height(), 14);
    EXPECT_GE(metrics.height(), 9) << "a readable size";

    const std::string longText = "Quorrel news: a message far longer than the strip";
    const int fit = strip.Fit(longText);
    const QString line = QString::fromStdString(longText);
    EXPECT_LE(metrics.horizontalAdvance(line.left(fit)), 83);
    EXPECT_GT(metrics.horizontalAdvance(line.left(fit + 1)), 83) << "the longest part that fits";

    strip.SetText("News");
    for (int i = 0; i < 3; ++i)
        strip.Step();
    EXPECT_EQ(strip.Shown(), QStringLiteral("News")) << "a text that fits stays";
    strip.SetText(longText);
    strip.Step();
    strip.Step();
    EXPECT_EQ(strip.Shown().toStdString(), longText.substr(1));
}

// The fit is measured once per text: a new text that is narrower in characters but wider in
// pixels than the last one scrolls all the same.
TEST(TickerStripTest, ANewTextIsMeasuredAgain)
{
    if (!HasDisplay()) GTEST_SKIP() << "no X display";
    QWidget client;
    client.resize(227, 328);
    TickerStrip strip(&client, TickerStrip::Place(client.size()), kWhite, kRed);
    const std::string many = "Quorrel news: a message far longer than the strip";
    const std::string wide = "WWWWWWWWWWWW";
    ASSERT_GE(strip.Fit(many), int(wide.size()));
    ASSERT_LT(strip.Fit(wide), int(wide.size()));
    strip.SetText(many);
    strip.Step();
    strip.SetText(wide);
    strip.Step();
    EXPECT_NE(strip.Shown().toStdString(), wide) << "it moves";
}

// The strip draws only the characters that can show; what it draws must be, pixel for pixel,
// the whole shown line drawn into the strip: short and long messages, kerned pairs, ligatures
// and accented letters at the right edge, and the wrap from the end back to the beginning.
TEST(TickerStripTest, DrawsTheSamePixelsAsTheWholeLine)
{
    if (!HasDisplay()) GTEST_SKIP() << "no X display";
    QWidget client;
    client.resize(227, 328);
    const auto wholeLine = [](const TickerStrip& strip) {
        QImage image(strip.size(), QImage::Format_RGB32);
        QPainter painter(&image);
        painter.setFont(strip.font());
        painter.fillRect(image.rect(), kRed);
        painter.setPen(kWhite);
        painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, strip.Shown());
        return image;
    };
    const auto drawn = [](TickerStrip& strip) {
        QImage image(strip.size(), QImage::Format_RGB32);
        strip.render(&image);
        return image;
    };

    std::string longText;
    for (int i = 0; longText.size() < 3000; ++i)
        longText += "WAVE To AVATAR, ffi fl \xE9t\xE9 caf\xE9 \xABYes\xBB " + std::to_string(i) + " ... ";
    const struct
    {
        const char* name;
        std::string text;
        std::vector<std::size_t> steps; // compared after this many steps
    } cases[] = {
        {"short", "News", {1, 2, 5}},
        {"just too long",
         "Quorrel news: a message far longer than the strip",
         {1, 2, 3, 30, 48, 49, 50, 51, 60}},
        {"long",
         longText,
         {1, 2, 3, 4, 5, 6, 7, 8, 101, longText.size() - 3, longText.size() - 1, longText.size(),
          longText.size() + 1, longText.size() + 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TickerStrip strip(&client, TickerStrip::Place(client.size()), kWhite, kRed);
        strip.SetText(c.text);
        std::size_t done = 0;
        for (const std::size_t step : c.steps) {
            for (; done < step; ++done)
                strip.Step();
            EXPECT_EQ(Difference(drawn(strip), wholeLine(strip)), "")
                << "after " << step << " steps: " << strip.Shown().left(40).toStdString();
        }
        EXPECT_LT(strip.Drawn().size(), 100) << "only what can show is drawn";
    }
}

// The threads of this process now.
int ThreadCount()
{
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return int(std::distance(std::filesystem::begin(tasks), std::filesystem::end(tasks)));
}

// Once the download is over, fetched or failed, its network manager and the manager's thread
// are gone, while the line shows and after it ended.
TEST_F(TickerTest, NoNetworkThreadStaysAfterTheDownload)
{
    server->Serve("/missing", 404, "");
    server->ServeNever("/slow");
    // One download first, so whatever the network keeps for the whole process is there already.
    MakeTicker(Source());
    ticker->Start();
    ASSERT_TRUE(Fetched());
    ticker.reset();
    Pause(200);

    TickerSource slow = Source("/slow");
    slow.timeoutMs = 500;
    const std::pair<const char*, TickerSource> cases[] = {
        {"fetched", Source()}, {"HTTP error", Source("/missing")}, {"time limit", slow}};
    for (const auto& [name, source] : cases) {
        SCOPED_TRACE(name);
        MakeTicker(source);
        const int before = ThreadCount();
        ticker->Start();
        ASSERT_TRUE(Fetched());
        const auto gone = [&] {
            return ticker->findChildren<QNetworkAccessManager*>().isEmpty() && ThreadCount() <= before;
        };
        EXPECT_TRUE(WaitFor(gone, 2000)) << ThreadCount() << " threads, " << before << " before";
        if (ticker->GetState() == StatusBarTicker::State::Showing) {
            RunTo(61000); // the line ends with its last message
            ASSERT_EQ(ticker->GetState(), StatusBarTicker::State::Ended);
            EXPECT_TRUE(WaitFor(gone, 2000)) << ThreadCount() << " threads, " << before << " before";
        }
    }
}

// The main window starts the news line itself, from the overridden source.
class TickerWindowTest : public TickerTest
{
  protected:
    void SetUp() override
    {
        TickerTest::SetUp();
        if (IsSkipped()) return;
        OverrideProgramFolder(folder.Path());
        saved = ActiveTickerSource();
    }
    void TearDown() override
    {
        dialog.reset();
        OverrideTickerSource(saved);
        OverrideProgramFolder({});
    }

    void Open(const TickerSource& source)
    {
        OverrideTickerSource(source);
        dialog = std::make_unique<CGlimmerhobDlg>(desktop, std::make_unique<VirtualTimerHost>());
    }

    TempFolder folder;
    TickerSource saved;
    PictureDesktop desktop;
    std::unique_ptr<CGlimmerhobDlg> dialog;
};

TEST_F(TickerWindowTest, ControlHeldAtStartMeansNoConnection)
{
    desktop.KeyDown(vk::kControl);
    Open(Source("/now"));
    EXPECT_EQ(dialog->Ticker(), nullptr);
    Pause(500);
    EXPECT_EQ(server->Connections(), 0);
    dialog.reset();

    desktop.KeyUp(vk::kControl);
    Open(Source("/now"));
    ASSERT_NE(dialog->Ticker(), nullptr);
    EXPECT_TRUE(
        WaitFor([&] { return dialog->Ticker()->Strip() && !dialog->Ticker()->Strip()->isHidden(); }, 15000))
        << dialog->Ticker()->DownloadFailure().toStdString();
    EXPECT_EQ(server->Connections(), 1);
    EXPECT_EQ(dialog->Ticker()->Strip()->parentWidget(), dialog->Client());
}

TEST_F(TickerWindowTest, ClosingTheWindowMidDownloadIsClean)
{
    server->ServeNever("/slow");
    TickerSource slow = Source("/slow");
    slow.timeoutMs = 60000;
    Open(slow);
    QPointer<StatusBarTicker> running = dialog->Ticker();
    ASSERT_TRUE(running);
    ASSERT_TRUE(WaitFor([&] { return server->Requests() == 1; }, 15000));
    EXPECT_EQ(running->GetState(), StatusBarTicker::State::Fetching);
    dialog->close();
    dialog.reset();
    EXPECT_TRUE(running.isNull()) << "the news line goes with its window";
    Pause(300); // whatever the network still had to say
}

TEST_F(TickerWindowTest, StripShowsOnTheSkinAndIsNotSeenWhileCollapsed)
{
    Open(Source("/now"));
    dialog->move(120, 90);
    dialog->show();
    StatusBarTicker* news = dialog->Ticker();
    ASSERT_NE(news, nullptr);
    ASSERT_TRUE(WaitFor([&] { return news->Strip() && news->Strip()->isVisible(); }, 15000))
        << news->DownloadFailure().toStdString();
    TickerStrip* strip = news->Strip();
    const QRect place(227 - 85, 328 - 16, 83, 14);
    EXPECT_EQ(strip->geometry(), place);

    // Red strip, white letters, in the clock field's corner.
    const auto check = [&](const QString& name) {
        Pause(300);
        const QImage client = GrabFromScreen(*dialog->Client());
        SaveArtifact(GrabFromScreen(*dialog), name);
        int red = 0, white = 0;
        for (int y = strip->y(); y <= strip->geometry().bottom(); ++y)
            for (int x = strip->x(); x <= strip->geometry().right(); ++x) {
                const QColor pixel = client.pixelColor(x, y);
                if (pixel == kRed) ++red;
                if (pixel.red() > 200 && pixel.green() > 200 && pixel.blue() > 200) ++white;
            }
        const int area = 83 * 14;
        EXPECT_GT(red, area / 2) << name.toStdString();
        EXPECT_GT(white, 20) << name.toStdString() << ": letters drawn";
    };
    check(QStringLiteral("ticker-window"));

    // Collapsed, the strip keeps its place, below the smaller client area: the clock field
    // at the new bottom edge shows no red.
    dialog->OnCommand(cmd::IDC_COLLAPSE);
    Pause(300);
    EXPECT_EQ(strip->geometry(), place);
    EXPECT_GE(strip->y(), dialog->Client()->height());
    const QImage collapsed = GrabFromScreen(*dialog->Client());
    SaveArtifact(GrabFromScreen(*dialog), QStringLiteral("ticker-window-collapsed"));
    const QRect corner = TickerStrip::Place(dialog->Client()->size());
    int red = 0;
    for (int y = corner.top(); y <= corner.bottom(); ++y)
        for (int x = corner.left(); x <= corner.right(); ++x)
            red += collapsed.pixelColor(x, y) == kRed;
    EXPECT_EQ(red, 0) << "the strip shows in the collapsed window";

    dialog->OnCommand(cmd::IDC_COLLAPSE); // expanded again: there it is
    check(QStringLiteral("ticker-window-expanded-again"));
}

// Without a test's override the address comes from QUORREL_TICKER_ADDRESS when set (a mirror,
// or empty for none), else the maker's; an override wins over both.
TEST(TickerSourceTest, TheAddressComesFromTheEnvironmentUnlessOverridden)
{
    OverrideTickerSource(std::nullopt);
    unsetenv("QUORREL_TICKER_ADDRESS");
    EXPECT_EQ(ActiveTickerSource().address, maker::kTickerAddress);
    setenv("QUORREL_TICKER_ADDRESS", "https://mirror.test/tickertext/ticker.txt", 1);
    EXPECT_EQ(ActiveTickerSource().address, "https://mirror.test/tickertext/ticker.txt");
    TickerSource local;
    local.address = "https://127.0.0.1:1/ticker.txt";
    OverrideTickerSource(local);
    EXPECT_EQ(ActiveTickerSource().address, local.address);
    OverrideTickerSource(std::nullopt);
    setenv("QUORREL_TICKER_ADDRESS", "", 1); // as every GUI suite runs
    EXPECT_EQ(ActiveTickerSource().address, "");
}

} // namespace
