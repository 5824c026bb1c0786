// Helpers for the system-services tests: a throw-away directory and environment
// variables restored on scope exit.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace sys_test {

// Owns a fresh, uniquely named directory under the system temp folder, deleted with all its
// contents when the object dies. Copying is deleted, so only one owner removes it.
class Scratch {
  public:
    Scratch() {
        std::string templ = (std::filesystem::temp_directory_path() / "sys-test-XXXXXX").string();
        // The canonical spelling resolves any symlink in the temp path, so paths built from it
        // compare equal to canonical paths returned by the code under test. If mkdtemp fails,
        // path_ stays empty and the destructor does nothing.
        if (mkdtemp(templ.data())) path_ = std::filesystem::canonical(templ).string();
    }
    ~Scratch() {
        if (path_.empty()) return;
        // Symlinks are skipped so that chmod never reaches a directory outside the scratch tree.
        // Errors stop the walk quietly, and remove_all still runs.
        std::error_code ec;
        // Tests lock directories down; open them again so everything can go.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0700);
        std::filesystem::remove_all(path_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::string& dir() const { return path_; }
    // Joins with a single '/' whatever name starts with, so callers pass relative names.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

inline void WriteText(const std::string& path, const std::string& text, unsigned mode = 0644) {
    std::ofstream(path, std::ios::binary) << text;
    // chmod after writing sets the exact mode, which the umask could otherwise narrow.
    chmod(path.c_str(), mode);
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Sets one environment variable, or unsets it for nullopt, and restores the previous value or its
// absence on destruction. name_ is kept as a pointer, so the name must outlive the object, as
// string literals do.
class EnvVar {
  public:
    EnvVar(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace sys_test
