/*
 * Tests the translation of SDL keyboard and text events into desktop-style window messages.
 * Key-down, key-up and text events go through EventTranslator::translate, which appends Msg
 * records to the output vector. The translator remembers which keys are held, so the order of
 * events matters: repeats and releases are marked against the earlier press. The helpers below
 * build SDL events and pull apart the packed lParam fields of a keystroke message. The free
 * functions virtualKeyFor and scanCodeFor are checked on their own.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "platform/EventTranslator.h"

using namespace platform;

namespace {
// Builds a zero-filled key event. A nonzero repeat marks an auto-repeat as SDL reports it.
SDL_Event key(Uint32 type, SDL_Keycode sym, SDL_Scancode sc, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = sc;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
}

// Builds a text event. SDL_strlcpy truncates to the event's fixed buffer.
SDL_Event text(const char* s) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, s, sizeof e.text.text);
    return e;
}

// Bit 30 of a keystroke lParam: the key was already down before this message.
bool previousState(LPARAM l) {
    return (static_cast<uint32_t>(l) >> 30) & 1u;
}
// Bit 31: set when the key is being released.
bool transition(LPARAM l) {
    return (static_cast<uint32_t>(l) >> 31) & 1u;
}
// Bits 16 to 23 hold the hardware scan code.
int scanCode(LPARAM l) {
    return static_cast<int>((static_cast<uint32_t>(l) >> 16) & 0xFF);
}
// The low 16 bits count repeats folded into this message.
int repeatCount(LPARAM l) {
    return static_cast<int>(static_cast<uint32_t>(l) & 0xFFFF);
}
} // namespace

// Letters and digits map to the ASCII codes of their upper-case forms. F13 to F24 continue
// straight on from F12, from 0x7C to 0x87. Left and right modifier keys share one code.
TEST(KeyMessages, VirtualKeyTable) {
    struct Case {
        SDL_Keycode sym;
        int vk;
    } cases[] = {
        {SDLK_a, 65},
        {SDLK_z, 90},
        {SDLK_0, 48},
        {SDLK_9, 57},
        {SDLK_F1, VK_F1},
        {SDLK_F12, 0x7B},
        {SDLK_F13, 0x7C},
        {SDLK_F24, 0x87},
        {SDLK_KP_0, 0x60},
        {SDLK_KP_9, 0x69},
        {SDLK_KP_PLUS, VK_ADD},
        {SDLK_LEFT, VK_LEFT},
        {SDLK_DOWN, VK_DOWN},
        {SDLK_LSHIFT, VK_SHIFT},
        {SDLK_RCTRL, VK_CONTROL},
        {SDLK_LALT, VK_MENU},
        {SDLK_ESCAPE, 27},
        {SDLK_SPACE, 32},
        {SDLK_RETURN, 13},
        {SDLK_PAGEUP, VK_PRIOR},
        {SDLK_DELETE, VK_DELETE},
        {SDLK_CAPSLOCK, VK_CAPITAL},
        {SDLK_SEMICOLON, VK_OEM_1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(virtualKeyFor(c.sym), c.vk) << SDL_GetKeyName(c.sym);
}

// Each repeat gets its own WM_KEYDOWN with a count of 1, not one message with a larger count. 0x1E
// is the scan code of A.
TEST(KeyMessages, OneKeyDownPerPressRepeatsMarkedAndOneKeyUp) {
    EventTranslator t;
    std::vector<Msg> out;
    t.translate(key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A), nullptr, out);
    t.translate(key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_NONE, 1), nullptr, out);
    t.translate(key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_NONE, 1), nullptr, out);
    t.translate(key(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A), nullptr, out);
    ASSERT_EQ(out.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out[static_cast<size_t>(i)].message, WM_KEYDOWN);
        EXPECT_EQ(out[static_cast<size_t>(i)].wParam, 65u);
        EXPECT_EQ(repeatCount(out[static_cast<size_t>(i)].lParam), 1);
        EXPECT_EQ(scanCode(out[static_cast<size_t>(i)].lParam), 0x1E);
        EXPECT_FALSE(transition(out[static_cast<size_t>(i)].lParam));
    }
    EXPECT_FALSE(previousState(out[0].lParam)); // the first press
    EXPECT_TRUE(previousState(out[1].lParam));  // auto-repeats are marked as such
    EXPECT_TRUE(previousState(out[2].lParam));
    EXPECT_EQ(out[3].message, WM_KEYUP);
    EXPECT_TRUE(previousState(out[3].lParam));
    EXPECT_TRUE(transition(out[3].lParam));
    EXPECT_FALSE(t.isDown(65));
}

// Ctrl with a letter gives that letter's place in the alphabet, with or without Shift (a gives 1,
// t gives 20). Escape, Return, Backspace and Tab give their control codes. Each case is one
// WM_KEYDOWN followed by one WM_CHAR.
TEST(KeyMessages, ControlCharactersArriveAsCharMessages) {
    struct Case {
        SDL_Keycode sym;
        SDL_Scancode sc;
        Uint16 mod;
        int ch;
    } cases[] = {
        {SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, 1},
        {SDLK_d, SDL_SCANCODE_D, KMOD_RCTRL, 4},
        {SDLK_z, SDL_SCANCODE_Z, KMOD_LCTRL, 26},
        {SDLK_t, SDL_SCANCODE_T, KMOD_LCTRL | KMOD_LSHIFT, 20},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, 27},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, 0, 13},
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, 8},
        {SDLK_TAB, SDL_SCANCODE_TAB, 0, 9},
    };
    for (const auto& c : cases) {
        EventTranslator t;
        std::vector<Msg> out;
        t.translate(key(SDL_KEYDOWN, c.sym, c.sc, c.mod), nullptr, out);
        ASSERT_EQ(out.size(), 2u) << c.ch;
        EXPECT_EQ(out[0].message, WM_KEYDOWN);
        EXPECT_EQ(out[1].message, WM_CHAR);
        EXPECT_EQ(out[1].wParam, static_cast<WPARAM>(c.ch));
    }
}

// For a plain letter the key-down adds no WM_CHAR, so the text event's WM_CHAR is the only
// character. Text is decoded from UTF-8 one code point at a time: é (U+00E9) fits in a byte, and
// the euro sign, above 0xFF, becomes '?'.
TEST(KeyMessages, TypedTextBecomesCharMessagesWithoutDoubles) {
    EventTranslator t;
    std::vector<Msg> out;
    t.translate(key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT), nullptr, out);
    t.translate(text("A"), nullptr, out);
    ASSERT_EQ(out.size(), 2u); // a plain letter's character comes from the text event only
    EXPECT_EQ(out[1].message, WM_CHAR);
    EXPECT_EQ(out[1].wParam, static_cast<WPARAM>('A'));
    out.clear();
    t.translate(text("\xC3\xA9\xE2\x82\xAC"), nullptr, out); // é then a euro sign
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].wParam, 0xE9u);
    EXPECT_EQ(out[1].wParam, static_cast<WPARAM>('?'));
}

// Alt turns the key-down into WM_SYSKEYDOWN and sets bit 29, the context flag for Alt being held;
// no character message follows.
TEST(KeyMessages, AltCombinationsAreSystemKeys) {
    EventTranslator t;
    std::vector<Msg> out;
    t.translate(key(SDL_KEYDOWN, SDLK_x, SDL_SCANCODE_X, KMOD_LALT), nullptr, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, WM_SYSKEYDOWN);
    EXPECT_TRUE((static_cast<uint32_t>(out[0].lParam) >> 29) & 1u);
}

// The Up arrow and keypad 8 share scan code 0x48; only the extended flag tells them apart.
TEST(KeyMessages, ExtendedKeysCarryTheExtendedBit) {
    bool ext = false;
    EXPECT_EQ(scanCodeFor(SDL_SCANCODE_UP, &ext), 0x48);
    EXPECT_TRUE(ext);
    EXPECT_EQ(scanCodeFor(SDL_SCANCODE_KP_8, &ext), 0x48);
    EXPECT_FALSE(ext);
}
