// smoke [ENGINE [TABLES]]
// Protocol check of the Windows engine: starts ENGINE (default: ostrel.exe beside this program)
// the way a GUI does, on pipes made with CreatePipe, and checks its replies to the commands a GUI
// sends; then once more with its input closed early and once with a disk file as its input, and
// (given TABLES, a folder of Syzygy tables) once with the tablebases.
// Prints one line per check and "N passed, M failed"; the exit status is 1 when any check failed.
// It is a Windows program of its own because that is where the engine's pipe test must work
// (Wine cannot peek into a pipe that comes from Linux).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Passed, Failed;

void check(bool ok, const std::string& what, const std::string& detail = "") {
    (ok ? Passed : Failed)++;
    std::printf("%s  %s%s%s\n", ok ? "pass" : "FAIL", what.c_str(), detail.empty() ? "" : ": ", detail.c_str());
    std::fflush(stdout);
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The twenty legal replies to 1. e4.
bool isReplyToE4(const std::string& move) {
    static const char* const Replies[20] = {
        "a7a6", "a7a5", "b7b6", "b7b5", "c7c6", "c7c5", "d7d6", "d7d5", "e7e6", "e7e5",
        "f7f6", "f7f5", "g7g6", "g7g5", "h7h6", "h7h5", "b8a6", "b8c6", "g8f6", "g8h6",
    };
    for (const char* reply : Replies)
        if (move == reply) return true;
    return false;
}

// The move of a "bestmove" line ("bestmove e7e5 ponder g1f3" gives "e7e5").
std::string bestMoveOf(const std::string& line) {
    const size_t start = std::strlen("bestmove ");
    if (line.size() <= start) return "";
    return line.substr(start, line.find(' ', start) - start);
}

// Bytes waiting in a pipe, or -1 when its writer has gone.
long long waitingIn(HANDLE pipe) {
    DWORD count = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &count, nullptr)) return -1;
    return count;
}

// Moves what is waiting in pipe to text; false when the writer has gone and nothing was left.
bool drain(HANDLE pipe, std::string& text) {
    const long long count = waitingIn(pipe);
    if (count < 0) return false;
    if (count > 0) {
        std::vector<char> bytes(static_cast<size_t>(count));
        DWORD got = 0;
        if (ReadFile(pipe, bytes.data(), DWORD(count), &got, nullptr)) text.append(bytes.data(), got);
    }
    return true;
}

// The engine as a child process: its standard output and error come back through pipes; its
// standard input is a pipe from us, or a file.
struct Engine {
    PROCESS_INFORMATION process{};
    HANDLE input = nullptr;   // our end of its standard input (none when it reads a file)
    HANDLE output = nullptr;  // our end of its standard output
    HANDLE errors = nullptr;  // our end of its standard error
    std::string outText, errText;
    bool outputEnded = false;
    bool running = false;

    // Starts path; with inputFile set, standard input is that file instead of a pipe.
    bool start(const std::string& path, const std::string& inputFile = "") {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE childIn = nullptr, childOut = nullptr, childErr = nullptr;
        if (inputFile.empty()) {
            if (!CreatePipe(&childIn, &input, &inherit, 0)) return false;
            SetHandleInformation(input, HANDLE_FLAG_INHERIT, 0);
        } else {
            childIn = CreateFileA(inputFile.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
            if (childIn == INVALID_HANDLE_VALUE) return false;
        }
        if (!CreatePipe(&output, &childOut, &inherit, 0)) return false;
        if (!CreatePipe(&errors, &childErr, &inherit, 0)) return false;
        SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(errors, HANDLE_FLAG_INHERIT, 0);

        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childIn;
        startup.hStdOutput = childOut;
        startup.hStdError = childErr;
        std::string commandLine = "\"" + path + "\"";
        running = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                 &startup, &process)
               != 0;
        // Only the child holds its ends now, so our reads see the end when it is gone.
        CloseHandle(childIn);
        CloseHandle(childOut);
        CloseHandle(childErr);
        return running;
    }

    ~Engine() {
        if (running && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(process.hProcess, 99);
        for (HANDLE h : {input, output, errors, process.hProcess, process.hThread})
            if (h) CloseHandle(h);
    }

    bool send(const std::string& line) {
        const std::string bytes = line + "\n";
        DWORD written = 0;
        return input && WriteFile(input, bytes.data(), DWORD(bytes.size()), &written, nullptr)
            && written == bytes.size();
    }

    void closeInput() {
        if (input) CloseHandle(input);
        input = nullptr;
    }

    // Takes in what both pipes hold; false when there was nothing new.
    bool pump() {
        const size_t before = outText.size() + errText.size();
        if (!outputEnded && !drain(output, outText)) outputEnded = true;
        drain(errors, errText);
        return outText.size() + errText.size() != before;
    }

    // The next output line without its line end ("\r\n" from the text-mode runtime, or "\n").
    // False when none came within timeoutMs, or the output ended.
    bool readLine(std::string& line, DWORD timeoutMs) {
        const DWORD start = GetTickCount();
        for (;;) {
            const size_t end = outText.find('\n');
            if (end != std::string::npos) {
                line = outText.substr(0, end);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                outText.erase(0, end + 1);
                return true;
            }
            if (outputEnded || GetTickCount() - start > timeoutMs) return false;
            if (!pump()) Sleep(2);
        }
    }

    // Reads lines until one starts with prefix (given back in *found); every line read, that
    // one included, is added to *seen. False on timeout or end of output.
    bool waitFor(const char* prefix, DWORD timeoutMs, std::string* found = nullptr,
                 std::vector<std::string>* seen = nullptr) {
        const DWORD start = GetTickCount();
        std::string line;
        for (;;) {
            const DWORD used = GetTickCount() - start;
            if (used > timeoutMs || !readLine(line, timeoutMs - used)) return false;
            if (seen) seen->push_back(line);
            if (startsWith(line, prefix)) {
                if (found) *found = line;
                return true;
            }
        }
    }

    // Waits for the process to end; its exit code, or -1 when it still runs after timeoutMs.
    long long exitCode(DWORD timeoutMs) {
        const DWORD start = GetTickCount();
        while (WaitForSingleObject(process.hProcess, 10) == WAIT_TIMEOUT) {
            pump();  // a child blocked on a full pipe could never end
            if (GetTickCount() - start > timeoutMs) return -1;
        }
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        pump();
        return code;
    }
};

bool contains(const std::vector<std::string>& lines, const std::string& wanted) {
    for (const std::string& line : lines)
        if (line == wanted) return true;
    return false;
}

bool writeFile(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

// Generous limits: the first start of a fresh Wine prefix can take many seconds.
constexpr DWORD ReplyMs = 20000;
constexpr DWORD SearchMs = 60000;

// A whole game dialogue over pipes, as a GUI holds it.
void dialogue(const std::string& enginePath, const std::string& folder) {
    Engine engine;
    check(engine.start(enginePath), "engine starts on pipes", enginePath);
    if (!engine.running) return;

    std::vector<std::string> lines;
    engine.send("uci");
    check(engine.waitFor("uciok", ReplyMs, nullptr, &lines), "uci is answered with uciok");
    check(!lines.empty() && startsWith(lines[0], "id name Ostrel"), "id name comes first",
          lines.empty() ? "" : lines[0]);
    bool author = false;
    for (const std::string& line : lines) author = author || startsWith(line, "id author ");
    check(author, "id author is named");
    for (const char* option :
         {"option name Ponder type check default true", "option name Hash type spin default 32 min 0 max 4096",
          "option name personalityFile type string default <empty>"})
        check(contains(lines, option), "option line", option);
    check(engine.errText.find("Ostrel version ") != std::string::npos, "banner on standard error");

    engine.send("isready");
    check(engine.waitFor("readyok", ReplyMs), "isready is answered with readyok");

    std::string line;
    engine.send("position startpos moves e2e4");
    check(engine.readLine(line, ReplyMs)
              && line == "info string fen = rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b - -",
          "position startpos moves e2e4 reports the position", line);

    lines.clear();
    engine.send("go depth 5");
    const bool best = engine.waitFor("bestmove ", SearchMs, &line, &lines);
    check(best && isReplyToE4(bestMoveOf(line)), "go depth 5 gives a legal reply to e4", line);
    check(contains(lines, "info depth 5"), "go depth 5 reaches depth 5");

    // An infinite search polls its input: isready is answered during it, stop ends it.
    engine.send("go infinite");
    check(engine.waitFor("info depth ", ReplyMs), "go infinite starts searching");
    Sleep(300);
    engine.send("isready");
    lines.clear();
    const bool ready = engine.waitFor("readyok", ReplyMs, nullptr, &lines);
    bool early = false;
    for (const std::string& seen : lines) early = early || startsWith(seen, "bestmove");
    check(ready && !early, "isready is answered while searching, and the search goes on");
    engine.send("stop");
    check(engine.waitFor("bestmove ", ReplyMs, &line) && isReplyToE4(bestMoveOf(line)),
          "stop ends go infinite with a legal bestmove", line);

    // Four search threads: a search to a depth, and an infinite one stopped, answer legal moves.
    engine.send("setoption name Threads value 4");
    check(engine.readLine(line, ReplyMs) && line == "info string Threads set to 4", "Threads can be set to 4",
          line);
    engine.send("go depth 9");
    lines.clear();
    check(engine.waitFor("bestmove ", SearchMs, &line, &lines) && isReplyToE4(bestMoveOf(line)),
          "go depth 9 at four threads gives a legal reply to e4", line);
    check(contains(lines, "info depth 9"), "go depth 9 at four threads reaches depth 9");
    engine.send("go infinite");
    check(engine.waitFor("info depth ", ReplyMs), "go infinite at four threads starts searching");
    Sleep(300);
    engine.send("stop");
    check(engine.waitFor("bestmove ", ReplyMs, &line) && isReplyToE4(bestMoveOf(line)),
          "stop ends go infinite at four threads with a legal bestmove", line);
    engine.send("setoption name Threads value 1");
    check(engine.readLine(line, ReplyMs) && line == "info string Threads set to 1", "Threads back to 1", line);

    // 4096 megabytes do not fit a 32-bit process: the engine carries on without a table. A 64-bit
    // one gets them (2^32 bytes, more than a 32-bit size can hold) and is then told to run without.
    engine.send("setoption name Hash value 4096");
    if constexpr (sizeof(void*) == 4) {
        check(engine.readLine(line, ReplyMs)
                  && line == "info string Hash table of 4096 meg could not be allocated, running without one",
              "Hash 4096 is refused in a 32-bit process", line);
    } else {
        check(engine.readLine(line, ReplyMs) && line == "info string Hash table size is now 4096 meg",
              "Hash 4096 gives a table in a 64-bit process", line);
        engine.send("setoption name Hash value 0");
        check(engine.readLine(line, ReplyMs) && line == "info string Hash tables turned OFF",
              "Hash 0 turns the table off", line);
    }
    engine.send("go depth 3");
    check(engine.waitFor("bestmove ", SearchMs, &line) && isReplyToE4(bestMoveOf(line)),
          "a search without a table gives a legal bestmove", line);
    engine.send("setoption name Hash value 16");
    check(engine.readLine(line, ReplyMs) && line == "info string Hash table size is now 16 meg",
          "Hash 16 gives a table", line);
    engine.send("go depth 3");
    check(engine.waitFor("bestmove ", SearchMs, &line) && isReplyToE4(bestMoveOf(line)),
          "a search with a 16 MB table gives a legal bestmove", line);

    // The built-in network, compiled into the program: it evaluates and searches.
    engine.send("setoption name Use NNUE value true");
    engine.send("eval");
    check(engine.waitFor("Network evaluation: ", ReplyMs, &line)
              && line.find("(<built-in>)") != std::string::npos,
          "eval shows the built-in network's figure", line);
    lines.clear();
    engine.send("go depth 8");
    check(engine.waitFor("bestmove ", SearchMs, &line, &lines) && isReplyToE4(bestMoveOf(line)),
          "go depth 8 with the network gives a legal reply to e4", line);
    check(contains(lines, "info depth 8"), "the network's search reaches depth 8");
    engine.send("setoption name Use NNUE value false");

    // The personality file: the existence test and the reading, with blanks in the path.
    const std::string missing = folder + "no such personality.txt";
    lines.clear();
    engine.send("setoption name personalityFile value " + missing);
    check(engine.waitFor("info string personality file = ", ReplyMs, nullptr, &lines)
              && contains(lines, "info string personalityFile " + missing + " does not exist."),
          "a missing personality file is reported", lines.empty() ? "" : lines[0]);
    const std::string personality = folder + "smoke personality.txt";
    if (writeFile(personality, "# two lines\npdoubled -50 -80\nislands -30 -60\n")) {
        lines.clear();
        engine.send("setoption name personalityFile value " + personality);
        check(engine.waitFor("info string personality file = ", ReplyMs, nullptr, &lines)
                  && contains(lines, "info string 2 parameters changed out of 45 total"),
              "a personality file is read", lines.empty() ? "" : lines[0]);
        DeleteFileA(personality.c_str());
    } else {
        check(false, "a personality file can be written", personality);
    }

    engine.send("quit");
    const long long code = engine.exitCode(ReplyMs);
    check(code == 0, "quit ends the engine with status 0", std::to_string(code));
}

// The GUI goes away: the end of the input pipe ends the idle engine with status 0.
void inputClosed(const std::string& enginePath) {
    Engine engine;
    check(engine.start(enginePath), "engine starts for the end-of-input check");
    if (!engine.running) return;
    engine.send("isready");
    check(engine.waitFor("readyok", ReplyMs), "readyok before the input closes");
    engine.closeInput();
    const long long code = engine.exitCode(ReplyMs);
    check(code == 0, "the end of the input pipe ends the engine with status 0", std::to_string(code));
}

// Commands from a disk file: each is read in turn, and the end of the file ends the engine.
void fileInput(const std::string& enginePath, const std::string& folder) {
    const std::string commands = folder + "smoke commands.txt";
    if (!writeFile(commands, "uci\r\nisready\nposition startpos moves e2e4\ngo depth 3\n")) {
        check(false, "a command file can be written", commands);
        return;
    }
    Engine engine;
    check(engine.start(enginePath, commands), "engine starts reading a file");
    if (engine.running) {
        std::string line;
        check(engine.waitFor("uciok", ReplyMs), "uci from the file is answered");
        check(engine.waitFor("readyok", ReplyMs), "isready from the file is answered");
        check(engine.waitFor("bestmove ", SearchMs, &line) && isReplyToE4(bestMoveOf(line)),
              "go depth 3 from the file gives a legal bestmove", line);
        const long long code = engine.exitCode(ReplyMs);
        check(code == 0, "the end of the file ends the engine with status 0", std::to_string(code));
    }
    DeleteFileA(commands.c_str());
}

// The Syzygy tables of the test folder: loaded, a won pawn ending scored as their win with the
// root's probes counted, and a move that keeps the win played. A build made without the library
// says so instead (the Windows builds have it only where its source could be had).
void tablebases(const std::string& enginePath, const std::string& tables) {
    Engine engine;
    check(engine.start(enginePath), "engine starts for the tablebase check");
    if (!engine.running) return;
    std::string line;
    engine.send("setoption name SyzygyPath value " + tables);
    check(engine.readLine(line, ReplyMs), "SyzygyPath is answered", line);
    if (startsWith(line, "info string SyzygyPath: this build has no tablebases")) {
        check(true, "the build says it has no tablebases", line);
        return;
    }
    check(
        line
            == "info string Syzygy tables: 3 of 3 men, 2 of 4 men (5 WDL and 5 DTZ files); probing up to 4 men",
        "the five test tables are found", line);
    std::vector<std::string> lines;
    engine.send("position fen 4k3/8/4K3/4P3/8/8/8/8 w - - 0 1");
    engine.send("go depth 6");
    const bool best = engine.waitFor("bestmove ", SearchMs, &line, &lines);
    bool scored = false;
    for (const std::string& seen : lines)
        scored = scored
              || (seen.find(" score cp 31000 ") != std::string::npos
                  && seen.find(" tbhits 4 ") != std::string::npos);
    check(scored, "the won pawn ending is scored as the tables' win, its four root probes counted");
    const std::string move = bestMoveOf(line);
    check(best && (move == "e6d6" || move == "e6f6"), "bestmove keeps the win", line);
    engine.send("quit");
    check(engine.exitCode(ReplyMs) == 0, "quit after the tables ends the engine with status 0");
}

}  // namespace

// smoke [ENGINE [TABLES]]: TABLES is the folder of the test's Syzygy tables.
int main(int argc, char** argv) {
    char own[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, own, MAX_PATH);
    std::string folder = own;
    folder.erase(folder.find_last_of("\\/") + 1);
    const std::string enginePath = argc > 1 && argv[1][0] ? argv[1] : folder + "ostrel.exe";

    char temp[MAX_PATH] = {};
    const std::string scratch = GetTempPathA(MAX_PATH, temp) ? std::string(temp) : folder;

    dialogue(enginePath, scratch);
    inputClosed(enginePath);
    fileInput(enginePath, scratch);
    if (argc > 2) tablebases(enginePath, argv[2]);

    std::printf("%d passed, %d failed\n", Passed, Failed);
    return Failed ? 1 : 0;
}
