// SPDX-License-Identifier: MIT
#include "ini_file.h"

#include "ini_file_io.h"

#include <optional>
#include <vector>

namespace playback {

namespace {

constexpr std::size_t kReadLimit = std::size_t{1} << 20;
// Rewriting must keep the whole file, so a write reads all of it, up to this size; a larger file is left untouched.
constexpr std::size_t kRewriteLimit = std::size_t{64} << 20;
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

bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length;
        std::uint32_t codePoint;
        if (lead < 0x80) {
            ++i;
            continue;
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
            return false;
        }
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3Fu);
        }
        const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
        if (overlong || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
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

std::string readIniValue(const std::filesystem::path& path, std::string_view section, std::string_view key)
{
    std::string content;
    if (readRegularFile(path, kReadLimit, content, false) != ReadResult::Read)
        return {};
    const std::vector<Line> lines = splitLines(withoutByteOrderMark(content));
    const Location where = locate(lines, section, key);
    if (!where.key)
        return {};
    const std::string_view line = lines[*where.key].text;
    return decodeValue(trim(line.substr(keyLine(line)->valueStart)));
}

void writeIniValue(const std::filesystem::path& path, std::string_view section, std::string_view key,
                   std::string_view value, ValueEncoding encoding)
{
    const IniEntry entry{key, value, encoding};
    writeIniValues(path, section, {&entry, 1});
}

void writeIniValues(const std::filesystem::path& path, std::string_view section, std::span<const IniEntry> entries)
{
    std::string content;
    if (readRegularFile(path, kRewriteLimit, content, true) == ReadResult::Failed)
        return;

    for (const IniEntry& entry : entries) {
        const std::string value =
            entry.encoding == ValueEncoding::Gbk ? utf8ToGbk(entry.value) : std::string(entry.value);
        content = withValue(content, section, entry.key, value);
    }
    replaceFile(path, content);
}

void removeIniValue(const std::filesystem::path& path, std::string_view section, std::string_view key)
{
    std::string old;
    if (readRegularFile(path, kRewriteLimit, old, true) != ReadResult::Read)
        return;
    const std::string_view body = withoutByteOrderMark(old);
    const std::vector<Line> lines = splitLines(body);
    const Location where = locate(lines, section, key);
    if (!where.key)
        return;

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
    replaceFile(path, content);
}

} // namespace playback
