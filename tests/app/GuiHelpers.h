#pragma once
// Screenshots of real widgets on the display, and how they compare with the pictures drawn.
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include "app/SkinLayout.h"
#include "app/VirtualTimerHost.h"

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The four buttons as the window starts: control id, faces (normal, hover, pressed,
// disabled) and place on the skin (show hint, play hint, start, collapse).
struct ButtonFaces
{
    int control;
    std::array<int, 4> ids;
    skin::Box place;
};
extern const std::array<ButtonFaces, 4> kFirstFaces;
// The normal face of each of them.
std::array<int, 4> NormalFaces();
QRect ToRect(const skin::Box& box);
// The client area as it must look: the skin from `sourceTop` on, `height` rows, with the
// given face on each button (in the order of kFirstFaces), moved up by `sourceTop`.
QImage ExpectedClient(int sourceTop, int height, const std::array<int, 4>& faceOfButton);

// A dense screen's view of a 1x picture: each pixel a factor x factor block; and a rectangle
// of the 1x picture on it.
QImage Enlarged(const QImage& image, int factor);
QRect Enlarged(const QRect& rect, int factor);
std::vector<QRect> Enlarged(const std::vector<QRect>& rects, int factor);
// Whether every factor x factor block of `rect` (in `image`'s pixels, aligned to the factor)
// is one colour: what a picture drawn at 1x and enlarged afterwards looks like.
bool AllBlocks(const QImage& image, const QRect& rect, int factor);
// `widget` painted as a screen of this whole factor shows it: into a picture of factor times
// its size, with that device pixel ratio.
QImage PaintedAt(QWidget& widget, int factor);

// The screen's pixels under `widget` (its whole rectangle), as the X server shows them.
QImage GrabFromScreen(const QWidget& widget);
// Grabs until `expected` is seen (outside the `ignored` rectangles) or `timeoutMs` passes (painting happens
// in its own time); returns the last grab.
QImage GrabWhenEqual(const QWidget& widget, const QImage& expected, const std::vector<QRect>& ignored = {},
                     int timeoutMs = 3000);
// "" when equal outside the `ignored` rectangles; otherwise how many pixels differ and where
// the first one is.
std::string Difference(const QImage& actual, const QImage& expected, const std::vector<QRect>& ignored = {});
// Whether `image` and `expected` differ inside `rect` (text was written there).
bool DiffersIn(const QImage& image, const QImage& expected, const QRect& rect);
// `image` with the `rects` painted over in `expected`'s pixels.
QImage Masked(const QImage& image, const QImage& expected, const std::vector<QRect>& rects);
// Saves `image` as ARTIFACTS/<name>.png (the folder the build names for test artifacts).
void SaveArtifact(const QImage& image, const QString& name);
// Processes events until `condition` holds or `timeoutMs` passes.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 3000);
// The first and last columns (Qt::Horizontal) or rows (Qt::Vertical) of `box` in which `image`
// differs from `background`: where the ink lies; -1 and -1 when nowhere.
std::pair<int, int> InkSpan(const QImage& image, const QImage& background, const QRect& box, Qt::Orientation along);
// Whether there is an X display to show windows on; the suites skip without one.
bool HasDisplay();
// Runs the virtual timers in steps of 200 ms until `condition` holds, leaving a worker on the
// same virtual clock a moment of real time at each step; false after 30 s of real time.
bool RunTimersUntil(VirtualTimerHost& timers, const std::function<bool()>& condition);
// Processes events for `ms` milliseconds: lets the display and the windows run.
void Pause(int ms);
// The lines of a settings file that are not empty, without their line ends.
std::vector<std::string> NonEmptyLines(const std::string& path);
// Runs the application's event loop; whether something ended it before `timeoutMs` passed
// (otherwise the time limit quits it).
bool ExecEndsWithin(int timeoutMs = 5000);
