// Dear ImGui drawing of the menu bar, the dialogs and the modal windows.
// Controls never act here: they change their own state as the control would
// and post the notification, which the loop dispatches after the frame.
#include "platform/UiView.h"

#include <GL/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl2.h>
#include <imgui_impl_sdl.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/KeyboardFocus.h"
#include "platform/WindowInternal.h"

namespace platform {

namespace {
bool gTopModal = false;
bool gCancelTop = false;
// Escape and Enter pressed since the last frame (see PlatformState).
bool gEscape = false, gEnter = false;
// The edit field (Dear ImGui's id) that has the panels' keyboard in this
// frame, and the one that is to select its text as it becomes active.
ImGuiID gFocusEdit = 0, gSelectAllEdit = 0;

void label(const char* text, char* out, int size) {
    stripMnemonic(text, out, size);
}

bool isShown(WindowHandle w) {
    if (!w) return false;
    Rect r;
    getWindowRect(w, &r);
    for (WindowHandle p = w; p; p = p->parent)
        if (!p->visible) return false;
    return true;
}

void drawMenuItems(const std::vector<MenuItem>& items, WindowRec* target) {
    char text[128];
    for (const MenuItem& it : items) {
        if (!it.text) {
            ImGui::Separator();
            continue;
        }
        label(it.text, text, sizeof text);
        ImGui::PushID(&it);
        if (!it.submenu.empty()) {
            if (ImGui::BeginMenu(text)) {
                drawMenuItems(it.submenu, target);
                ImGui::EndMenu();
            }
        } else if (ImGui::MenuItem(text)) {
            postMessage(target, WM_COMMAND, makeWParam(static_cast<unsigned>(it.id), 0), 0);
        }
        ImGui::PopID();
    }
}

void drawMenuBar(bool enabled) {
    PlatformState& s = state();
    s.menuOpen = false;
    if (!s.main || !s.main->menu) return;
    if (!enabled) ImGui::BeginDisabled();
    if (ImGui::BeginMainMenuBar()) {
        char text[128];
        const int toOpen = enabled ? s.menuToOpen : -1;
        s.menuToOpen = -1;
        int index = 0;
        for (const MenuItem& popup : s.main->menu->popups) {
            label(popup.text, text, sizeof text);
            ImGui::PushID(&popup);
            // Opened from the keyboard (Alt and its letter): the same id as
            // the menu's own, in the same place of the id stack.
            if (index++ == toOpen) {
                ImGui::OpenPopup(text);
                ImGui::SetNextWindowFocus();
            }
            if (ImGui::BeginMenu(text)) {
                s.menuOpen = true;
                drawMenuItems(popup.submenu, s.main);
                ImGui::EndMenu();
            }
            ImGui::PopID();
        }
        ImGui::EndMainMenuBar();
    }
    // Escape closes an open menu, submenus and all, as on the desktop.
    if (s.menuOpen && gEscape) {
        ImGui::ClosePopupToLevel(0, true);
        ImGui::FocusWindow(nullptr);
    }
    if (!enabled) ImGui::EndDisabled();
}

void post(Dialog* d, unsigned message, WPARAM w, LPARAM l) {
    postMessage(d->window, message, w, l);
}

// A horizontal scroll bar: arrows at both ends send line requests, the track
// beside the thumb page requests, and dragging the thumb thumb requests. The
// bar shows the dialog's position except while its thumb is dragged.
void drawScrollBar(Dialog* d, Control& c, ImVec2 size) {
    const int id = c.tmpl.id;
    const float arrow = std::min(size.y, size.x / 3.0f);
    if (ImGui::ArrowButton("##left", ImGuiDir_Left)) scrollControl(d, id, SB_LINELEFT);
    ImGui::SameLine(0, 0);
    ImVec2 trackPos = ImGui::GetCursorScreenPos();
    float trackWidth = std::max(1.0f, size.x - 2.0f * arrow);
    ImGui::InvisibleButton("##track", ImVec2(trackWidth, size.y));
    bool active = ImGui::IsItemActive();
    int lo = std::min(c.scrollMin, c.scrollMax), hi = std::max(c.scrollMin, c.scrollMax);
    int range = std::max(1, hi - lo);
    float thumbWidth = std::max(size.y, trackWidth / 8.0f);
    float travel = std::max(1.0f, trackWidth - thumbWidth);
    int shown = c.tracking ? c.trackPos : c.scrollPos;
    float thumbX = trackPos.x + travel * static_cast<float>(shown - lo) / static_cast<float>(range);
    ImGuiIO& io = ImGui::GetIO();
    if (ImGui::IsItemActivated()) {
        float x = io.MousePos.x;
        if (x < thumbX) {
            scrollControl(d, id, SB_PAGELEFT);
        } else if (x > thumbX + thumbWidth) {
            scrollControl(d, id, SB_PAGERIGHT);
        } else {
            c.tracking = true;
            c.trackPos = c.scrollPos;
        }
    }
    if (c.tracking && active && io.MouseDelta.x != 0.0f) {
        float rel = (io.MousePos.x - trackPos.x - thumbWidth / 2.0f) / travel;
        int pos = lo + static_cast<int>(std::clamp(rel, 0.0f, 1.0f) * static_cast<float>(range) + 0.5f);
        if (pos != c.trackPos) {
            c.trackPos = pos;
            scrollControl(d, id, SB_THUMBTRACK, pos);
        }
    }
    if (c.tracking && !active) {
        c.tracking = false;
        scrollControl(d, id, SB_THUMBPOSITION, c.trackPos);
    }
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(trackPos, ImVec2(trackPos.x + trackWidth, trackPos.y + size.y),
                        ImGui::GetColorU32(ImGuiCol_ScrollbarBg));
    draw->AddRectFilled(ImVec2(thumbX, trackPos.y + 1), ImVec2(thumbX + thumbWidth, trackPos.y + size.y - 1),
                        ImGui::GetColorU32(active ? ImGuiCol_ScrollbarGrabActive : ImGuiCol_ScrollbarGrab),
                        2.0f);
    ImGui::SameLine(0, 0);
    if (ImGui::ArrowButton("##right", ImGuiDir_Right)) scrollControl(d, id, SB_LINERIGHT);
}

// Cuts text in place to "..." and its longest end that fits the width;
// true when it was cut.
bool fitTail(char* text, float width) {
    if (ImGui::CalcTextSize(text).x <= width) return false;
    // Blanks that pad a number go first.
    size_t blanks = 0;
    while (text[blanks] == ' ')
        ++blanks;
    if (blanks > 0) {
        std::memmove(text, text + blanks, std::strlen(text + blanks) + 1);
        if (ImGui::CalcTextSize(text).x <= width) return false;
    }
    const size_t length = std::strlen(text);
    const char* dots = "...";
    const float dotsWidth = ImGui::CalcTextSize(dots).x;
    // At least as many characters go as the dots take: the text never grows.
    size_t from = std::min<size_t>(3, length);
    while (from < length && ImGui::CalcTextSize(text + from).x + dotsWidth > width)
        ++from;
    std::string kept = std::string(dots) + (text + from);
    std::memcpy(text, kept.c_str(), kept.size() + 1);
    return true;
}

// An edit field keeps its Tab for the panels' own focus order.
int keepTab(ImGuiInputTextCallbackData*) {
    return 0;
}

void drawControl(Dialog* d, Control& c, ImVec2 origin, bool keyboard) {
    if (!c.visible) return;
    const ControlTemplate& t = c.tmpl;
    ImGui::SetCursorPos(ImVec2(origin.x + t.x, origin.y + t.y));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 end(at.x + static_cast<float>(t.width), at.y + static_cast<float>(t.height));
    // The keyboard's place: the panels' own, in a modeless dialog (a modal
    // one has Dear ImGui's navigation).
    bool hasFocus = false;
    if (keyboard && c.enabled) {
        if (ImGui::IsMouseClicked(0) &&
            ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows |
                                   ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
            ImGui::IsMouseHoveringRect(at, end))
            controlClicked(d, t.id);
        hasFocus = panelsHaveKeyboard() && focusedDialog() == d && focusedControlId() == t.id && t.id >= 0;
    }
    ImGui::PushID(&c);
    if (!c.enabled) ImGui::BeginDisabled();
    char text[512];
    label(c.text.c_str(), text, sizeof text);
    ImVec2 size(static_cast<float>(t.width), static_cast<float>(t.height));
    unsigned id = static_cast<unsigned>(t.id);
    switch (t.type) {
    case ControlType::Static:
        ImGui::PushTextWrapPos(origin.x + t.x + t.width);
        ImGui::TextUnformatted(text);
        ImGui::PopTextWrapPos();
        break;
    case ControlType::GroupBox: {
        ImVec2 p = ImGui::GetCursorScreenPos();
        ImGui::GetWindowDrawList()->AddRect(ImVec2(p.x, p.y + 6), ImVec2(p.x + t.width, p.y + t.height),
                                            ImGui::GetColorU32(ImGuiCol_Border));
        ImGui::TextUnformatted(text);
        break;
    }
    case ControlType::Button:
    case ControlType::DefButton: {
        // The default button wears a frame, as on the desktop.
        bool isDefault = c.isDefaultButton();
        if (isDefault) ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f);
        if (ImGui::Button(text, size)) post(d, WM_COMMAND, makeWParam(id, BN_CLICKED), 0);
        if (isDefault) ImGui::PopStyleVar();
        break;
    }
    case ControlType::CheckBox: {
        bool v = c.check != 0;
        // A frame around the box, so an empty one reads as a box.
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
        const bool pressed = ImGui::Checkbox(text, &v);
        ImGui::PopStyleVar();
        if (pressed) {
            c.check = v ? 1 : 0;
            post(d, WM_COMMAND, makeWParam(id, BN_CLICKED), 0);
        }
        break;
    }
    case ControlType::Radio:
        if (ImGui::RadioButton(text, c.check != 0)) {
            // Check through the model so the rest of the group clears.
            pressControl(d, t.id);
        }
        break;
    case ControlType::Edit: {
        char buf[256];
        std::snprintf(buf, sizeof buf, "%s", c.text.c_str());
        // A read-out too long for its field shows its end (a path's file
        // name) after "...", and the whole text when the pointer rests on it.
        bool shortened = false;
        if (c.is(ES_READONLY)) shortened = fitTail(buf, size.x - 2.0f * ImGui::GetStyle().FramePadding.x);
        ImGui::SetNextItemWidth(size.x);
        ImGuiInputTextFlags flags = c.is(ES_READONLY) ? ImGuiInputTextFlags_ReadOnly : 0;
        ImGuiInputTextCallback callback = nullptr;
        if (keyboard) {
            flags |= ImGuiInputTextFlags_CallbackCompletion;
            callback = keepTab;
        }
        // The keyboard came here (Tab, a click): the field takes the typing
        // (from the next frame on); reached by Tab, with its text selected to
        // be typed over.
        const ImGuiID editId = ImGui::GetID("##edit");
        if (hasFocus) {
            gFocusEdit = editId;
            // Also again after Enter, a menu or a click beside it left the
            // field: it has the keyboard, so it takes the typing.
            const bool arrived = takeFocusActivate();
            const PlatformState& ps = state();
            if (ImGui::GetActiveID() != editId &&
                (arrived ||
                 (ps.modalStack.empty() && !ps.menuOpen && ps.menuToOpen < 0 && !ImGui::IsAnyMouseDown()))) {
                ImGui::SetKeyboardFocusHere();
                if (arrived) {
                    // Dear ImGui makes the field active a frame or two later:
                    // the keys typed meanwhile wait for it.
                    state().keyboardWaits = 3;
                    gSelectAllEdit = takeFocusSelectAll() ? editId : 0;
                }
            }
            if (gSelectAllEdit == editId) flags |= ImGuiInputTextFlags_AutoSelectAll;
        }
        const bool changed = ImGui::InputText("##edit", buf, sizeof buf, flags, callback);
        if (hasFocus && ImGui::GetActiveID() == editId) state().keyboardWaits = 0;
        if (gSelectAllEdit == editId && (!hasFocus || ImGui::IsItemActivated())) gSelectAllEdit = 0;
        if (changed && !c.is(ES_READONLY)) {
            c.text = buf;
            post(d, WM_COMMAND, makeWParam(id, EN_CHANGE), 0);
        }
        if (shortened && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", c.text.c_str());
        break;
    }
    case ControlType::ListBox:
        // A frame of its own that scrolls sideways too, so long lines can be read.
        if (ImGui::BeginChildFrame(ImGui::GetID("##list"), size, ImGuiWindowFlags_HorizontalScrollbar)) {
            float row = ImGui::GetTextLineHeightWithSpacing();
            // The program moved the top entry: scroll there; otherwise the
            // top entry is whatever the person scrolled to.
            if (c.topIndexMoved) {
                ImGui::SetScrollY(static_cast<float>(c.topIndex) * row);
                c.topIndexMoved = false;
            } else if (row > 0.0f) {
                c.topIndex = static_cast<int>(ImGui::GetScrollY() / row + 0.5f);
            }
            bool multi = c.isMultiSelect();
            for (size_t i = 0; i < c.items.size(); ++i) {
                ImGui::PushID(static_cast<int>(i));
                bool selected =
                    multi ? (i < c.selected.size() && c.selected[i]) : static_cast<int>(i) == c.selection;
                if (ImGui::Selectable(c.items[i].c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick)) {
                    int index = static_cast<int>(i);
                    bool dbl = ImGui::IsMouseDoubleClicked(0);
                    if (multi && ImGui::GetIO().KeyCtrl) {
                        toggleListItem(d, t.id, index);
                    } else if (multi && ImGui::GetIO().KeyShift && c.selection >= 0) {
                        // A range from the caret to here.
                        int a = std::min(c.selection, index), b = std::max(c.selection, index);
                        for (int k = 0; k < static_cast<int>(c.selected.size()); ++k)
                            c.selected[static_cast<size_t>(k)] = k >= a && k <= b ? 1 : 0;
                        post(d, WM_COMMAND, makeWParam(id, LBN_SELCHANGE), 0);
                    } else if (dbl) {
                        post(d, WM_COMMAND, makeWParam(id, LBN_DBLCLK), 0);
                    } else {
                        selectListItem(d, t.id, index);
                    }
                }
                ImGui::PopID();
            }
            c.viewScrollMaxX = static_cast<int>(ImGui::GetScrollMaxX());
            if (row > 0.0f) c.viewRows = std::max(1, static_cast<int>(ImGui::GetWindowHeight() / row));
        }
        ImGui::EndChildFrame();
        break;
    case ControlType::ComboBox: {
        const char* preview = c.selection >= 0 && c.selection < static_cast<int>(c.items.size())
                                  ? c.items[static_cast<size_t>(c.selection)].c_str()
                                  : "";
        float arrow = ImGui::GetFrameHeight();
        if (c.is(CBS_DROPDOWN)) {
            // An edit field with the list's button beside it.
            char buf[256];
            std::snprintf(buf, sizeof buf, "%s", c.text.c_str());
            ImGui::SetNextItemWidth(size.x - arrow);
            if (hasFocus) gFocusEdit = ImGui::GetID("##comboedit");
            if (ImGui::InputText("##comboedit", buf, sizeof buf)) {
                c.text = buf;
                post(d, WM_COMMAND, makeWParam(id, CBN_EDITCHANGE), 0);
            }
            ImGui::SameLine(0, 0);
            ImGui::SetNextItemWidth(arrow);
        } else {
            ImGui::SetNextItemWidth(size.x);
        }
        if (ImGui::BeginCombo("##combo", preview, c.is(CBS_DROPDOWN) ? ImGuiComboFlags_NoPreview : 0)) {
            for (size_t i = 0; i < c.items.size(); ++i) {
                ImGui::PushID(static_cast<int>(i));
                if (ImGui::Selectable(c.items[i].c_str(), static_cast<int>(i) == c.selection))
                    selectListItem(d, t.id, static_cast<int>(i));
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        break;
    }
    case ControlType::Slider: {
        int pos = c.scrollPos;
        ImGui::SetNextItemWidth(size.x);
        if (ImGui::SliderInt("##slider", &pos, std::min(c.scrollMin, c.scrollMax),
                             std::max(c.scrollMin, c.scrollMax), "%d")) {
            c.scrollPos = pos;
            post(d, WM_HSCROLL, makeWParam(SB_THUMBTRACK, static_cast<unsigned>(pos)), t.id);
        }
        if (ImGui::IsItemDeactivatedAfterEdit())
            post(d, WM_HSCROLL, makeWParam(SB_THUMBPOSITION, static_cast<unsigned>(c.scrollPos)), t.id);
        break;
    }
    case ControlType::ScrollBar:
        drawScrollBar(d, c, size);
        break;
    case ControlType::Progress: {
        const int range = c.scrollMax - c.scrollMin;
        const float fraction =
            range != 0 ? static_cast<float>(c.scrollPos - c.scrollMin) / static_cast<float>(range) : 0.0f;
        ImGui::ProgressBar(fraction, size, "");
        break;
    }
    }
    if (!c.enabled) ImGui::EndDisabled();
    ImGui::PopID();
    // The control with the keyboard wears a frame.
    if (hasFocus)
        ImGui::GetWindowDrawList()->AddRect(ImVec2(at.x - 2, at.y - 2), ImVec2(end.x + 2, end.y + 2),
                                            ImGui::GetColorU32(ImGuiCol_NavHighlight), 2.0f, 0, 2.0f);
}

void drawDialogBody(Dialog* d) {
    ImVec2 origin = ImGui::GetCursorPos();
    // Dear ImGui's own Tab would go through the edit fields alone; the panels
    // keep their own order of every control.
    const bool keyboard = !d->modal;
    if (keyboard) ImGui::PushItemFlag(ImGuiItemFlags_NoTabStop, true);
    for (Control& c : d->controls)
        drawControl(d, c, origin, keyboard);
    if (keyboard) ImGui::PopItemFlag();
}

// The keys pressed while the panels had the keyboard, before the frame draws
// them: Tab moves on, Space presses, the arrows choose. (Pumping hands a frame
// no key that went down after another one came up, so the characters typed
// before a Tab reached their field in an earlier frame.)
void takePanelKeys() {
    PlatformState& s = state();
    std::vector<PlatformState::PanelKey> keys;
    keys.swap(s.panelKeys);
    const Dialog* before = focusedDialog();
    const int beforeId = focusedControlId();
    for (const PlatformState::PanelKey& k : keys)
        panelKey(k.vk, k.shift, k.ctrl);
    // The field the keyboard left takes no more of this frame's typing.
    const ImGuiID active = ImGui::GetActiveID();
    if ((focusedDialog() != before || focusedControlId() != beforeId) && active != 0 &&
        ImGui::GetInputTextState(active))
        ImGui::ClearActiveID();
}

// A field that does not have the keyboard (any more) stops taking typing.
void dropStrayTyping() {
    const ImGuiID active = ImGui::GetActiveID();
    if (active != 0 && active != gFocusEdit && ImGui::GetInputTextState(active)) ImGui::ClearActiveID();
}

const ImGuiWindowFlags kFixed = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                ImGuiWindowFlags_NoScrollbar;

// A floating window's frame: its title bar with the caption and, with
// WS_SYSMENU, a close box that sends WM_CLOSE; the dialogs that live in it are
// drawn inside, below the title bar.
void drawFloatingWindow(WindowRec* w) {
    PlatformState& s = state();
    Rect r;
    getWindowRect(w, &r);
    bool captioned = (w->style & WS_CAPTION) == WS_CAPTION;
    // A captioned window moves where its caption is dragged; the UI is told
    // the place only when the program put it somewhere else.
    if (!captioned || !w->uiPlaced || w->uiLeft != w->rect.left || w->uiTop != w->rect.top) {
        ImGui::SetNextWindowPos(ImVec2(static_cast<float>(r.left), static_cast<float>(r.top + s.menuHeight)));
        w->uiPlaced = true;
        w->uiLeft = w->rect.left;
        w->uiTop = w->rect.top;
    }
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(r.width()), static_cast<float>(r.height())));
    char name[300];
    std::snprintf(name, sizeof name, "%s##floating%p", w->title.c_str(), static_cast<void*>(w));
    bool open = true;
    ImGuiWindowFlags flags = kFixed | (captioned ? 0 : ImGuiWindowFlags_NoTitleBar);
    if (captioned) flags &= ~ImGuiWindowFlags_NoMove;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    if (ImGui::Begin(name, captioned && (w->style & WS_SYSMENU) ? &open : nullptr, flags)) {
        ImVec2 client = ImGui::GetCursorPos();
        int ox = 0, oy = 0;
        for (Dialog* d : liveDialogs()) {
            if (d->modal || !d->window || !isShown(d->window) || floatingAncestor(d->window) != w) continue;
            Rect dr;
            getWindowRect(d->window, &dr);
            ox = dr.left - r.left;
            oy = dr.top - (r.top + (captioned ? captionHeight() : 0));
            ImGui::SetCursorPos(ImVec2(client.x + static_cast<float>(ox), client.y + static_cast<float>(oy)));
            ImGui::PushID(d);
            drawDialogBody(d);
            ImGui::PopID();
        }
        if (w->closeOnEscape && gEscape && s.modalStack.empty() && !panelsHaveKeyboard() &&
            ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows))
            open = false;
    }
    if (captioned) {
        // Dragged: the window takes the place, kept within the main window
        // (wholly when it fits, else its caption at the top left).
        const ImVec2 at = ImGui::GetWindowPos();
        int x = static_cast<int>(at.x) - (r.left - w->rect.left);
        int y = static_cast<int>(at.y) - s.menuHeight - (r.top - w->rect.top);
        if (x != w->rect.left || y != w->rect.top) {
            int cw = 0, ch = 0;
            mainClientSize(&cw, &ch);
            x = std::max(0, std::min(x, cw - w->rect.width()));
            y = std::max(0, std::min(y, ch - w->rect.height()));
            w->uiLeft = static_cast<int>(at.x) - (r.left - w->rect.left);
            w->uiTop = static_cast<int>(at.y) - s.menuHeight - (r.top - w->rect.top);
            moveWindow(w, x, y, w->rect.width(), w->rect.height());
        }
    }
    ImGui::End();
    ImGui::PopStyleVar(2);
    if (!open) pressCloseBox(w);
}

void drawModelessDialog(Dialog* d) {
    PlatformState& s = state();
    Rect r;
    getWindowRect(d->window, &r);
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(r.left), static_cast<float>(r.top + s.menuHeight)));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(r.width()), static_cast<float>(r.height())));
    char name[64];
    std::snprintf(name, sizeof name, "##dialog%p", static_cast<void*>(d));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    if (ImGui::Begin(name, nullptr,
                     kFixed | ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoBringToFrontOnFocus))
        drawDialogBody(d);
    ImGui::End();
    ImGui::PopStyleVar(2);
}

// Starts a centred modal window of the given content size; false when collapsed.
bool beginModalWindow(const char* caption, const void* key, ImVec2 contentSize) {
    ImGuiIO& io = ImGui::GetIO();
    ImGuiStyle& style = ImGui::GetStyle();
    ImVec2 size(contentSize.x + 2 * style.WindowPadding.x,
                contentSize.y + 2 * style.WindowPadding.y + ImGui::GetFrameHeight());
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(size);
    if (gTopModal) ImGui::SetNextWindowFocus();
    char name[300];
    std::snprintf(name, sizeof name, "%s##modal%p", caption, key);
    return ImGui::Begin(name, nullptr, kFixed);
}

bool takeCancel() {
    if (gTopModal && gCancelTop) {
        gCancelTop = false;
        return true;
    }
    return false;
}

// Escape or Enter for the topmost modal window.
bool keyPressed(ImGuiKey key) {
    if (!gTopModal) return false;
    if (key == ImGuiKey_Escape) return gEscape;
    if (key == ImGuiKey_Enter || key == ImGuiKey_KeyPadEnter) return gEnter;
    return false;
}

void scanDirectory(FileDialogState* fs) {
    fs->entries.clear();
    fs->needsScan = false;
    std::error_code ec;
    std::vector<std::string> dirs, files;
    std::vector<std::string> patterns;
    if (fs->filter >= 0 && fs->filter < static_cast<int>(fs->filters.size())) {
        std::string list = fs->filters[static_cast<size_t>(fs->filter)].second;
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find(';', start);
            if (end == std::string::npos) end = list.size();
            patterns.push_back(list.substr(start, end - start));
            start = end + 1;
        }
    }
    auto matches = [&](const std::string& name) {
        if (patterns.empty()) return true;
        for (const std::string& p : patterns) {
            if (p == "*.*" || p == "*") return true;
            if (p.size() > 1 && p[0] == '*') {
                std::string ext = p.substr(1);
                if (name.size() >= ext.size()) {
                    std::string tail = name.substr(name.size() - ext.size());
                    bool same =
                        std::equal(tail.begin(), tail.end(), ext.begin(), ext.end(), [](char a, char b) {
                            return std::tolower(static_cast<unsigned char>(a)) ==
                                   std::tolower(static_cast<unsigned char>(b));
                        });
                    if (same) return true;
                }
            }
        }
        return false;
    };
    for (auto it = std::filesystem::directory_iterator(fs->directory, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (it->is_directory(ec))
            dirs.push_back(name + "/");
        else if (matches(name))
            files.push_back(name);
    }
    std::sort(dirs.begin(), dirs.end());
    std::sort(files.begin(), files.end());
    fs->entries.push_back("../");
    fs->entries.insert(fs->entries.end(), dirs.begin(), dirs.end());
    fs->entries.insert(fs->entries.end(), files.begin(), files.end());
}
} // namespace

bool uiInit() {
    PlatformState& s = state();
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;       // no imgui.ini next to the user's files
    io.MouseDoubleClickTime = 0.5f; // the desktop's own double-click time
    // Windows move by their caption only, as on the desktop: a drag inside
    // a panel is the panel's.
    io.ConfigWindowsMoveFromTitleBarOnly = true;
    io.LogFilename = nullptr;
    ImGui::StyleColorsLight();
    io.Fonts->AddFontDefault();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 2.0f;
    style.FrameRounding = 2.0f;
    if (!ImGui_ImplSDL2_InitForOpenGL(s.sdlWindow, s.glContext)) return false;
    if (!ImGui_ImplOpenGL2_Init()) {
        ImGui_ImplSDL2_Shutdown();
        return false;
    }
    return true;
}

void uiShutdown() {
    PlatformState& s = state();
    if (!s.uiReady) return;
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    s.uiReady = false;
}

int uiMenuBarHeight() {
    // The bar is one line of the default font plus the frame padding above and
    // below. The font size is read from the atlas: before the first frame
    // ImGui reports no current font.
    ImGuiIO& io = ImGui::GetIO();
    if (!io.Fonts->IsBuilt()) io.Fonts->Build();
    float fontSize = io.Fonts->Fonts.empty() ? 13.0f : io.Fonts->Fonts[0]->FontSize;
    return static_cast<int>(fontSize + ImGui::GetStyle().FramePadding.y * 2.0f);
}

void uiProcessEvent(const SDL_Event& e) {
    if (!state().uiReady) return;
    ImGui_ImplSDL2_ProcessEvent(&e);
    if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
        // The backend reads the modifiers as they are when the event is
        // handled, which may be after Ctrl was already let go.
        ImGuiIO& io = ImGui::GetIO();
        io.KeyShift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
        io.KeyCtrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
        io.KeyAlt = (e.key.keysym.mod & KMOD_ALT) != 0;
    }
}

bool uiWantsMouse() {
    return state().uiReady && ImGui::GetIO().WantCaptureMouse;
}
bool uiAtRest() {
    if (!state().uiReady) return true;
    const ImGuiIO& io = ImGui::GetIO();
    for (bool down : io.MouseDown)
        if (down) return false;
    return !io.WantTextInput && !state().menuOpen && !ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopup);
}

bool uiWantsKeyboard() {
    return state().uiReady && ImGui::GetIO().WantTextInput;
}

void uiBuildFrame() {
    PlatformState& s = state();
    if (!s.uiReady) return;
    if (s.keyboardWaits > 0) --s.keyboardWaits;
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // The pointer position as the window's own events give it: the backend
    // asks the window system for a global position and the window's place,
    // which a display without a window manager reports wrongly, so hovering
    // (menus, double clicks) would follow the pointer only on clicks.
    // Full screen, the window may be smaller than the screen SDL reports.
    if (s.detachedMode == 1) {
        int w = 0, h = 0;
        mainClientSize(&w, &h);
        if (w > 0 && h > 0) ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
    }
    if (s.pointerX >= 0 && s.pointerY >= 0)
        ImGui::GetIO().MousePos = ImVec2(static_cast<float>(s.pointerX), static_cast<float>(s.pointerY));
    // Enter chooses in an open menu as Space does (Dear ImGui's navigation
    // activates with Space only).
    if (s.menuOpen && s.enterPressed) ImGui::GetIO().NavInputs[ImGuiNavInput_Activate] = 1.0f;
    // The UI's clock runs at most a thirtieth of a second a frame: on a busy
    // machine two clicks a frame apart still make a double click.
    ImGuiIO& frameIo = ImGui::GetIO();
    if (frameIo.DeltaTime > 1.0f / 30.0f) frameIo.DeltaTime = 1.0f / 30.0f;
    // The keyboard moves between the controls of a modal window (Tab, the
    // arrows, Space on a button) and through an open menu. The docked panels
    // leave it alone: there the keys belong to the performance.
    if (!s.modalStack.empty() || s.menuOpen || s.menuToOpen >= 0)
        frameIo.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    else
        frameIo.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
    ImGui::NewFrame();
    // The UI sets the pointer's shape each frame, which would show a pointer
    // that a window hides.
    updateCursor();
    gEscape = s.escapePressed;
    gEnter = s.enterPressed;
    s.escapePressed = s.enterPressed = false;
    bool modal = !s.modalStack.empty();
    // Keys for the panels wait while a modal window or a menu has the keyboard.
    if (modal || s.detached) {
        s.panelKeys.clear();
        s.escapeLeavesPanels = false;
    }
    // A detached view is shown alone: no menu bar, no panels.
    if (!s.detached) {
        // Under a modal window the panels take no input but keep their look:
        // the shade below dims them evenly. Fading them as disabled would
        // make their backgrounds see-through, one panel showing through
        // another.
        ImGuiStyle& style = ImGui::GetStyle();
        const float disabledAlpha = style.DisabledAlpha;
        if (modal) style.DisabledAlpha = 1.0f;
        if (!modal) takePanelKeys();
        gFocusEdit = 0;
        drawMenuBar(!modal);
        if (modal) ImGui::BeginDisabled();
        for (Dialog* d : liveDialogs())
            if (!d->modal && d->window && isShown(d->window) && !floatingAncestor(d->window))
                drawModelessDialog(d);
        // Floating windows over the docked ones.
        for (WindowRec* w : s.windows)
            if (w != s.main && w->parent && !(w->style & WS_CHILD) && !w->offscreen && isShown(w))
                drawFloatingWindow(w);
        if (!modal) dropStrayTyping();
        if (modal) ImGui::EndDisabled();
        style.DisabledAlpha = disabledAlpha;
    }
    if (modal) {
        // Everything under the modal windows is shaded and takes no input.
        ImGuiIO& io = ImGui::GetIO();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::SetNextWindowBgAlpha(0.25f);
        ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 255));
        ImGui::Begin("##modalShade", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing);
        ImGui::End();
        ImGui::PopStyleColor();
        for (size_t i = 0; i < s.modalStack.size(); ++i) {
            gTopModal = i + 1 == s.modalStack.size();
            if (!gTopModal) ImGui::BeginDisabled();
            (*s.modalStack[i])();
            if (!gTopModal) ImGui::EndDisabled();
        }
        gTopModal = false;
    }
    ImGui::Render();
}

void uiRenderDrawData() {
    if (!state().uiReady) return;
    // The backend sets most of its state but neither the texture matrix nor
    // the alpha test; whatever the program's drawing left there would shift
    // or cut the glyphs.
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_ALPHA_TEST);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    glPopAttrib();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void uiCancelTopModal() {
    gCancelTop = true;
}

bool uiDrawMessageBox(const ModalRequest& req, int* answer) {
    if ((req.type & 0xF) == MB_YESNOCANCEL) {
        // Save / Don't Save / Cancel: Enter saves, Esc cancels.
        const char* names[3] = {"Yes", "No", "Cancel"};
        for (size_t i = 0; i < 3 && i < req.buttons.size(); ++i)
            names[i] = req.buttons[i].c_str();
        const int answers[3] = {IDYES, IDNO, IDCANCEL};
        float width = std::clamp(ImGui::CalcTextSize(req.text.c_str()).x + 20.0f, 300.0f, 520.0f);
        float textHeight = ImGui::CalcTextSize(req.text.c_str(), nullptr, false, width).y;
        if (beginModalWindow(req.caption.c_str(), &req, ImVec2(width, textHeight + 50.0f))) {
            ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
            ImGui::TextUnformatted(req.text.c_str());
            ImGui::PopTextWrapPos();
            ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 12.0f);
            ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (width - 270.0f) * 0.5f);
            for (int i = 0; i < 3; ++i) {
                if (i) ImGui::SameLine(0, 10);
                if (ImGui::Button(names[i], ImVec2(83, 0))) *answer = answers[i];
            }
            if (*answer == 0 && keyPressed(ImGuiKey_Enter)) *answer = IDYES;
            if (*answer == 0 && keyPressed(ImGuiKey_Escape)) *answer = IDCANCEL;
        }
        ImGui::End();
        if (takeCancel() && *answer == 0) *answer = IDCANCEL;
        return *answer == 0;
    }
    bool okCancel = (req.type & 0xF) == MB_OKCANCEL;
    float width = std::clamp(ImGui::CalcTextSize(req.text.c_str()).x + 20.0f, 260.0f, 520.0f);
    float textHeight = ImGui::CalcTextSize(req.text.c_str(), nullptr, false, width).y;
    if (beginModalWindow(req.caption.c_str(), &req, ImVec2(width, textHeight + 50.0f))) {
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
        ImGui::TextUnformatted(req.text.c_str());
        ImGui::PopTextWrapPos();
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 12.0f);
        float buttons = okCancel ? 170.0f : 80.0f;
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (width - buttons) * 0.5f);
        if (ImGui::Button("OK", ImVec2(80, 0)) || keyPressed(ImGuiKey_Enter)) *answer = IDOK;
        if (okCancel) {
            ImGui::SameLine(0, 10);
            if (ImGui::Button("Cancel", ImVec2(80, 0)) || keyPressed(ImGuiKey_Escape)) *answer = IDCANCEL;
        } else if (keyPressed(ImGuiKey_Escape)) {
            *answer = IDOK;
        }
    }
    ImGui::End();
    if (takeCancel() && *answer == 0) *answer = okCancel ? IDCANCEL : IDOK;
    return *answer == 0;
}

void uiDrawProgressBox(const char* caption, const char* text, const void* key, int* answer) {
    const float width = 360.0f;
    const float textHeight = ImGui::CalcTextSize(text, nullptr, false, width).y;
    if (beginModalWindow(caption, key, ImVec2(width, textHeight + 50.0f))) {
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
        ImGui::TextUnformatted(text);
        ImGui::PopTextWrapPos();
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 12.0f);
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (width - 80.0f) * 0.5f);
        if (ImGui::Button("Cancel", ImVec2(80, 0)) || keyPressed(ImGuiKey_Escape)) *answer = IDCANCEL;
    }
    ImGui::End();
    if (takeCancel()) *answer = IDCANCEL;
}

void uiDrawModalDialog(Dialog* d) {
    if (beginModalWindow(d->caption.c_str(), d,
                         ImVec2(static_cast<float>(d->width), static_cast<float>(d->height))))
        drawDialogBody(d);
    ImGui::End();
    if (keyPressed(ImGuiKey_Escape) || takeCancel())
        postMessage(d->window, WM_COMMAND, makeWParam(IDCANCEL, BN_CLICKED), 0);
    else if (keyPressed(ImGuiKey_Enter))
        pressDefaultButton(d);
}

void uiStartFileDialog(FileDialogState* fs, const OpenFileName& ofn) {
    std::error_code ec;
    fs->filters = ofn.filters;
    fs->flags = ofn.flags;
    std::filesystem::path start;
    std::string given = ofn.file ? ofn.file : "";
    if (!given.empty() && std::filesystem::is_directory(given, ec)) {
        start = given;
    } else {
        if (!given.empty()) {
            std::filesystem::path p(given);
            std::snprintf(fs->name, sizeof fs->name, "%s", p.filename().string().c_str());
            if (p.has_parent_path() && std::filesystem::is_directory(p.parent_path(), ec))
                start = p.parent_path();
        }
        if (start.empty() && ofn.initialDir && std::filesystem::is_directory(ofn.initialDir, ec))
            start = ofn.initialDir;
    }
    if (start.empty()) start = std::filesystem::current_path(ec);
    fs->directory = std::filesystem::absolute(start, ec).lexically_normal().string();
}

namespace {
// The folder a name in the dialog stands for (relative to the dialog's
// folder, or absolute); empty when it names no folder.
std::string folderNamed(const FileDialogState* fs, const std::string& name) {
    if (name.empty()) return std::string();
    std::filesystem::path p(name);
    if (!p.is_absolute()) p = std::filesystem::path(fs->directory) / p;
    std::error_code ec;
    if (!std::filesystem::is_directory(p, ec)) return std::string();
    std::string folder = p.lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

void enterFolder(FileDialogState* fs, const std::string& folder) {
    fs->directory = folder;
    fs->name[0] = '\0';
    fs->needsScan = true;
}
} // namespace

bool uiDrawFileDialog(FileDialogState* fs, const char* title, int* answer) {
    if (fs->needsScan) scanDirectory(fs);
    if (beginModalWindow(title, fs, ImVec2(520, 360))) {
        ImGui::TextUnformatted(fs->directory.c_str());
        if (ImGui::BeginListBox("##files", ImVec2(520, 250))) {
            for (size_t i = 0; i < fs->entries.size(); ++i) {
                const std::string e = fs->entries[i];
                ImGui::PushID(static_cast<int>(i));
                if (ImGui::Selectable(e.c_str(), e == fs->name, ImGuiSelectableFlags_AllowDoubleClick)) {
                    // A click picks the entry; a double click opens it (a
                    // folder by going into it), as Open does.
                    std::snprintf(fs->name, sizeof fs->name, "%s", e.c_str());
                    if (ImGui::IsMouseDoubleClicked(0)) {
                        std::string folder = folderNamed(fs, e);
                        if (!folder.empty())
                            enterFolder(fs, folder);
                        else
                            *answer = IDOK;
                    }
                }
                ImGui::PopID();
            }
            ImGui::EndListBox();
        }
        ImGui::SetNextItemWidth(330);
        if (fs->focusName) {
            ImGui::SetKeyboardFocusHere();
            fs->focusName = false;
        }
        if (ImGui::InputText("##name", fs->name, sizeof fs->name, ImGuiInputTextFlags_AutoSelectAll))
            fs->problem.clear();
        // The field has the keyboard: the typing held for it comes now.
        if (ImGui::IsItemActive()) state().keyboardWaits = 0;
        if (!fs->filters.empty()) {
            ImGui::SameLine();
            ImGui::SetNextItemWidth(182);
            const char* preview = fs->filters[static_cast<size_t>(fs->filter)].first.c_str();
            if (ImGui::BeginCombo("##filter", preview)) {
                for (size_t i = 0; i < fs->filters.size(); ++i) {
                    if (ImGui::Selectable(fs->filters[i].first.c_str(), static_cast<int>(i) == fs->filter)) {
                        fs->filter = static_cast<int>(i);
                        fs->needsScan = true;
                    }
                }
                ImGui::EndCombo();
            }
        }
        // Why the last name was refused, left of the buttons.
        const float rowX = ImGui::GetCursorPosX(), rowY = ImGui::GetCursorPosY();
        if (!fs->problem.empty()) {
            ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(170, 0, 0, 255));
            ImGui::PushTextWrapPos(rowX + 520 - 180);
            ImGui::TextUnformatted(fs->problem.c_str());
            ImGui::PopTextWrapPos();
            ImGui::PopStyleColor();
            ImGui::SetCursorPosY(rowY);
        }
        ImGui::SetCursorPosX(rowX + 520 - 170);
        if ((ImGui::Button(fs->save ? "Save" : "Open", ImVec2(80, 0)) || keyPressed(ImGuiKey_Enter)) &&
            fs->name[0]) {
            // Open on a folder goes into it; on anything else it is the
            // answer. A pattern ("*.txt") names no file: it is not answered.
            // A name the request cannot take (a file that must exist and
            // does not) keeps the dialog open and says why.
            std::string folder = folderNamed(fs, fs->name);
            if (std::strpbrk(fs->name, "*?")) {
                fs->focusName = true;
            } else if (!folder.empty()) {
                enterFolder(fs, folder);
            } else {
                std::filesystem::path p(fs->name);
                fs->problem = chosenFileProblem(
                    (p.is_absolute() ? p : std::filesystem::path(fs->directory) / p).string(), fs->flags);
                if (fs->problem.empty())
                    *answer = IDOK;
                else
                    fs->focusName = true;
            }
        }
        ImGui::SameLine(0, 10);
        if (ImGui::Button("Cancel", ImVec2(80, 0)) || keyPressed(ImGuiKey_Escape)) *answer = IDCANCEL;
    }
    ImGui::End();
    if (takeCancel() && *answer == 0) *answer = IDCANCEL;
    if (*answer == IDOK) {
        std::filesystem::path p(fs->name);
        fs->result = (p.is_absolute() ? p : std::filesystem::path(fs->directory) / p).string();
    }
    return *answer == 0;
}

} // namespace platform
