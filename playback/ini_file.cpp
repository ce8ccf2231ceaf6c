// SPDX-License-Identifier: MIT
#include "ini_file.h"

#include "ini_file_io.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace playback {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

// The length of the UTF-8 sequence at text[at], or 0 when none valid starts there.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length;
    std::uint32_t codePoint;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0u) != 0x80u)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
    if (overlong || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

bool isValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8SequenceLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// A name in the file matches when it spells the wanted name in UTF-8 or in GBK.
bool sameName(std::string_view stored, std::string_view wantedUtf8)
{
    return equalsIgnoringAsciiCase(stored, wantedUtf8) || equalsIgnoringAsciiCase(gbkToUtf8(stored), wantedUtf8);
}

// Values: UTF-8 as it stands when it is valid UTF-8 (hand-edited files), GBK otherwise. The characters that matter
// here, GBK's full-width digits, signs and blank, all start with a byte that cannot start a UTF-8 sequence.
std::string decodeValue(std::string_view stored)
{
    return isValidUtf8(stored) ? std::string(stored) : gbkToUtf8(stored);
}

bool isControl(char c) { return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == '\x7F'; }

// A value that would not read back as it is goes between double quotes, as UTF-8 with C escapes: \\ \" \n \r \t,
// and \xHH for any other control byte and any byte that is not part of valid UTF-8.
std::string quoted(std::string_view value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (std::size_t i = 0; i < value.size();) {
        const char c = value[i];
        const std::size_t length = utf8SequenceLength(value, i);
        if (c == '\\' || c == '"') {
            out.append({'\\', c});
        } else if (c == '\n' || c == '\r' || c == '\t') {
            out.append({'\\', c == '\n' ? 'n' : c == '\r' ? 'r' : 't'});
        } else if (length == 0 || isControl(c)) {
            const auto byte = static_cast<unsigned char>(c);
            out.append({'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]});
        } else {
            out.append(value.substr(i, length));
            i += length;
            continue;
        }
        ++i;
    }
    out += '"';
    return out;
}

int hexDigit(char c)
{
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : -1;
}

// The value that quoted() stored, or nothing when stored is not such a value (then it is read as it stands).
std::optional<std::string> unquoted(std::string_view stored)
{
    if (stored.size() < 2 || stored.front() != '"' || stored.back() != '"')
        return std::nullopt;
    const std::string_view inside = stored.substr(1, stored.size() - 2);
    if (!isValidUtf8(inside))
        return std::nullopt;
    std::string value;
    for (std::size_t i = 0; i < inside.size(); ++i) {
        const char c = inside[i];
        if (c == '"')
            return std::nullopt;
        if (c != '\\') {
            value += c;
            continue;
        }
        if (++i == inside.size())
            return std::nullopt;
        switch (inside[i]) {
        case '\\':
        case '"':
            value += inside[i];
            break;
        case 'n':
            value += '\n';
            break;
        case 'r':
            value += '\r';
            break;
        case 't':
            value += '\t';
            break;
        case 'x': {
            const int high = i + 2 < inside.size() ? hexDigit(inside[i + 1]) : -1;
            const int low = high >= 0 ? hexDigit(inside[i + 2]) : -1;
            if (low < 0)
                return std::nullopt;
            value += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return value;
}

// What the reader makes of the text after a key's '='.
std::string readValue(std::string_view afterEquals)
{
    const std::string_view stored = trim(afterEquals);
    if (auto value = unquoted(stored))
        return std::move(*value);
    return decodeValue(stored);
}

// The bytes that store value: as the Windows build writes them when they read back exactly and hold no line break
// (so ordinary values and every file written so far keep their bytes), else quoted.
std::string storedValue(std::string_view value, ValueEncoding encoding)
{
    std::string plain = encoding == ValueEncoding::Gbk ? utf8ToGbk(value) : std::string(value);
    const bool asItStands = std::none_of(plain.begin(), plain.end(), isControl) && readValue(plain) == value;
    return asItStands ? plain : quoted(value);
}

struct Line {
    std::string_view text; // without its line end
    std::string_view end;  // "\r\n", "\n" or empty for a last line without one
};

std::vector<Line> splitLines(std::string_view data)
{
    std::vector<Line> lines;
    while (!data.empty()) {
        const std::size_t newline = data.find('\n');
        if (newline == std::string_view::npos) {
            lines.push_back({data, {}});
            break;
        }
        const std::size_t textEnd = newline > 0 && data[newline - 1] == '\r' ? newline - 1 : newline;
        lines.push_back({data.substr(0, textEnd), data.substr(textEnd, newline + 1 - textEnd)});
        data.remove_prefix(newline + 1);
    }
    return lines;
}

// The name of a section line, or nothing when the line is not one.
std::optional<std::string_view> sectionName(std::string_view line)
{
    line = trim(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    line.remove_prefix(1);
    return trim(line.substr(0, line.find(']')));
}

struct KeyLine {
    std::string_view name;
    std::size_t valueStart; // offset of the first character after '='
};

std::optional<KeyLine> keyLine(std::string_view line)
{
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return KeyLine{trim(line.substr(0, equals)), equals + 1};
}

// Where section and key lie among lines: the section line, the key line and the last non-blank line of the section.
struct Location {
    std::optional<std::size_t> section;
    std::optional<std::size_t> key;
    std::size_t lastInSection = 0;
};

Location locate(const std::vector<Line>& lines, std::string_view section, std::string_view key)
{
    Location where;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (const auto name = sectionName(lines[i].text)) {
            if (where.section)
                break; // the first section of that name is the one used, as on Windows
            if (sameName(*name, section)) {
                where.section = i;
                where.lastInSection = i;
            }
            continue;
        }
        if (!where.section)
            continue;
        if (!trim(lines[i].text).empty())
            where.lastInSection = i;
        const auto entry = keyLine(lines[i].text);
        if (entry && sameName(entry->name, key)) {
            where.key = i;
            break;
        }
    }
    return where;
}

std::string_view withoutByteOrderMark(std::string_view data)
{
    if (data.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark)
        data.remove_prefix(kUtf8ByteOrderMark.size());
    return data;
}

// The file's bytes with key in section set to valueBytes (already in the file's form).
std::string withValue(std::string_view old, std::string_view section, std::string_view key, std::string_view valueBytes)
{
    const std::string_view body = withoutByteOrderMark(old);
    const std::vector<Line> lines = splitLines(body);
    // New lines take the file's own line ends; a new file gets CR LF like the Windows build writes.
    const std::string_view eol = !lines.empty() && !lines.front().end.empty() ? lines.front().end : "\r\n";
    const Location where = locate(lines, section, key);
    const std::string keyText = utf8ToGbk(key);

    std::string content;
    content.reserve(old.size() + keyText.size() + valueBytes.size() + 32);
    content.append(old.substr(0, old.size() - body.size()));
    auto appendLine = [&](std::string_view text) {
        content.append(text);
        content.append(eol);
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (where.key == i) {
            content.append(line.text.substr(0, keyLine(line.text)->valueStart));
            content.append(valueBytes);
        } else {
            content.append(line.text);
        }
        // A last line without a line end gets one when something follows it.
        const bool followed = i + 1 < lines.size() || (!where.key && (!where.section || where.lastInSection == i));
        content.append(line.end.empty() && followed ? eol : line.end);
        if (!where.key && where.section && where.lastInSection == i)
            appendLine(keyText + "=" + std::string(valueBytes));
    }
    if (!where.section) {
        // Built by appending: GCC 12 warns falsely (-Wrestrict) on "[" + std::string&& in optimised builds.
        std::string header = "[";
        header.append(utf8ToGbk(section)).append("]");
        appendLine(header);
        appendLine(keyText + "=" + std::string(valueBytes));
    }
    return content;
}

} // namespace

namespace {

std::mutex g_listenerMutex;
WriteFailureListener g_writeFailureListener;

void pauseFor(std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); }

// Reads the file, trying again while another program holds it.
ReadResult readPatiently(const std::filesystem::path& path, std::string& content)
{
    ReadResult read = ReadResult::Failed;
    retryWhileBusy(
        [&] {
            read = readRegularFile(path, content);
            return read == ReadResult::Busy ? WriteResult::Busy : WriteResult::Written;
        },
        pauseFor);
    return read;
}

// Reads the file, lets edit make the new content (nullopt: nothing to change) and puts it in place, all tried again
// while another program holds the file: a scanner may hold it for the read or for the replacement. A failure is told
// to the listener.
WriteResult updateFile(const std::filesystem::path& path, bool needsExistingFile,
                       const std::function<std::optional<std::string>(std::string_view old)>& edit)
{
    const WriteResult result = retryWhileBusy(
        [&] {
            std::string old;
            switch (readRegularFile(path, old)) {
            case ReadResult::Busy:
                return WriteResult::Busy;
            case ReadResult::Failed:
                return WriteResult::Failed; // a file that exists but cannot be read is left alone
            case ReadResult::Missing:
                if (needsExistingFile)
                    return WriteResult::Written;
                break;
            case ReadResult::Read:
                break;
            }
            const std::optional<std::string> content = edit(old);
            return content ? replaceFile(path, *content) : WriteResult::Written;
        },
        pauseFor);
    if (result != WriteResult::Written) {
        const std::lock_guard lock(g_listenerMutex);
        if (g_writeFailureListener)
            g_writeFailureListener(path, result);
    }
    return result;
}

} // namespace

void setWriteFailureListener(WriteFailureListener listener)
{
    const std::lock_guard lock(g_listenerMutex);
    g_writeFailureListener = std::move(listener);
}

namespace {

std::string valueIn(const std::string& content, std::string_view section, std::string_view key)
{
    const std::vector<Line> lines = splitLines(withoutByteOrderMark(content));
    const Location where = locate(lines, section, key);
    if (!where.key)
        return {};
    const std::string_view line = lines[*where.key].text;
    return readValue(line.substr(keyLine(line)->valueStart));
}

} // namespace

std::string readIniValue(const std::filesystem::path& path, std::string_view section, std::string_view key)
{
    std::string content;
    return readPatiently(path, content) == ReadResult::Read ? valueIn(content, section, key) : std::string();
}

std::string peekIniValue(const std::filesystem::path& path, std::string_view section, std::string_view key)
{
    std::string content;
    return readRegularFile(path, content) == ReadResult::Read ? valueIn(content, section, key) : std::string();
}

WriteResult writeIniValue(const std::filesystem::path& path, std::string_view section, std::string_view key,
                          std::string_view value, ValueEncoding encoding)
{
    const IniEntry entry{key, value, encoding};
    return writeIniValues(path, section, {&entry, 1});
}

WriteResult writeIniValues(const std::filesystem::path& path, std::string_view section,
                           std::span<const IniEntry> entries)
{
    return updateFile(path, false, [&](std::string_view old) -> std::optional<std::string> {
        std::string content(old);
        for (const IniEntry& entry : entries)
            content = withValue(content, section, entry.key, storedValue(entry.value, entry.encoding));
        return content;
    });
}

WriteResult removeIniValue(const std::filesystem::path& path, std::string_view section, std::string_view key)
{
    return updateFile(path, true, [&](std::string_view old) -> std::optional<std::string> {
        const std::string_view body = withoutByteOrderMark(old);
        const std::vector<Line> lines = splitLines(body);
        const Location where = locate(lines, section, key);
        if (!where.key)
            return std::nullopt;

        // Does the section hold anything else that is not blank?
        bool othersInSection = false;
        for (std::size_t i = *where.section + 1; i < lines.size() && !sectionName(lines[i].text); ++i)
            othersInSection = othersInSection || (i != *where.key && !trim(lines[i].text).empty());

        std::string content(old.substr(0, old.size() - body.size()));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i == *where.key || (!othersInSection && i == *where.section))
                continue;
            content.append(lines[i].text).append(lines[i].end);
        }
        return content;
    });
}

} // namespace playback
