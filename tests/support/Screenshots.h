#pragma once

#include <QString>

#include <filesystem>
#include <string>

namespace testsupport {

// Where a test keeps a picture it takes to be looked at: <build>/screenshots/<label>/<name>.
inline QString ScreenshotPath(const std::string& name) {
    std::filesystem::create_directories(VELTRANE_SCREENSHOTS);
    return QString::fromStdString(std::string(VELTRANE_SCREENSHOTS) + "/" + name);
}

} // namespace testsupport
