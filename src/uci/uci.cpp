// The command loop: it reads the lines waiting, splits each into words, identifies the command by
// the djb2 hash of its first word and carries it out. Where the build has threads it goes on
// reading while the search runs in a thread of its own; where it has none the search calls it
// from inside itself at its input polls. Either way the same code hears "stop" and "ponderhit"
// while a search runs.
#include "uci/uci.h"

#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "frame/error.h"
#include "frame/log.h"
#include "frame/output.h"
#include "frame/text.h"
#include "frame/version.h"
#include "platform/platform.h"
#include "search/strength.h"
#include "search/tt.h"
#include "uci/commands.h"
#include "uci/options.h"
#include "uci/terminal.h"

Position GameHistory[GameHistorySize];
int GamePly;
GameStatus PositionStatus = GameStatus::NotSet;
int HistoryReady;
bool SearchBesideInput = HasThreads;
int InputEnded;
SearchPool Engine;

bool gamePositionReady() {
    if (PositionStatus == GameStatus::Refused) {
        sendLine("info string no valid position: the last position command was refused\n");
        return false;
    }
    if (PositionStatus == GameStatus::NotSet) {
        GamePly = 0;
        readFen(GameHistory[0], "");
        PositionStatus = GameStatus::Set;
    }
    return true;
}

namespace {

enum CommandKey : uint32_t {
    UciUci = 0x0B88B1C6,
    UciIsReady = 0xAAEBBE96,
    UciPosition = 0x4CEF7ABA,
    UciGo = 0x005977FB,
    UciStop = 0x7C9E1B4B,
    UciPonderHit = 0x5D4738F2,
    UciSetOption = 0x687891EA,
    UciQuit = 0x7C9D0608,
    UciNewGame = 0x0964E38A,  // "ucinewgame": nothing to do, "position" sets everything
    // For a person at the terminal (uci/terminal.h), beyond the protocol.
    UciDisplay = 0x0002B609,  // "d"
    UciEval = 0x7C9674AD,
    UciBench = 0x0F25A4E5,
    UciHelp = 0x7C97D2EE,
};

// The loop is entered a second time from inside the search that a "go" of the outer call
// started, so each level has its own line, copy and word list (the outer "go" still holds its
// words): slot 0 between searches, slot 1 while one runs. A third level cannot start: during a
// search no "go" is carried out.
struct CommandSlot {
    char line[MaxInputLine + 1];
    char copy[MaxInputLine + 1];
    char* words[MaxCommandWords + 1];
};
CommandSlot Slots[2];

CommandSlot& currentSlot() { return Slots[!SearchBesideInput && searchRunning() ? 1 : 0]; }

void replyUci() {
    sendLine("id name %s %s\n", "Ostrel32", VersionText);
    sendLine("id author Ned Varkle\n");
    sendLine("option name Ponder type check default true\n");
    sendLine("option name Hash type spin default %d min 0 max %d\n", HashDefaultMegabytes, HashMaxMegabytes);
    sendLine("option name Threads type spin default 1 min 1 max %d\n", HasThreads ? MaxThreads : 1);
    sendLine("option name personalityFile type string default <empty>\n");
    sendLine("option name MultiPV type spin default 1 min 1 max %d\n", MaxLines);
    sendLine("option name UCI_LimitStrength type check default false\n");
    sendLine("option name UCI_Elo type spin default %d min %d max %d\n", FullStrengthElo, WeakestElo,
             FullStrengthElo);
    sendLine("option name Clear Hash type button\n");
    sendLine("option name Move Overhead type spin default 0 min 0 max %d\n", MaxMoveOverhead);
    sendLine("uciok\n");
}

void replyIsReady() {
    // The first one sets up the start position, unless a position command came first. The game
    // is set up only between searches: the running search reads GameHistory.
    if (!HistoryReady && !searchRunning()) {
        if (PositionStatus == GameStatus::NotSet) {
            GamePly = 0;
            readFen(GameHistory[0], "");
            PositionStatus = GameStatus::Set;
        }
        HistoryReady = 1;
    }
    sendLine("readyok\n");
}

// The word of a command key, null for a key outside the table.
const char* commandWord(uint32_t key) {
    switch (key) {
    case UciUci: return "uci";
    case UciIsReady: return "isready";
    case UciPosition: return "position";
    case UciGo: return "go";
    case UciStop: return "stop";
    case UciPonderHit: return "ponderhit";
    case UciSetOption: return "setoption";
    case UciQuit: return "quit";
    case UciNewGame: return "ucinewgame";
    case UciDisplay: return "d";
    case UciEval: return "eval";
    case UciBench: return "bench";
    case UciHelp: return "help";
    default: return nullptr;
    }
}

// The commands a running search allows; the others would change what it reads.
bool allowedWhileSearching(uint32_t key) {
    return key == UciStop || key == UciPonderHit || key == UciIsReady || key == UciQuit;
}

// "stop": the search unwinds and sends its bestmove. A search beside the command loop is waited
// for, so that the next command is read only after the bestmove, as when the search polls input.
void stopSearch() {
    Engine.control.stopRequested.store(true);
    Engine.control.stop.store(true);
    if (SearchBesideInput) waitForSearch(Engine);
}

void dispatch(int count, char** words, const char* copy) {
    const uint32_t key = commandHash(words[0]);
    // The hash picks the command; the word itself must then be that command's word, so that a
    // stray word with the same hash ("qujS" hashes like "quit") is only reported.
    const char* name = commandWord(key);
    if (!name || std::strcmp(name, words[0]) != 0) {
        sendError("%s%-10s =  0x%09x,\n", "UCI_", words[0], key);
        return;
    }
    if (searchRunning() && !allowedWhileSearching(key)) {
        writeLog("ignored during search: %s\n", words[0]);
        return;
    }
    // A search that has sent (or is sending) its bestmove is over: its thread is let go first.
    if (!searchRunning()) waitForSearch(Engine);
    switch (key) {
    case UciUci: replyUci(); break;
    case UciIsReady: replyIsReady(); break;
    case UciPosition: commandPosition(count, words); break;
    case UciGo: commandGo(count, words); break;
    case UciSetOption: commandSetOption(count, words, copy); break;
    case UciStop: stopSearch(); break;
    case UciPonderHit: Engine.control.ponder.store(false); break;
    case UciQuit:
        // Also during a search: one beside this loop hears it at its next input poll and ends
        // without a word (this loop waits for that), one that polls input ends here and now.
        if (SearchBesideInput && searchRunning()) Engine.control.quitRequested.store(true);
        waitForSearch(Engine);
        endProcess(0);
    case UciNewGame: break;
    case UciDisplay: commandDisplay(); break;
    case UciEval: commandEval(); break;
    case UciBench: commandBench(count, words); break;
    case UciHelp: commandHelp(); break;
    }
}

// The input has ended. Idle, the engine ends with it. A GUI that has gone away cannot send
// "stop": a search that would wait for one stops now, and the process ends after its bestmove.
void inputHasEnded() {
    InputEnded = 1;
    if (searchRunning()) {
        Engine.control.ponder.store(false);
        stopSearch();
    }
    if (!searchRunning() || SearchBesideInput) {
        waitForSearch(Engine);
        endProcess(0);
    }
}

}  // namespace

void uciPoll() {
    // Every line already waiting is handled, one after another as they came, so that a "stop"
    // behind many other lines is obeyed now and not one poll later for each of them. A search
    // that polls from inside itself reads no further once the GUI has stopped it: what follows
    // the "stop" (the next "position" and "go", as a rule) is for after its bestmove.
    for (;;) {
        if (InputEnded) {
            inputHasEnded();
            return;
        }
        if (!inputPending()) return;
        char* line = currentSlot().line;
        const int got = readInputLine(line, int(sizeof Slots[0].line));
        if (!got) {
            inputHasEnded();
            return;
        }
        if (got == InputLineTooLong) {
            // Whatever part of it were carried out would be another command than the one sent: a
            // position cut short, or its rest run as a line of its own.
            sendLine("info string input line longer than %d characters refused\n", MaxInputLine);
            writeLog("input line longer than %d characters refused\n", MaxInputLine);
        } else {
            uciHandleLine(line);
        }
        if (!SearchBesideInput && searchRunning() && Engine.control.stopRequested.load()) return;
    }
}

void uciHandleLine(char* line) {
    CommandSlot& slot = currentSlot();
    writeLog("uci -> %s\n", line);
    std::strncpy(slot.copy, line, sizeof slot.copy - 1);
    slot.copy[sizeof slot.copy - 1] = 0;
    const int count = splitWords(line, slot.words, MaxCommandWords);
    if (count == 0) return;
    writeLog("cmd = %s\n", slot.words[0]);
    dispatch(count, slot.words, slot.copy);
}
