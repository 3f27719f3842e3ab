/*
 * Keeps the read meter of an Ogg span: the walk's layout prices the file's links and its junk
 * searches once, then each open or seek arms a budget from the bytes shown plus that price.
 * Disarming lifts the limits but keeps the armed figures, which the refusal text reports.
 */
#include "sound/Sound_OggReadMeter.h"

#include "sound/Sound_OggFileSpan.h"
#include "sound/Sound_OggPageWalk.h"

#include <algorithm>

// Must run before ArmOggReadMeter, which adds pricedBytes and pricedSeeks into the budget.
void PriceOggReadMeter(OggFileSpan& span, const OggFileLayout& layout)
{
    const auto links = static_cast<std::uint64_t>(std::max(layout.links, 0));
    // Each search step through junk is a seek and reads on to the junk's end.
    span.pricedBytes = kOggReadBudgetPerLink * links + layout.gapSearchBytes;
    // One seek per search step: 1 MB of gap search bytes at 64 KB a step prices 16 seeks.
    span.pricedSeeks = kOggReadBudgetSeeksPerLink * links + layout.gapSearchBytes / kOggSearchStepBytes;
}

void ArmOggReadMeter(OggFileSpan& span)
{
    // A negative size counts as nothing shown.
    const auto shown = static_cast<std::uint64_t>(std::max<std::int64_t>(span.size, 0));
    span.bytesRead = 0;
    span.seeks = 0;
    span.overBudget = false;
    span.mostBytesRead = kOggReadBudgetBytes + kOggReadBudgetPerShownByte * shown + span.pricedBytes;
    // 1 MB shown adds 1024 KB times 4, so 4096 seeks.
    span.mostSeeks = kOggReadBudgetSeeks + kOggReadBudgetSeeksPerShownKB * (shown >> 10) + span.pricedSeeks;
    span.armedBytes = span.mostBytesRead;
    span.armedSeeks = span.mostSeeks;
}

void DisarmOggReadMeter(OggFileSpan& span)
{
    // At the largest value the limits are never reached.
    span.mostBytesRead = std::numeric_limits<std::uint64_t>::max();
    span.mostSeeks = std::numeric_limits<std::uint64_t>::max();
}

std::string DescribeOggReadBudget(const OggFileSpan& span, const char* during)
{
    return std::string("the Vorbis decoder read ") + std::to_string(span.bytesRead) + " bytes in " +
           std::to_string(span.seeks) + " seeks of its " + std::to_string(span.size) + " bytes of pages " +
           during + ", past the most it may (" + std::to_string(span.armedBytes) + " bytes, " +
           std::to_string(span.armedSeeks) + " seeks): its pages make the decoder search again and again";
}
