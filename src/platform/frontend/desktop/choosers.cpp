// The file chooser and the colour chooser, drawn with ImGui in a nested loop that keeps
// the program's messages and timers flowing.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <unistd.h>

#include "imgui.h"
#include "platform/frontend/desktop/internal.h"

namespace desktop::detail {

namespace fs = std::filesystem;

namespace {

// One row of the listing. Directories sort ahead of files.
struct Entry {
    std::string name;
    bool dir = false;
};

// The state of the running file chooser. It lives on ChooseFile's stack and is drawn through
// s_file.
struct FileChooser {
    const ui::FileRequest* request = nullptr;
    std::string dir;
    // An index into request->filters, changed in the type combo.
    int filter = 0;
    std::vector<Entry> entries;
    // Set whenever the folder or the filter changes. The next draw rereads the listing.
    bool stale = true;
    // Fixed buffers, because ImGui::InputText edits them in place.
    char name[1024] = {};
    char dir_field[1024] = {};
    std::string error;
    std::string confirm;            // a save target that exists, waiting for Yes or No
    std::string question;           // what is asked about it
    bool done = false;
    // Left empty when the chooser is cancelled.
    std::optional<std::string> result;
};

struct ColorChooser {
    const ui::ColorRequest* request = nullptr;
    // A dialog whose controls are drawn under the picker. 0 means none.
    ui::Window extra = 0;
    // Red, green and blue as 0 to 1 floats, the form ColorPicker3 edits.
    float rgb[3] = {};
    bool done = false;
    std::optional<uint32_t> result;
};

// Set only while ChooseFile or ChooseColor runs. They let DrawChoosers reach the chooser and let
// ChooserOpen refuse a second one.
FileChooser* s_file = nullptr;
ColorChooser* s_color = nullptr;

// Copies at most size-1 bytes and always ends the field with a terminator. For example, a
// 1024-byte field keeps 1023.
void SetField(char* field, size_t size, const std::string& text) {
    std::strncpy(field, text.c_str(), size - 1);
    field[size - 1] = 0;
}

void EnterDir(FileChooser& f, const std::string& dir) {
    std::error_code ec;
    // Resolves "..", relative parts and links where they exist. On failure, the old folder and
    // listing stay and only the error is set.
    fs::path p = fs::weakly_canonical(fs::path(dir), ec);
    if (ec || !fs::is_directory(p, ec)) {
        f.error = "Can not open the folder " + dir + ".";
        return;
    }
    f.dir = p.string();
    f.stale = true;
    f.error.clear();
    // Puts the resolved path back into the text box.
    SetField(f.dir_field, sizeof f.dir_field, f.dir);
}

void ReadDir(FileChooser& f) {
    f.entries.clear();
    f.stale = false;
    const std::vector<ui::FileFilter>& filters = f.request->filters;
    // With no filters, every name with a dot matches, through "*.*".
    std::string patterns = filters.empty() ? "*.*" : filters[size_t(f.filter)].patterns;
    std::error_code ec;
    for (fs::directory_iterator it(f.dir, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Names starting with a dot are hidden.
        if (name.empty() || name[0] == '.') continue;
        std::error_code e2;
        // An entry whose type cannot be read is treated as a file and must match the filter.
        bool dir = it->is_directory(e2);
        if (!dir && !ui::MatchesFilter(name, patterns)) continue;
        f.entries.push_back({name, dir});
    }
    // Directories first, then names in case-insensitive order.
    std::sort(f.entries.begin(), f.entries.end(), [](const Entry& a, const Entry& b) {
        if (a.dir != b.dir) return a.dir;
        return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
    });
}

// The user's choice of a name: the ui layer decides, this shows what it decided.
void Accept(FileChooser& f, const std::string& name) {
    ui::FileChoice c = ui::DecideFileChoice(*f.request, f.dir, name);
    switch (c.kind) {
    case ui::FileChoice::Nothing: break;
    case ui::FileChoice::EnterFolder:
        EnterDir(f, c.path);
        // Clears the typed name, so the new folder starts with no file name.
        f.name[0] = 0;
        break;
    case ui::FileChoice::Refuse: f.error = c.message; break;
    case ui::FileChoice::AskReplace:
        f.confirm = c.path;
        f.question = c.message;
        break;
    case ui::FileChoice::Take:
        f.result = c.path;
        f.done = true;
        break;
    }
}

// A pivot of 0.5 centres the window. A size.x of 0 leaves the size to the window, which the colour
// chooser uses to fit itself. Focus is set every frame to keep the chooser in front.
void Center(ImVec2 size) {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x / 2, io.DisplaySize.y / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    if (size.x > 0) ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    ImGui::SetNextWindowFocus();
}

void DrawFileChooser(FileChooser& f) {
    if (f.stale) ReadDir(f);
    const ImGuiIO& io = ImGui::GetIO();
    // 560 x 400, shrunk on small displays.
    ImVec2 size(std::min(560.0f, io.DisplaySize.x - 20), std::min(400.0f, io.DisplaySize.y - 40));
    Center(size);
    std::string title = (f.request->title.empty() ? std::string(f.request->mode == ui::FileMode::Open ? "Open" : "Save As")
                                                  : f.request->title) +
                        "###filechooser";
    bool open = true;
    // ImGui requires End even when Begin returns false.
    if (!ImGui::Begin(title.c_str(), &open, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                                ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::End();
        return;
    }
    ImGui::TextUnformatted("Look in:");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1);
    if (ImGui::InputText("##dir", f.dir_field, sizeof f.dir_field, ImGuiInputTextFlags_EnterReturnsTrue))
        EnterDir(f, f.dir_field);

    // Leaves room under the list for the name, type and button rows plus the error or question
    // line.
    float below = ImGui::GetFrameHeightWithSpacing() * 3 + ImGui::GetTextLineHeightWithSpacing();
    if (ImGui::BeginListBox("##entries", ImVec2(-1, ImGui::GetContentRegionAvail().y - below))) {
        std::string go;
        bool pick = false;
        if (ImGui::Selectable("../", false, ImGuiSelectableFlags_AllowDoubleClick) && ImGui::IsMouseDoubleClicked(0))
            go = "..";
        for (const Entry& e : f.entries) {
            std::string shown = e.dir ? e.name + "/" : e.name;
            bool selected = !e.dir && e.name == f.name;
            if (ImGui::Selectable(shown.c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick)) {
                if (e.dir) {
                    // A single click on a folder does nothing. A double click enters it.
                    if (ImGui::IsMouseDoubleClicked(0)) go = e.name;
                } else {
                    SetField(f.name, sizeof f.name, e.name);
                    // A single click fills in the name. A double click also accepts it.
                    pick = ImGui::IsMouseDoubleClicked(0);
                }
            }
        }
        ImGui::EndListBox();
        // Entering a folder only marks the listing stale, and the next draw rereads it.
        if (!go.empty()) EnterDir(f, (fs::path(f.dir) / go).string());
        else if (pick) Accept(f, f.name);
    }

    ImGui::TextUnformatted("File name:   ");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1);
    if (ImGui::InputText("##name", f.name, sizeof f.name, ImGuiInputTextFlags_EnterReturnsTrue)) Accept(f, f.name);
    ImGui::TextUnformatted("Files of type:");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1);
    const std::vector<ui::FileFilter>& filters = f.request->filters;
    // With no filters, the type combo is not shown.
    if (!filters.empty() &&
        ImGui::BeginCombo("##type", filters[size_t(f.filter)].description.c_str())) {
        for (size_t i = 0; i < filters.size(); ++i) {
            ImGui::PushID(int(i));
            if (ImGui::Selectable(filters[i].description.c_str(), int(i) == f.filter)) {
                f.filter = int(i);
                f.stale = true;
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }

    // While a replace question is pending, the error line and the buttons give way to Yes and No.
    // No returns to editing the name.
    if (!f.confirm.empty()) {
        ImGui::TextUnformatted(f.question.c_str());
        if (ImGui::Button("Yes", ImVec2(80, 0))) {
            f.result = f.confirm;
            f.done = true;
        }
        ImGui::SameLine();
        if (ImGui::Button("No", ImVec2(80, 0))) f.confirm.clear();
    } else {
        ImGui::TextUnformatted(f.error.c_str());
        if (ImGui::Button(f.request->mode == ui::FileMode::Open ? "Open" : "Save", ImVec2(80, 0))) Accept(f, f.name);
        ImGui::SameLine();
        if (ImGui::Button("Cancel", ImVec2(80, 0))) f.done = true;
    }
    // Escape first dismisses a pending question. A second press cancels.
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) {
        if (!f.confirm.empty()) f.confirm.clear();
        else f.done = true;
    }
    ImGui::End();
    // The window's close button cancels, like Cancel.
    if (!open) f.done = true;
}

void DrawColorChooser(ColorChooser& c) {
    Center(ImVec2(0, 0));
    bool open = true;
    if (!ImGui::Begin("Color###colorchooser", &open, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                                                        ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::End();
        return;
    }
    ImGui::ColorPicker3("##picker", c.rgb, ImGuiColorEditFlags_DisplayRGB | ImGuiColorEditFlags_NoSidePreview);
    if (c.extra && ui::IsWindow(c.extra)) {
        // The template's own fields (the alpha value) sit below the picker.
        ui::Rect r = ui::GetWindowRect(c.extra);
        ImVec2 origin = ImGui::GetCursorScreenPos();
        // Shifts the template dialog's own coordinates so its controls land at the cursor. The
        // Dummy then reserves their space in the layout.
        DrawControls(c.extra, origin.x - float(r.left), origin.y - float(r.top));
        ImGui::SetCursorScreenPos(origin);
        ImGui::Dummy(ImVec2(float(r.Width()), float(r.Height())));
    }
    if (ImGui::Button("OK", ImVec2(80, 0))) {
        // Rounds to the nearest byte. For example, 0.5 gives 128.
        auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        // Red goes in the low byte, the same order ChooseColor reads from request.initial.
        c.result = byte(c.rgb[0]) | byte(c.rgb[1]) << 8 | byte(c.rgb[2]) << 16;
        c.done = true;
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(80, 0))) c.done = true;
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) c.done = true;
    ImGui::End();
    if (!open) c.done = true;
}

// Runs the program's messages and shows frames until the chooser is done. A quit
// request cancels the chooser and is left for the main loop.
template <typename Chooser>
void RunChooser(Chooser& ch) {
    while (!ch.done) {
        ui::Message m;
        // At most 100 messages per frame, so a flood of messages cannot stop the chooser from
        // being drawn.
        for (int n = 0; n < 100 && !ch.done && ui::PeekMessage(m, true); ++n) {
            if (m.kind == ui::MsgQuit) {
                // The quit is posted again so the main loop still sees it. The chooser ends as if
                // cancelled.
                ui::PostQuitMessage(int(m.wparam));
                ch.result.reset();
                ch.done = true;
                break;
            }
            ui::DispatchMessage(m);
        }
        if (!ch.done) Present(true);
    }
}

}  // namespace

// Only one chooser runs at a time.
bool ChooserOpen() { return s_file || s_color; }
// The running colour chooser's template dialog, or 0.
ui::Window ColorTemplateDialog() { return s_color ? s_color->extra : 0; }

void DrawChoosers() {
    if (s_file) DrawFileChooser(*s_file);
    if (s_color) DrawColorChooser(*s_color);
}

std::optional<std::string> ChooseFile(const ui::FileRequest& request) {
    // Shows nothing when the window cannot open or another chooser is already running.
    if (!EnsureOpen() || ChooserOpen()) return std::nullopt;
    FileChooser f;
    f.request = &request;
    std::error_code ec;
    std::string start = request.start_dir;
    // Falls back to the current directory. If that is unknown too, it falls back to "/".
    if (start.empty() || !fs::is_directory(start, ec)) start = fs::current_path(ec).string();
    EnterDir(f, start.empty() ? "/" : start);
    s_file = &f;
    RunChooser(f);
    // Cleared before f goes out of scope, so s_file never points at a dead chooser.
    s_file = nullptr;
    return f.result;
}

std::optional<uint32_t> ChooseColor(const ui::ColorRequest& request, ui::Window template_dialog) {
    if (!EnsureOpen() || ChooserOpen()) return std::nullopt;
    ColorChooser c;
    c.request = &request;
    c.extra = template_dialog;
    // For example, 0x0000FF starts the picker at full red.
    c.rgb[0] = float(request.initial & 0xFF) / 255;
    c.rgb[1] = float((request.initial >> 8) & 0xFF) / 255;
    c.rgb[2] = float((request.initial >> 16) & 0xFF) / 255;
    s_color = &c;
    RunChooser(c);
    s_color = nullptr;
    return c.result;
}

}  // namespace desktop::detail
