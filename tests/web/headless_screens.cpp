// The screens the page must show: each scene of a scene file played on the headless platform, and
// the screen written at each of its checks, for the browser tests to compare the canvas with.
//
// Usage: virn-headless-screens SCENES FOLDER. The scene file's lines (blank lines and # comments
// skipped):
//   scene NAME [FILE]   a fresh program, started on FILE (a history, as a link opens) when given
//   keys TEXT           each character typed
//   type [TEXT]         the characters, then Enter
//   press KEY           one key by the browser's name for it (ArrowUp, Escape, F1, ...)
//   click X Y           a left click on screen pixel (X, Y)
//   check NAME ROW TEXT once text row ROW shows TEXT and the dialogue waits, the screen a pause
//                       presents is written as FOLDER/NAME.screen: a line "WIDTH HEIGHT", then
//                       one byte a pixel, its palette index
// and the mouse, which belongs to the window's view (the helper keeps one as a window would):
//   wheel X Y STEPS     the wheel turned STEPS notches away from the user over window point (X, Y)
//   drag X1 Y1 X2 Y2    the left button pressed at one point, moved to the other and released
//   rightclick X Y      the right button pressed and released
//   picture NAME        the window's picture now, through its view and with the ants' marks, as
//                       FOLDER/NAME.picture: "WIDTH HEIGHT", then red, green, blue, alpha a pixel
// Files the scenes save land in FOLDER, which is the program's folder while they play.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue/driver.h"
#include "dialogue/window_hooks.h"
#include "platform/browser_keys.h"
#include "platform/headless_platform.h"
#include "platform/view_picture.h"
#include "platform/window_view.h"

namespace {

struct Scene {
    std::string name, startFile;
    std::vector<std::string> lines;
};

bool writeScreen(const virn::Screen& screen, const std::string& name) {
    std::ofstream out(name + ".screen", std::ios::binary);
    out << screen.width() << ' ' << screen.height() << '\n';
    out.write(reinterpret_cast<const char*>(screen.pixels()), std::streamsize(screen.width()) * screen.height());
    return bool(out);
}

bool writePicture(const virn::Screen& screen, virn::WindowView& view, const std::string& name) {
    std::uint32_t colours[256];
    virn::canvasColours(colours);
    std::vector<std::uint32_t> picture(std::size_t(screen.width()) * screen.height());
    auto marks = std::make_unique<virn::MarkShapes>();
    view.readAnts();
    view.followAnt();
    view.markShapes(*marks);
    virn::drawView(screen, view.view(), *marks, colours, picture.data());
    std::ofstream out(name + ".picture", std::ios::binary);
    out << screen.width() << ' ' << screen.height() << '\n';
    out.write(reinterpret_cast<const char*>(picture.data()), std::streamsize(picture.size() * 4));
    return bool(out);
}

// A mouse line done to the view, at the script's next poll; false for a line it does not know.
bool addMouseStep(virn::HeadlessPlatform& platform, const virn::Screen& screen, virn::WindowView& view,
                  const std::string& verb, const std::string& rest) {
    std::istringstream numbers(rest);
    int x = 0, y = 0, a = 0, b = 0;
    auto press = [&view](virn::MouseButton which, bool down, int px, int py) {
        view.button(which, down, 1, px, py, false, px, py);
    };
    std::function<bool()> act;
    if (verb == "wheel" && numbers >> x >> y >> a) {
        act = [&view, x, y, a] { return view.pointerMoved(x, y), view.wheel(a), true; };
    } else if (verb == "drag" && numbers >> x >> y >> a >> b) {
        act = [&view, press, x, y, a, b] {
            view.pointerMoved(x, y);
            press(virn::MouseButton::left, true, x, y);
            view.pointerMoved(a, b);
            press(virn::MouseButton::left, false, a, b);
            return true;
        };
    } else if (verb == "rightclick" && numbers >> x >> y) {
        act = [&view, press, x, y] {
            view.pointerMoved(x, y);
            press(virn::MouseButton::right, true, x, y);
            press(virn::MouseButton::right, false, x, y);
            return true;
        };
    } else if (verb == "picture" && !rest.empty()) {
        act = [&screen, &view, name = rest] {
            if (!writePicture(screen, view, name)) std::cerr << "cannot write " << name << ".picture\n";
            return true;
        };
    } else {
        return false;
    }
    platform.waitUntil(act);
    return true;
}

// One line of a scene as steps of the script; false for a line it does not know.
bool addStep(virn::HeadlessPlatform& platform, const virn::Screen& screen, virn::WindowView& view,
             const std::string& line) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    std::string rest;
    std::getline(words >> std::ws, rest);
    if (verb == "keys") {
        platform.keys(rest);
    } else if (verb == "type") {
        platform.type(rest);
    } else if (verb == "press") {
        const virn::KeyAction action = virn::actionOf({rest});
        if (action.kind != virn::KeyAction::key) return false;
        platform.key(action.k);
    } else if (verb == "click") {
        int x = 0, y = 0;
        if (!(std::istringstream(rest) >> x >> y)) return false;
        platform.click(x, y);
    } else if (verb == "check") {
        std::istringstream parts(rest);
        std::string name, text;
        int row = 0;
        if (!(parts >> name >> row)) return false;
        std::getline(parts >> std::ws, text);
        // The screen as a pause presents it, once the text has shown for three seconds: long
        // enough for a message to have gone, and the dialogue to wait for the next key.
        platform.waitUntil([&platform, &screen, name, row, text, since = -1.0, presents = 0L]() mutable {
            const bool presented = platform.presents() != presents;
            presents = platform.presents();
            if (screen.row(row).find(text) == std::string::npos) return false;
            if (since < 0) since = platform.clock();
            if (presented && !writeScreen(screen, name)) std::cerr << "cannot write " << name << ".screen\n";
            return presented && platform.clock() - since >= 3;
        });
    } else {
        return addMouseStep(platform, screen, view, verb, rest);
    }
    return true;
}

bool play(const Scene& scene) {
    auto state = std::make_unique<virn::ProgramState>();
    virn::Screen screen;
    virn::HeadlessPlatform platform(screen);
    virn::WindowView view;
    view.setAntSource([&state](virn::AntMark* marks, int capacity) { return virn::antMarks(*state, marks, capacity); });
    view.reset(800, 600);  // the start-up mode, which the scenes keep
    for (const std::string& line : scene.lines) {
        if (!addStep(platform, screen, view, line)) {
            std::cerr << "scene " << scene.name << ": cannot read \"" << line << "\"\n";
            return false;
        }
    }
    virn::Context ctx{*state, screen, platform};
    try {
        virn::runProgram(ctx, scene.startFile);
    } catch (const virn::ScriptExhausted&) {
    }
    return true;
}

std::vector<Scene> readScenes(std::istream& in) {
    std::vector<Scene> scenes;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("scene ", 0) == 0) {
            std::istringstream words(line.substr(6));
            Scene scene;
            words >> scene.name >> scene.startFile;
            scenes.push_back(scene);
        } else if (!scenes.empty()) {
            scenes.back().lines.push_back(line);
        }
    }
    return scenes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: virn-headless-screens SCENES FOLDER\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << '\n';
        return 1;
    }
    const std::vector<Scene> scenes = readScenes(in);
    if (::chdir(argv[2]) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    for (const Scene& scene : scenes)
        if (!play(scene)) return 1;
    return 0;
}
