// Saves the whole X display, or a rectangle of it, as a PNG: the end-to-end tests' camera (DISPLAY
// names the display).
//   screenshot file.png [x y width height]
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 6) {
        std::fprintf(stderr, "usage: %s file.png [x y width height]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    int area[4] = {0, 0, -1, -1};
    if (argc == 6)
        for (int i = 0; i < 4; ++i) area[i] = std::atoi(argv[2 + i]);
    return QGuiApplication::primaryScreen()->grabWindow(0, area[0], area[1], area[2], area[3]).save(argv[1], "PNG")
               ? 0
               : 1;
}
