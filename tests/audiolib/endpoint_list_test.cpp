// SPDX-License-Identifier: MIT
// How the Windows output numbers its endpoints and which one a stream plays on while endpoints come and go: plain
// logic, run natively and under Wine.
#include "endpoint_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using qlaudio::EndpointInfo;
using qlaudio::EndpointList;

namespace {

// The list as the program sees it: "number:name" of the present endpoints, a '*' after the default's.
std::string listed(const EndpointList& endpoints)
{
    std::string text;
    for (int i = 0; i < endpoints.count(); ++i) {
        const EndpointList::Entry* entry = endpoints.at(i);
        if (!entry->present)
            continue;
        if (!text.empty())
            text.append(" ");
        text.append(std::to_string(i + 1)).append(":").append(entry->name);
        if (endpoints.isDefault(i))
            text.append("*");
    }
    return text;
}

const EndpointInfo kSpeakers{"{0.0.0}.{speakers}", "Speakers"};
const EndpointInfo kHeadset{"{0.0.0}.{usb}", "Headset (USB)"};
const EndpointInfo kHdmi{"{0.0.0}.{hdmi}", "HDMI"};
const EndpointInfo kChat{"{0.0.0}.{chat}", "Voice chat"};

// One step of a day with a USB headset picked: what the system enumerates, then what the list shows and where a
// stream picked on the headset, and one that follows the default, play.
struct Step {
    const char* what;
    std::vector<EndpointInfo> active;
    std::string defaultId;
    std::string list;
    std::string pickedPlaysOn;
    std::string defaultPlaysOn;
};

const Step kDay[] = {
    {"first enumeration: the default first, then the system's order",
     {kHdmi, kHeadset, kSpeakers},
     kSpeakers.id,
     "1:Speakers* 2:HDMI 3:Headset (USB)",
     kHeadset.id,
     kSpeakers.id},
    {"headset unplugged: its number is kept, the default plays",
     {kHdmi, kSpeakers},
     kSpeakers.id,
     "1:Speakers* 2:HDMI",
     kSpeakers.id,
     kSpeakers.id},
    {"voice chat appears in the headset's place: it takes the next number",
     {kHdmi, kChat, kSpeakers},
     kSpeakers.id,
     "1:Speakers* 2:HDMI 4:Voice chat",
     kSpeakers.id,
     kSpeakers.id},
    {"headset back, first in the system's order: its own number, played again",
     {kHeadset, kHdmi, kChat, kSpeakers},
     kSpeakers.id,
     "1:Speakers* 2:HDMI 3:Headset (USB) 4:Voice chat",
     kHeadset.id,
     kSpeakers.id},
    {"default changed to HDMI: the pick stays, the default moves",
     {kHeadset, kHdmi, kChat, kSpeakers},
     kHdmi.id,
     "1:Speakers 2:HDMI* 3:Headset (USB) 4:Voice chat",
     kHeadset.id,
     kHdmi.id},
    {"headset and the default gone: the new default",
     {kChat, kSpeakers},
     kSpeakers.id,
     "1:Speakers* 4:Voice chat",
     kSpeakers.id,
     kSpeakers.id},
    {"no default told: nowhere to play", {kChat}, "", "4:Voice chat", "", ""},
    {"default told but not active (disabled): nowhere to play", {kChat}, kSpeakers.id, "4:Voice chat", "", ""},
    {"nothing at all", {}, "", "", "", ""},
    {"headset renamed in Sound settings while away comes back",
     {{kHeadset.id, "Kopfhörer"}},
     kHeadset.id,
     "3:Kopfhörer*",
     kHeadset.id,
     kHeadset.id},
};

TEST(EndpointList, NumbersStayWithTheirEndpointAndTheStreamFollowsThePick)
{
    EndpointList endpoints;
    for (const Step& step : kDay) {
        SCOPED_TRACE(step.what);
        endpoints.update(step.active, step.defaultId);
        EXPECT_EQ(listed(endpoints), step.list);
        EXPECT_EQ(qlaudio::endpointToPlayOn(endpoints, kHeadset.id), step.pickedPlaysOn);
        EXPECT_EQ(qlaudio::endpointToPlayOn(endpoints, ""), step.defaultPlaysOn);
    }
}

TEST(EndpointList, AnEndpointNeverListedIsNotPlayedOn)
{
    EndpointList endpoints;
    endpoints.update({kSpeakers}, kSpeakers.id);
    EXPECT_EQ(qlaudio::endpointToPlayOn(endpoints, "{0.0.0}.{never-seen}"), kSpeakers.id);
    EXPECT_EQ(endpoints.at(1), nullptr);
    EXPECT_EQ(endpoints.at(-1), nullptr);
}

} // namespace
