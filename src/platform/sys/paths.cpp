// Path text: joining, splitting stored paths, and the case-insensitive look-up that
// lets content made on case-insensitive systems resolve here.
#include "platform/sys/sys.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>

namespace sys {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

std::string JoinPath(std::string_view dir, std::string_view name) {
    std::string out(dir);
    if (!out.empty() && !IsSeparator(out.back())) out += '/';
    out += name;
    return out;
}

PathParts SplitPath(std::string_view path) {
    PathParts parts;
    size_t name_start = 0;
    for (size_t i = path.size(); i > 0; --i) {
        if (IsSeparator(path[i - 1])) {
            name_start = i;
            break;
        }
    }
    // "C:file.x" has a drive but no separator; the drive still belongs to the directory.
    if (name_start == 0 && path.size() >= 2 && path[1] == ':' &&
        std::isalpha(static_cast<unsigned char>(path[0])))
        name_start = 2;
    parts.dir = std::string(path.substr(0, name_start));
    std::string_view file = path.substr(name_start);
    size_t dot = file.rfind('.');
    if (dot == std::string_view::npos) {
        parts.name = std::string(file);
    } else {
        parts.name = std::string(file.substr(0, dot));
        parts.ext = std::string(file.substr(dot));
    }
    return parts;
}

std::string FindCaseInsensitive(std::string_view path) {
    if (path.empty()) return {};
    struct stat st;
    std::string exact(path);
    if (stat(exact.c_str(), &st) == 0) return exact;

    std::string local(path);
    for (char& c : local)
        if (c == '\\') c = '/';
    if (stat(local.c_str(), &st) == 0) return local;

    size_t slash = local.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : local.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? local : local.substr(slash + 1);
    if (name.empty()) return {};

    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    // Several entries may differ only in case; take the smallest so the answer does not
    // depend on directory order.
    std::string best;
    while (dirent* e = readdir(d)) {
        std::string_view entry = e->d_name;
        if (SameIgnoringCase(entry, name) && (best.empty() || entry < best)) best = entry;
    }
    closedir(d);
    if (best.empty()) return {};
    return dir + best;
}

}  // namespace sys
