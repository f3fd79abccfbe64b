/*
 * Helpers the GUI suites share: grabs and renderings of real widgets, pictures of how the client
 * must look built from the skin and face bitmaps, pixel comparisons that can leave text rectangles
 * out, and loops that run events or virtual timers until a condition holds. GrabFromScreen and
 * PaintedAt give the actual side as RGB32, ExpectedClient and Enlarged build the expected side,
 * Masked copies expected pixels over the rectangles to ignore, and Difference or plain image
 * equality judges the rest. WaitFor underlies GrabWhenEqual and Pause.
 */
#include "tests/app/GuiHelpers.h"

#include "app/CommandIds.h"
#include "app/ResourcePixmaps.h"
#include "resources/ResourceIds.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <sstream>

QImage GrabFromScreen(const QWidget& widget)
{
    // Pending paint and move events are handled first, so the grab sees what the widget has most
    // recently drawn.
    QCoreApplication::processEvents();
    const QPoint origin = widget.mapToGlobal(QPoint(0, 0));
    QScreen* screen = widget.screen();
    // Window 0 grabs the screen itself at the widget's global rectangle, so anything covering the
    // widget is grabbed too; RGB32 makes the result comparable with the pictures built here.
    return screen->grabWindow(0, origin.x(), origin.y(), widget.width(), widget.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage GrabWhenEqual(const QWidget& widget, const QImage& expected, const std::vector<QRect>& ignored,
                     int timeoutMs)
{
    QImage grab;
    // Each try takes a fresh grab, so after a timeout the caller still gets the latest screen
    // state for Difference to report on.
    WaitFor(
        [&] {
            grab = GrabFromScreen(widget);
            return Masked(grab, expected, ignored) == expected;
        },
        timeoutMs);
    return grab;
}

std::string Difference(const QImage& actualImage, const QImage& expected, const std::vector<QRect>& ignored)
{
    // The ignored rectangles take the expected pixels, so they can never count as differences; a
    // size mismatch leaves the image unmasked and is reported before any pixel is compared.
    const QImage actual = Masked(actualImage, expected, ignored);
    if (actual.size() != expected.size()) {
        std::ostringstream out;
        out << "size " << actual.width() << "x" << actual.height() << ", expected " << expected.width() << "x"
            << expected.height();
        return out.str();
    }
    int count = 0;
    std::ostringstream first;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            // Only the colour bits are compared: the top byte is masked off, so alpha cannot make
            // two pixels differ.
            const QRgb a = actual.pixel(x, y) & 0xFFFFFF, e = expected.pixel(x, y) & 0xFFFFFF;
            if (a == e) continue;
            // Every differing pixel is counted but only the first, in row order, is described,
            // with both colours in hex.
            if (count++ == 0)
                first << " first at (" << x << ", " << y << "): " << std::hex << a << " instead of " << e;
        }
    if (count == 0) return {};
    return std::to_string(count) + " pixels differ;" + first.str();
}

void SaveArtifact(const QImage& image, const QString& name)
{
    const QString folder = QStringLiteral(QUORREL_ARTIFACTS_DIR);
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // Events are processed before each check, and the check runs once more after the deadline
        // is noticed, so a condition that is already true returns true even with a zero timeout.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (condition()) return true;
        if (timer.elapsed() > timeoutMs) return false;
        QThread::msleep(15);
    }
}

void Pause(int ms)
{
    // A condition that never holds makes WaitFor run events for the whole time and a little more.
    WaitFor([] { return false; }, ms);
}

std::vector<std::string> NonEmptyLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // A trailing carriage return is dropped so that files with CRLF line ends compare the
        // same; a missing file gives an empty list.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

bool ExecEndsWithin(int timeoutMs)
{
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    // The guard ends a loop nothing else ends; timedOut then tells the caller it was the guard,
    // not the code under test, that quit.
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        QApplication::quit();
    });
    guard.start(timeoutMs);
    QApplication::exec();
    return !timedOut;
}

const std::array<ButtonFaces, 4> kFirstFaces = {{
    {cmd::IDC_SHOW_HINT,
     {res::IDB_SHOWHINT, res::IDB_SHOWHINT_HOVER, res::IDB_SHOWHINT_PRESSED, res::IDB_SHOWHINT_DISABLED},
     skin::kShowHintButton},
    {cmd::IDC_PLAY_HINT,
     {res::IDB_PLAYHINT, res::IDB_PLAYHINT_HOVER, res::IDB_PLAYHINT_PRESSED, res::IDB_PLAYHINT_DISABLED},
     skin::kPlayHintButton},
    {cmd::IDC_START,
     {res::IDB_START, res::IDB_START_HOVER, res::IDB_START_PRESSED, res::IDB_START_DISABLED},
     skin::kStartButton},
    {cmd::IDC_COLLAPSE,
     {res::IDB_COLLAPSE, res::IDB_COLLAPSE_HOVER, res::IDB_COLLAPSE_PRESSED, res::IDB_COLLAPSE_DISABLED},
     skin::kCollapseButton},
}};

std::array<int, 4> NormalFaces()
{
    return {res::IDB_SHOWHINT, res::IDB_PLAYHINT, res::IDB_START, res::IDB_COLLAPSE};
}

QRect ToRect(const skin::Box& box)
{
    return {box.left, box.top, box.width, box.height};
}

QImage ExpectedClient(int sourceTop, int height, const std::array<int, 4>& faceOfButton)
{
    QImage image(skin::kWidth, height, QImage::Format_RGB32);
    QPainter painter(&image);
    // Rows from sourceTop on are copied to row 0, so for a collapsed window the skin's top
    // kCollapseOffset rows are left out.
    painter.drawPixmap(0, 0, LoadBitmapPixmap(res::IDB_PANEL_SKIN), 0, sourceTop, skin::kWidth, height);
    for (std::size_t i = 0; i < kFirstFaces.size(); ++i)
        painter.drawPixmap(kFirstFaces[i].place.left, kFirstFaces[i].place.top - sourceTop,
                           LoadBitmapPixmap(faceOfButton[i]));
    return image;
}

bool DiffersIn(const QImage& image, const QImage& expected, const QRect& rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.valid(x, y) && expected.valid(x, y) && image.pixel(x, y) != expected.pixel(x, y))
                return true;
    return false;
}

QImage Masked(const QImage& image, const QImage& expected, const std::vector<QRect>& rects)
{
    // With a size mismatch the image comes back unchanged, so a comparison with expected still
    // fails.
    if (image.size() != expected.size() || rects.empty()) return image;
    QImage result = image;
    QPainter painter(&result);
    for (const QRect& rect : rects)
        painter.drawImage(rect.topLeft(), expected, rect);
    return result;
}

bool RunTimersUntil(VirtualTimerHost& timers, const std::function<bool()>& condition)
{
    QElapsedTimer wall;
    wall.start();
    while (!condition()) {
        // The limit is on real time; virtual time goes forward 200 ms per step, and the 1 ms sleep
        // lets another thread catch up between steps.
        if (wall.elapsed() > 30000) return false;
        timers.RunFor(200);
        QThread::msleep(1);
    }
    return true;
}

bool HasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

std::pair<int, int> InkSpan(const QImage& image, const QImage& background, const QRect& box, Qt::Orientation along)
{
    const bool columns = along == Qt::Horizontal;
    const auto [from, to] = columns ? std::pair(box.left(), box.right()) : std::pair(box.top(), box.bottom());
    const auto [acrossFrom, acrossTo] = columns ? std::pair(box.top(), box.bottom()) : std::pair(box.left(), box.right());
    int first = -1, last = -1;
    for (int i = from; i <= to; ++i)
        for (int j = acrossFrom; j <= acrossTo; ++j) {
            const QPoint at = columns ? QPoint(i, j) : QPoint(j, i);
            // One differing pixel is enough for a line; the inner loop stops there and the next
            // line is scanned.
            if (image.pixel(at) != background.pixel(at)) {
                if (first < 0) first = i;
                last = i;
                break;
            }
        }
    return {first, last};
}

QImage Enlarged(const QImage& image, int factor)
{
    // Pixel by pixel, not through Qt's own scaling, which is what is under test.
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    QImage result(source.size() * factor, QImage::Format_RGB32);
    for (int y = 0; y < result.height(); ++y) {
        // Integer division repeats each source pixel: with factor 2, result pixel (5, 3) takes
        // source pixel (2, 1).
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y / factor));
        auto* to = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            to[x] = from[x / factor];
    }
    return result;
}

QRect Enlarged(const QRect& rect, int factor)
{
    return {rect.topLeft() * factor, rect.size() * factor};
}

std::vector<QRect> Enlarged(const std::vector<QRect>& rects, int factor)
{
    std::vector<QRect> result;
    for (const QRect& rect : rects)
        result.push_back(Enlarged(rect, factor));
    return result;
}

bool AllBlocks(const QImage& image, const QRect& rect, int factor)
{
    // The left and top edges round down to a multiple of the factor and the size rounds up: rect
    // (5, 0, 3, 3) at factor 2 becomes (4, 0, 4, 4).
    const QRect aligned(rect.left() / factor * factor, rect.top() / factor * factor,
                        (rect.width() + factor - 1) / factor * factor,
                        (rect.height() + factor - 1) / factor * factor);
    for (int y = aligned.top(); y <= aligned.bottom(); ++y)
        for (int x = aligned.left(); x <= aligned.right(); ++x)
            if (image.valid(x, y) &&
                image.pixel(x, y) != image.pixel(x / factor * factor, y / factor * factor))
                return false;
    return true;
}

QImage PaintedAt(QWidget& widget, int factor)
{
    QImage image(widget.size() * factor, QImage::Format_RGB32);
    // With the device pixel ratio set, render() draws in the widget's own coordinates and fills
    // all factor x factor device pixels of each; the black fill shows any area left unpainted.
    image.setDevicePixelRatio(factor);
    image.fill(Qt::black);
    widget.render(&image);
    image.setDevicePixelRatio(1); // the test counts device pixels
    return image;
}
