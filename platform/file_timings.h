#pragma once

// Every timing and count of the register's file work in one place: how long
// a disk may stay silent, how often and how long things are asked again.
#include <chrono>
#include <cstdint>

namespace corv {

// A store, a reading or a printout's reading that moves nothing this long
// (no byte, no step, no renewal of the writers' lock's mark) is a disk or a
// share that does not answer.
inline constexpr auto kStallLimit = std::chrono::milliseconds(15000);
// The owner is woken this often while file work is under way: a stall is
// noticed, and a reading's progress shown, no later than this.
inline constexpr auto kOwnerTick = std::chrono::milliseconds(100);

// The writers' lock: its holder renews its mark this often; another writer's
// lock whose mark stands still this long was left by the dead and is broken.
inline constexpr int kLockBeatMs = 1000;
inline constexpr auto kLockStaleAfter = std::chrono::milliseconds(30000);
// A breaker of a stale lock takes a moment; one older than this died on its way.
inline constexpr int64_t kStaleBreakSeconds = 10;
// Writers waiting their turn look at the turns this often.
inline constexpr auto kTurnLookEvery = std::chrono::milliseconds(200);
// How long our own lock file is waited for on this computer.
inline constexpr int kOwnLockTimeoutMs = 10000;

// A replace that another program holds up (a reader, a virus scanner, a
// backup, a share's other client) is tried again this long, this often.
inline constexpr int kReplaceRetryMs = 10000;
inline constexpr int kReplacePauseMs = 50;
// A file removed is looked for until it is gone: tries, and the pause between.
inline constexpr int kGoneTries = 30, kGonePauseMs = 100;
// A share's client that lost its server fails every call for a few seconds
// while it connects anew: asked again this long, this often.
inline constexpr int kServerLostMs = 8000;
inline constexpr int kServerLostPauseMs = 100;
// Temporaries older than this, left by writers killed before their rename, are swept.
inline constexpr int64_t kStaleTemporarySeconds = 30 * 60;

// A register absent for a moment (another desk's replace on a share) is
// looked for again this many times, this often, before it counts as gone;
// a reading that found it gone meanwhile is made again this many times.
inline constexpr int kAbsentLooks = 20;
inline constexpr int kAbsentPauseMs = 50;
inline constexpr int kReadWhileReplacedRounds = 3;
// A file that cannot be opened or read whole for an instant (a replace on a
// share) is asked again this many times, this often.
inline constexpr int kOpenAttempts = 40;
inline constexpr int kOpenPauseMs = 25;
// A reading that found its bytes cut short is made again, at most this often.
inline constexpr int kMaxReadAttempts = 5;
// A write that found the file replaced just before its rename is made again,
// at most this often; appends taken into one write, at most this many rounds.
inline constexpr int kMaxWriteAttempts = 5;
inline constexpr int kMaxAppendRounds = 20;

// The folder watch: changes settle this long before a look; without events
// from the system the folder is looked at this often.
inline constexpr int kWatchSettleMs = 50, kWatchPollMs = 1000;

}  // namespace corv
