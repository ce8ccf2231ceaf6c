// SPDX-License-Identifier: MIT
#include "file_problems.h"

namespace app {

namespace {

std::string utf8(const std::filesystem::path& path)
{
    // u8string yields char8_t text, and copying those bytes into std::string keeps the UTF-8
    // unchanged.
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::string reason(playback::WriteResult why)
{
    switch (why) {
    case playback::WriteResult::Busy:
        return "另一个程序（例如杀毒软件或备份工具）一直占用着这个文件。";
    case playback::WriteResult::ReadOnly:
        return "这个文件被设为只读。如需保存，请在文件属性中取消“只读”。";
    case playback::WriteResult::Denied:
        return "没有写入这个文件夹的权限。";
    // Written and Failed have no specific reason, so they fall through to the generic text after
    // the switch, as any value outside the enum would.
    case playback::WriteResult::Written:
    case playback::WriteResult::Failed:
        break;
    }
    return "写入失败。";
}

} // namespace

std::string folderNotWritableMessage(const std::filesystem::path& folder)
{
    return "无法在程序所在的文件夹“" + utf8(folder) +
           "”中写入音频库文件，程序无法发声，将退出。\n\n请用安装程序安装（装到您自己的用户文件夹中），"
           "或把 qinglan-sfx.exe 复制到一个您自己的文件夹（例如“文档”）中再运行。";
}

std::optional<std::string> WriteFailureNotice::message(const std::filesystem::path& file, playback::WriteResult why)
{
    {
        const std::lock_guard lock(m_mutex);
        // insert reports false for a path it already holds. As a result, only the first failure
        // for a file returns text and later ones return nothing. Only the set is locked; the text
        // is built afterwards.
        if (!m_told.insert(file).second)
            return std::nullopt;
    }
    return "无法保存设置到“" + utf8(file) + "”：" + reason(why) +
           "\n\n本次的更改在程序运行期间仍然有效，文件中原有的设置没有改动。";
}

} // namespace app
