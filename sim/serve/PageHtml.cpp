#include "sim/serve/PageHtml.h"

namespace sim {
namespace {

// %W and %H are the page size. The page long-polls /frame?after=V, so it fetches and draws a
// frame only when the picture changed, draws each answer at its rectangle's whole-pixel
// position, and reports each frame drawn on the next animation frame after drawing (the latest
// that script can see of it reaching the screen). %SETUP and %SHOW are the canvas set-up and
// the drawing of one answer, which the sharp page does its own way.
constexpr const char* kPage = R"html(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>Glimmerhob</title>
<style>
html, body { margin: 0; padding: 0; overflow: hidden; background: #dae2f0; }
canvas { position: absolute; left: 0; top: 0; width: %Wpx; height: %Hpx; }
</style>
</head>
<body>
<canvas id="game" width="%W" height="%H"></canvas>
<script>
"use strict";
%SETUPconst pause = ms => new Promise(done => setTimeout(done, ms));
const post = (path, body) => fetch(path, {
  method: "POST", headers: {"Content-Type": "application/json"}, body: JSON.stringify(body)});

%SHOW
async function poll() {
  let version = null;
  for (;;) {
    try {
      const response = await fetch(version === null ? "/frame" : "/frame?after=" + version,
                                   {cache: "no-store"});
      if (response.status === 200) {
        const next = response.headers.get("X-Frame-Version");
        const [x, y] = (response.headers.get("X-Frame-Rect") || "0,0").split(",").map(Number);
        await show(await response.blob(), x, y);
        version = next;
        requestAnimationFrame(() => post("/drawn", {version: Number(next)}).catch(() => {}));
      } else if (response.status !== 204) {
        await pause(500);
      }
    } catch (error) {
      await pause(500); // the server is gone or restarting
    }
  }
}

canvas.addEventListener("pointerdown", event => {
  if (event.button !== 0) return;
  post("/press", {x: Math.floor(event.pageX), y: Math.floor(event.pageY)}).catch(() => {});
});
canvas.addEventListener("contextmenu", event => event.preventDefault());
// The buttons held as the page sees them, at each change: a press the desktop never let go of
// shows here. Numbered, since two posts may reach the server in either order.
let buttons = 0, buttonsSeq = 0;
const trackButtons = event => {
  if (event.buttons === buttons) return;
  buttons = event.buttons;
  post("/buttons", {buttons, seq: ++buttonsSeq}).catch(() => {});
};
for (const type of ["pointerdown", "pointerup", "pointermove", "pointercancel"])
  window.addEventListener(type, trackButtons);
poll();
</script>
</body>
</html>
)html";

constexpr const char* kPlainSetup = R"js(const canvas = document.getElementById("game");
const context = canvas.getContext("2d");
context.imageSmoothingEnabled = false;
)js";

constexpr const char* kPlainShow = R"js(async function show(blob, x, y) {
  const url = URL.createObjectURL(blob);
  try {
    const image = new Image();
    image.src = url;
    await image.decode();
    context.drawImage(image, x, y);
  } finally {
    URL.revokeObjectURL(url);
  }
}
)js";

// The sharp page keeps the frames at page size in a canvas of its own and copies the whole of
// it, enlarged by devicePixelRatio without smoothing, to a visible canvas of the device's size:
// one mapping for the whole page, so the changed rectangles leave no seams at a fractional
// ratio. A new ratio (the window moved to another screen, a zoom) resizes and copies again.
constexpr const char* kSharpSetup = R"js(const canvas = document.getElementById("game");
const context = canvas.getContext("2d");
const page = document.createElement("canvas");
page.width = canvas.width;
page.height = canvas.height;
const pageContext = page.getContext("2d");

function present() {
  const ratio = window.devicePixelRatio || 1;
  const width = Math.round(page.width * ratio), height = Math.round(page.height * ratio);
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  context.imageSmoothingEnabled = false;
  context.drawImage(page, 0, 0, width, height);
}

function watchRatio() {
  matchMedia("(resolution: " + (window.devicePixelRatio || 1) + "dppx)")
    .addEventListener("change", () => { present(); watchRatio(); }, {once: true});
}
watchRatio();
)js";

constexpr const char* kSharpShow = R"js(async function show(blob, x, y) {
  const url = URL.createObjectURL(blob);
  try {
    const image = new Image();
    image.src = url;
    await image.decode();
    pageContext.drawImage(image, x, y);
    present();
  } finally {
    URL.revokeObjectURL(url);
  }
}
)js";

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

std::string PageHtml(const PageLayout& layout, bool sharp)
{
    std::string page = kPage;
    ReplaceAll(page, "%SETUP", sharp ? kSharpSetup : kPlainSetup);
    ReplaceAll(page, "%SHOW", sharp ? kSharpShow : kPlainShow);
    ReplaceAll(page, "%W", std::to_string(layout.width));
    ReplaceAll(page, "%H", std::to_string(layout.height));
    return page;
}

} // namespace sim
