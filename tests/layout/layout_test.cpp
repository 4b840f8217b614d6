// The shape of src/: folders include only folders below them, and only the platform layer talks
// to the operating system. Read from the #include lines of the source files themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Bottom to top. main.cpp stands above them all, directly in src/, and nothing includes it.
const std::vector<std::string> Layers = {"platform", "frame", "board", "movegen", "eval", "search", "uci"};

// The index is the folder's height, so two folders compare by number: "platform" gives 0, "board"
// 2, "uci" 6. An unlisted name, the empty one included, gives -1, which the first test rejects
// before it compares heights.
int layerOf(const std::string& folder) {
    for (size_t i = 0; i < Layers.size(); i++)
        if (Layers[i] == folder) return int(i);
    return -1;
}

struct Include {
    std::string file;  // below src/
    int line;
    std::string target;
};

// The name an #include line names between the given delimiters ("" or <>), or "" for any other line.
std::string includedName(const std::string& text, char open, char close) {
    // Blanks are allowed before the # and after it, as the preprocessor allows them, so an
    // indented "#  include" still counts. A line commented out with // starts with a slash and
    // gives "".
    size_t at = text.find_first_not_of(" \t");
    if (at == std::string::npos || text[at] != '#') return "";
    at = text.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || text.compare(at, 7, "include") != 0) return "";
    at = text.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || text[at] != open) return "";
    // The search starts one past the opening delimiter because for quotes both delimiters are the
    // same character and would match at once.
    const size_t end = text.find(close, at + 1);
    return end == std::string::npos ? "" : text.substr(at + 1, end - at - 1);
}

// Every include of src/ whose name passes the filter.
template <typename Filter>
std::vector<Include> includesOf(char open, char close, Filter&& keep) {
    std::vector<Include> found;
    const fs::path src = fs::path(OSTREL_SOURCE_DIR) / "src";
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        std::ifstream in(entry.path());
        std::string text;
        for (int line = 1; std::getline(in, text); line++) {
            const std::string name = includedName(text, open, close);
            // Paths are stored relative to src/ with forward slashes on every platform, since
            // folderOf splits at '/'.
            if (!name.empty() && keep(name))
                found.push_back({fs::relative(entry.path(), src).generic_string(), line, name});
        }
    }
    return found;
}

// Only the first component counts, so a file in a nested folder belongs to its top folder. A path
// without a slash gives "".
std::string folderOf(const std::string& path) {
    const size_t slash = path.find('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

}  // namespace

TEST(Layout, FoldersIncludeOnlyFoldersBelowThem) {
    const std::vector<Include> includes = includesOf('"', '"', [](const std::string&) { return true; });
    // Without this floor, a scan that found nothing would pass every check below.
    ASSERT_GT(includes.size(), 100u);
    std::map<std::string, int> edges;
    for (const Include& inc : includes) {
        const std::string from = folderOf(inc.file), to = folderOf(inc.target);
        const std::string where = inc.file + ":" + std::to_string(inc.line) + " includes " + inc.target;
        ASSERT_NE(to, "") << where << ": project headers are named with their folder";
        ASSERT_GE(layerOf(to), 0) << where << ": not a folder of the layers";
        // A file directly in src/ has no height, so it leaves the loop here and may include any
        // layer.
        if (from.empty()) {
            EXPECT_EQ(inc.file, "main.cpp") << where << ": only main.cpp stands directly in src/";
            continue;
        }
        ASSERT_GE(layerOf(from), 0) << inc.file << " is in no folder of the layers";
        // Equal heights pass, so a folder may include itself: search (5) may include board (2),
        // but not the other way round.
        EXPECT_LE(layerOf(to), layerOf(from)) << where << ": an include that runs back up";
        if (from != to) edges[from + " -> " + to]++;
    }
    std::string graph;
    for (const auto& [edge, count] : edges) graph += edge + " (" + std::to_string(count) + ")\n";
    std::cout << graph;
}

TEST(Layout, OnlyThePlatformLayerIncludesSystemHeaders) {
    const char* const systemHeaders[] = {"sys/",    "windows.h", "unistd.h", "poll.h",
                                         "fcntl.h", "dirent.h",  "malloc.h", "time.h"};
    // A name matches by its beginning: "sys/" covers every header in that folder, while "ctime"
    // does not match "time.h".
    const auto isSystem = [&](const std::string& name) {
        for (const char* header : systemHeaders)
            if (name.rfind(header, 0) == 0) return true;
        return false;
    };
    // A file directly in src/ has the folder "" and so fails here too, main.cpp included.
    for (const Include& inc : includesOf('<', '>', isSystem))
        EXPECT_EQ(folderOf(inc.file), "platform")
            << inc.file << ":" << inc.line << " includes <" << inc.target << ">";
}
