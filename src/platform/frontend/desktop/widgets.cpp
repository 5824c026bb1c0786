// The main window's menu bar and the dialogs, drawn with ImGui from the ui layer's state.
#include <SDL_opengl.h>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include "imgui.h"
#include "platform/frontend/desktop/internal.h"

namespace desktop::detail {

namespace {

// Text being typed into edit controls lives here between frames.
std::map<ui::Window, std::vector<char>> s_edit_buffers;
ui::Window s_last_modal = 0;
ui::Window s_active_edit = 0;

// What the user did to controls in this frame, done once the frame is over: the
// program's answer may open a dialog or chooser whose loop draws frames of its own, and
// ImGui cannot begin a frame inside another.
std::vector<std::function<void()>> s_actions;

void Later(std::function<void()> action) { s_actions.push_back(std::move(action)); }

// Picture controls' textures, uploaded once per picture. Holding the picture keeps its
// address from being reused by a different one while the texture stands for it.
struct PictureTexture {
    std::shared_ptr<const dd::Picture> picture;
    GLuint texture = 0;
};
std::map<ui::Window, PictureTexture> s_pictures;

bool s_menu_open = false;     // a menu of the bar was open in the frame last drawn
bool s_close_menus = false;   // Escape asked for them to close

// Margin around the text of a read-only text field; the ui layer's estimate uses the same.
constexpr float kTextMargin = 4;

std::string WithoutReturns(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text)
        if (ch != '\r') out += ch;
    return out;
}

ImU32 Bgr(uint32_t bgr) {
    return IM_COL32(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF, 255);
}

std::string Label(const std::string& text, ui::Window c) {
    return StripMnemonic(text) + "##" + std::to_string(c);
}

void DrawMenuItems(ui::Window main, const std::vector<ui::MenuItemDef>& items, bool bar) {
    for (size_t i = 0; i < items.size(); ++i) {
        const ui::MenuItemDef& item = items[i];
        ImGui::PushID(int(i));
        if (item.text.empty() && item.items.empty()) {
            ImGui::Separator();
        } else if (!item.items.empty()) {
            if (ImGui::BeginMenu(StripMnemonic(item.text).c_str(), !item.grayed)) {
                if (bar) {
                    s_menu_open = true;
                    // Closing the menu of the bar closes the submenus it opened too.
                    if (s_close_menus) ImGui::CloseCurrentPopup();
                }
                DrawMenuItems(main, item.items, false);
                ImGui::EndMenu();
            }
        } else {
            std::string text = item.text, keys;
            size_t tab = text.find('\t');
            if (tab != std::string::npos) {
                keys = text.substr(tab + 1);
                text.resize(tab);
            }
            if (ImGui::MenuItem(StripMnemonic(text).c_str(), keys.empty() ? nullptr : keys.c_str(), item.checked,
                                !item.grayed))
                ui::PostMessage(main, ui::MsgCommand, ui::MakeWParam(item.command, 0), 0);
        }
        ImGui::PopID();
    }
}

void DrawMenuBar() {
    ui::Window main = MainWindowOf();
    if (!main || !ui::IsWindowVisible(main)) {
        s_menu_open = s_close_menus = false;
        return;
    }
    const std::vector<ui::MenuItemDef>* bar = ui::MenuItems(ui::GetMenu(main));
    s_menu_open = false;
    if (!bar) {
        s_close_menus = false;
        return;
    }
    // The bar is as high as the program expects its menu to be.
    float pad = (ui::kMenuBarHeight - ImGui::GetFontSize()) / 2;
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, pad));
    bool disabled = !ui::IsWindowEnabled(main) || ChooserOpen();
    if (disabled) ImGui::BeginDisabled();
    if (ImGui::BeginMainMenuBar()) {
        DrawMenuItems(main, *bar, true);
        ImGui::EndMainMenuBar();
    }
    s_close_menus = false;
    if (disabled) ImGui::EndDisabled();
    ImGui::PopStyleVar();
}

// A read-only field of several lines (a message's text) shows its text wrapped at
// blanks, as ui::TextHeight measures it; a scroll bar appears only when it does not fit.
void DrawTextField(const std::string& label, const std::string& text, const ui::Rect& r) {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kTextMargin, kTextMargin));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImGui::GetStyleColorVec4(ImGuiCol_FrameBg));
    if (ImGui::BeginChild(label.c_str(), ImVec2(float(r.Width()), float(r.Height())), true)) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(WithoutReturns(text).c_str());
        ImGui::PopTextWrapPos();
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
}

void DrawEdit(ui::Window c, const std::string& label, const ui::Rect& r, uint32_t style) {
    if ((style & ui::StyleMultiLine) && (style & ui::StyleReadOnly)) {
        DrawTextField(label, ui::GetWindowText(c), r);
        return;
    }
    std::vector<char>& buf = s_edit_buffers[c];
    std::string text = ui::GetWindowText(c);
    // While the field is being typed in, ImGui keeps its own copy; otherwise show the
    // control's text, which the program may have changed.
    if (s_active_edit != c || buf.empty()) {
        buf.assign(text.begin(), text.end());
        buf.resize(std::max<size_t>(text.size() + 256, 512), '\0');
    }
    ImGuiInputTextFlags flags = 0;
    if (style & ui::StyleReadOnly) flags |= ImGuiInputTextFlags_ReadOnly;
    if (style & ui::StylePassword) flags |= ImGuiInputTextFlags_Password;
    if (style & ui::StyleNumber) flags |= ImGuiInputTextFlags_CharsDecimal;
    bool changed;
    if (style & ui::StyleMultiLine) {
        changed = ImGui::InputTextMultiline(label.c_str(), buf.data(), buf.size(), ImVec2(float(r.Width()), float(r.Height())),
                                            flags);
    } else {
        ImGui::SetNextItemWidth(float(r.Width()));
        changed = ImGui::InputText(label.c_str(), buf.data(), buf.size(), flags);
    }
    if (ImGui::IsItemActive()) s_active_edit = c;
    else if (s_active_edit == c) s_active_edit = 0;
    if (changed) Later([c, text = std::string(buf.data())] { ui::TypeText(c, text); });
}

void DrawList(ui::Window dialog, ui::Window c, const std::string& label, const ui::Rect& r) {
    if (!ImGui::BeginListBox(label.c_str(), ImVec2(float(r.Width()), float(r.Height())))) return;
    int count = ui::ListCount(c), current = ui::ListCurrent(c);
    for (int row = 0; row < count; ++row) {
        ImGui::PushID(row);
        if (ImGui::Selectable(ui::ListText(c, row).c_str(), row == current, ImGuiSelectableFlags_AllowDoubleClick)) {
            bool twice = ImGui::IsMouseDoubleClicked(0);
            Later([dialog, c, row, twice] {
                ui::PickRow(c, row);
                if (twice && ui::IsWindow(c))
                    ui::SendMessage(dialog, ui::MsgCommand,
                                    ui::MakeWParam(uint32_t(ui::GetControlId(c)), ui::NotifyDoubleClick), intptr_t(c));
            });
        }
        ImGui::PopID();
    }
    ImGui::EndListBox();
}

void DrawCombo(ui::Window c, const std::string& label, const ui::Rect& r) {
    int current = ui::ListCurrent(c);
    std::string preview = current >= 0 ? ui::ListText(c, current) : ui::GetWindowText(c);
    ImGui::SetNextItemWidth(float(r.Width()));
    if (!ImGui::BeginCombo(label.c_str(), preview.c_str())) return;
    int count = ui::ListCount(c);
    for (int row = 0; row < count; ++row) {
        ImGui::PushID(row);
        if (ImGui::Selectable(ui::ListText(c, row).c_str(), row == current)) Later([c, row] { ui::PickRow(c, row); });
        ImGui::PopID();
    }
    ImGui::EndCombo();
}

// An arrow button at one end of a horizontal scroll bar; true when clicked.
bool ScrollArrow(const std::string& label, ImVec2 size, bool left) {
    ImVec2 at = ImGui::GetCursorScreenPos();
    bool clicked = ImGui::InvisibleButton(label.c_str(), size);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImU32 face = ImGui::GetColorU32(ImGui::IsItemActive()    ? ImGuiCol_ButtonActive
                                    : ImGui::IsItemHovered() ? ImGuiCol_ButtonHovered
                                                             : ImGuiCol_Button);
    dl->AddRectFilled(at, ImVec2(at.x + size.x, at.y + size.y), face);
    float cx = at.x + size.x / 2, cy = at.y + size.y / 2, d = std::max(2.0f, size.y / 4);
    ImU32 ink = ImGui::GetColorU32(ImGuiCol_Text);
    if (left) dl->AddTriangleFilled(ImVec2(cx - d, cy), ImVec2(cx + d, cy - d), ImVec2(cx + d, cy + d), ink);
    else dl->AddTriangleFilled(ImVec2(cx + d, cy), ImVec2(cx - d, cy - d), ImVec2(cx - d, cy + d), ink);
    return clicked;
}

void DrawScrollBar(ui::Window dialog, ui::Window c, const std::string& label, const ui::Rect& r, bool vertical) {
    int lo = 0, hi = 0;
    ui::GetScrollRange(c, &lo, &hi);
    int pos = ui::GetScrollPos(c);
    // The owner moves the thumb itself, as it would on the scroll message.
    uint32_t kind = vertical ? ui::MsgVScroll : ui::MsgHScroll;
    bool moved = false;
    if (vertical) {
        moved = ImGui::VSliderInt(label.c_str(), ImVec2(float(r.Width()), float(r.Height())), &pos, lo, hi, "");
    } else {
        // Arrows at both ends step one line; the thumb runs between them.
        const float h = float(r.Height()), w = std::max(1.0f, float(r.Width()) - 2 * h);
        ImVec2 at = ImGui::GetCursorScreenPos();
        auto Step = [=](uint32_t code) {
            Later([=] {
                if (ui::IsWindow(c)) ui::SendMessage(dialog, kind, ui::MakeWParam(code, uint32_t(pos)), intptr_t(c));
            });
        };
        if (ScrollArrow(label + "<", ImVec2(h, h), true)) Step(ui::ScrollLineUp);
        ImGui::SetCursorScreenPos(ImVec2(at.x + h, at.y));
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x,
                                                               std::max(0.0f, (h - ImGui::GetFontSize()) / 2)));
        ImGui::SetNextItemWidth(w);
        moved = ImGui::SliderInt(label.c_str(), &pos, lo, hi, "");
        ImGui::PopStyleVar();
        bool edited = ImGui::IsItemDeactivatedAfterEdit();
        ImGui::SetCursorScreenPos(ImVec2(at.x + h + w, at.y));
        if (ScrollArrow(label + ">", ImVec2(h, h), false)) Step(ui::ScrollLineDown);
        if (moved)
            Later([=] { ui::SendMessage(dialog, kind, ui::MakeWParam(ui::ScrollThumbTrack, uint32_t(pos)), intptr_t(c)); });
        if (edited) {
            Later([=] {
                if (!ui::IsWindow(c)) return;
                ui::SendMessage(dialog, kind, ui::MakeWParam(ui::ScrollThumbPosition, uint32_t(pos)), intptr_t(c));
                ui::SendMessage(dialog, kind, ui::MakeWParam(ui::ScrollEnd, 0), intptr_t(c));
            });
        }
        return;
    }
    if (moved)
        Later([=] { ui::SendMessage(dialog, kind, ui::MakeWParam(ui::ScrollThumbTrack, uint32_t(pos)), intptr_t(c)); });
    if (ImGui::IsItemDeactivatedAfterEdit()) {
        Later([=] {
            if (!ui::IsWindow(c)) return;
            ui::SendMessage(dialog, kind, ui::MakeWParam(ui::ScrollThumbPosition, uint32_t(pos)), intptr_t(c));
            ui::SendMessage(dialog, kind, ui::MakeWParam(ui::ScrollEnd, 0), intptr_t(c));
        });
    }
}

bool Drawable(const dd::Picture& p) {
    return p.width > 0 && p.height > 0 && p.width <= dd::kMaxPictureSide && p.height <= dd::kMaxPictureSide &&
           p.pixels.size() >= size_t(p.width) * size_t(p.height);
}

// The control's texture, uploaded when its picture is new to us; 0 when there is none.
GLuint PictureTextureOf(ui::Window c) {
    std::shared_ptr<const dd::Picture> picture = ui::GetControlPicture(c);
    if (!picture || !Drawable(*picture)) return 0;
    PictureTexture& t = s_pictures[c];
    if (t.picture == picture && t.texture) return t.texture;
    // 0x00BBGGRR pixels as opaque RGBA bytes.
    const size_t count = size_t(picture->width) * size_t(picture->height);
    std::vector<uint8_t> rgba(count * 4);
    for (size_t i = 0; i < count; ++i) {
        uint32_t v = picture->pixels[i];
        rgba[4 * i] = uint8_t(v);
        rgba[4 * i + 1] = uint8_t(v >> 8);
        rgba[4 * i + 2] = uint8_t(v >> 16);
        rgba[4 * i + 3] = 255;
    }
    if (!t.texture) glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture->width, picture->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    t.picture = std::move(picture);
    return t.texture;
}

// Scaled to fit the control with its aspect kept. An image takes no input: a click on it
// is a click on the dialog, which hears it as a mouse message (see DrawDialog).
void DrawPicture(ui::Window c, ImVec2 at, ImVec2 size) {
    GLuint texture = PictureTextureOf(c);
    if (!texture) return;
    std::shared_ptr<const dd::Picture> picture = ui::GetControlPicture(c);
    Letterbox box = FitPicture(picture->width, picture->height, int(size.x), int(size.y));
    ImGui::SetCursorScreenPos(ImVec2(at.x + float(box.x), at.y + float(box.y)));
    ImGui::Image(reinterpret_cast<ImTextureID>(intptr_t(texture)),
                 ImVec2(float(picture->width * box.scale), float(picture->height * box.scale)));
}

// The group box whose label a check box carries (see ui::GroupBoxHeader), or 0.
ui::Window HeadedGroup(ui::Window dialog, ui::Window check) {
    for (ui::Window g : ui::DialogControls(dialog))
        if (ui::GetControlKind(g) == ui::ControlKind::GroupBox && ui::GroupBoxHeader(g) == check) return g;
    return 0;
}

std::string GroupLabel(ui::Window group) {
    std::string t = StripMnemonic(ui::GetWindowText(group));
    size_t b = t.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : t.substr(b);
}

// A group box's top edge runs through the middle of its label.
float GroupLine(ui::Window group, float dy) {
    return float(ui::GetWindowRect(group).top) + dy + ImGui::GetFontSize() / 2;
}

void DrawControl(ui::Window dialog, ui::Window c, float dx, float dy) {
    if (!ui::IsWindowVisible(c)) return;
    ui::Rect r = ui::GetWindowRect(c);
    ImVec2 at(r.left + dx, r.top + dy);
    ImGui::SetCursorScreenPos(at);
    const std::string text = ui::GetWindowText(c);
    const std::string label = Label(text, c);
    const std::string hidden = "##" + std::to_string(c);
    ImVec2 size(float(r.Width()), float(r.Height()));
    bool disabled = !ui::IsWindowEnabled(c);
    if (disabled) ImGui::BeginDisabled();
    uint32_t style = 0;
    if (const ui::DialogDef* def = ui::FindDialogTemplate(ui::DialogName(dialog))) {
        for (const ui::ControlDef& cd : def->controls)
            if (cd.id == ui::GetControlId(c)) style = cd.style;
    }
    switch (ui::GetControlKind(c)) {
    case ui::ControlKind::Static:
        if (style & ui::StyleCentred) {
            const std::string shown = StripMnemonic(text);
            float w = ImGui::CalcTextSize(shown.c_str()).x;
            ImGui::SetCursorScreenPos(ImVec2(at.x + std::max(0.0f, (size.x - w) / 2), at.y));
            ImGui::TextUnformatted(shown.c_str());
            break;
        }
        ImGui::PushTextWrapPos(at.x + size.x);
        ImGui::TextUnformatted(StripMnemonic(text).c_str());
        ImGui::PopTextWrapPos();
        break;
    case ui::ControlKind::Edit:
        DrawEdit(c, hidden, r, style);
        break;
    case ui::ControlKind::PushButton:
    case ui::ControlKind::DefPushButton:
        if (ImGui::Button(label.c_str(), size)) Later([c] { ui::ClickControl(c); });
        break;
    case ui::ControlKind::CheckBox:
    case ui::ControlKind::AutoCheckBox: {
        bool checked = ui::IsDlgButtonChecked(dialog, ui::GetControlId(c));
        std::string shown = label;
        if (ui::Window group = HeadedGroup(dialog, c)) {
            // Standing on its group's label: it shows that label, centred on the edge.
            shown = GroupLabel(group) + hidden;
            ImGui::SetCursorScreenPos(ImVec2(at.x, GroupLine(group, dy) - ImGui::GetFrameHeight() / 2));
        }
        if (ImGui::Checkbox(shown.c_str(), &checked)) Later([c] { ui::ClickControl(c); });
        break;
    }
    case ui::ControlKind::RadioButton:
    case ui::ControlKind::AutoRadioButton:
        if (ImGui::RadioButton(label.c_str(), ui::IsDlgButtonChecked(dialog, ui::GetControlId(c))))
            Later([c] { ui::ClickControl(c); });
        break;
    case ui::ControlKind::GroupBox: {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        float half = ImGui::GetFontSize() / 2;
        dl->AddRect(ImVec2(at.x, at.y + half), ImVec2(at.x + size.x, at.y + size.y), ImGui::GetColorU32(ImGuiCol_Border));
        std::string t = StripMnemonic(text);
        ui::Window header = ui::GroupBoxHeader(c);
        if (header && ui::IsWindowVisible(header)) {
            // The check box on the edge shows the label; the edge gives way to both.
            float line = GroupLine(c, dy), frame = ImGui::GetFrameHeight();
            float x = float(ui::GetWindowRect(header).left) + dx;
            float w = frame + ImGui::GetStyle().ItemInnerSpacing.x + ImGui::CalcTextSize(GroupLabel(c).c_str()).x;
            dl->AddRectFilled(ImVec2(x - 2, line - frame / 2), ImVec2(x + w + 2, line + frame / 2),
                              ImGui::GetColorU32(ImGuiCol_WindowBg));
        } else if (!t.empty()) {
            ImVec2 tsize = ImGui::CalcTextSize(t.c_str());
            ImVec2 tl(at.x + 6, at.y);
            dl->AddRectFilled(tl, ImVec2(tl.x + tsize.x + 4, tl.y + tsize.y), ImGui::GetColorU32(ImGuiCol_WindowBg));
            dl->AddText(ImVec2(tl.x + 2, tl.y), ImGui::GetColorU32(ImGuiCol_Text), t.c_str());
        }
        break;
    }
    case ui::ControlKind::ListBox:
        DrawList(dialog, c, hidden, r);
        break;
    case ui::ControlKind::ComboBox:
        DrawCombo(c, hidden, r);
        break;
    case ui::ControlKind::HScrollBar:
    case ui::ControlKind::VScrollBar:
        DrawScrollBar(dialog, c, hidden, r, ui::GetControlKind(c) == ui::ControlKind::VScrollBar);
        break;
    case ui::ControlKind::Swatch: {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->AddRectFilled(at, ImVec2(at.x + size.x, at.y + size.y), Bgr(ui::GetSwatchColor(c)));
        dl->AddRect(at, ImVec2(at.x + size.x, at.y + size.y), ImGui::GetColorU32(ImGuiCol_Border));
        if (ImGui::InvisibleButton(hidden.c_str(), size)) Later([c] { ui::ClickControl(c); });
        break;
    }
    case ui::ControlKind::Picture:
        DrawPicture(c, at, size);
        break;
    case ui::ControlKind::Progress: {
        int lo = 0, hi = 0;
        ui::GetScrollRange(c, &lo, &hi);
        const float done = hi > lo ? float(ui::GetScrollPos(c) - lo) / float(hi - lo) : 0.0f;
        ImGui::ProgressBar(done, size, "");
        break;
    }
    }
    if (disabled) ImGui::EndDisabled();
}

// One dialog as an ImGui window over its rectangle; a caption adds a title bar above.
// A tool bar is drawn flat in the menu bar's colour, without a frame, and never comes
// in front of a dialog.
void DrawDialog(ui::Window dialog, bool interactive) {
    ui::Rect r = ui::GetWindowRect(dialog);
    std::string caption = ui::GetWindowText(dialog);
    const bool bar = ui::IsToolBar(dialog);
    bool titled = !caption.empty() && !bar;
    float title_h = titled ? ImGui::GetFontSize() + ImGui::GetStyle().FramePadding.y * 2 : 0;
    float top = std::max(0.0f, float(r.top) - title_h);
    // The frame lies around the dialog's rectangle, so a control that fills the dialog
    // (the picture preview) neither hides it nor loses its edge pixels to it.
    const float frame = bar ? 0.0f : ImGui::GetStyle().WindowBorderSize;
    ImGui::SetNextWindowPos(ImVec2(float(r.left) - frame, top - frame), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(float(r.Width()) + 2 * frame, float(r.Height()) + title_h + 2 * frame),
                             ImGuiCond_Always);
    if (ui::IsDialog(dialog) && ui::ActiveModalDialog() == dialog && s_last_modal != dialog) {
        ImGui::SetNextWindowFocus();
        s_last_modal = dialog;
    }
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                             ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar |
                             ImGuiWindowFlags_NoScrollWithMouse;
    if (!titled) flags |= ImGuiWindowFlags_NoTitleBar;
    if (bar) flags |= ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, frame);
    ImGui::PushStyleColor(ImGuiCol_WindowBg,
                          ImGui::GetStyleColorVec4(bar ? ImGuiCol_MenuBarBg : ImGuiCol_WindowBg));
    bool open = true;
    std::string name = (titled ? caption : std::string()) + "###dialog" + std::to_string(dialog);
    bool visible = ImGui::Begin(name.c_str(), titled && interactive ? &open : nullptr, flags);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);
    if (visible && bar) {
        // A line along each long edge sets the bar off from the picture.
        ImDrawList* dl = ImGui::GetWindowDrawList();
        ImU32 edge = ImGui::GetColorU32(ImGuiCol_Border);
        dl->AddLine(ImVec2(float(r.left), float(r.top)), ImVec2(float(r.right), float(r.top)), edge);
        dl->AddLine(ImVec2(float(r.left), float(r.bottom) - 1), ImVec2(float(r.right), float(r.bottom) - 1), edge);
    }
    // A press on a dialog that is not modal makes it the active window first, as a click
    // on any window does; what its control then sends comes from an active dialog.
    if (visible && interactive && ui::ActiveModalDialog() != dialog && ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
        ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem))
        Later([dialog] {
            if (ui::IsWindow(dialog) && ui::GetActiveWindow() != dialog) ui::SetActiveWindow(dialog);
        });
    if (visible) {
        if (!interactive) ImGui::BeginDisabled();
        float client_top = top + title_h;
        DrawControls(dialog, 0, client_top - float(r.top));
        if (!interactive) ImGui::EndDisabled();
        // A press on the dialog itself rather than on one of its controls goes to the
        // dialog procedure, in client coordinates.
        ImVec2 mouse = ImGui::GetIO().MousePos;
        if (interactive && ui::IsWindow(dialog) && ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
            ImGui::IsWindowHovered() && !ImGui::IsAnyItemHovered() && mouse.y >= client_top)
            ui::PostMessage(dialog, ui::MsgLButtonDown, ui::MouseLeft,
                            ui::MakePoint(int(mouse.x) - r.left, int(mouse.y - client_top)));
    }
    ImGui::End();
    if (!open)
        Later([dialog] {
            if (ui::IsWindow(dialog)) ui::SendMessage(dialog, ui::MsgClose);
        });
}

void DropStaleBuffers() {
    for (auto it = s_edit_buffers.begin(); it != s_edit_buffers.end();)
        it = ui::IsWindow(it->first) ? std::next(it) : s_edit_buffers.erase(it);
    for (auto it = s_pictures.begin(); it != s_pictures.end();) {
        if (ui::IsWindow(it->first) && ui::GetControlPicture(it->first)) {
            ++it;
            continue;
        }
        glDeleteTextures(1, &it->second.texture);
        it = s_pictures.erase(it);
    }
}

}  // namespace

std::string StripMnemonic(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') out += '&';
            else continue;
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

void FreePictureTextures() {
    for (auto& [control, t] : s_pictures) glDeleteTextures(1, &t.texture);
    s_pictures.clear();
}

void DrawControls(ui::Window dialog, float dx, float dy) {
    // Group boxes first: they are the background of the controls inside and on them.
    const std::vector<ui::Window> controls = ui::DialogControls(dialog);
    for (ui::Window c : controls)
        if (ui::GetControlKind(c) == ui::ControlKind::GroupBox) DrawControl(dialog, c, dx, dy);
    for (ui::Window c : controls)
        if (ui::GetControlKind(c) != ui::ControlKind::GroupBox) DrawControl(dialog, c, dx, dy);
}

int TextHeight(const std::string& text, int width) {
    if (!EnsureOpen()) return -1;
    ImGuiIO& io = ImGui::GetIO();
    if (!io.Fonts->IsBuilt()) io.Fonts->Build();
    ImFont* font = io.FontDefault ? io.FontDefault : (io.Fonts->Fonts.empty() ? nullptr : io.Fonts->Fonts[0]);
    if (!font) return -1;
    const std::string shown = WithoutReturns(text);
    float wrap = std::max(1.0f, float(width) - 2 * kTextMargin);
    ImVec2 size = font->CalcTextSizeA(font->FontSize, FLT_MAX, wrap, shown.c_str(), shown.c_str() + shown.size());
    return int(std::ceil(size.y)) + 2 * int(kTextMargin);
}

bool MenuOpen() { return s_menu_open; }
void CloseMenus() { s_close_menus = true; }

void RunUserActions() {
    // Taken out first: an action may show frames that gather actions of their own.
    std::vector<std::function<void()>> actions;
    actions.swap(s_actions);
    for (const std::function<void()>& action : actions) action();
}

void DrawInterface() {
    DropStaleBuffers();
    DrawMenuBar();
    ui::Window modal = ui::ActiveModalDialog();
    ui::Window chooser_part = ColorTemplateDialog();
    // Every other dialog first, in the order they opened (an owner stays in sight under
    // the dialog it opened), then the innermost modal one on top: only it takes input.
    for (ui::Window w : ui::TopLevelWindows()) {
        if (!ui::IsDialog(w) || !ui::IsWindowVisible(w) || w == chooser_part || w == modal) continue;
        bool input = !modal && !ChooserOpen() && ui::IsWindowEnabled(w);
        DrawDialog(w, input);
    }
    // Panels inside the main window (child dialogs).
    if (ui::Window main = MainWindowOf()) {
        for (ui::Window w : ui::ChildWindows(main))
            if (ui::IsDialog(w) && ui::IsWindowVisible(w)) DrawDialog(w, !modal && !ChooserOpen());
    }
    if (modal && ui::IsWindow(modal)) DrawDialog(modal, !ChooserOpen());
}

}  // namespace desktop::detail
