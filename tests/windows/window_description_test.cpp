// SPDX-License-Identifier: MIT
// The window description as a Win32 front end reads it, built without Qt: names unique, five pages, and the 90 sound
// buttons on their cells with their clips and captions.
#include "clip_catalogue.h"
#include "window_description.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace app;

TEST(WindowDescription, EveryControlHasAUniqueNameAndThePagesAreFive)
{
    std::set<std::string> names;
    for (const ControlDescription& d : windowDescription())
        EXPECT_TRUE(names.insert(d.name).second) << d.name << " used twice";
    EXPECT_EQ(tabPages().size(), 5u);
}

TEST(WindowDescription, SoundButtonsSitOnTheirCellsWithTheirClips)
{
    int found = 0;
    for (int page = 0; page < 3; ++page)
        for (int row = 0; row < 6; ++row)
            for (int column = 0; column < 5; ++column) {
                const int id = kSoundButtonGrid[page][row][column];
                const auto& clip = assets::clipCatalogue()[static_cast<std::size_t>(id - 1)];
                const ControlDescription* d = findControlDescription(std::string(clip.button).c_str());
                ASSERT_NE(d, nullptr) << clip.button;
                EXPECT_EQ(d->page, page + 1) << clip.button;
                EXPECT_EQ(d->geometry, (Rect{kSoundColumnLefts[column], kSoundRowTops[row], kSoundButtonSize.width,
                                             kSoundButtonSize.height}))
                    << clip.button;
                EXPECT_EQ(d->clipId, id);
                EXPECT_EQ(std::string(d->text), std::string(clip.label));
                ++found;
            }
    EXPECT_EQ(found, 90);
}
