#pragma once

// Pictures whose look is the behaviour, compared pixel by pixel with stored ones (golden/<name>.png).
// LAZYTREE_UPDATE_GOLDEN=1 stores the picture instead, for a look at it and a commit.
#include <cstdlib>
#include <gtest/gtest.h>
#include <QColor>
#include <QImage>
#include <QString>
#include <string>

namespace lazytree::test {

// Channels may differ by `tolerance`, and that many pixels in a thousand may differ more (text
// rendering moves a little between font versions).
inline ::testing::AssertionResult MatchesGolden(const QImage& image, const std::string& name,
                                                int tolerance = 16, int perThousand = 5) {
    const QString path = QString::fromUtf8(LAZYTREE_GOLDEN_DIR "/") + QString::fromStdString(name) + ".png";
    if (std::getenv("LAZYTREE_UPDATE_GOLDEN")) image.save(path);
    const QImage golden(path);
    if (golden.isNull()) return ::testing::AssertionFailure() << "no golden picture " << path.toStdString();
    if (golden.size() != image.size())
        return ::testing::AssertionFailure() << name << ": size " << image.width() << "x" << image.height()
                                             << ", golden " << golden.width() << "x" << golden.height();
    int differing = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor a = image.pixelColor(x, y), b = golden.pixelColor(x, y);
            if (std::abs(a.red() - b.red()) > tolerance || std::abs(a.green() - b.green()) > tolerance ||
                std::abs(a.blue() - b.blue()) > tolerance)
                ++differing;
        }
    if (differing * 1000 > image.width() * image.height() * perThousand)
        return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ";
    return ::testing::AssertionSuccess();
}

} // namespace lazytree::test
