// Desktop integration in the user's own data directory: a desktop entry per file type
// and one shared-mime-info package listing every type registered so far.
#include "platform/sys/sys.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>

namespace sys {

namespace {

constexpr uint32_t kToolTimeoutMs = 5000;

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The extension ends up in file names and MIME types, so keep it to a safe alphabet.
bool ValidExtension(const std::string& ext) {
    if (ext.empty() || ext.size() > 32) return false;
    for (char c : ext)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '+')
            return false;
    return true;
}

std::string XmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string XmlUnescape(const std::string& s) {
    static const std::pair<const char*, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (size_t i = 0; i < s.size();) {
        bool replaced = false;
        for (const auto& [entity, c] : kEntities) {
            if (s.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
                out += c;
                i += std::char_traits<char>::length(entity);
                replaced = true;
                break;
            }
        }
        if (!replaced) out += s[i++];
    }
    return out;
}

// One argument of an Exec key: quoted when it holds a reserved character, then '%'
// doubled for the field-code rule, then the general string escapes (which is why a
// backslash inside quotes ends up as four).
std::string DesktopExecArgument(const std::string& arg) {
    static const std::string kReserved = " \t\n\"'\\><~|&;$*?#`()";
    std::string quoted = arg;
    if (arg.find_first_of(kReserved) != std::string::npos) {
        quoted = "\"";
        for (char c : arg) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
            quoted += c;
        }
        quoted += '"';
    }
    std::string out;
    for (char c : quoted) {
        switch (c) {
            case '%': out += "%%"; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

std::string MimeType(const std::string& ext) { return "application/x-mrvx-" + ext; }

// Extensions already in our package file, in their order. The file is ours, so a light
// scan of its glob patterns is enough; anything unexpected is dropped.
std::vector<std::string> RegisteredExtensions(const std::string& xml_path) {
    std::vector<std::string> exts;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadFileBytes(xml_path, bytes, 1 << 20, error, Oversize::ReadPrefix)) return exts;
    std::string text(bytes.begin(), bytes.end());
    static const std::string kGlob = "<glob pattern=\"*.";
    for (size_t pos = text.find(kGlob); pos != std::string::npos; pos = text.find(kGlob, pos)) {
        pos += kGlob.size();
        size_t end = text.find('"', pos);
        if (end == std::string::npos) break;
        std::string ext = Lower(XmlUnescape(text.substr(pos, end - pos)));
        if (ValidExtension(ext) && std::find(exts.begin(), exts.end(), ext) == exts.end())
            exts.push_back(ext);
    }
    return exts;
}

std::string MimePackage(const std::vector<std::string>& exts) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const std::string& ext : exts) {
        std::string e = XmlEscape(ext);
        xml += "  <mime-type type=\"" + XmlEscape(MimeType(ext)) + "\">\n";
        xml += "    <comment>Morvalendrix ." + e + " file</comment>\n";
        xml += "    <glob pattern=\"*." + e + "\"/>\n";
        xml += "  </mime-type>\n";
    }
    xml += "</mime-info>\n";
    return xml;
}

// Leaves a file that already says the same alone; changed tells whether it wrote.
bool WriteText(const std::string& path, const std::string& text, bool& changed) {
    std::vector<uint8_t> old;
    std::string error;
    // One byte more than the text is enough to see that a longer file differs.
    if (ReadFileBytes(path, old, text.size() + 1, error, Oversize::ReadPrefix) &&
        std::string(old.begin(), old.end()) == text)
        return true;
    changed = true;
    return WriteFileAtomic(path, text.data(), text.size(), 0644);
}

// Runs a refresh tool when installed; bounded, and a tool that hangs is killed.
void RunTool(const char* tool, const std::string& dir) {
    std::string path = FindOnPath({tool});
    if (path.empty()) return;
    pid_t pid = StartProcess({path, dir});
    if (pid < 0) return;
    if (!WaitProcess(pid, kToolTimeoutMs)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

}  // namespace

bool RegisterDesktopFileType(const std::string& ext_in, const std::string& exec_path) {
    std::string ext = Lower(!ext_in.empty() && ext_in[0] == '.' ? ext_in.substr(1) : ext_in);
    if (!ValidExtension(ext) || exec_path.empty()) return false;
    for (char c : exec_path)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') return false;

    const std::string data = DataHome();
    const std::string apps = JoinPath(data, "applications");
    const std::string mime = JoinPath(data, "mime");
    const std::string packages = JoinPath(mime, "packages");
    if (!MakeDirectories(apps) || !MakeDirectories(packages)) return false;

    std::string entry =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Morvalendrix\n"
        "Exec=" + DesktopExecArgument(exec_path) + " %f\n"
        "MimeType=" + MimeType(ext) + ";\n"
        "NoDisplay=true\n";
    // Every editor start registers again: only a real change costs a database refresh.
    bool changed = false;
    if (!WriteText(JoinPath(apps, "mrvx-" + ext + ".desktop"), entry, changed)) return false;

    const std::string xml_path = JoinPath(packages, "mrvx.xml");
    std::vector<std::string> exts = RegisteredExtensions(xml_path);
    if (std::find(exts.begin(), exts.end(), ext) == exts.end()) exts.push_back(ext);
    if (!WriteText(xml_path, MimePackage(exts), changed)) return false;

    if (changed) {
        RunTool("update-desktop-database", apps);
        RunTool("update-mime-database", mime);
    }
    return true;
}

}  // namespace sys
