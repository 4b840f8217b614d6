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

namespace {

// The start position as the game, when nothing set it yet.
void setUpStartPosition(Engine& e) {
    Game& game = e.game;
    if (game.status != GameStatus::NotSet) return;
    game.ply = 0;
    readFen(game.history[0], "", e.options.chess960 != 0);
    game.status = GameStatus::Set;
}

}  // namespace

bool gamePositionReady(Engine& e) {
    if (e.game.status == GameStatus::Refused) {
        sendLine("info string no valid position: the last position command was refused\n");
        return false;
    }
    setUpStartPosition(e);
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

// The loop's slot for the line being read (engine.h says why there are two).
CommandSlot& currentSlot(Engine& e) { return e.slots[!e.searchBesideInput && searchRunning(e) ? 1 : 0]; }

void replyUci() {
    sendLine("id name %s %s\n", "Ostrel32", VersionText);
    sendLine("id author Ned Varkle\n");
    writeOptionLines(sendLine);
    sendLine("uciok\n");
}

void replyIsReady(Engine& e) {
    // The first one sets up the start position, unless a position command came first. The game
    // is set up only between searches: the running search reads the game's records.
    if (!e.game.ready && !searchRunning(e)) {
        setUpStartPosition(e);
        e.game.ready = true;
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
void stopSearch(Engine& e) {
    e.pool.control.stopRequested.store(true);
    e.pool.control.stop.store(true);
    if (e.searchBesideInput) waitForSearch(e.pool);
}

void dispatch(Engine& e, int count, char** words, const char* copy) {
    const uint32_t key = commandHash(words[0]);
    // The hash picks the command; the word itself must then be that command's word, so that a
    // stray word with the same hash ("qujS" hashes like "quit") is only reported.
    const char* name = commandWord(key);
    if (!name || std::strcmp(name, words[0]) != 0) {
        sendError("%s%-10s =  0x%09x,\n", "UCI_", words[0], key);
        sendError("Unknown command: %.40s. Type help for the commands.\n", words[0]);
        return;
    }
    if (searchRunning(e) && !allowedWhileSearching(key)) {
        writeLog("ignored during search: %s\n", words[0]);
        return;
    }
    // A search that has sent (or is sending) its bestmove is over: its thread is let go first.
    if (!searchRunning(e)) waitForSearch(e.pool);
    switch (key) {
    case UciUci: replyUci(); break;
    case UciIsReady: replyIsReady(e); break;
    case UciPosition: commandPosition(e, count, words); break;
    case UciGo: commandGo(e, count, words); break;
    case UciSetOption: commandSetOption(e, count, words, copy); break;
    case UciStop: stopSearch(e); break;
    case UciPonderHit: e.pool.control.ponder.store(false); break;
    case UciQuit:
        // Also during a search: one beside this loop hears it at its next input poll and ends
        // without a word (this loop waits for that), one that polls input ends here and now.
        if (e.searchBesideInput && searchRunning(e)) e.pool.control.quitRequested.store(true);
        waitForSearch(e.pool);
        endEngine(e, 0);
    case UciNewGame: break;
    case UciDisplay: commandDisplay(e); break;
    case UciEval: commandEval(e); break;
    case UciBench: commandBench(e, count, words); break;
    case UciHelp: commandHelp(); break;
    }
}

// The input has ended. Idle, the engine ends with it. A GUI that has gone away cannot send
// "stop": a search that would wait for one stops now, and the process ends after its bestmove.
void inputHasEnded(Engine& e) {
    e.inputEnded = true;
    if (searchRunning(e)) {
        e.pool.control.ponder.store(false);
        stopSearch(e);
    }
    if (!searchRunning(e) || e.searchBesideInput) {
        waitForSearch(e.pool);
        endEngine(e, 0);
    }
}

}  // namespace

void uciPollInput(void* engine) { uciPoll(*static_cast<Engine*>(engine)); }

void uciPoll(Engine& e) {
    // Every line already waiting is handled, one after another as they came, so that a "stop"
    // behind many other lines is obeyed now and not one poll later for each of them. A search
    // that polls from inside itself reads no further once the GUI has stopped it: what follows
    // the "stop" (the next "position" and "go", as a rule) is for after its bestmove.
    for (;;) {
        if (e.inputEnded) {
            inputHasEnded(e);
            return;
        }
        if (!inputPending()) return;
        char* line = currentSlot(e).line;
        const int got = readInputLine(line, int(sizeof e.slots[0].line));
        if (!got) {
            inputHasEnded(e);
            return;
        }
        if (got == InputLineTooLong) {
            // Whatever part of it were carried out would be another command than the one sent: a
            // position cut short, or its rest run as a line of its own.
            sendLine("info string input line longer than %d characters refused\n", MaxInputLine);
            writeLog("input line longer than %d characters refused\n", MaxInputLine);
        } else {
            uciHandleLine(e, line);
        }
        if (!e.searchBesideInput && searchRunning(e) && e.pool.control.stopRequested.load()) return;
    }
}

void uciHandleLine(Engine& e, char* line) {
    CommandSlot& slot = currentSlot(e);
    writeLog("uci -> %s\n", line);
    std::strncpy(slot.copy, line, sizeof slot.copy - 1);
    slot.copy[sizeof slot.copy - 1] = 0;
    const int count = splitWords(line, slot.words, MaxCommandWords);
    if (count == 0) return;
    writeLog("cmd = %s\n", slot.words[0]);
    dispatch(e, count, slot.words, slot.copy);
}
