// The recovery file system/recovery.txt: any bytes either are refused as a whole (not a recovery
// file, or a newer version) or read with their damaged lines named; what was read writes back as
// a file that reads as the same state, with nothing damaged.
#include "FuzzSupport.h"
#include "show/ReservationQueue.h"
#include "show/ShowRecovery.h"

using namespace vemo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApplication();
    if (size > 65536)
        return 0;
    const auto read = show::decodeRecovery(fuzz::bytesOf(data, size));
    if (!read.ok())
        return 0;
    show::RecoveryState state = read.value();
    if (state.reservationCount() > show::ReservationQueue::kCapacity)
        fuzz::fail(QStringLiteral("%1 waiting slots").arg(state.reservationCount()));
    for (std::size_t slot = 1; slot < state.slots.size(); ++slot)
        if (state.slots[slot].isEmpty())
            fuzz::fail(QStringLiteral("waiting slot %1 is free").arg(slot));
    if (!state.slotPaths.empty() && state.slotPaths.size() != state.slots.size())
        fuzz::fail(QStringLiteral("%1 paths for %2 slots").arg(state.slotPaths.size()).arg(state.slots.size()));
    state.damaged.clear();
    const auto again = show::decodeRecovery(show::encodeRecovery(state));
    if (!again.ok())
        fuzz::fail(QStringLiteral("what was read does not read back: ") + again.message());
    if (!again.value().damaged.isEmpty())
        fuzz::fail(QStringLiteral("what was read writes damaged lines: ") + again.value().damaged.join(u'|'));
    show::RecoveryState back = again.value();
    // Paths of free slots are not written; a file without paths reads without them.
    if (back.slotPaths.empty())
        back.slotPaths.resize(state.slotPaths.size());
    if (state.slotPaths.empty())
        state.slotPaths.resize(back.slotPaths.size());
    if (!(back == state))
        fuzz::fail(QStringLiteral("what was read reads back otherwise"));
    return 0;
}
