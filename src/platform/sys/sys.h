// System services: paths, files, the private temporary directory, configuration and
// data directories, the executable's own path and stamp slot, processes, modules,
// the clock and desktop integration. Nothing here shows a message; callers report.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <sys/types.h>

namespace sys {

// ---- paths ------------------------------------------------------------------------
// Joins with "/" unless dir is empty or already ends in "/" or "\\".
std::string JoinPath(std::string_view dir, std::string_view name);

// Splits a stored path; both "/" and "\\" separate (scenes saved elsewhere use either).
// dir keeps its trailing separator, ext keeps its dot: "C:\\a\\b.X" -> "C:\\a\\", "b", ".X".
struct PathParts {
    std::string dir;
    std::string name;
    std::string ext;
};
PathParts SplitPath(std::string_view path);

// The existing file a reference names: the path itself when it exists, else a
// case-insensitive match of its last component in the same directory (a stored "\\"
// counts as "/"). Empty when neither exists.
std::string FindCaseInsensitive(std::string_view path);

// ---- files ------------------------------------------------------------------------
bool PathExists(const std::string& path);      // file or directory
bool IsRegularFile(const std::string& path);
bool IsDirectory(const std::string& path);
// Size as unsigned 32-bit; 0xFFFFFFFF when the file cannot be opened for reading.
uint32_t FileSize32(const std::string& path);
constexpr uint32_t kNoFileSize = 0xFFFFFFFFu;

// Reads a file that came from outside; every reader of such files comes through here.
// The file is opened with O_NONBLOCK (a FIFO never stalls the open) and judged on the open
// descriptor, so nothing can be swapped in between a check and the open: only a regular
// file is read, never a directory, FIFO, socket or device (/dev/zero would never end). A
// symbolic link to a regular file is fine. max_bytes is the caller's cap: a larger file is
// refused, or with Oversize::ReadPrefix only its first max_bytes are read (fixed records).
// On failure out is empty and error says what the path is, without the path itself (the
// caller puts it in front): "no such file", "is a directory", "is not a regular file (a
// FIFO)", "is larger than 64 MB", "cannot be read (Permission denied)".
enum class Oversize { Refuse, ReadPrefix };
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out, uint64_t max_bytes,
                   std::string& error, Oversize oversize = Oversize::Refuse);
// Writes a file beside the target and renames it over the target, so a failed write
// never loses the old file. mode is applied to the new file.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size, unsigned mode = 0644);
// Copy that refuses an existing target.
bool CopyFileNew(const std::string& from, const std::string& to);
// Copies size bytes from in (starting at in_offset, its file position untouched) to out's
// current position; false with a reason when in ends early or a write fails.
bool CopyBytes(int in, uint64_t in_offset, int out, uint64_t size, std::string& error);
bool WriteBytes(int fd, const void* data, size_t size, std::string& error);
bool MakeDirectory(const std::string& path, unsigned mode = 0755);   // existing dir is fine
bool MakeDirectories(const std::string& path, unsigned mode = 0755); // mkdir -p
std::string CurrentDirectory();
bool ChangeDirectory(const std::string& path);

// ---- the private temporary directory ---------------------------------------------
// A fresh directory made with mkdtemp under $TMPDIR (default /tmp); ends in "/".
// Empty when it could not be made.
std::string MakePrivateTempDir();
// Recreates dir (from MakePrivateTempDir) when it has been removed; refuses, returning
// false, when something else now stands there (a link, a foreign or open directory).
bool EnsurePrivateDir(const std::string& dir);
// Removes the non-directory entries of dir and then dir itself, never following links
// and never touching anything outside it. Refuses unless dir is a real directory
// owned by this user whose canonical path equals dir.
void EmptyAndRemovePrivateDir(const std::string& dir);

// ---- well-known places --------------------------------------------------------------
// $XDG_CONFIG_HOME/mrvx/ (default ~/.config/mrvx/), created when missing; ends in "/".
std::string ConfigDir();
// $XDG_DATA_HOME (default ~/.local/share), no trailing "/".
std::string DataHome();
// Real path of the running executable (/proc/self/exe).
std::string OwnExecutablePath();
// Full path of the first of names found on $PATH, or empty.
std::string FindOnPath(const std::vector<std::string>& names);

// ---- the stamp slot ---------------------------------------------------------------------
// The runtime carries a 16-byte section ".mrvx_stamp": the 12-byte marker below, then a
// little-endian 32-bit slot (0 = unstamped). Found through the ELF section headers.
constexpr char kStampSection[] = ".mrvx_stamp";
constexpr char kStampMarker[12] = {'M', 'R', 'V', 'X', '-', 'R', 'U', 'N', 'T', 'I', 'M', 'E'};
// File offset of the slot, or nullopt when the file is no ELF file with that section.
std::optional<uint64_t> FindStampSlot(const std::string& path);
// The slot's value; nullopt as above.
std::optional<uint32_t> ReadStamp(const std::string& path);
bool WriteStamp(const std::string& path, uint32_t value);

// ---- processes and documents ------------------------------------------------------------
// Starts argv[0] (looked up on $PATH when it has no "/") with posix_spawn; no shell.
// Returns the pid, or -1 when it could not be started. A working directory given is
// entered by the child alone.
pid_t StartProcess(const std::vector<std::string>& argv, const std::string& working_dir = "");
bool ProcessRunning(pid_t pid);   // reaps it when it has ended
// Waits at most timeout_ms; true with the exit code when it ended in time.
bool WaitProcess(pid_t pid, uint32_t timeout_ms, int* exit_code = nullptr);
// Opens a document or address with xdg-open; false when it cannot be started.
bool OpenDocument(const std::string& path_or_url);

// ---- modules ------------------------------------------------------------------------------
void* LoadModule(const std::string& path);          // dlopen; null on failure
void* ModuleSymbol(void* module, const char* name); // dlsym
void FreeModule(void* module);
std::string ModuleError();                          // last dlerror text

// ---- quit signals ------------------------------------------------------------------------
// SIGTERM, SIGINT and SIGHUP set a flag the main loop and every modal dialog read instead
// of ending the process.
void InstallQuitSignals();
bool QuitSignalled();
// Forgets a signal already taken (tests raise one and go on).
void ClearQuitSignal();

// ---- clock ----------------------------------------------------------------------------------
uint32_t Milliseconds();                             // monotonic, wraps like a 32-bit counter
void SleepMilliseconds(uint32_t ms);

// ---- desktop integration ------------------------------------------------------------------
// Writes DataHome()/applications/mrvx-<ext>.desktop (Exec = exec_path " %f") and adds
// *.ext to DataHome()/mime/packages/mrvx.xml, then refreshes the databases when their
// tools exist. Silent; returns false when a file could not be written.
bool RegisterDesktopFileType(const std::string& ext, const std::string& exec_path);

}  // namespace sys
