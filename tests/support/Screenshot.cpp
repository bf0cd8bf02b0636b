// Saves the whole X display, or one window of it, as a PNG: the end-to-end tests' camera (DISPLAY
// names the display).
//   screenshot file.png [window id]
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s file.png [window id]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    const WId window = argc == 3 ? static_cast<WId>(std::strtoull(argv[2], nullptr, 0)) : 0;
    return QGuiApplication::primaryScreen()->grabWindow(window).save(argv[1], "PNG") ? 0 : 1;
}
