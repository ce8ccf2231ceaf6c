// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// The studio's addresses and messenger account, in one place.
namespace app::contact {

inline constexpr const char* kPortalAddress = "https://qinglan-studio.example/portal/?ref=qlsfx";
inline constexpr const char* kDownloadAddress = "https://qinglan-studio.example/download/";
inline constexpr const char* kMessengerAccount = "800612345";
inline constexpr const char* kMessengerLinkPrefix = "tencent://Message/?Uin=";
// The two rows of the bouncing contact ticker; each starts with one space.
inline constexpr const char* kContactLine1Prefix = " 青岚音频调试QQ：";
inline constexpr const char* kContactLine2 = " 青岚音频专业声卡调试";

} // namespace app::contact

namespace app {

// The two rows of the contact ticker (UTF-8), which start-up gives the ticker.
inline std::string contactText()
{
    return std::string(contact::kContactLine1Prefix) + contact::kMessengerAccount + "\r\n" + contact::kContactLine2;
}

} // namespace app
