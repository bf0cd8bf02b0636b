/*
 * Keeps a registry-like store of keys, each with named text, integer or binary values, in one text
 * file. Nested keys are flat map entries whose names contain backslashes. OpenKey chooses the
 * current key, and the value calls work on that one. keys_ mirrors the file: opening, looking up a
 * key and changing anything reload it first, while value reads use what the last load brought in.
 * Each change then writes the whole store back through a temporary file.
 */
#include "platform/rtl/Settings.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <unistd.h>

namespace rtl {

namespace {

// Backslashes, line breaks and '=' are escaped, so every line splits at its first bare '='.
std::string Escape(const std::string& text) {
    // For example, the text a=b\c becomes a\=b\\c.
    std::string out;
    for (char ch : text) {
        switch (ch) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '=':
            out += "\\=";
            break;
        default:
            out += ch;
        }
    }
    return out;
}

// Unescapes `line` from `pos` up to the first bare `stop` (or the end); `pos` ends after it.
std::string Unescape(const std::string& line, size_t& pos, char stop) {
    std::string out;
    for (; pos < line.size(); ++pos) {
        char ch = line[pos];
        if (ch == stop) {
            ++pos;
            break;
        }
        // A backslash makes the next character plain data, apart from n and r, which stand for
        // line breaks; one at the very end is kept as it is. With '=' as the stop, a\=b=s:x yields
        // the name a=b and leaves `pos` at 5, on the s.
        if (ch == '\\' && pos + 1 < line.size()) {
            ch = line[++pos];
            out += ch == 'n' ? '\n' : ch == 'r' ? '\r' : ch;
        } else {
            out += ch;
        }
    }
    return out;
}

std::string ToHex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    // The bytes must be unsigned: a negative char shifted right would index before the table. Byte
    // 0xAF gives "af".
    for (unsigned char byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

// Pairs of hexadecimal digits; anything else ends the data.
std::string FromHex(const std::string& text) {
    const auto digit = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    std::string bytes;
    // An odd digit at the end has no partner and is dropped: "4a7" gives the single byte 0x4A.
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0) break;
        bytes += static_cast<char>(high << 4 | low);
    }
    return bytes;
}

} // namespace

// As a map's order this makes names that differ only in letter case the same entry, which keeps
// the spelling it was first added with.
bool TSettings::TNoCase::operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

std::string DefaultSettingsPath() {
    // This variable names the file itself, whereas the two below name a folder to which the fixed
    // path is added. An empty value here or in XDG_CONFIG_HOME counts as unset.
    if (const char* path = std::getenv("VELTRANE_REGISTRY"); path && *path) return path;
    std::string base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        base = config;
    else if (const char* home = std::getenv("HOME"))
        base = std::string(home) + "/.config";
    return base + "/veltrane/registry";
}

TSettings::TSettings(std::string path) : path_(path.empty() ? DefaultSettingsPath() : std::move(path)) {}

bool TSettings::OpenKey(const std::string& key, bool canCreate) {
    Load();
    // Cleared before the lookup, so a failed open leaves no key current rather than the previous
    // one.
    current_.clear();
    auto found = keys_.find(key);
    if (found == keys_.end()) {
        if (!canCreate) return false;
        keys_.emplace(key, TValues());
        // A new key is saved at once, even without values, so that other store objects find it
        // when they load.
        Save();
    }
    current_ = key;
    return true;
}

bool TSettings::KeyExists(const std::string& key) {
    Load();
    return keys_.count(key) != 0;
}

bool TSettings::DeleteKey(const std::string& key) {
    Load();
    // The added backslash limits the match to subkeys: deleting "App" also removes "App\Main" but
    // leaves "Apple" alone.
    const std::string prefix = key + "\\";
    bool deleted = false;
    for (auto it = keys_.begin(); it != keys_.end();) {
        const bool inside = strcasecmp(it->first.c_str(), key.c_str()) == 0 ||
                            strncasecmp(it->first.c_str(), prefix.c_str(), prefix.size()) == 0;
        if (!inside) {
            ++it;
            continue;
        }
        it = keys_.erase(it);
        deleted = true;
    }
    if (!deleted) return false;
    Save();
    // The current key may have been among those deleted; value reads then find nothing until
    // another key is opened.
    if (keys_.count(current_) == 0) current_.clear();
    return true;
}

// Null when no key is open or a reload no longer found it. The pointer must not be kept across
// Load, which empties keys_.
const TSettings::TValues* TSettings::CurrentValues() const {
    if (current_.empty()) return nullptr;
    auto found = keys_.find(current_);
    return found == keys_.end() ? nullptr : &found->second;
}

const TSettings::TValue* TSettings::Find(const std::string& name) const {
    const TValues* values = CurrentValues();
    if (!values) return nullptr;
    auto found = values->find(name);
    return found == values->end() ? nullptr : &found->second;
}

bool TSettings::ValueExists(const std::string& name) const {
    return Find(name) != nullptr;
}

bool TSettings::ValueIsInteger(const std::string& name) const {
    const TValue* value = Find(name);
    return value && std::holds_alternative<int64_t>(*value);
}

// A missing value gives null, which the callers turn into an empty string or 0; a value of another
// type raises ERegistryException instead of being converted.
template <class T>
const T* TSettings::Read(const std::string& name) const {
    const TValue* value = Find(name);
    if (!value) return nullptr;
    const T* typed = std::get_if<T>(value);
    if (!typed) throw ERegistryException(Format("Invalid data type for '%s'", name));
    return typed;
}

std::string TSettings::ReadString(const std::string& name) const {
    const std::string* text = Read<std::string>(name);
    return text ? *text : std::string();
}

int64_t TSettings::ReadInteger(const std::string& name) const {
    const int64_t* number = Read<int64_t>(name);
    return number ? *number : 0;
}

void TSettings::WriteString(const std::string& name, const std::string& value) {
    Write(name, value);
}

void TSettings::WriteInteger(const std::string& name, int64_t value) {
    Write(name, value);
}

// Unlike the text and integer reads, a value of another type is answered with false, not an
// exception, and `bytes` is then left untouched.
bool TSettings::ReadBinary(const std::string& name, std::string& bytes) const {
    const TValue* value = Find(name);
    const auto* binary = value ? std::get_if<TBinary>(value) : nullptr;
    if (!binary) return false;
    bytes = binary->bytes;
    return true;
}

void TSettings::WriteBinary(const std::string& name, const std::string& bytes) {
    Write(name, TBinary{bytes});
}

bool TSettings::DeleteValue(const std::string& name) {
    RTL_ASSERT_MSG(!current_.empty(), "no key is open");
    // Reloading first keeps changes that other store objects have saved, since Save writes out all
    // of keys_.
    Load();
    if (keys_[current_].erase(name) == 0) return false;
    Save();
    return true;
}

void TSettings::Write(const std::string& name, TValue value) {
    RTL_ASSERT_MSG(!current_.empty(), "no key is open");
    // Another store object may have written since this one was opened.
    Load();
    // Creates the key again if the reloaded file no longer has it, and replaces both the type and
    // the content of an existing value.
    keys_[current_][name] = std::move(value);
    Save();
}

void TSettings::Load() {
    keys_.clear();
    std::ifstream in(path_);
    // errno is taken right after the open, before another call can change it.
    const int openFailure = in ? 0 : errno;
    // A store that is there but cannot be read is not an empty one: writing it would lose it. A folder
    // opens as a file here and reads as nothing.
    std::error_code error;
    const int failure = std::filesystem::is_directory(path_, error) ? EISDIR : openFailure;
    // A missing file or folder is the normal state before the first save and loads as an empty
    // store.
    if (failure != 0 && failure != ENOENT && failure != ENOTDIR)
        throw EOSError(Format("Cannot read the settings file \"%s\". %s", path_, std::strerror(failure)));
    std::string line;
    TValues* values = nullptr;
    while (std::getline(in, line)) {
        size_t pos = 0;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            std::string body = line.substr(1, line.size() - 2);
            // The header alone registers the key, so keys without values survive a reload. Value
            // lines go to this entry until the next header.
            values = &keys_[Unescape(body, pos, '\0')];
            continue;
        }
        if (!values || line.empty()) continue;
        std::string name = Unescape(line, pos, '=');
        // After the name, `pos` stands on the type letter. In "port=i:80" it is 5, the colon is at
        // 6 and the data starts at 7. A line without a bare "=" leaves `pos` at the end and is
        // skipped here.
        if (pos + 2 > line.size() || line[pos + 1] != ':') continue;
        const char type = line[pos];
        pos += 2;
        std::string text = Unescape(line, pos, '\0');
        // Letters other than i and b are read as text.
        if (type == 'i')
            (*values)[name] = static_cast<int64_t>(std::strtoll(text.c_str(), nullptr, 10));
        else if (type == 'b')
            (*values)[name] = TBinary{FromHex(text)};
        else
            (*values)[name] = std::move(text);
    }
}

// Builds the full text in memory, writes it to a temporary file and renames that over the target,
// so a failure while writing leaves the old store in place.
void TSettings::Save() const {
    std::ostringstream out;
    for (const auto& [key, values] : keys_) {
        out << '[' << Escape(key) << "]\n";
        // Names and texts are escaped; hex digits and decimal numbers contain no special
        // characters and go out as they are.
        for (const auto& [name, value] : values) {
            if (const auto* text = std::get_if<std::string>(&value))
                out << Escape(name) << "=s:" << Escape(*text) << '\n';
            else if (const auto* binary = std::get_if<TBinary>(&value))
                out << Escape(name) << "=b:" << ToHex(binary->bytes) << '\n';
            else
                out << Escape(name) << "=i:" << std::get<int64_t>(value) << '\n';
        }
    }
    const std::filesystem::path target(path_);
    std::error_code error;
    // An error here is not checked, because opening the temporary file in a folder that is not
    // there fails next and reports it.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
    // The file sits beside the target so that the rename stays within one file system, and the
    // process id keeps two processes from sharing it.
    const std::string temporary = path_ + Format(".%d.tmp", static_cast<int>(getpid()));
    // The error code comes in as an argument, so it is read before removing the temporary file can
    // change errno.
    const auto fail = [&](int code) {
        std::remove(temporary.c_str());
        throw EOSError(Format("Cannot write the settings file \"%s\". %s", path_, std::strerror(code)));
    };
    {
        // The enclosing block closes the file before the rename below.
        std::ofstream file(temporary, std::ios::trunc);
        if (!file) fail(errno);
        // The store keeps the user's connections: for the user's eyes only, before anything is in it.
        std::filesystem::permissions(
            temporary, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, error);
        file << out.str();
        file.flush();
        // A failed stream need not set errno, so a plain I/O error stands in when it is 0.
        if (!file) fail(errno ? errno : EIO);
    }
    // On POSIX systems rename replaces an existing target in one step, so a reader opens either
    // the old store or the complete new one.
    if (std::rename(temporary.c_str(), path_.c_str()) != 0) fail(errno);
}

} // namespace rtl
