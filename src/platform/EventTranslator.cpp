/*
 * Converts SDL keyboard and text-input events into Windows-style key and character messages
 * appended to a caller's vector. virtualKeyFor and scanCodeFor map SDL key identities to
 * virtual-key and set-1 scan codes, and keyData packs a scan code and flags into the LPARAM
 * layout. translate tracks held keys in down_ so a key-down knows whether the key was already
 * down. Control characters come from the key-down path and printable characters from SDL text
 * input, which reuses the key data of the latest key-down. reset clears the held-key table and
 * leaves lastKeyData_ alone.
 */
#include "platform/EventTranslator.h"

#include <cstring>

namespace platform {

// Letters, digits and function keys map by offset from the start of their range, so SDLK_c gives
// 'A' + 2 = 'C', F13 gives VK_F1 + 12, and keypad 5 gives VK_NUMPAD0 + 1 + 4.
int virtualKeyFor(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + (k - SDLK_F1);
    if (k >= SDLK_F13 && k <= SDLK_F24) return VK_F1 + 12 + (k - SDLK_F13);
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return VK_NUMPAD0 + 1 + (k - SDLK_KP_1);
    // Left and right Shift, Ctrl and Alt collapse to one code each, and keypad Enter shares
    // VK_RETURN with Return. Any key not listed yields 0, which translate treats as a key with no
    // key message.
    switch (k) {
    case SDLK_KP_0:
        return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY:
        return VK_MULTIPLY;
    case SDLK_KP_PLUS:
        return VK_ADD;
    case SDLK_KP_MINUS:
        return VK_SUBTRACT;
    case SDLK_KP_PERIOD:
        return VK_DECIMAL;
    case SDLK_KP_DIVIDE:
        return VK_DIVIDE;
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_KP_COMMA:
        return VK_SEPARATOR;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_CLEAR:
        return VK_CLEAR;
    case SDLK_RETURN:
        return VK_RETURN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
        return VK_MENU;
    case SDLK_PAUSE:
        return VK_PAUSE;
    case SDLK_CAPSLOCK:
        return VK_CAPITAL;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    case SDLK_END:
        return VK_END;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_SELECT:
        return VK_SELECT;
    case SDLK_EXECUTE:
        return VK_EXECUTE;
    case SDLK_PRINTSCREEN:
        return VK_SNAPSHOT;
    case SDLK_INSERT:
        return VK_INSERT;
    case SDLK_DELETE:
        return VK_DELETE;
    case SDLK_HELP:
        return VK_HELP;
    case SDLK_LGUI:
        return VK_LWIN;
    case SDLK_RGUI:
        return VK_RWIN;
    case SDLK_APPLICATION:
        return VK_APPS;
    case SDLK_NUMLOCKCLEAR:
        return VK_NUMLOCK;
    case SDLK_SCROLLLOCK:
        return VK_SCROLL;
    case SDLK_SEMICOLON:
        return VK_OEM_1;
    case SDLK_EQUALS:
        return VK_OEM_PLUS;
    case SDLK_COMMA:
        return VK_OEM_COMMA;
    case SDLK_MINUS:
        return VK_OEM_MINUS;
    case SDLK_PERIOD:
        return VK_OEM_PERIOD;
    case SDLK_SLASH:
        return VK_OEM_2;
    case SDLK_BACKQUOTE:
        return VK_OEM_3;
    case SDLK_LEFTBRACKET:
        return VK_OEM_4;
    case SDLK_BACKSLASH:
        return VK_OEM_5;
    case SDLK_RIGHTBRACKET:
        return VK_OEM_6;
    case SDLK_QUOTE:
        return VK_OEM_7;
    case SDLK_CRSEL:
        return VK_CRSEL;
    case SDLK_EXSEL:
        return VK_EXSEL;
    case SDLK_AUDIOPLAY:
        return VK_PLAY;
    case SDLK_CANCEL:
        return VK_CANCEL;
    default:
        return 0;
    }
}

int scanCodeFor(SDL_Scancode sc, bool* extended) {
    bool ext = false;
    int code = 0;
    // Indexed by distance from SDL_SCANCODE_A, so the entries run in A to Z order.
    static const unsigned char letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                              0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                              0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    // Indexed from SDL_SCANCODE_KP_1, relying on SDL placing keypad 1 to 9 and then keypad 0 in
    // one contiguous run.
    static const unsigned char keypad[10] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52};
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        code = letters[sc - SDL_SCANCODE_A];
    } else if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) {
        // SDL places 1 to 9 and then 0 in one contiguous run, so '1' gives 0x02 and '0' gives 0x02
        // + 9 = 0x0B.
        code = 0x02 + (sc - SDL_SCANCODE_1); // 1..9 then 0
    } else if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) {
        // F1 gives 0x3B and F10 gives 0x3B + 9 = 0x44. F11 and F12 do not follow this run and are
        // handled in the switch.
        code = 0x3B + (sc - SDL_SCANCODE_F1);
    } else if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_0) {
        code = keypad[sc - SDL_SCANCODE_KP_1];
    } else {
        switch (sc) {
        case SDL_SCANCODE_ESCAPE:
            code = 0x01;
            break;
        case SDL_SCANCODE_MINUS:
            code = 0x0C;
            break;
        case SDL_SCANCODE_EQUALS:
            code = 0x0D;
            break;
        case SDL_SCANCODE_BACKSPACE:
            code = 0x0E;
            break;
        case SDL_SCANCODE_TAB:
            code = 0x0F;
            break;
        case SDL_SCANCODE_LEFTBRACKET:
            code = 0x1A;
            break;
        case SDL_SCANCODE_RIGHTBRACKET:
            code = 0x1B;
            break;
        case SDL_SCANCODE_RETURN:
            code = 0x1C;
            break;
        case SDL_SCANCODE_LCTRL:
            code = 0x1D;
            break;
        case SDL_SCANCODE_SEMICOLON:
            code = 0x27;
            break;
        case SDL_SCANCODE_APOSTROPHE:
            code = 0x28;
            break;
        case SDL_SCANCODE_GRAVE:
            code = 0x29;
            break;
        case SDL_SCANCODE_LSHIFT:
            code = 0x2A;
            break;
        case SDL_SCANCODE_BACKSLASH:
            code = 0x2B;
            break;
        case SDL_SCANCODE_COMMA:
            code = 0x33;
            break;
        case SDL_SCANCODE_PERIOD:
            code = 0x34;
            break;
        case SDL_SCANCODE_SLASH:
            code = 0x35;
            break;
        case SDL_SCANCODE_RSHIFT:
            code = 0x36;
            break;
        case SDL_SCANCODE_KP_MULTIPLY:
            code = 0x37;
            break;
        case SDL_SCANCODE_LALT:
            code = 0x38;
            break;
        case SDL_SCANCODE_SPACE:
            code = 0x39;
            break;
        case SDL_SCANCODE_CAPSLOCK:
            code = 0x3A;
            break;
        case SDL_SCANCODE_NUMLOCKCLEAR:
            code = 0x45;
            break;
        case SDL_SCANCODE_SCROLLLOCK:
            code = 0x46;
            break;
        case SDL_SCANCODE_KP_MINUS:
            code = 0x4A;
            break;
        case SDL_SCANCODE_KP_PLUS:
            code = 0x4E;
            break;
        case SDL_SCANCODE_KP_PERIOD:
            code = 0x53;
            break;
        case SDL_SCANCODE_F11:
            code = 0x57;
            break;
        case SDL_SCANCODE_F12:
            code = 0x58;
            break;
        // Keys that share a base code with another key set the extended flag to tell them apart.
        // Keypad Enter and Return both use 0x1C, and right and left Ctrl both use 0x1D.
        case SDL_SCANCODE_KP_ENTER:
            code = 0x1C;
            ext = true;
            break;
        case SDL_SCANCODE_RCTRL:
            code = 0x1D;
            ext = true;
            break;
        case SDL_SCANCODE_KP_DIVIDE:
            code = 0x35;
            ext = true;
            break;
        case SDL_SCANCODE_RALT:
            code = 0x38;
            ext = true;
            break;
        case SDL_SCANCODE_HOME:
            code = 0x47;
            ext = true;
            break;
        case SDL_SCANCODE_UP:
            code = 0x48;
            ext = true;
            break;
        case SDL_SCANCODE_PAGEUP:
            code = 0x49;
            ext = true;
            break;
        case SDL_SCANCODE_LEFT:
            code = 0x4B;
            ext = true;
            break;
        case SDL_SCANCODE_RIGHT:
            code = 0x4D;
            ext = true;
            break;
        case SDL_SCANCODE_END:
            code = 0x4F;
            ext = true;
            break;
        case SDL_SCANCODE_DOWN:
            code = 0x50;
            ext = true;
            break;
        case SDL_SCANCODE_PAGEDOWN:
            code = 0x51;
            ext = true;
            break;
        case SDL_SCANCODE_INSERT:
            code = 0x52;
            ext = true;
            break;
        case SDL_SCANCODE_DELETE:
            code = 0x53;
            ext = true;
            break;
        default:
            break;
        }
    }
    // extended may be null when only the code is wanted. An unmapped scancode returns 0 with
    // extended false.
    if (extended) *extended = ext;
    return code;
}

namespace {
// Key data: repeat count (bits 0-15), scan code (16-23), extended (24),
// context code = Alt held (29), previous key state (30), transition (31).
LPARAM keyData(int scan, bool extended, bool alt, bool wasDown, bool releasing) {
    // The repeat count is always 1, because each SDL event becomes its own message. For scan 0x1E
    // on a first press the value is 0x001E0001, and its release adds bits 30 and 31 to give
    // 0xC01E0001.
    uint32_t v = 1u;
    v |= static_cast<uint32_t>(scan & 0xFF) << 16;
    if (extended) v |= 1u << 24;
    if (alt) v |= 1u << 29;
    if (wasDown) v |= 1u << 30;
    if (releasing) v |= 1u << 31;
    return static_cast<LPARAM>(v);
}

// Character code of a key typed with Control (and not Alt), or of the keys whose
// characters are control codes; -1 when the key makes no such character.
int controlCharacter(SDL_Keycode k, Uint16 mod) {
    bool ctrl = (mod & KMOD_CTRL) != 0;
    bool alt = (mod & KMOD_ALT) != 0;
    // Ctrl+letter gives 1 to 26, so Ctrl+C gives 1 + 2 = 3. With Alt also held the letter yields
    // -1.
    if (ctrl && !alt && k >= SDLK_a && k <= SDLK_z) return 1 + (k - SDLK_a);
    switch (k) {
    // Escape gives 27 whatever modifiers are held. Ctrl changes Return to 10 and Backspace to 127,
    // and Ctrl+Tab yields no character.
    case SDLK_ESCAPE:
        return 27;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return ctrl ? 10 : 13;
    case SDLK_BACKSPACE:
        return ctrl ? 127 : 8;
    case SDLK_TAB:
        return ctrl ? -1 : 9;
    default:
        return -1;
    }
}
} // namespace

void EventTranslator::reset() {
    std::memset(down_, 0, sizeof down_);
}

void EventTranslator::translate(const SDL_Event& e, WindowHandle window, std::vector<Msg>& out) {
    if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
        int vk = virtualKeyFor(e.key.keysym.sym);
        bool extended = false;
        int scan = scanCodeFor(e.key.keysym.scancode, &extended);
        bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        // VK_F1 + 9 is F10. Alt held makes every key message from this event a system variant,
        // including any control character sent with it.
        bool sys = alt || vk == VK_MENU || vk == VK_F1 + 9; // Alt combinations and F10 are system keys
        if (e.type == SDL_KEYDOWN) {
            bool wasDown = vk != 0 && down_[vk];
            // An SDL auto-repeat marks the key as already down even when down_ says otherwise, for
            // example after reset cleared it while the key was held.
            if (e.key.repeat) wasDown = true;
            if (vk != 0) down_[vk] = true;
            LPARAM data = keyData(scan, extended, alt, wasDown, false);
            // Saved even when the key has no virtual-key code, so text input that follows carries
            // the key data of the key that produced it.
            lastKeyData_ = data;
            if (vk != 0)
                out.push_back(Msg{window, sys ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WPARAM>(vk), data});
            // The character message follows the key-down message and shares its key data.
            // Printable characters are not sent here; they arrive through SDL_TEXTINPUT.
            int ch = controlCharacter(e.key.keysym.sym, e.key.keysym.mod);
            if (ch >= 0)
                out.push_back(Msg{window, sys ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(ch), data});
        } else {
            if (vk != 0) down_[vk] = false;
            // A release always sets the previous-state and transition bits, whether or not this
            // translator saw the key go down.
            LPARAM data = keyData(scan, extended, alt, true, true);
            if (vk != 0)
                out.push_back(Msg{window, sys ? WM_SYSKEYUP : WM_KEYUP, static_cast<WPARAM>(vk), data});
        }
        return;
    }
    if (e.type == SDL_TEXTINPUT) {
        // Text arrives as UTF-8; the program works in single-byte characters, so
        // code points up to 255 pass as they are and anything else becomes '?'.
        const unsigned char* s = reinterpret_cast<const unsigned char*>(e.text.text);
        // Decodes one UTF-8 sequence per pass and advances by its length. A lone lead byte before
        // the terminator fails the continuation test and falls to the '?' branch.
        while (*s) {
            unsigned cp;
            int len;
            if (*s < 0x80) {
                cp = *s;
                len = 1;
            } else if ((*s & 0xE0) == 0xC0 && (s[1] & 0xC0) == 0x80) {
                // For "é" (C3 A9) the result is (0x03 << 6) | 0x29 = 0xE9, which is 233 and passes
                // through as is. C4 80 decodes to 256 and becomes '?' below.
                cp = ((s[0] & 0x1Fu) << 6) | (s[1] & 0x3Fu);
                len = 2;
            } else {
                // Three- and four-byte sequences, and any malformed byte, become one '?'. The
                // continuation bytes that follow it are skipped so they do not each produce a '?'.
                cp = '?';
                len = 1;
                while (s[len] && (s[len] & 0xC0) == 0x80)
                    ++len;
            }
            s += len;
            // Dropping them avoids sending Tab, Return and similar characters twice, since the
            // key-down path already sent them.
            if (cp < 32) continue; // control characters come from the key-down path
            if (cp > 255) cp = '?';
            // Always a plain WM_CHAR, never the system variant, even when Alt was held for the key
            // that produced the text.
            out.push_back(Msg{window, WM_CHAR, static_cast<WPARAM>(cp), lastKeyData_});
        }
    }
}

} // namespace platform
