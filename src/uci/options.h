// UCI option settings owned by the command loop.
#pragma once
extern int Hash;    // megabytes of transposition table, 0 = none
extern int Ponder;  // 0 or 1; reported only

// Beyond the first three, each off (or at the engine's plain behaviour) by default.
extern int MultiPv;        // root lines reported, 1 to MaxLines
extern int LimitStrength;  // UCI_LimitStrength: play at StrengthElo
extern int StrengthElo;    // UCI_Elo, WeakestElo to FullStrengthElo
extern int MoveOverhead;   // milliseconds kept back from every clock, 0 to MaxMoveOverhead
extern int Threads;        // search threads, 1 to MaxThreads (1 where the build has none)

constexpr int MaxMoveOverhead = 5000;
