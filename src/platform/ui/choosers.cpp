// The file and colour choosers (the front end shows them) and file-name filters.
#include <cctype>
#include <filesystem>

#include "platform/ui/state.h"
#include "platform/ui/ui.h"

namespace ui {

std::optional<std::string> ChooseFile(const FileRequest& request) {
    const FrontEnd* fe = CurrentFrontEnd();
    // With no front end, or one lacking a file chooser, the result is nullopt.
    if (!fe || !fe->choose_file) return std::nullopt;
    return fe->choose_file(request);
}

std::optional<uint32_t> ChooseColor(const ColorRequest& request) {
    const FrontEnd* fe = CurrentFrontEnd();
    Window extra = 0;
    // A named template yields an extra dialog, sent MsgInitDialog with hook_param before the front
    // end sees it; it is destroyed afterwards whether or not a colour was chosen.
    if (!request.template_name.empty()) {
        if (const DialogDef* def = FindDialogTemplate(request.template_name)) {
            extra = detail::BuildDialog(*def, request.owner, request.hook, request.hook_param, false);
            if (extra) SendMessage(extra, MsgInitDialog, 0, request.hook_param);
        }
    }
    std::optional<uint32_t> answer;
    if (fe && fe->choose_color) answer = fe->choose_color(request, IsWindow(extra) ? extra : 0);
    // The hook reads its fields on OK, while they still exist.
    if (answer && IsWindow(extra))
        SendMessage(extra, MsgCommand, MakeWParam(IdOk, NotifyClicked), 0);
    DestroyWindow(extra);
    return answer;
}

FileChoice DecideFileChoice(const FileRequest& request, const std::string& folder, const std::string& name) {
    namespace fs = std::filesystem;
    FileChoice choice;
    if (name.empty()) return choice;
    // Absolute names are used as they stand; relative ones are joined to folder and normalised
    // lexically, so "../b" in "/x/a" gives "/x/b".
    std::string path = name[0] == '/' ? name : (fs::path(folder) / name).lexically_normal().string();
    std::error_code ec;
    // A name that resolves to a directory means entering it, in both open and save mode.
    if (fs::is_directory(path, ec)) {
        choice.kind = FileChoice::EnterFolder;
        choice.path = path;
        return choice;
    }
    if (request.mode == FileMode::Open) {
        // Only a file that is there can be opened; a device or a pipe is no file either.
        if (!fs::is_regular_file(path, ec)) {
            choice.kind = FileChoice::Refuse;
            choice.message = "The file " + name + " does not exist.";
            return choice;
        }
        choice.kind = FileChoice::Take;
        choice.path = path;
        return choice;
    }
    const std::string& ext = request.default_ext;
    // The default extension is added only when the name has none, with or without a leading dot in
    // default_ext: "out" with "txt" becomes "out.txt", and "out.dat" is kept.
    if (!ext.empty() && fs::path(path).extension().empty()) path += (ext[0] == '.' ? "" : ".") + ext;
    choice.path = path;
    // symlink_status also counts a dangling link as existing, so writing over it asks first.
    if (fs::exists(fs::symlink_status(path, ec))) {
        choice.kind = FileChoice::AskReplace;
        choice.message = fs::path(path).filename().string() + " already exists. Replace it?";
        return choice;
    }
    choice.kind = FileChoice::Take;
    return choice;
}

static char Lower(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

// '*' any run, '?' one character; backtracks only to the last star, so it stays linear
// per star.
static bool Glob(const std::string& pattern, const std::string& name) {
    // star is the position of the last '*' seen, and mark is the name position up to which that
    // star currently reaches.
    size_t p = 0, n = 0, star = std::string::npos, mark = 0;
    while (n < name.size()) {
        // Matching is case-insensitive through Lower, so "*.TXT" matches "a.txt".
        if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string::npos) {
            // After a mismatch the star takes one more character and matching resumes just after
            // it: "*.x" against "a.x" fails 'a' against '.', retries from n = 1 and then matches
            // ".x".
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Stars left at the end of the pattern match the empty remainder.
    return p == pattern.size();
}

bool MatchesFilter(const std::string& file_name, const std::string& patterns) {
    size_t start = 0;
    // Patterns are split on ';' and trimmed of spaces; an empty piece never matches, so "*.png;
    // *.JPG" matches "x.jpg" but "" matches nothing.
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos) end = patterns.size();
        std::string pat = patterns.substr(start, end - start);
        size_t b = pat.find_first_not_of(' '), e = pat.find_last_not_of(' ');
        pat = b == std::string::npos ? std::string() : pat.substr(b, e - b + 1);
        // "*.*" means every file, dot or no dot.
        if (pat == "*.*" || (!pat.empty() && Glob(pat, file_name))) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace ui
