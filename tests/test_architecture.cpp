// The arrows between the program's rooms, read from the includes of the source tree:
// platform/ is the bottom, then records/, tagging/ and app/ at the top; a file includes only
// files of its own room or of rooms below it. The core library reaches no file of the window
// library and no Qt Widgets header; the windows meet only in the program block, and none
// reaches past its own controls (findChild, the application's windows); records/ and tagging/
// do not reach for the main window's global, and only the windows of app/ and records/ use the
// data module's; the tagger's cloud-AI component is named in the tagging session's files only.
// Which library a file belongs to shows in the tree: in a room with a windows/ folder, the files
// under it are the window library and the room's other files the core; for app/ and platform/,
// ARCHITECTURE.md lists it, and the build agrees with both. Every rule lists all offending files
// and lines at once.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Include {
    std::string name;  // as written between the quotes or angle brackets
    bool angle = false;
    int line = 0;
};

struct Source {
    std::string bare;  // the text with comments and literals blanked, line breaks kept
    std::vector<Include> includes;
};

// What the rules read: the rooms' files by their path from the source root ('/'-separated),
// the sources of the two libraries in the same form, the file names of the Qt Widgets include
// folder, and the source root itself (for the CMake lists) with the text of the house page.
struct Program {
    std::map<std::string, Source> files;
    std::set<std::string> core;
    std::set<std::string> ui;
    std::set<std::string> widgetsHeaders;
    fs::path root;
    std::string page;
};

const std::vector<std::string> kRooms = {"platform", "records", "tagging", "app"};

// The rooms whose window-library files stand in a folder of their own, ROOM/windows/: a file
// under it belongs to pixolet_ui, every other file of the room to pixolet_core.
const std::vector<std::string> kWindowFolderRooms = {"records", "tagging"};

// The rooms whose folders mix the two libraries: the house page lists which source goes where.
const std::vector<std::string> kListedRooms = {"platform", "app"};
const std::string kPage = "ARCHITECTURE.md";
const std::string kListBegin = "<!-- libraries: begin -->";
const std::string kListEnd = "<!-- libraries: end -->";

// The windows, each with the header that declares it; only the program block creates them.
struct Window {
    std::string header;
    std::string className;
};
const std::vector<Window> kWindows = {
    {"app/form1.h", "TForm1"},
    {"records/windows/settingsfrm.h", "TSettingsFrm"},
    {"records/windows/backupform.h", "TBackupForm"},
    {"records/windows/groupfrm.h", "TGroupFrm"},
    {"records/windows/aboutfrm.h", "TAboutFrm"},
    {"tagging/windows/frmtaggerpro.h", "TfrmTaggerPro"},
    {"tagging/windows/frmdicteditor.h", "TfrmDictEditor"},
};
const std::string kProgramBlock = "app/program.cpp";

bool isIdentifierChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A quote inside a number (1'000'000) separates digits and opens no literal.
bool isDigitSeparator(const std::string& text, std::size_t quote) {
    std::size_t start = quote;
    while (start > 0 &&
           (isIdentifierChar(text[start - 1]) || text[start - 1] == '\'' || text[start - 1] == '.'))
        --start;
    return start < quote && isDigit(text[start]);
}

// Where the string or character literal opening at `open` ends (one past its closing quote);
// raw strings run to their closing delimiter, other literals stop at the end of the line.
std::size_t literalEnd(const std::string& text, std::size_t open) {
    std::size_t prefix = open;
    while (prefix > 0 && isIdentifierChar(text[prefix - 1])) --prefix;
    const std::string encoding = text.substr(prefix, open - prefix);
    if (text[open] == '"' && !encoding.empty() && encoding.back() == 'R' &&
        (encoding == "R" || encoding == "LR" || encoding == "uR" || encoding == "UR" ||
         encoding == "u8R")) {
        const std::size_t paren = text.find('(', open);
        if (paren == std::string::npos) return text.size();
        const std::string closing = ")" + text.substr(open + 1, paren - open - 1) + "\"";
        const std::size_t end = text.find(closing, paren);
        return end == std::string::npos ? text.size() : end + closing.size();
    }
    std::size_t i = open + 1;
    while (i < text.size() && text[i] != text[open] && text[i] != '\n')
        i += text[i] == '\\' ? 2 : 1;
    return std::min(i + 1, text.size());
}

// Blanks comments, and string and character literals when asked, keeping every line break so
// that positions keep their line numbers.
std::string blankOut(const std::string& text, bool literals) {
    std::string out = text;
    const auto blank = [&out](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            if (out[i] != '\n') out[i] = ' ';
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        std::size_t end = i + 1;
        if (c == '/' && next == '/') {
            end = std::min(text.find('\n', i), text.size());
            blank(i, end);
        } else if (c == '/' && next == '*') {
            const std::size_t close = text.find("*/", i + 2);
            end = close == std::string::npos ? text.size() : close + 2;
            blank(i, end);
        } else if (c == '"' || (c == '\'' && !isDigitSeparator(text, i))) {
            end = literalEnd(text, i);
            if (literals) blank(i, end);
        }
        i = end;
    }
    return out;
}

int lineAt(const std::string& text, std::size_t offset) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + offset, '\n'));
}

// The include a line holds: `#include "name"` or `#include <name>`, blanks allowed around '#'.
std::optional<Include> includeOn(const std::string& line, int number) {
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return std::nullopt;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return std::nullopt;
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || (line[i] != '"' && line[i] != '<')) return std::nullopt;
    const bool angle = line[i] == '<';
    const std::size_t close = line.find(angle ? '>' : '"', i + 1);
    if (close == std::string::npos) return std::nullopt;
    return Include{line.substr(i + 1, close - i - 1), angle, number};
}

Source scan(const std::string& text) {
    Source source{blankOut(text, true), {}};
    std::istringstream lines(blankOut(text, false));
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
        if (const auto inc = includeOn(line, number)) source.includes.push_back(*inc);
    return source;
}

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every .h and .cpp of the rooms below `root`, build folders left out.
std::map<std::string, Source> readRooms(const fs::path& root) {
    std::map<std::string, Source> files;
    for (const std::string& room : kRooms) {
        if (!fs::is_directory(root / room)) continue;
        for (auto it = fs::recursive_directory_iterator(root / room);
             it != fs::recursive_directory_iterator(); ++it) {
            const std::string name = it->path().filename().string();
            if (it->is_directory()) {
                if (name.starts_with("build") || name.starts_with("."))
                    it.disable_recursion_pending();
                continue;
            }
            const std::string ext = it->path().extension().string();
            if (it->is_regular_file() && (ext == ".h" || ext == ".cpp"))
                files[it->path().lexically_relative(root).generic_string()] =
                    scan(readText(it->path()));
        }
    }
    return files;
}

std::string roomOf(const std::string& path) {
    return path.substr(0, path.find('/'));
}

int rankOf(const std::string& room) {
    for (std::size_t i = 0; i < kRooms.size(); ++i)
        if (kRooms[i] == room) return static_cast<int>(i);
    return -1;
}

// The file of the tree an include names: by its path from the source root (the build's include
// folder), else, for a quoted include, by its path from the including file's folder.
std::optional<std::string> resolve(const Program& p, const std::string& from, const Include& inc) {
    std::vector<fs::path> candidates = {fs::path(inc.name)};
    if (!inc.angle) candidates.push_back(fs::path(from).parent_path() / inc.name);
    for (const fs::path& candidate : candidates) {
        const std::string path = candidate.lexically_normal().generic_string();
        if (p.files.count(path)) return path;
    }
    return std::nullopt;
}

std::string written(const Include& inc) {
    return "#include " + (inc.angle ? "<" + inc.name + ">" : "\"" + inc.name + "\"");
}

std::string at(const std::string& file, int line) {
    return file + ":" + std::to_string(line);
}

bool hasWindowsFolder(const std::string& room) {
    return std::find(kWindowFolderRooms.begin(), kWindowFolderRooms.end(), room) !=
           kWindowFolderRooms.end();
}

bool inWindowsFolder(const std::string& path) {
    return path.starts_with(roomOf(path) + "/windows/");
}

// A file of the window library: in a room with a windows/ folder, by the folder it stands in;
// elsewhere by the build's list (a header counts with the .cpp of the same name).
bool isUiFile(const Program& p, const std::string& path) {
    if (hasWindowsFolder(roomOf(path))) return inWindowsFolder(path);
    return p.ui.count(path) ||
           (path.ends_with(".h") && p.ui.count(path.substr(0, path.size() - 2) + ".cpp"));
}

bool isWidgetsHeader(const Program& p, const Include& inc) {
    return inc.angle && (inc.name.starts_with("QtWidgets/") || p.widgetsHeaders.count(inc.name));
}

// Offsets in `bare` where `word` stands as a whole identifier.
std::vector<std::size_t> wordsIn(const std::string& bare, const std::string& word) {
    std::vector<std::size_t> found;
    for (std::size_t i = bare.find(word); i != std::string::npos; i = bare.find(word, i + 1)) {
        const std::size_t end = i + word.size();
        if ((i == 0 || !isIdentifierChar(bare[i - 1])) &&
            (end == bare.size() || !isIdentifierChar(bare[end])))
            found.push_back(i);
    }
    return found;
}

using Violations = std::vector<std::string>;

Violations roomArrows(const Program& p) {
    Violations found;
    for (const auto& [file, source] : p.files)
        for (const Include& inc : source.includes) {
            const auto target = resolve(p, file, inc);
            if (target && rankOf(roomOf(*target)) > rankOf(roomOf(file)))
                found.push_back(at(file, inc.line) + ": " + roomOf(file) + "/ includes " + *target +
                                " of " + roomOf(*target) + "/");
        }
    return found;
}

// From every core source along the tree's own includes; each offending include is named once,
// with the chain from the first core source that reaches it. In a room with a windows/ folder
// every file outside it counts as the core's, headers too.
Violations coreReachesUi(const Program& p) {
    Violations found;
    std::set<std::string> named;
    std::set<std::string> starts = p.core;
    for (const auto& [file, source] : p.files)
        if (hasWindowsFolder(roomOf(file)) && !inWindowsFolder(file)) starts.insert(file);
    for (const std::string& start : starts) {
        if (!p.files.count(start)) continue;
        std::map<std::string, std::pair<std::string, Include>> reachedBy;
        std::set<std::string> seen = {start};
        std::deque<std::string> queue = {start};
        const auto chain = [&](const std::string& file, const Include& last) {
            std::vector<std::string> steps = {at(file, last.line) + ": " + written(last)};
            for (std::string f = file; f != start; f = reachedBy.at(f).first) {
                const auto& [includer, inc] = reachedBy.at(f);
                steps.insert(steps.begin(), at(includer, inc.line) + ": " + written(inc));
            }
            std::string text;
            for (const std::string& step : steps) text += "\n    " + step;
            return text;
        };
        while (!queue.empty()) {
            const std::string file = queue.front();
            queue.pop_front();
            for (const Include& inc : p.files.at(file).includes) {
                const auto target = resolve(p, file, inc);
                const bool ui = target && isUiFile(p, *target);
                if ((ui || isWidgetsHeader(p, inc)) && named.insert(at(file, inc.line)).second)
                    found.push_back(start + " reaches " +
                                    (ui ? *target + ", a file of the window library"
                                        : "the Qt Widgets header <" + inc.name + ">") +
                                    ":" + chain(file, inc));
                if (target && !ui && seen.insert(*target).second) {
                    reachedBy.emplace(*target, std::make_pair(file, inc));
                    queue.push_back(*target);
                }
            }
        }
    }
    return found;
}

std::size_t skipBlanks(const std::string& bare, std::size_t i) {
    while (i < bare.size() &&
           (bare[i] == ' ' || bare[i] == '\t' || bare[i] == '\n' || bare[i] == '\r'))
        ++i;
    return i;
}

std::size_t identifierEnd(const std::string& bare, std::size_t i) {
    while (i < bare.size() && isIdentifierChar(bare[i])) ++i;
    return i;
}

// One past the parenthesis that closes the one opening at `open`, or the end of the text.
std::size_t closingParenthesis(const std::string& bare, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < bare.size(); ++i) {
        if (bare[i] == '(') ++depth;
        if (bare[i] == ')' && --depth == 0) return i + 1;
    }
    return bare.size();
}

// Whether the brace at `open` opens a namespace or an extern "C" block: `namespace {`,
// `namespace a::b {`, `extern "C" {` (the literal blanked).
bool opensNamespace(const std::string& bare, std::size_t open) {
    const auto wordBefore = [&bare](std::size_t end) {
        while (end > 0 && (bare[end - 1] == ' ' || bare[end - 1] == '\t' || bare[end - 1] == '\n'))
            --end;
        std::size_t begin = end;
        while (begin > 0 && (isIdentifierChar(bare[begin - 1]) || bare[begin - 1] == ':')) --begin;
        return std::make_pair(begin, bare.substr(begin, end - begin));
    };
    const auto [begin, last] = wordBefore(open);
    if (last == "namespace" || last == "extern") return true;
    return !last.empty() && wordBefore(begin).second == "namespace";
}

// For each offset of `bare`, whether it stands outside every function body, class and
// initializer: in no braces but those of namespaces and extern "C" blocks.
std::vector<bool> atNamespaceScope(const std::string& bare) {
    std::vector<bool> outside(bare.size(), true);
    std::vector<bool> opened;  // for each open brace: whether it opens a namespace
    int depth = 0;             // open braces that are not a namespace's
    for (std::size_t i = 0; i < bare.size(); ++i) {
        if (bare[i] == '{') {
            opened.push_back(opensNamespace(bare, i));
            if (!opened.back()) ++depth;
        } else if (bare[i] == '}' && !opened.empty()) {
            if (!opened.back()) --depth;
            opened.pop_back();
        }
        outside[i] = depth == 0;
    }
    return outside;
}

// Whether the text defines a member of the class: `Class::name(...)` (a constructor, a
// destructor, a member of a nested class too) outside every function body, followed by a body,
// a constructor's initializers, a trailing return type or `= default`. Naming a member (a
// pointer to it, a call, a nested type) defines nothing.
bool definesMembersOf(const std::string& bare, const std::string& className) {
    const std::vector<std::size_t> uses = wordsIn(bare, className);
    if (uses.empty()) return false;
    const std::vector<bool> outside = atNamespaceScope(bare);
    const auto word = [&bare](std::size_t i, const char* w) {
        const std::string text = w;
        return bare.compare(i, text.size(), text) == 0 &&
               (i + text.size() >= bare.size() || !isIdentifierChar(bare[i + text.size()]));
    };
    for (const std::size_t use : uses) {
        if (!outside[use]) continue;
        std::size_t i = use + className.size();
        // The member's name, through nested classes: Class::Nested::name, Class::~Class.
        bool named = false;
        while (bare.compare(i, 2, "::") == 0) {
            i = skipBlanks(bare, i + 2);
            if (i < bare.size() && bare[i] == '~') i = skipBlanks(bare, i + 1);
            const std::size_t end = identifierEnd(bare, i);
            if (end == i) break;
            i = skipBlanks(bare, end);
            named = true;
        }
        if (!named || i >= bare.size() || bare[i] != '(') continue;
        i = skipBlanks(bare, closingParenthesis(bare, i));
        // What may stand between the parameters and the body.
        for (bool more = true; more && i < bare.size();) {
            more = false;
            for (const char* qualifier : {"const", "volatile", "noexcept", "try"})
                if (word(i, qualifier)) {
                    i = skipBlanks(bare, i + std::string(qualifier).size());
                    if (i < bare.size() && bare[i] == '(')
                        i = skipBlanks(bare, closingParenthesis(bare, i));
                    more = true;
                }
            if (i < bare.size() && bare[i] == '&') {
                i = skipBlanks(bare, i + (bare.compare(i, 2, "&&") == 0 ? 2 : 1));
                more = true;
            }
        }
        if (i >= bare.size()) continue;
        if (bare[i] == '{' || (bare[i] == ':' && bare.compare(i, 2, "::") != 0) ||
            bare.compare(i, 2, "->") == 0)
            return true;
        if (bare[i] == '=') {
            const std::size_t after = skipBlanks(bare, i + 1);
            if (word(after, "default") || word(after, "delete")) return true;
        }
    }
    return false;
}

Violations windowsMeetOnlyInTheProgramBlock(const Program& p) {
    Violations found;
    for (const auto& [file, source] : p.files) {
        if (roomOf(file) == "platform" || file == kProgramBlock) continue;
        for (const Include& inc : source.includes) {
            const auto target = resolve(p, file, inc);
            for (const Window& w : kWindows) {
                if (target != w.header) continue;
                const bool ownCpp = file == w.header.substr(0, w.header.size() - 2) + ".cpp";
                if (!ownCpp && !definesMembersOf(source.bare, w.className))
                    found.push_back(at(file, inc.line) + ": includes " + w.header +
                                    ", the header of the window " + w.className);
            }
        }
    }
    return found;
}

// Whether the text between a namespace's braces only declares classes of it (`class Query;`),
// as a header does to name another room's class without including it.
bool onlyDeclaresClasses(const std::string& body) {
    if (body.find('{') != std::string::npos) return false;
    std::istringstream statements(body);
    for (std::string statement; std::getline(statements, statement, ';');) {
        std::istringstream words(statement);
        std::string kind, name, more;
        if (!(words >> kind)) continue;  // blanks only
        if ((kind != "class" && kind != "struct") || !(words >> name) || (words >> more))
            return false;
    }
    return true;
}

// A namespace lives in one room: the rooms whose files open it with more than declarations of
// its classes, each with the first place it does.
Violations namespacesInOneRoom(const Program& p) {
    std::map<std::string, std::map<std::string, std::string>> places;  // namespace, room: where
    for (const auto& [file, source] : p.files) {
        const std::string& bare = source.bare;
        for (const std::size_t i : wordsIn(bare, "namespace")) {
            const std::size_t begin = skipBlanks(bare, i + 9);
            std::size_t end = begin;
            while (end < bare.size() && (isIdentifierChar(bare[end]) || bare[end] == ':')) ++end;
            const std::size_t open = skipBlanks(bare, end);
            if (end == begin || open >= bare.size() || bare[open] != '{') continue;
            std::size_t close = open, depth = 0;
            for (; close < bare.size(); ++close)
                if (bare[close] == '{')
                    ++depth;
                else if (bare[close] == '}' && --depth == 0)
                    break;
            if (onlyDeclaresClasses(bare.substr(open + 1, close - open - 1))) continue;
            const std::string name =
                bare.substr(begin, std::min(end, bare.find(':', begin)) - begin);
            places[name].emplace(roomOf(file), at(file, lineAt(bare, i)));
        }
    }
    Violations found;
    for (const auto& [name, rooms] : places) {
        if (rooms.size() < 2) continue;
        std::string text = name + ":: is defined in";
        for (const auto& [room, where] : rooms)
            text += (text.ends_with("in") ? " " : ", ") + room + "/ (" + where + ")";
        found.push_back(text);
    }
    return found;
}

// Each line of the files the test picks that uses the global, once.
Violations usesOfGlobal(const Program& p, const std::string& global, const std::string& whose,
                        bool (*barred)(const Program&, const std::string& file)) {
    Violations found;
    for (const auto& [file, source] : p.files) {
        if (!barred(p, file)) continue;
        int last = 0;
        for (const std::size_t i : wordsIn(source.bare, global)) {
            const int line = lineAt(source.bare, i);
            if (line != last) found.push_back(at(file, line) + ": uses " + whose + " " + global);
            last = line;
        }
    }
    return found;
}

Violations mainWindowGlobal(const Program& p) {
    return usesOfGlobal(p, "Form1", "the main window's",
                        [](const Program&, const std::string& file) {
                            return roomOf(file) == "records" || roomOf(file) == "tagging";
                        });
}

// The data module's global is for the windows of app/ and records/ (the main window and its
// cards, the Group Administration and Backup windows); its own files define it, and nothing
// else of the core uses it.
Violations dataModuleGlobal(const Program& p) {
    return usesOfGlobal(p, "DM", "the data module's",
                        [](const Program& p, const std::string& file) {
                            if (file == "records/dm.h" || file == "records/dm.cpp") return false;
                            const std::string room = roomOf(file);
                            return room == "platform" || room == "tagging" || !isUiFile(p, file);
                        });
}

// The tagger's cloud-AI component, CloudAI1, and its event handlers (CloudAI1RequestComplete,
// ...) belong to the tagging session: its own files name them, and no other file, so that no
// window holds the component or handles its events itself.
Violations cloudComponentOutsideTheSession(const Program& p) {
    static const std::string kComponent = "CloudAI1";
    Violations found;
    for (const auto& [file, source] : p.files) {
        if (file == "tagging/tagging_session.h" || file == "tagging/tagging_session.cpp") continue;
        int last = 0;
        const std::string& bare = source.bare;
        for (std::size_t i = bare.find(kComponent); i != std::string::npos;
             i = bare.find(kComponent, i + 1)) {
            if (i > 0 && isIdentifierChar(bare[i - 1])) continue;
            const int line = lineAt(bare, i);
            if (line != last)
                found.push_back(at(file, line) + ": names the tagging session's " +
                                bare.substr(i, identifierEnd(bare, i) - i));
            last = line;
        }
    }
    return found;
}

// What reaches past a window's own controls: looking a widget up (findChild), the application's
// windows and widgets, and steps up the parent chain beyond the window's own parent.
struct Reach {
    const char* word;       // a whole identifier
    const char* qualifier;  // must stand right before it, unless empty
    const char* what;
};
const std::vector<Reach> kReaches = {
    {"findChild", "", "looks a widget up by name or type (findChild)"},
    {"findChildren", "", "looks widgets up by name or type (findChildren)"},
    {"topLevelWidgets", "", "asks the application for its windows (topLevelWidgets)"},
    {"topLevelWindows", "", "asks the application for its windows (topLevelWindows)"},
    {"allWidgets", "", "asks the application for its widgets (allWidgets)"},
    {"allWindows", "", "asks the application for its windows (allWindows)"},
    {"topLevelAt", "", "asks the application for the window at a point (topLevelAt)"},
    {"widgetAt", "", "asks the application for the widget at a point (widgetAt)"},
    {"activeWindow", "", "asks the application for the active window (activeWindow)"},
    {"activeModalWidget", "", "asks the application for its modal window (activeModalWidget)"},
    {"activePopupWidget", "", "asks the application for its popup (activePopupWidget)"},
    {"focusWindow", "", "asks the application for the focused window (focusWindow)"},
    {"focusWidget", "Application::", "asks the application for the focused widget (focusWidget)"},
    {"focusWidget", "qApp->", "asks the application for the focused widget (focusWidget)"},
    {"focusObject", "Application::", "asks the application for the focused object (focusObject)"},
    {"focusObject", "qApp->", "asks the application for the focused object (focusObject)"},
    {"find", "QWidget::", "looks a window up by its system id (QWidget::find)"},
    {"nativeParentWidget", "", "climbs to another window (nativeParentWidget)"},
};

// A parent's parent, or a parent's children: `parentWidget()->parentWidget()`,
// `parent()->children()`, `parentWidget()->window()`.
bool climbsTheParentChain(const std::string& bare, std::size_t wordEnd) {
    std::size_t j = skipBlanks(bare, wordEnd);
    if (j >= bare.size() || bare[j] != '(') return false;
    j = skipBlanks(bare, j + 1);
    if (j >= bare.size() || bare[j] != ')') return false;
    j = skipBlanks(bare, j + 1);
    if (bare.compare(j, 2, "->") != 0) return false;
    j = skipBlanks(bare, j + 2);
    const std::size_t end = identifierEnd(bare, j);
    const std::string next = bare.substr(j, end - j);
    return next == "parentWidget" || next == "parent" || next == "children" || next == "window";
}

// A window holds its own controls as members and is handed what it needs of the others; it
// looks no widget up and asks the application for none of its windows, so that no window
// reaches another's controls unseen.
Violations windowsReachOnlyTheirOwnControls(const Program& p) {
    Violations found;
    for (const auto& [file, source] : p.files) {
        if (roomOf(file) == "platform") continue;
        const std::string& bare = source.bare;
        std::map<std::size_t, std::string> hits;  // by offset
        for (const Reach& r : kReaches)
            for (const std::size_t i : wordsIn(bare, r.word)) {
                const std::string qualifier = r.qualifier;
                if (qualifier.empty() ||
                    (i >= qualifier.size() &&
                     bare.compare(i - qualifier.size(), qualifier.size(), qualifier) == 0))
                    hits.emplace(i, r.what);
            }
        for (const char* parent : {"parentWidget", "parent"})
            for (const std::size_t i : wordsIn(bare, parent))
                if (climbsTheParentChain(bare, i + std::string(parent).size()))
                    hits.emplace(i,
                                 "climbs past its own parent (" + std::string(parent) + "()->...)");
        int last = 0;
        for (const auto& [i, what] : hits) {
            const int line = lineAt(bare, i);
            if (line != last) found.push_back(at(file, line) + ": " + what);
            last = line;
        }
    }
    return found;
}

std::set<std::string> librarySources(const Program& p) {
    std::set<std::string> sources = p.core;
    sources.insert(p.ui.begin(), p.ui.end());
    return sources;
}

bool isListedRoom(const std::string& room) {
    return std::find(kListedRooms.begin(), kListedRooms.end(), room) != kListedRooms.end();
}

std::string libraryOf(const Program& p, const std::string& source) {
    if (p.core.count(source)) return "pixolet_core";
    if (p.ui.count(source)) return "pixolet_ui";
    return "";
}

// Where the build names a source: the line of the nearest CMakeLists.txt, from the source's
// folder up to the root, that lists it; the source itself where none does.
std::string listedAt(const Program& p, const std::string& source) {
    for (fs::path dir = fs::path(source).parent_path();; dir = dir.parent_path()) {
        const std::string lists = (dir / "CMakeLists.txt").generic_string();
        const std::string name =
            dir.empty() ? source : fs::path(source).lexically_relative(dir).generic_string();
        const auto part = [](char c) { return isIdentifierChar(c) || c == '/' || c == '.'; };
        std::istringstream lines(readText(p.root / lists));
        int number = 1;
        for (std::string line; std::getline(lines, line); ++number) {
            line = line.substr(0, line.find('#'));
            for (std::size_t i = line.find(name); i != std::string::npos;
                 i = line.find(name, i + 1)) {
                const std::size_t end = i + name.size();
                if ((i == 0 || !part(line[i - 1])) && (end == line.size() || !part(line[end])))
                    return at(lists, number);
            }
        }
        if (dir.empty()) return source;
    }
}

// In a room with a windows/ folder the build puts every source under it into pixolet_ui and
// every other source of the room into pixolet_core, and leaves none of them out.
Violations windowsFoldersHoldTheWindowLibrary(const Program& p) {
    Violations found;
    const std::set<std::string> sources = librarySources(p);
    for (const std::string& source : sources) {
        const std::string room = roomOf(source);
        if (!hasWindowsFolder(room)) continue;
        const std::string library = libraryOf(p, source);
        if (inWindowsFolder(source) && library != "pixolet_ui")
            found.push_back(listedAt(p, source) + ": " + source + " is in " + library +
                            ", but a source under " + room + "/windows/ belongs to pixolet_ui");
        if (!inWindowsFolder(source) && library != "pixolet_core")
            found.push_back(listedAt(p, source) + ": " + source + " is in " + library +
                            ", but the window library's sources of " + room + "/ stand in " + room +
                            "/windows/");
    }
    for (const auto& [file, source] : p.files)
        if (hasWindowsFolder(roomOf(file)) && file.ends_with(".cpp") && !sources.count(file))
            found.push_back(file + ": is in neither library");
    return found;
}

// A cell of the house page's table: its `quoted` names, and what else stands in it besides
// commas and blanks.
struct Cell {
    std::vector<std::string> names;
    std::string rest;
};

Cell readCell(const std::string& text) {
    Cell cell;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t close = text[i] == '`' ? text.find('`', i + 1) : std::string::npos;
        if (close != std::string::npos) {
            cell.names.push_back(text.substr(i + 1, close - i - 1));
            i = close;
        } else if (text[i] != ',' && text[i] != ' ' && text[i] != '\t') {
            cell.rest += text[i];
        }
    }
    return cell;
}

// The house page lists, between its two marks, a table with a row a folder of app/ and
// platform/ and a column a library; a cell names the folder's sources that go into that library,
// or says `all`. The page and the build agree both ways: every listed source is in the library
// of its column, and every source of those rooms that the build puts into a library is listed.
Violations thePageListsTheLibraries(const Program& p) {
    Violations found;
    const std::size_t begin = p.page.find(kListBegin);
    const std::size_t end = p.page.find(kListEnd);
    if (begin == std::string::npos || end == std::string::npos || end < begin)
        return {kPage + ": no list of the libraries between " + kListBegin + " and " + kListEnd};
    struct Row {
        int line;
        Cell libraries[2];
    };
    const std::string kLibraries[2] = {"pixolet_core", "pixolet_ui"};
    std::map<std::string, Row> rows;  // by folder, '/'-terminated
    int columns[2] = {-1, -1};        // the table's column of each library
    std::istringstream lines(p.page.substr(begin, end - begin));
    int number = lineAt(p.page, begin);
    for (std::string line; std::getline(lines, line); ++number) {
        if (!line.starts_with("|")) continue;
        std::vector<std::string> cells;
        std::istringstream split(line.substr(1));
        for (std::string cell; std::getline(split, cell, '|');) cells.push_back(cell);
        if (line.find("---") != std::string::npos) continue;  // the line under the head
        if (columns[0] < 0 && columns[1] < 0) {               // the head
            for (int c = 0; c < static_cast<int>(cells.size()); ++c)
                for (int l = 0; l < 2; ++l)
                    if (readCell(cells[c]).names == std::vector<std::string>{kLibraries[l]})
                        columns[l] = c;
            for (int l = 0; l < 2; ++l)
                if (columns[l] < 0)
                    return {at(kPage, number) + ": the table's head has no column " +
                            kLibraries[l]};
            continue;
        }
        const Cell folder = readCell(cells.empty() ? "" : cells[0]);
        const std::string name = folder.names.size() == 1 ? folder.names[0] : "";
        Row row{number, {}};
        bool readable = folder.rest.empty() && name.ends_with("/") && isListedRoom(roomOf(name));
        for (int l = 0; l < 2 && readable; ++l) {
            readable = columns[l] < static_cast<int>(cells.size());
            if (readable) row.libraries[l] = readCell(cells[columns[l]]);
            const std::string& rest = row.libraries[l].rest;
            readable =
                readable && (rest.empty() || (rest == "all" && row.libraries[l].names.empty()));
        }
        if (!readable) {
            found.push_back(at(kPage, number) + ": a row names a folder of " + kListedRooms[0] +
                            "/ or " + kListedRooms[1] +
                            "/ and, in each library's cell, its sources or all: " + line);
            continue;
        }
        if (rows.count(name)) {
            found.push_back(at(kPage, number) + ": " + name + " has a row already, at line " +
                            std::to_string(rows.at(name).line));
            continue;
        }
        rows.emplace(name, row);
        const bool all[2] = {row.libraries[0].rest == "all", row.libraries[1].rest == "all"};
        if ((all[0] && (all[1] || !row.libraries[1].names.empty())) ||
            (all[1] && !row.libraries[0].names.empty())) {
            found.push_back(at(kPage, number) + ": " + name +
                            " is all one library's and lists sources of the other");
            continue;
        }
        std::set<std::string> listed;
        for (int l = 0; l < 2; ++l)
            for (const std::string& source : row.libraries[l].names) {
                const std::string path = name + source;
                const std::string library = libraryOf(p, path);
                if (!listed.insert(path).second)
                    found.push_back(at(kPage, number) + ": " + path + " is listed twice");
                else if (library.empty())
                    found.push_back(at(kPage, number) + ": " + path + " is listed under " +
                                    kLibraries[l] + ", but the build has it in neither library");
                else if (library != kLibraries[l])
                    found.push_back(at(kPage, number) + ": " + path + " is listed under " +
                                    kLibraries[l] + ", but the build puts it in " + library + " (" +
                                    listedAt(p, path) + ")");
            }
        bool any = false;
        for (const std::string& source : librarySources(p)) {
            if (fs::path(source).parent_path().generic_string() + "/" != name) continue;
            any = true;
            for (int l = 0; l < 2; ++l)
                if (all[l] && libraryOf(p, source) != kLibraries[l])
                    found.push_back(at(kPage, number) + ": every source of " + name +
                                    " is listed under " + kLibraries[l] + ", but the build puts " +
                                    source + " in " + libraryOf(p, source) + " (" +
                                    listedAt(p, source) + ")");
        }
        if (!any)
            found.push_back(at(kPage, number) + ": " + name + " has no source in either library");
    }
    // The other way: every source of the listed rooms has its row and its place in it.
    for (const std::string& source : librarySources(p)) {
        if (!isListedRoom(roomOf(source))) continue;
        const std::string folder = fs::path(source).parent_path().generic_string() + "/";
        const std::string name = fs::path(source).filename().string();
        const auto row = rows.find(folder);
        const std::string what =
            listedAt(p, source) + ": " + source + " (" + libraryOf(p, source) + ") ";
        if (row == rows.end()) {
            found.push_back(what + "has no row in " + kPage + "'s list of the libraries");
            continue;
        }
        bool listed = false;
        for (const Cell& cell : row->second.libraries)
            listed = listed || cell.rest == "all" ||
                     std::count(cell.names.begin(), cell.names.end(), name);
        if (!listed)
            found.push_back(what + "is missing from its folder's row, " +
                            at(kPage, row->second.line));
    }
    return found;
}

std::string joined(const Violations& found) {
    std::string text = std::to_string(found.size()) + " found:";
    for (const std::string& v : found) text += "\n  " + v;
    return text;
}

// The library sources as the build lists them: a line a library, tab-separated, of its name,
// its source folder and its sources (absolute or from that folder).
void readTargets(Program& p, const fs::path& root, const fs::path& listing) {
    const fs::path base = fs::weakly_canonical(root);
    std::ifstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        if (fields.size() < 2) continue;
        std::set<std::string>& into = fields[0] == "core" ? p.core : p.ui;
        for (std::size_t i = 2; i < fields.size(); ++i) {
            const fs::path source = fs::weakly_canonical(fs::path(fields[1]) / fields[i]);
            into.insert(source.lexically_relative(base).generic_string());
        }
    }
}

const Program& sourceTree() {
    static const Program program = [] {
        Program p;
        p.files = readRooms(PIXOLET_SOURCE_DIR);
        p.root = PIXOLET_SOURCE_DIR;
        p.page = readText(p.root / kPage);
        readTargets(p, PIXOLET_SOURCE_DIR, PIXOLET_ARCHITECTURE_TARGETS);
        if (fs::is_directory(PIXOLET_QT_WIDGETS_DIR))
            for (const auto& entry : fs::directory_iterator(PIXOLET_QT_WIDGETS_DIR))
                p.widgetsHeaders.insert(entry.path().filename().string());
        return p;
    }();
    return program;
}

TEST(ArchitectureChecks, ReadTheSourceTreeAndBothLibraries) {
    const Program& p = sourceTree();
    EXPECT_TRUE(p.files.count(kProgramBlock));
    EXPECT_TRUE(p.ui.count(kProgramBlock));
    EXPECT_TRUE(p.core.count("platform/text/text.cpp"));
    EXPECT_NE(p.page.find(kListBegin), std::string::npos);
    EXPECT_TRUE(p.widgetsHeaders.count("QWidget")) << PIXOLET_QT_WIDGETS_DIR;
}

TEST(Architecture, NoRoomIncludesARoomAboveIt) {
    const Violations found = roomArrows(sourceTree());
    EXPECT_TRUE(found.empty()) << "Includes against the rooms' order, " << joined(found);
}

TEST(Architecture, TheCoreLibraryReachesNoWindowCode) {
    const Violations found = coreReachesUi(sourceTree());
    EXPECT_TRUE(found.empty()) << "Core sources reaching window code, " << joined(found);
}

TEST(Architecture, WindowsMeetOnlyInTheProgramBlock) {
    const Violations found = windowsMeetOnlyInTheProgramBlock(sourceTree());
    EXPECT_TRUE(found.empty()) << "Window headers included outside " << kProgramBlock
                               << " and the windows' own files, " << joined(found);
}

TEST(Architecture, RecordsAndTaggingLeaveTheMainWindowsGlobalAlone) {
    const Violations found = mainWindowGlobal(sourceTree());
    EXPECT_TRUE(found.empty()) << "Uses of Form1 in records/ and tagging/, " << joined(found);
}

TEST(Architecture, OnlyTheWindowsOfAppAndRecordsUseTheDataModulesGlobal) {
    const Violations found = dataModuleGlobal(sourceTree());
    EXPECT_TRUE(found.empty()) << "Uses of DM outside the windows of app/ and records/, "
                               << joined(found);
}

TEST(Architecture, EachNamespaceLivesInOneRoom) {
    const Violations found = namespacesInOneRoom(sourceTree());
    EXPECT_TRUE(found.empty()) << "Namespaces defined in more than one room, " << joined(found);
}

TEST(Architecture, WindowsReachNoControlsButTheirOwn) {
    const Violations found = windowsReachOnlyTheirOwnControls(sourceTree());
    EXPECT_TRUE(found.empty()) << "Widgets reached past a window's own controls, " << joined(found);
}

TEST(Architecture, OnlyTheTaggingSessionHoldsTheCloudComponent) {
    const Violations found = cloudComponentOutsideTheSession(sourceTree());
    EXPECT_TRUE(found.empty()) << "The cloud-AI component outside the tagging session, "
                               << joined(found);
}

TEST(Architecture, AWindowsFolderHoldsTheWindowLibraryAndTheRestOfItsRoomTheCore) {
    const Violations found = windowsFoldersHoldTheWindowLibrary(sourceTree());
    EXPECT_TRUE(found.empty()) << "Sources of a room with a windows/ folder in the other library, "
                               << joined(found);
}

TEST(Architecture, ThePageListsTheLibraryOfEverySourceOfAppAndPlatform) {
    const Violations found = thePageListsTheLibraries(sourceTree());
    EXPECT_TRUE(found.empty()) << kPage << "'s list of the libraries against the build, "
                               << joined(found);
}

// The rules on small trees written into a temporary folder.
class FixtureTree {
public:
    FixtureTree() {
        std::string name = (fs::temp_directory_path() / "architecture-XXXXXX").string();
        root_ = ::mkdtemp(name.data()) ? name : std::string();
    }
    ~FixtureTree() {
        std::error_code ignored;
        if (!root_.empty()) fs::remove_all(root_, ignored);
    }
    FixtureTree(const FixtureTree&) = delete;
    FixtureTree& operator=(const FixtureTree&) = delete;

    void write(const std::string& path, const std::string& text) const {
        fs::create_directories((root_ / path).parent_path());
        std::ofstream(root_ / path, std::ios::binary) << text;
    }
    const fs::path& root() const { return root_; }

private:
    fs::path root_;
};

struct RuleCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::set<std::string> core, ui;
    Violations (*rule)(const Program&);
    std::vector<std::string> expected;  // one text a violation, each found in its message
};

TEST(ArchitectureChecks, ReportEveryViolationWithItsFileAndLineAndNothingElse) {
    const std::vector<RuleCase> cases = {
        {"includes in comments and strings are none; a step up the rooms is one",
         {{"platform/a.cpp",
           "// #include \"records/r.h\"\n"
           "/* #include \"app/w.h\"\n   #include \"app/w.h\" */\n"
           "const char* s = \"#include \\\"app/w.h\\\"\";\n"
           "#include \"platform/a.h\"\n"
           "  #  include \"records/r.h\"\n"},
          {"platform/a.h", ""},
          {"records/r.h", "#include \"../tagging/t.h\"\n#include \"platform/a.h\"\n"},
          {"tagging/t.h", "#include \"t2.h\"\n"},
          {"tagging/t2.h", "#include <app/w.h>\n"},
          {"app/w.h", "#include \"records/r.h\"\n"}},
         {},
         {},
         roomArrows,
         {"platform/a.cpp:6: platform/ includes records/r.h of records/",
          "records/r.h:1: records/ includes tagging/t.h",
          "tagging/t2.h:1: tagging/ includes app/w.h"}},
        {"a core source reaches a window header and a widgets header through other headers; in a "
         "room with a windows/ folder every file outside it is a core source",
         {{"records/dm.cpp", "#include \"records/dm.h\"\n#include <QString>\n"},
          {"records/dm.h", "#include <vector>\n#include \"platform/p.h\"\n"},
          {"platform/p.h", "#include \"records/windows/grid.h\"\n#include <QtWidgets/QLabel>\n"},
          {"records/windows/grid.h", "\n\n#include <QWidget>\n"},
          {"records/windows/card.h", "#include \"records/windows/grid.h\"\n"},
          {"records/port.h", "#include <QString>\n#include \"records/windows/card.h\"\n"},
          {"app/w.h", "#include <QWidget>\n"},
          {"app/w.cpp", "#include \"app/w.h\"\n"},
          {"records/plain.h", "// #include \"app/w.h\"\n#include <QLabel>\n"},
          {"records/plain.cpp", "#include \"records/plain.h\"\n#include \"records/uses.h\"\n"},
          {"records/uses.h", "#include \"app/w.h\"\n"}},
         {"records/dm.cpp", "records/plain.cpp"},
         {"app/w.cpp"},
         coreReachesUi,
         {"records/dm.cpp reaches records/windows/grid.h, a file of the window library:\n"
          "    records/dm.cpp:1: #include \"records/dm.h\"\n"
          "    records/dm.h:2: #include \"platform/p.h\"\n"
          "    platform/p.h:1: #include \"records/windows/grid.h\"",
          "records/dm.cpp reaches the Qt Widgets header <QtWidgets/QLabel>:\n"
          "    records/dm.cpp:1: #include \"records/dm.h\"\n"
          "    records/dm.h:2: #include \"platform/p.h\"\n"
          "    platform/p.h:2: #include <QtWidgets/QLabel>",
          "records/plain.cpp reaches the Qt Widgets header <QLabel>:\n"
          "    records/plain.cpp:1: #include \"records/plain.h\"\n"
          "    records/plain.h:2: #include <QLabel>",
          "records/plain.cpp reaches app/w.h, a file of the window library:\n"
          "    records/plain.cpp:2: #include \"records/uses.h\"\n"
          "    records/uses.h:1: #include \"app/w.h\"",
          "records/port.h reaches records/windows/card.h, a file of the window library:\n"
          "    records/port.h:2: #include \"records/windows/card.h\""}},
        {"a window header is for the program block and the window's own files",
         {{"records/windows/groupfrm.h", "class TGroupFrm {};\n"},
          {"records/windows/groupfrm.cpp", "#include \"records/windows/groupfrm.h\"\n"},
          {"records/group_rules.cpp",
           "#include \"records/windows/groupfrm.h\"\nvoid TGroupFrm::Apply() {}\n"},
          {"app/program.cpp", "#include \"records/windows/groupfrm.h\"\n"},
          {"app/commands.cpp",
           "#include <vector>\n#include \"records/windows/groupfrm.h\"\n// TGroupFrm::Apply\n"
           "auto s = \"TGroupFrm::\"; XTGroupFrm::f();\n"},
          {"tagging/x.h", "\n#include \"../records/windows/groupfrm.h\"\n"}},
         {},
         {},
         windowsMeetOnlyInTheProgramBlock,
         {"app/commands.cpp:2: includes records/windows/groupfrm.h, the header of the window "
          "TGroupFrm",
          "tagging/x.h:2: includes records/windows/groupfrm.h"}},
        {"Form1 counts as a whole identifier outside comments and literals",
         {{"tagging/t.cpp",
           "TForm1* a; Form1Probe b; // Form1->Close();\n"
           "const char q = '\"'; auto n = 1'000; Form1->Close(); Form1->Show();\n"
           "auto s = \"Form1->\"; /* Form1 */ auto c = '\\'';\n"
           "void f(TForm1& w = *Form1);\n"},
          {"records/r.h", "extern TForm1* Form1;\n"},
          {"app/form1.cpp", "TForm1* Form1 = nullptr;\n"}},
         {},
         {},
         mainWindowGlobal,
         {"records/r.h:1: uses the main window's Form1", "tagging/t.cpp:2:", "tagging/t.cpp:4:"}},
        {"a file that names a window's members without defining one is no file of the window",
         {{"records/windows/groupfrm.h", "class TGroupFrm {};\n"},
          {"records/group_rules.cpp",
           "#include \"records/windows/groupfrm.h\"\nnamespace {\nint helper() { return 1; }\n}\n"
           "TGroupFrm::TGroupFrm(QWidget* parent)\n    : QDialog(parent) {}\n"},
          {"records/group_parts.cpp",
           "#include \"records/windows/groupfrm.h\"\nnamespace records::parts {\n"
           "auto TGroupFrm::count() const -> int { return 0; }\n}\n"
           "TGroupFrm::~TGroupFrm() = default;\n"},
          {"records/group_view.cpp",
           "#include \"records/windows/groupfrm.h\"\n"
           "TGroupFrm::Controls::Controls(int n) noexcept(true) {}\n"},
          {"app/commands.cpp",
           "#include \"records/windows/groupfrm.h\"\nvoid wire(QObject* o) {\n"
           "    connect(o, &TGroupFrm::Apply, o, &TGroupFrm::Fill);\n}\n"},
          {"app/calls.cpp",
           "#include \"records/windows/groupfrm.h\"\nTGroupFrm::Controls read();\n"
           "int f(bool b) { return b ? TGroupFrm::rows(1) : 2; }\n"},
          {"tagging/t.cpp",
           "#include \"../records/windows/groupfrm.h\"\nstatic int n = TGroupFrm::count(0);\n"}},
         {},
         {},
         windowsMeetOnlyInTheProgramBlock,
         {"app/calls.cpp:1: includes records/windows/groupfrm.h", "app/commands.cpp:1: includes",
          "tagging/t.cpp:1: includes"}},
        {"a window looks no widget up and asks the application for none",
         {{"tagging/t.cpp",
           "// for (QWidget* w : QApplication::topLevelWidgets())\n"
           "for (QWidget* w : QApplication::topLevelWidgets())\n"
           "    if (auto* e = w->findChild<QLineEdit*>(\"cxTextEdit1\")) e->clear();\n"
           "auto* main = parentWidget() -> parentWidget(); auto s = \"findChild\";\n"
           "if (QWidget* main = parentWidget()) centreOn(this, main); findChildPath();\n"
           "qApp->allWidgets(); auto* f = QApplication::focusWidget();\n"
           "auto* own = focusWidget(); /* qApp->focusWidget() */ QHash<int, int>::find(1);\n"},
          {"app/w.cpp", "for (auto* w : qApp->topLevelWidgets()) w->findChildren<QWidget*>();\n"},
          {"records/r.cpp", "\nauto* bar = window()->findChild<QStatusBar*>();\n"},
          {"records/p.cpp", "auto list = parent()->children();\n"},
          {"platform/spell.cpp", "QApplication::allWidgets(); QApplication::focusWidget();\n"}},
         {},
         {},
         windowsReachOnlyTheirOwnControls,
         {"app/w.cpp:1: asks the application for its windows (topLevelWidgets)",
          "records/p.cpp:1: climbs past its own parent (parent()->...)",
          "records/r.cpp:2: looks a widget up by name or type (findChild)",
          "tagging/t.cpp:2: asks the application for its windows",
          "tagging/t.cpp:3: looks a widget",
          "tagging/t.cpp:4: climbs past its own parent (parentWidget()->...)",
          "tagging/t.cpp:6: asks the application for its widgets (allWidgets)"}},
        {"DM is for the windows of app/ and records/, and defined in its own files",
         {{"records/dm.h", "extern TDM* DM;\n"},
          {"records/dm.cpp", "TDM* DM = nullptr;\n"},
          {"records/record_store.cpp", "// DM->records()\nvoid f() { DM->FDQuery1->open(); }\n"},
          {"records/windows/groupfrm.cpp", "void g() { DM->records().groups(); }\n"},
          {"records/card_frame.h", "\n\nTDM& dm() { return *DM; }\n"},
          {"app/lifecycle.cpp", "DM->FDQuery1->close();\n"},
          {"app/settings.cpp", "QString f() { return DM->FDConnection1->database(); }\n"},
          {"tagging/t.cpp", "auto s = \"DM\"; TDM* m = DM; DMX x;\n"}},
         {"records/dm.cpp", "records/record_store.cpp", "app/settings.cpp"},
         {"records/windows/groupfrm.cpp", "app/lifecycle.cpp"},
         dataModuleGlobal,
         {"app/settings.cpp:1: uses the data module's DM",
          "records/card_frame.h:3: uses the data module's DM",
          "records/record_store.cpp:2:", "tagging/t.cpp:1:"}},
        {"the cloud-AI component and its handlers are named in the session's files only",
         {{"tagging/tagging_session.h", "TCloudAI* CloudAI1;\nvoid CloudAI1Executed();\n"},
          {"tagging/tagging_session.cpp", "void TaggingSession::CloudAI1Executed() {}\n"},
          {"tagging/windows/frmtaggerpro.h", "// CloudAI1\n  TCloudAI* CloudAI1 = nullptr;\n"},
          {"tagging/windows/tagger_layout.cpp",
           "auto s = \"CloudAI1\";\nconnect(x, y, this, &T::CloudAI1RequestComplete);\n"
           "MyCloudAI1 z; CloudAI2 w;\n"}},
         {"tagging/tagging_session.cpp"},
         {"tagging/windows/frmtaggerpro.cpp", "tagging/windows/tagger_layout.cpp"},
         cloudComponentOutsideTheSession,
         {"tagging/windows/frmtaggerpro.h:2: names the tagging session's CloudAI1",
          "tagging/windows/tagger_layout.cpp:2: names the tagging session's "
          "CloudAI1RequestComplete"}},
        {"a namespace is defined in one room; declaring a class of another room's is no more",
         {{"records/settings_file.h",
           "namespace ini {\nclass IniFile;\n}\nnamespace settings {\n"
           "int openFile();\n}  // namespace settings\n"},
          {"records/dm.h",
           "namespace sql {\nclass Connection;\nstruct Query;\n}  // namespace sql\n"},
          {"app/settings.cpp",
           "// namespace records {\nnamespace settings {\nnamespace {\n"
           "int a;\n}\n}\nnamespace fs = std::filesystem;\n"},
          {"app/settings.h", "namespace settings::detail { int b(); }\n"},
          {"platform/ini/ini.h", "namespace ini {\nclass IniFile {};\n}\n"},
          {"platform/sql/sql.h", "namespace sql {\nclass Query;\nclass Connection {};\n}\n"},
          {"tagging/t.cpp",
           "namespace tagging {\nvoid f() {}\n}\nnamespace sql { class Query; }\n"}},
         {},
         {},
         namespacesInOneRoom,
         {"settings:: is defined in app/ (app/settings.cpp:2), records/ "
          "(records/settings_file.h:4)"}},
        {"a source under a room's windows/ is the window library's, every other one the core's",
         {{"records/CMakeLists.txt",
           "target_sources(pixolet_core PRIVATE\n  dm.cpp\n)\n"
           "target_sources(pixolet_ui PRIVATE\n  grid.cpp\n)\nadd_subdirectory(windows)\n"},
          {"records/windows/CMakeLists.txt",
           "# grid.cpp\ntarget_sources(pixolet_ui PRIVATE\n  card.cpp\n)\n"
           "target_sources(pixolet_core PRIVATE\n  card_rules.cpp\n)\n"},
          {"records/dm.cpp", ""},
          {"records/grid.cpp", ""},
          {"records/grid.h", ""},
          {"records/stray.cpp", ""},
          {"records/windows/card.cpp", ""},
          {"records/windows/card_rules.cpp", ""},
          {"records/windows/card.h", ""},
          {"tagging/t.cpp", ""},
          {"app/w.cpp", ""}},
         {"records/dm.cpp", "records/windows/card_rules.cpp", "tagging/t.cpp"},
         {"records/grid.cpp", "records/windows/card.cpp", "app/w.cpp"},
         windowsFoldersHoldTheWindowLibrary,
         {"records/CMakeLists.txt:5: records/grid.cpp is in pixolet_ui, but the window library's "
          "sources of records/ stand in records/windows/",
          "records/windows/CMakeLists.txt:6: records/windows/card_rules.cpp is in pixolet_core, "
          "but a source under records/windows/ belongs to pixolet_ui",
          "records/stray.cpp: is in neither library"}},
        {"the page's list of the libraries and the build agree both ways",
         {{"ARCHITECTURE.md",
           "# House\n\n<!-- libraries: begin -->\n"
           "| folder | `pixolet_core` | `pixolet_ui` |\n"
           "| --- | --- | --- |\n"
           "| `app/` | `settings.cpp` | `form1.cpp`, `program.cpp` |\n"
           "| `platform/sql/` | `sql.cpp` | `datasource.cpp`, `like.cpp` |\n"
           "| `platform/text/` | all | |\n"
           "| `platform/old/` | all | |\n"
           "| `platform/skin/` | all | `skin.cpp` |\n"
           "| `platform/ini/` | `ini.cpp`, `gone.cpp` | |\n"
           "| `platform/zip/` | | all |\n"
           "| `records/` | all | |\n"
           "<!-- libraries: end -->\n"
           "| `platform/image/` | | all |\n"},
          {"app/CMakeLists.txt",
           "target_sources(pixolet_core PRIVATE\n  settings.cpp\n)\n"
           "target_sources(pixolet_ui PRIVATE\n  commands.cpp\n  form1.cpp\n  program.cpp\n)\n"},
          {"platform/CMakeLists.txt",
           "target_sources(pixolet_core PRIVATE\n  ini/ini.cpp\n  sql/like.cpp\n  sql/sql.cpp\n"
           "  skin/readable.cpp\n  text/text.cpp\n  zip/zip.cpp\n  image/image.cpp\n)\n"
           "target_sources(pixolet_ui PRIVATE\n  sql/datasource.cpp\n  skin/skin.cpp\n"
           "  text/marks.cpp\n  widgets/grid.cpp\n)\n"}},
         {"app/settings.cpp", "platform/ini/ini.cpp", "platform/sql/like.cpp",
          "platform/sql/sql.cpp", "platform/skin/readable.cpp", "platform/text/text.cpp",
          "platform/zip/zip.cpp", "platform/image/image.cpp", "records/dm.cpp"},
         {"app/commands.cpp", "app/form1.cpp", "app/program.cpp", "platform/sql/datasource.cpp",
          "platform/skin/skin.cpp", "platform/text/marks.cpp", "platform/widgets/grid.cpp",
          "records/windows/card.cpp"},
         thePageListsTheLibraries,
         {"ARCHITECTURE.md:7: platform/sql/like.cpp is listed under pixolet_ui, but the build puts "
          "it in pixolet_core (platform/CMakeLists.txt:3)",
          "ARCHITECTURE.md:8: every source of platform/text/ is listed under pixolet_core, but the "
          "build puts platform/text/marks.cpp in pixolet_ui (platform/CMakeLists.txt:13)",
          "ARCHITECTURE.md:9: platform/old/ has no source in either library",
          "ARCHITECTURE.md:10: platform/skin/ is all one library's and lists sources of the other",
          "ARCHITECTURE.md:11: platform/ini/gone.cpp is listed under pixolet_core, but the build "
          "has it in neither library",
          "ARCHITECTURE.md:12: every source of platform/zip/ is listed under pixolet_ui, but the "
          "build puts platform/zip/zip.cpp in pixolet_core (platform/CMakeLists.txt:7)",
          "ARCHITECTURE.md:13: a row names a folder of platform/ or app/",
          "app/CMakeLists.txt:5: app/commands.cpp (pixolet_ui) is missing from its folder's row, "
          "ARCHITECTURE.md:6",
          "platform/CMakeLists.txt:8: platform/image/image.cpp (pixolet_core) has no row in "
          "ARCHITECTURE.md's list",
          "platform/CMakeLists.txt:14: platform/widgets/grid.cpp (pixolet_ui) has no row"}},
        {"a page without the list",
         {{"ARCHITECTURE.md", "# House\n\n| `app/` | all | |\n"}},
         {"app/settings.cpp"},
         {},
         thePageListsTheLibraries,
         {"ARCHITECTURE.md: no list of the libraries between <!-- libraries: begin --> and "
          "<!-- libraries: end -->"}},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        const FixtureTree tree;
        ASSERT_FALSE(tree.root().empty());
        for (const auto& [path, text] : c.files) tree.write(path, text);
        Program p;
        p.files = readRooms(tree.root());
        p.root = tree.root();
        p.page = readText(p.root / kPage);
        p.core = c.core;
        p.ui = c.ui;
        p.widgetsHeaders = {"QWidget", "QLabel"};
        const Violations found = c.rule(p);
        ASSERT_EQ(found.size(), c.expected.size()) << joined(found);
        for (std::size_t i = 0; i < found.size(); ++i)
            EXPECT_NE(found[i].find(c.expected[i]), std::string::npos)
                << "expected: " << c.expected[i] << "\nfound: " << found[i];
    }
}

}  // namespace
