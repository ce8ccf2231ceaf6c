// SPDX-License-Identifier: MIT
// The decorations' rules over fakes: slideshow cycles, zoom write orders and geometry, bounce steps and overlap.
#include "bounce.h"
#include "clock_tick.h"
#include "slideshow.h"
#include "zoom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------------------------
// Slideshow

std::vector<unsigned char> makeBlob(std::int32_t length, unsigned char fill)
{
    // Builds an 8-byte header holding int32 1 and then the int32 length, both in host byte order,
    // followed by length bytes of fill. For example, length 1037 gives 1045 bytes.
    std::vector<unsigned char> bytes(8 + std::size_t(length), fill);
    const std::int32_t one = 1;
    std::memcpy(bytes.data(), &one, 4);
    std::memcpy(bytes.data() + 4, &length, 4);
    return bytes;
}

// 21 stand-in pictures of distinct lengths, like the real ones.
const std::vector<std::vector<unsigned char>>& fakePictures()
{
    // Lengths are 1000 + 37n, from 1037 for n = 1 to 1777 for n = 21. Fill byte n makes every
    // picture differ too. The static is built once, so the pointers that fakePicture hands out
    // stay valid for the run.
    static const auto pictures = [] {
        std::vector<std::vector<unsigned char>> p;
        for (int n = 1; n <= 21; ++n)
            p.push_back(makeBlob(1000 + 37 * n, static_cast<unsigned char>(n)));
        return p;
    }();
    return pictures;
}

// Maps a 1-based number to its blob. at() throws for any n outside 1..21.
const assets::EmbeddedBlob* fakePicture(int n)
{
    return reinterpret_cast<const assets::EmbeddedBlob*>(fakePictures().at(std::size_t(n - 1)).data());
}

class FakeSlideshowBox : public decor::SlideshowBox {
public:
    std::vector<unsigned char> picture() const override { return m_bytes; }
    // Copies the 8 header bytes plus blobLength(blob) payload bytes, so the stored bytes equal the
    // fake picture exactly.
    void setPicture(const assets::EmbeddedBlob* blob) override
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(blob);
        m_bytes.assign(bytes, bytes + 8 + assets::blobLength(blob));
    }
    // Plants arbitrary bytes without going through a blob, which is how a stranger gets into a
    // box.
    void setBytes(std::vector<unsigned char> bytes) { m_bytes = std::move(bytes); }

    // The slideshow number shown, 0 when none, -1 for something else.
    int shown() const
    {
        // Compares every byte, so a picture with the right length and one different byte counts as
        // -1.
        if (m_bytes.empty())
            return 0;
        for (int n = 1; n <= 21; ++n)
            if (m_bytes == fakePictures()[std::size_t(n - 1)])
                return n;
        return -1;
    }

private:
    std::vector<unsigned char> m_bytes;
};

struct Slideshow {
    FakeSlideshowBox box4, box5, box6;
    Slideshow()
    {
        // As start-up leaves them.
        box4.setPicture(fakePicture(1));
        box6.setPicture(fakePicture(15));
        box5.setPicture(fakePicture(8));
    }
    void tick() { decor::advanceSlideshow({&box4, &box5, &box6}, fakePicture); }
    std::array<int, 3> shown() const { return {box4.shown(), box5.shown(), box6.shown()}; }
};

struct TickRow {
    const char* name;
    int ticks;
    std::array<int, 3> expected;
};

class SlideshowTicks : public testing::TestWithParam<TickRow> {};

TEST_P(SlideshowTicks, BoxesShowTheirCyclePosition)
{
    Slideshow show;
    for (int i = 0; i < GetParam().ticks; ++i)
        show.tick();
    EXPECT_EQ(show.shown(), GetParam().expected);
}

// Each box steps through its own seven pictures: box4 shows 1..7, box5 8..14, box6 15..21. Tick k
// shows start + k % 7, so 16 ticks give 16 % 7 = 2 and {3, 10, 17}.
INSTANTIATE_TEST_SUITE_P(Cycle, SlideshowTicks,
                         testing::Values(TickRow{"startup", 0, {1, 8, 15}}, TickRow{"first_tick", 1, {2, 9, 16}},
                                         TickRow{"six_ticks", 6, {7, 14, 21}},
                                         TickRow{"seven_ticks_back_to_first", 7, {1, 8, 15}},
                                         TickRow{"fourteen_ticks", 14, {1, 8, 15}},
                                         TickRow{"sixteen_ticks", 16, {3, 10, 17}}),
                         [](const auto& info) { return std::string(info.param.name); });

enum class Stranger { None, Foreign, SameLengthOtherBytes, OtherBoxMember, TruncatedMember };

struct StrangerRow {
    const char* name;
    // Index 0, 1 or 2 selects box4, box5 or box6.
    int box; // 0..2
    Stranger stranger;
};

class SlideshowStranger : public testing::TestWithParam<StrangerRow> {};

// A box that shows something outside its cycle stops for good; the other two keep rotating.
TEST_P(SlideshowStranger, KeepsItWhileOthersRotate)
{
    const StrangerRow row = GetParam();
    Slideshow show;
    std::array<FakeSlideshowBox*, 3> boxes{&show.box4, &show.box5, &show.box6};
    std::vector<unsigned char> stranger;
    const int first = decor::kSlideshowSequences[std::size_t(row.box)][0];
    const auto& member = fakePictures()[std::size_t(first - 1)];
    switch (row.stranger) {
    // With None, stranger stays empty, so the box is emptied and must stay empty through every
    // tick.
    case Stranger::None:
        break;
    case Stranger::Foreign:
        stranger = makeBlob(999, 0x5a);
        break;
    case Stranger::SameLengthOtherBytes:
        stranger = member;
        // Only the last payload byte changes, so the header, length included, still matches the
        // member.
        stranger.back() ^= 0xff; // one byte differs, the length field is the member's
        break;
    case Stranger::OtherBoxMember:
        // Takes the third entry of the next box's cycle. For example, box 1 (box5) gets index 2 of
        // box6's sequence.
        stranger = fakePictures()[std::size_t(decor::kSlideshowSequences[std::size_t((row.box + 1) % 3)][2] - 1)];
        break;
    case Stranger::TruncatedMember: // the header claims the member's length, but the bytes are cut short
        // Keeps the 8-byte header and only 12 payload bytes, so the header claims more bytes than
        // are present.
        stranger.assign(member.begin(), member.begin() + 20);
        break;
    }
    boxes[std::size_t(row.box)]->setBytes(stranger);

    // Nine ticks run past a full cycle of seven. The other boxes must sit at sequence index tick %
    // 7, e.g. index 2 at tick 9.
    for (int tick = 1; tick <= 9; ++tick) {
        show.tick();
        for (std::size_t b = 0; b < 3; ++b) {
            if (int(b) == row.box)
                EXPECT_EQ(boxes[b]->picture(), stranger) << "tick " << tick;
            else
                EXPECT_EQ(boxes[b]->shown(), decor::kSlideshowSequences[b][std::size_t(tick % 7)])
                    << "tick " << tick << " box " << b;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, SlideshowStranger,
                         testing::Values(StrangerRow{"box4_none", 0, Stranger::None},
                                         StrangerRow{"box5_foreign", 1, Stranger::Foreign},
                                         StrangerRow{"box6_same_length", 2, Stranger::SameLengthOtherBytes},
                                         StrangerRow{"box4_same_length", 0, Stranger::SameLengthOtherBytes},
                                         StrangerRow{"box5_other_cycle", 1, Stranger::OtherBoxMember},
                                         StrangerRow{"box6_truncated", 2, Stranger::TruncatedMember}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------------------
// Zoom

using decor::ZoomBox;
using decor::ZoomGeometry;

// Records every write and tracks the geometry and the sibling stacking order the writes produce.
class RecordingBoxes : public decor::ZoomBoxes {
public:
    // Layout geometry and stacking order of the window description, top first.
    std::map<ZoomBox, ZoomGeometry> geometry{{ZoomBox::Box7, {2, 32, 100, 100}},
                                             {ZoomBox::Box9, {2, 136, 100, 90}},
                                             {ZoomBox::Box10, {106, 32, 100, 100}},
                                             {ZoomBox::Box11, {210, 32, 180, 100}},
                                             {ZoomBox::Box12, {106, 136, 230, 90}}};
    // Top first. The initial order is 12, 11, 10, 9, 7.
    std::vector<ZoomBox> stack{ZoomBox::Box12, ZoomBox::Box11, ZoomBox::Box10, ZoomBox::Box9, ZoomBox::Box7};
    std::string log;

    // Each setter logs the write before applying it, so the log holds every write in call order.
    void setLeft(ZoomBox b, int v) override { record(b, "l", v), geometry[b].left = v; }
    void setTop(ZoomBox b, int v) override { record(b, "t", v), geometry[b].top = v; }
    void setWidth(ZoomBox b, int v) override { record(b, "w", v), geometry[b].width = v; }
    void setHeight(ZoomBox b, int v) override { record(b, "h", v), geometry[b].height = v; }
    // Moves the box to the front of the stack. All five boxes are always in the stack, so find
    // never returns end.
    void bringToTop(ZoomBox b) override
    {
        record(b, "raise", std::nullopt);
        stack.erase(std::find(stack.begin(), stack.end(), b));
        stack.insert(stack.begin(), b);
    }

private:
    void record(ZoomBox b, const char* what, std::optional<int> v)
    {
        // Indexed by the enum's underlying value, so this order must follow ZoomBox's enumerator
        // order. Entries look like "12:h130", and a raise carries no number.
        static const char* names[] = {"7", "9", "10", "11", "12"};
        if (!log.empty())
            log += ' ';
        log += std::string(names[int(b)]) + ":" + what + (v ? std::to_string(*v) : "");
    }
};

struct WriteOrderRow {
    const char* name;
    ZoomBox box;
    const char* writes;
};

class ZoomWriteOrder : public testing::TestWithParam<WriteOrderRow> {};

TEST_P(ZoomWriteOrder, GrowsThenRestoresOthersInFixedOrder)
{
    RecordingBoxes boxes;
    decor::zoomPicture(boxes, GetParam().box);
    // The whole log must match, including which boxes are rewritten and in what order.
    EXPECT_EQ(boxes.log, GetParam().writes);
}

// In every row the chosen box is grown and raised, and every other box is rewritten to its layout
// values. For example, box 12 becomes height 130, width 290, top 100, matching its grown geometry.
INSTANTIATE_TEST_SUITE_P(
    Boxes, ZoomWriteOrder,
    testing::Values(WriteOrderRow{"box12", ZoomBox::Box12,
                                  "12:h130 12:w290 12:t100 12:raise 7:w100 7:h100 9:h90 9:w100 9:t136 10:h100 10:w100 "
                                  "11:h100 11:w180 11:l210"},
                    WriteOrderRow{"box11", ZoomBox::Box11,
                                  "11:raise 11:h120 11:w280 11:l150 7:w100 7:h100 9:h90 9:w100 9:t136 10:h100 10:w100 "
                                  "12:h90 12:w230 12:t136"},
                    WriteOrderRow{"box7", ZoomBox::Box7,
                                  "7:raise 7:w130 7:h170 9:h90 9:w100 9:t136 10:h100 10:w100 11:h100 11:w180 11:l210 "
                                  "12:h90 12:w230 12:t136"},
                    WriteOrderRow{"box10", ZoomBox::Box10,
                                  "10:raise 10:w220 10:h140 7:w100 7:h100 9:h90 9:w100 9:t136 11:h100 11:w180 11:l210 "
                                  "12:h90 12:w230 12:t136"},
                    WriteOrderRow{"box9", ZoomBox::Box9,
                                  "9:h150 9:w150 9:t74 9:raise 7:w100 7:h100 10:h100 10:w100 11:h100 11:w180 11:l210 "
                                  "12:h90 12:w230 12:t136"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZoomReset12, WritesOnlyBox12AndLeavesStacking)
{
    RecordingBoxes boxes;
    decor::zoomPicture(boxes, ZoomBox::Box12);
    boxes.log.clear();
    // Writes only box 12's left, top, height and width back to the layout and raises nothing, so
    // box 12 stays on top.
    decor::resetZoom12(boxes);
    EXPECT_EQ(boxes.log, "12:l106 12:t136 12:h90 12:w230");
    EXPECT_EQ(boxes.stack.front(), ZoomBox::Box12);
}

// A pointer path: each step is a zoom box the pointer moves over, or the window's bare surface (nullopt).
struct PathStep {
    // nullopt means the pointer is over the bare surface, which calls resetZoom12.
    std::optional<ZoomBox> over;
    std::optional<ZoomBox> grown; // the one box expected at grown geometry afterwards
    ZoomBox top;                  // expected top of the stacking order afterwards
};

struct PathRow {
    const char* name;
    std::vector<PathStep> steps;
};

class ZoomPaths : public testing::TestWithParam<PathRow> {};

TEST_P(ZoomPaths, GeometryAndStackingAfterEachMove)
{
    static const std::map<ZoomBox, ZoomGeometry> layout{{ZoomBox::Box7, {2, 32, 100, 100}},
                                                        {ZoomBox::Box9, {2, 136, 100, 90}},
                                                        {ZoomBox::Box10, {106, 32, 100, 100}},
                                                        {ZoomBox::Box11, {210, 32, 180, 100}},
                                                        {ZoomBox::Box12, {106, 136, 230, 90}}};
    // The grown geometries the write-order rows produce. Box 11 grows leftwards to 150, and box 9
    // grows upwards to 74.
    static const std::map<ZoomBox, ZoomGeometry> grown{{ZoomBox::Box7, {2, 32, 130, 170}},
                                                       {ZoomBox::Box9, {2, 74, 150, 150}},
                                                       {ZoomBox::Box10, {106, 32, 220, 140}},
                                                       {ZoomBox::Box11, {150, 32, 280, 120}},
                                                       {ZoomBox::Box12, {106, 100, 290, 130}}};
    RecordingBoxes boxes;
    int index = 0;
    for (const PathStep& step : GetParam().steps) {
        if (step.over)
            decor::zoomPicture(boxes, *step.over);
        else
            decor::resetZoom12(boxes);
        for (const auto& [box, geometry] : boxes.geometry) {
            // An empty optional never equals a box, so on such steps every box must be at its
            // layout geometry.
            const ZoomGeometry expected = step.grown == box ? grown.at(box) : layout.at(box);
            EXPECT_EQ(geometry, expected) << "step " << index << " box " << decor::kZoomBoxNames[int(box)];
        }
        EXPECT_EQ(boxes.stack.front(), step.top) << "step " << index;
        ++index;
    }
}

// Because resetZoom12 touches only box 12, a grown box 7 or box 11 stays grown over the surface.
// Box 12 shrinks back but stays on top of the stack.
INSTANTIATE_TEST_SUITE_P(
    Paths, ZoomPaths,
    testing::Values(
        PathRow{"twelve_then_eleven",
                {{ZoomBox::Box12, ZoomBox::Box12, ZoomBox::Box12}, {ZoomBox::Box11, ZoomBox::Box11, ZoomBox::Box11}}},
        PathRow{"every_box_in_turn_eleven_back_at_210",
                {{ZoomBox::Box11, ZoomBox::Box11, ZoomBox::Box11},
                 {ZoomBox::Box7, ZoomBox::Box7, ZoomBox::Box7},
                 {ZoomBox::Box9, ZoomBox::Box9, ZoomBox::Box9},
                 {ZoomBox::Box10, ZoomBox::Box10, ZoomBox::Box10},
                 {ZoomBox::Box12, ZoomBox::Box12, ZoomBox::Box12},
                 {ZoomBox::Box11, ZoomBox::Box11, ZoomBox::Box11}}},
        PathRow{"twelve_then_surface_restores_but_stays_on_top",
                {{ZoomBox::Box12, ZoomBox::Box12, ZoomBox::Box12}, {std::nullopt, std::nullopt, ZoomBox::Box12}}},
        PathRow{"seven_survives_surface",
                {{ZoomBox::Box7, ZoomBox::Box7, ZoomBox::Box7}, {std::nullopt, ZoomBox::Box7, ZoomBox::Box7}}},
        PathRow{"eleven_survives_surface_after_twelve",
                {{ZoomBox::Box12, ZoomBox::Box12, ZoomBox::Box12},
                 {ZoomBox::Box11, ZoomBox::Box11, ZoomBox::Box11},
                 {std::nullopt, ZoomBox::Box11, ZoomBox::Box11}}},
        PathRow{"surface_first_changes_nothing", {{std::nullopt, std::nullopt, ZoomBox::Box12}}},
        PathRow{"repeated_moves_over_nine",
                {{ZoomBox::Box9, ZoomBox::Box9, ZoomBox::Box9}, {ZoomBox::Box9, ZoomBox::Box9, ZoomBox::Box9}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZoomStacking, RaisedBoxesLieInOrderOfLastHandlerAboveUntouchedOnes)
{
    RecordingBoxes boxes;
    for (ZoomBox b : {ZoomBox::Box9, ZoomBox::Box11, ZoomBox::Box7, ZoomBox::Box9})
        decor::zoomPicture(boxes, b);
    // Trace of the stack: after 9 it is [9,12,11,10,7], after 11 [11,9,12,10,7], after 7
    // [7,11,9,12,10], and after 9 [9,7,11,12,10].
    const std::vector<ZoomBox> expected{ZoomBox::Box9, ZoomBox::Box7, ZoomBox::Box11, ZoomBox::Box12, ZoomBox::Box10};
    EXPECT_EQ(boxes.stack, expected);
}

// ---------------------------------------------------------------------------------------------------------------
// Bounce

class FakeLabel : public decor::LabelTop {
public:
    // The label starts at 1, so an upward run ends at -19 and a downward run ends at 21.
    int top = 1;
    // The count covers reads and writes together. Once the limit is reached, every later call is
    // refused too.
    int refuseAfter = -1; // calls allowed before every call is refused; -1: never
    std::vector<int> written;
    bool readTop(int& value) override
    {
        if (refused())
            return false;
        value = top;
        return true;
    }
    bool writeTop(int value) override
    {
        if (refused())
            return false;
        top = value;
        written.push_back(value);
        return true;
    }

private:
    int m_calls = 0;
    bool refused() { return refuseAfter >= 0 && m_calls++ >= refuseAfter; }
};

struct SleepLog {
    std::vector<std::chrono::milliseconds> waits;
    // Receives the wait's index before that wait is recorded, so the first wait is 0.
    std::function<void(int)> onWait; // called with the index of the wait
    decor::BounceSleep sleeper()
    {
        return [this](std::chrono::milliseconds ms) {
            if (onWait)
                onWait(int(waits.size()));
            waits.push_back(ms);
        };
    }
};

TEST(Bounce, RunsAlternateUpAndDownInTwentyOnePixelStepsWithAWaitBeforeEach)
{
    decor::BounceState state;
    FakeLabel label;
    SleepLog sleep;
    std::vector<int> expectedUp, expectedDown;
    // Upward from 1 the run writes 0, -1, …, -19. Downward from -19 it writes -18, …, 1.
    for (int i = 1; i <= 20; ++i) {
        expectedUp.push_back(1 - i);
        expectedDown.push_back(-19 + i);
    }

    EXPECT_EQ(decor::runBounce(state, label, sleep.sleeper()), decor::BounceOutcome::Completed);
    EXPECT_EQ(label.written, expectedUp);
    EXPECT_EQ(state.bounceDirection, 1);
    EXPECT_EQ(sleep.waits, std::vector<std::chrono::milliseconds>(20, std::chrono::milliseconds(50)));

    label.written.clear();
    decor::runBounce(state, label, sleep.sleeper());
    EXPECT_EQ(label.written, expectedDown);
    EXPECT_EQ(state.bounceDirection, 0);

    for (int run = 3; run <= 8; ++run) {
        decor::runBounce(state, label, sleep.sleeper());
        // Odd runs go up and end at -19. Even runs come back to 1.
        EXPECT_EQ(label.top, run % 2 ? -19 : 1) << "after run " << run;
    }
}

// Only the lowest bit of the direction counts: it is kept, inverted, and decides the step.
TEST(Bounce, DirectionKeepsOnlyItsLowestBit)
{
    // Only bit 0 of the starting direction decides the step. 6 behaves like 0 (up, ending at -19),
    // while 7 and -1 behave like 1 (down, ending at 21, as from 1).
    for (auto [before, after, end] : {std::array{0, 1, -19}, {1, 0, 21}, {6, 1, -19}, {7, 0, 21}, {-1, 0, 21}}) {
        decor::BounceState state;
        state.bounceDirection = before;
        FakeLabel label;
        SleepLog sleep;
        decor::runBounce(state, label, sleep.sleeper());
        EXPECT_EQ(state.bounceDirection, after) << "from " << before;
        EXPECT_EQ(label.top, end) << "from " << before;
    }
}

TEST(Bounce, EachStepCarriesOnFromTheCurrentTop)
{
    decor::BounceState state;
    FakeLabel label;
    SleepLog sleep;
    // Wait 5 is the sixth wait, which comes after five writes (0..-4) and before the sixth. The
    // sixth write reads 40 and writes 39, and the remaining 14 steps end at 40 - 15 = 25.
    sleep.onWait = [&](int wait) {
        if (wait == 5)
            label.top = 40; // someone else moved the label after five steps
    };
    decor::runBounce(state, label, sleep.sleeper());
    EXPECT_EQ(label.written[4], -4);
    EXPECT_EQ(label.written[5], 39);
    EXPECT_EQ(label.top, 40 - 15);
}

TEST(Bounce, RefusedAccessEndsTheRunAtOnce)
{
    // Each step is a wait, then a read, then a write. With 7 calls allowed, three steps complete,
    // and a fourth wait and read run before the write is refused: 3 writes and 4 waits.
    for (int allowed : {0, 1, 7}) {
        decor::BounceState state;
        FakeLabel label;
        label.refuseAfter = allowed;
        SleepLog sleep;
        EXPECT_EQ(decor::runBounce(state, label, sleep.sleeper()), decor::BounceOutcome::Refused);
        EXPECT_EQ(int(label.written.size()), allowed / 2) << allowed << " calls allowed";
        EXPECT_EQ(int(sleep.waits.size()), allowed / 2 + 1) << "no wait after the refusal";
        EXPECT_FALSE(state.running) << "a later run may start";
    }
}

// A run started while another is still sliding is skipped without flipping the direction, so the label still comes
// to rest at -19 / 1 and keeps alternating with the ticks that follow.
TEST(Bounce, RunStartedDuringAnotherIsSkipped)
{
    decor::BounceState state;
    FakeLabel label;
    std::mutex lock;
    std::condition_variable changed;
    bool firstWaitReached = false, release = false;
    // Every call blocks until release. Once release is set the predicate holds, so the first run's
    // later waits return at once.
    decor::BounceSleep heldSleep = [&](std::chrono::milliseconds) {
        std::unique_lock held(lock);
        firstWaitReached = true;
        changed.notify_all();
        changed.wait(held, [&] { return release; });
    };
    decor::BounceOutcome firstOutcome{};
    std::thread first([&] { firstOutcome = decor::runBounce(state, label, heldSleep); });
    {
        std::unique_lock held(lock);
        // Blocks until the first run is inside its first wait, so the second run surely starts
        // while the first is still sliding.
        changed.wait(held, [&] { return firstWaitReached; });
    }

    SleepLog sleep;
    EXPECT_EQ(decor::runBounce(state, label, sleep.sleeper()), decor::BounceOutcome::Skipped);
    EXPECT_TRUE(sleep.waits.empty());
    // The direction is already 1 while the first run is held, and the skipped run leaves it that
    // way.
    EXPECT_EQ(state.bounceDirection, 1);

    {
        std::lock_guard held(lock);
        release = true;
    }
    changed.notify_all();
    first.join();
    EXPECT_EQ(firstOutcome, decor::BounceOutcome::Completed);
    // The first run completes upwards to -19, and the next run comes back down to 1.
    EXPECT_EQ(label.top, -19);

    EXPECT_EQ(decor::runBounce(state, label, sleep.sleeper()), decor::BounceOutcome::Completed);
    EXPECT_EQ(label.top, 1);
}

// A tick of 时钟1, unseen: the slide is made at once on the label here, and the slideshow moves on. Seen: the slide
// runs on a thread of its own, which makes its own way to the label and leaves the one here alone.
TEST(ClockTick, UnseenSettlesTheLabelAtOnceSeenSlidesOnAThreadAndTheSlideshowMovesOnEitherWay)
{
    // The state is shared with the slide's thread, which may outlive this call.
    auto state = std::make_shared<decor::BounceState>();
    Slideshow slideshow;
    FakeLabel here;
    std::promise<void> threadReached;
    // The factory runs on the slide's own thread and signals the promise, so the test can wait
    // until that thread is reached. The label it makes refuses every call, ending the run at once.
    decor::TickLabel label{[&threadReached] {
                               threadReached.set_value();
                               auto top = std::make_unique<FakeLabel>();
                               top->refuseAfter = 0; // the run ends at once
                               return std::unique_ptr<decor::LabelTop>(std::move(top));
                           },
                           &here};

    decor::clockTick(state, false, label, {&slideshow.box4, &slideshow.box5, &slideshow.box6}, fakePicture);
    // Unseen, the upward run is made on the label here, which moves from 1 to -19, and the
    // slideshow advances once.
    EXPECT_EQ(here.top, -19);
    EXPECT_EQ((slideshow.shown()), (std::array{2, 9, 16}));

    here.written.clear();
    decor::clockTick(state, true, label, {&slideshow.box4, &slideshow.box5, &slideshow.box6}, fakePicture);
    EXPECT_EQ(threadReached.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Seen, the label here gets no writes, yet the slideshow still advances, to {3, 10, 17}.
    EXPECT_TRUE(here.written.empty());
    EXPECT_EQ((slideshow.shown()), (std::array{3, 10, 17}));
}

} // namespace
