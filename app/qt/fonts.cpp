// SPDX-License-Identifier: MIT
#include "fonts.h"

namespace app {

QStringList substituteFamilies(FontFace face)
{
    // 楷体 and 宋体 have close relatives in the AR PL faces; the plain sans faces stand in for the others, which
    // read better at 12 pixels than a Song face does.
    switch (face) {
    case FontFace::Kai:
        return {QStringLiteral("AR PL UKai CN"), QStringLiteral("AR PL UKai TW"), QStringLiteral("WenQuanYi Zen Hei")};
    case FontFace::Song:
        return {QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UMing TW"),
                QStringLiteral("WenQuanYi Zen Hei")};
    case FontFace::YaHei:
    case FontFace::Default:
        break;
    }
    return {QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("Droid Sans Fallback")};
}

QFont layoutFont(const FontSpec& spec)
{
    QFont font;
    font.setFamilies(substituteFamilies(spec.face));
    font.setPixelSize(spec.pixelSize);
    font.setBold(spec.bold);
    return font;
}

} // namespace app
