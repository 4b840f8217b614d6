// UCI option settings owned by the command loop.
#pragma once
extern int Hash;    // megabytes of transposition table, 0 = none
extern int Ponder;  // 0 or 1; reported only
